// QELPurchaseRpt: the purchase and payables reports, served by the framework's Application.
#include "platform/com/component.h"
#include "report_framework/application.h"
#include "reports/purchase/purchasereports.h"

QEL_COMPONENT("QELPurchaseRpt", {"Application", rpt::CreateApplication<purchaserpt::kPurchaseRpt>})
