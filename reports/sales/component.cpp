// QELSaleRpt: the sales reports, served by the framework's Application.
#include "platform/com/component.h"
#include "report_framework/application.h"
#include "reports/sales/salesreports.h"

QEL_COMPONENT("QELSaleRpt", {"Application", rpt::CreateApplication<salesrpt::kSaleRpt>})
