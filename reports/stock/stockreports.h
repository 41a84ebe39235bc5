#pragma once
// The stock report component QELStockRpt: its report classes and filter
// forms by report id, for the framework's Application.
//
// Each report is an entry of kStockReports: its class ("Rpt302") made from
// its ReportDef, its filter form ("frmFilter302") made from its FormDef.
// Reports whose rules are all data are StockReport and StockFilterForm with
// their definitions; a report with code of its own has a class of its own
// (Rpt305 adds a column group per warehouse or branch).
#include "report_framework/component.h"
#include "reports/stock/businessreports.h"
#include "reports/stock/stockform.h"
#include "reports/stock/stockreport.h"

namespace stockrpt {

// The definitions, for tests and for the reports that build on them.
extern const ReportDef kRpt302, kRpt3021, kRpt303, kRpt304, kRpt305;
extern const FormDef kFilter302, kFilter3021, kFilter303, kFilter304, kFilter305;

using Rpt302 = rpt::Defined<StockReport, kRpt302>;
using Rpt3021 = rpt::Defined<StockReport, kRpt3021>;
using Rpt303 = rpt::Defined<StockReport, kRpt303>;
using Rpt304 = rpt::Defined<StockReport, kRpt304>;
// Stock with one column group per warehouse, or per branch: the groups are
// the warehouses (branches) that hold stock rows within the filter's ranges,
// read from the account set before the data call.
class Rpt305 : public StockReport {
public:
    Rpt305() : StockReport(kRpt305) {}
    // The query that lists the column groups (ranges quoted as text literals).
    static std::string BranchColumnSql(Run& run);

protected:
    void MoreColumns(Run& run) override;
};

using frmFilter302 = rpt::Defined<StockFilterForm, kFilter302>;
using frmFilter3021 = rpt::Defined<StockFilterForm, kFilter3021>;
using frmFilter303 = rpt::Defined<StockFilterForm, kFilter303>;
using frmFilter304 = rpt::Defined<StockFilterForm, kFilter304>;
using frmFilter305 = rpt::Defined<StockFilterForm, kFilter305>;

// The component's report-id table and its Application's choices.
extern const rpt::ComponentSpec kStockRpt;

}  // namespace stockrpt
