// QELRetailRpt: the retail reports' Application, and the report classes the
// component serves by name (reached through IQueryReport only).
#include "platform/com/component.h"
#include "report_framework/application.h"
#include "reports/retail/retailreports.h"

QEL_COMPONENT("QELRetailRpt",
    {"Application", rpt::CreateApplication<retailrpt::kRetailRpt>},
    {"Rpt10601", com::Create<retailrpt::Rpt10601>},
    {"Rpt10808", com::Create<retailrpt::Rpt10808>},
    {"Rpt10818", com::Create<retailrpt::Rpt10818>})
