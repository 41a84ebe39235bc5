// QELVipRpt: the member reports, served by the framework's Application.
#include "platform/com/component.h"
#include "report_framework/application.h"
#include "reports/member/memberreports.h"

QEL_COMPONENT("QELVipRpt", {"Application", rpt::CreateApplication<viprpt::kVipRpt>})
