// The sales component's report-id table: each id's report class and filter
// form. The filter step hands the form's "OpenNew" on; no report drills down.
#include "reports/sales/salesreports.h"

namespace salesrpt {

namespace {

const rpt::ReportEntry kReports[] = {
    {10301, "Rpt10301", rpt::MakeReport<Rpt10301>, "frmFilter10301", rpt::MakeForm<frmFilter10301>, "批发订单执行情况表"},
    {10302, "Rpt10302", rpt::MakeReport<Rpt10302>, "frmFilter10302", rpt::MakeForm<frmFilter10302>, "批发单查询表"},
    {10303, "Rpt10303", rpt::MakeReport<Rpt10303>, "frmFilter10303", rpt::MakeForm<frmFilter10303>, "销售毛利表"},
    {10304, "Rpt10304", rpt::MakeReport<Rpt10304>, "frmFilter10304", rpt::MakeForm<frmFilter10304>, "销售排行榜"},
    {10503, "Rpt10503", rpt::MakeReport<Rpt10503>, "frmFilter10503", rpt::MakeForm<frmFilter10503>, "应收账款查询表"},
    {10504, "Rpt10504", rpt::MakeReport<Rpt10504>, "frmFilter10504", rpt::MakeForm<frmFilter10504>, "应收余额查询表"},
    {10505, "Rpt10505", rpt::MakeReport<Rpt10505>, "frmFilter10505", rpt::MakeForm<frmFilter10505>, "收支明细表"},
    {10507, "Rpt10507", rpt::MakeReport<Rpt10507>, "frmFilter10507", rpt::MakeForm<frmFilter10507>, "资金流水表"},
};

}  // namespace

const rpt::ComponentSpec kSaleRpt{"QELSaleRpt", kReports, false, true, nullptr, GetLocalText};

}  // namespace salesrpt
