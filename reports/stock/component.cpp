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
    {"Rpt3021", com::Create<stockrpt::Rpt3021>})
