// 10804 收银汇总表: the till takings per cashier and branch, or per branch,
// optionally by day, one column per pay way of the day sums; its rows drill
// down into the cashier flow.
#include "platform/vb/strings.h"
#include "report_framework/rptfunctions.h"
#include "reports/retail/retailreports.h"

namespace retailrpt {

using com::Variant;

namespace {

std::string Grouping(Run& run) { return run.Filter()->GetValue("GroupBy", "0").ToString(); }
bool ByCashier(Run& run) { return Grouping(run) == "0"; }
bool ByBranch(Run& run) { return Grouping(run) == "0" || Grouping(run) == "1"; }
bool ByDay(Run& run) { return run.Filter()->GetValue("ShowByDay", "0").ToBool(); }

const ColumnDef kColumns[] = {
    {"收银员编码$", "1", "FID", true, ByCashier},
    {"收银员名称$", "1", "FCashierName", true, ByCashier},
    {"分店编码$", "1", "FBranchShop", true, ByBranch},
    {"分店名称$", "1", "FBranchName", true, ByBranch},
    {"日期$", "1", "FOperDate", true, ByDay},
};

const PropertyDef kProperties[] = {
    {PropertyDef::Int16, "RptProperty", 2},
    {PropertyDef::Int16, "FrozenColumn", 0},
    {PropertyDef::Bool, "LongTime", 1},
    {PropertyDef::Int16, "DetailRptID", 10802},
    {PropertyDef::Bool, "HasDefaultFilterOption", 1},
    {PropertyDef::Bool, "EnableSort", 0},
};

const ItemRow kRows[] = {
    {"分    店", 1, {2, 3}, true, 5, " x2.FParentID=0 ", nullptr, true, 2},
    {"收银员编码", 0, {0, 1}, true, 49},
};

const rpt::ComboRow kGroups[] = {{0, "分店-收银员", 7}, {1, "分店", 7}};
const rpt::ComboRow kBranchGroups[] = {{0, "收银员", 7}, {1, "分店", 7}};
const OptionDef kOptions[] = {
    {OptionKind::Check, "chkShowByDay", "按天显示"},
    {OptionKind::Combo, "cboGroup", "汇总依据", kGroups, 0, kBranchGroups},
};

const KeyDef kKeys[] = {
    {"BDate", KeyKind::BeginDate},
    {"EDate", KeyKind::EndDate},
    {"BCashier", KeyKind::Text, 0},
    {"ECashier", KeyKind::Text, 1},
    {"BBranchNum", KeyKind::BranchText, 2},
    {"EBranchNum", KeyKind::BranchText, 3},
    {"GroupBy", KeyKind::Combo, -1, "cboGroup"},
    {"ShowByDay", KeyKind::Check, -1, "chkShowByDay", 0},
};

}  // namespace

const RetailReportDef kRpt10804{10804, "Rpt10804", "收银汇总表", kColumns, kProperties, {}};
const FilterFormDef kFilter10804{"frmFilter10804", "过滤", "PAZRptFilter", "cmlVELD", DateMode::DateTime,
                                 DateOpen::DayToNowSecond, DateReset::None,
                                 {"日期范围", "截至日期", EndDateRule::BeginAfterNow},
                                 kRows, kOptions, kKeys, "cboGroup", false, "fraPeriod", "fraItem",
                                 rpt::ComboMiss::None, rpt::SaveFailure::Skip};

const char* const Rpt10804::kPayWaySql =
    " select distinct c.FPayWay as PayWay,i.FPayName as PayName from T_Pos_CasherDaysum c\r\n"
    " left join T_Pos_PaymentType i  on i.FPayWay=c.FPayWay";

void Rpt10804::MoreColumns(Run& run) {
    (void)run;
    Variant rs = rpt::ExecuteSQL(kPayWaySql);
    if (rs.IsObject() && !rs.IsNothing() && !com::Get(rs, "EOF").ToBool()) {
        for (com::Call(rs, "MoveFirst"); !com::Get(rs, "EOF").ToBool(); com::Call(rs, "MoveNext")) {
            const std::string way = rpt::FieldValue(rs, "PayWay").ToString();
            if (vb::UCase(vb::RTrim(way)) == "GIF") continue;
            // A pay way without a name is captioned with its code.
            const Variant name = rpt::FieldValue(rs, "PayName");
            const std::string caption = name.IsNull() ? way : name.ToString();
            rpt::AddColumn(vb::Trim(caption) + "$", "", "6", "Col" + way, true, 7);
        }
    }
    rpt::AddColumn("收款金额(折合人民币)$", "", "6", "FRmbTotal", true, 7);
    rpt::AddColumn("首笔交易$", "", "1", "FBDate", true, 7);
    rpt::AddColumn("末笔交易$", "", "1", "FEDate", true, 7);
}

}  // namespace retailrpt
