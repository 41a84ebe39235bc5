// The retail component's report table and its drill-down.
#include "platform/vb/convert.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"
#include "reports/retail/retailreports.h"

namespace retailrpt {

using com::Variant;

namespace {

Variant TextOrEmpty(const Variant& v) { return v.IsNull() ? Variant("") : v; }

const rpt::ReportEntry kReports[] = {
    {10601, "Rpt10601", rpt::MakeReport<Rpt10601>, "frmFilter10601", rpt::MakeForm<frmFilter10601>, "店间调拨监控表"},
    {10801, "Rpt10801", rpt::MakeReport<Rpt10801>, "frmFilter10801", rpt::MakeForm<frmFilter10801>, "零售流水"},
    {10802, "Rpt10802", rpt::MakeReport<Rpt10802>, "frmFilter10802", rpt::MakeForm<frmFilter10802>, "收银流水"},
    {10803, "Rpt10803", rpt::MakeReport<Rpt10803>, "frmFilter10803", rpt::MakeForm<frmFilter10803>, "零售汇总表"},
    {10804, "Rpt10804", rpt::MakeReport<Rpt10804>, "frmFilter10804", rpt::MakeForm<frmFilter10804>, "收银汇总表"},
    {10805, "Rpt10805", rpt::MakeReport<Rpt10805>, "frmFilter10805", rpt::MakeForm<frmFilter10805>, "营业员提成表"},
    {10808, "Rpt10808", rpt::MakeReport<Rpt10808>, "frmFilter10808", rpt::MakeForm<frmFilter10808>,
     "促销销售查询表"},
    {10809, "rpt10809", rpt::MakeReport<rpt10809>, "frmFilter10809", rpt::MakeForm<frmFilter10809>, "收银员让利查询表"},
    {10818, "Rpt10818", rpt::MakeReport<Rpt10818>, "frmFilter10818", rpt::MakeForm<frmFilter10818>, "销售收款统计表"},
};

}  // namespace

void RetailDetailFilter(const Variant& rs, const DictPtr& filter, const DictPtr& property, const Variant& detailRptID,
                        const DictPtr& detail) {
    (void)property;
    detail->Set("BDate", filter->Item("BDate"));
    detail->Set("EDate", filter->Item("EDate"));
    const int32_t d = detailRptID.ToLong();
    if (d == 10801) {
        const Variant number = rpt::FieldValue(rs, "FNumber");
        detail->Set("BItemNumber", number);
        detail->Set("EItemNumber", number);
        detail->Set("AuxPropName", TextOrEmpty(rpt::FieldValue(rs, "FAuxPropName")));
        const Variant id = rpt::FieldValue(rs, "FID");
        const int32_t g = int32_t(vb::Val(filter->Item("GroupBy")));
        switch (g) {
        case 1: detail->Set("BSaler", id); break;
        case 2: detail->Set("BCashier", id); break;
        case 3: detail->Set("BMCNumber", id); break;
        // The flow's server reads the supplier under "BSupply".
        case 4: detail->Set("BSupply", id); break;
        case 5: detail->Set("BBrand", id); break;
        case 8:
        case 9:
            detail->Set("BBranchNum", id);
            detail->Set("EBranchNum", id);
            break;
        default: break;
        }
        if (g != 8 && g != 9) {
            detail->Set("BBranchNum", filter->Item("BBranchNum"));
            detail->Set("EBranchNum", filter->Item("EBranchNum"));
        }
        detail->Set("BStockNum", filter->Item("BStock"));
        detail->Set("EStockNum", filter->Item("EStock"));
    } else if (d == 10802) {
        const Variant cashier = TextOrEmpty(rpt::FieldValue(rs, "FCashierNumber"));
        const Variant branch = TextOrEmpty(rpt::FieldValue(rs, "FBranchShop"));
        detail->Set("BCashier", cashier);
        detail->Set("ECashier", cashier);
        detail->Set("BBranchNum", branch);
        detail->Set("EBranchNum", branch);
    }
}

const rpt::ComponentSpec kRetailRpt{"QELRetailRpt", kReports, false, false, RetailDetailFilter, GetLocalText};

}  // namespace retailrpt
