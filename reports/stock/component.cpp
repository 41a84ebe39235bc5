// QELStockRpt: the stock reports' Application, and the report classes the
// component serves by name (reached through IQueryReport only).
#include "platform/com/component.h"
#include "report_framework/application.h"
#include "reports/stock/stockreports.h"

QEL_COMPONENT("QELStockRpt",
    {"Application", rpt::CreateApplication<stockrpt::kStockRpt>},
    {"Rpt303", com::Create<stockrpt::Rpt303>},
    {"Rpt304", com::Create<stockrpt::Rpt304>},
    {"Rpt305", com::Create<stockrpt::Rpt305>},
    {"Rpt3021", com::Create<stockrpt::Rpt3021>},
    {"Rpt10415", com::Create<stockrpt::Rpt10415>},
    {"Rpt10416", com::Create<stockrpt::Rpt10416>},
    {"Rpt10418", com::Create<stockrpt::Rpt10418>},
    {"Rpt10419", com::Create<stockrpt::Rpt10419>},
    {"Rpt10420", com::Create<stockrpt::Rpt10420>},
    {"Rpt10421", com::Create<stockrpt::Rpt10421>})
