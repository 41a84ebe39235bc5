// 10818 销售收款统计表: collections of the branch shops by day, one column
// per pay way collected in the range.
#include "platform/ado/sqlsafe.h"
#include "platform/vb/format.h"
#include "report_framework/rptfunctions.h"
#include "reports/retail/retailreports.h"

namespace retailrpt {

using com::Variant;

namespace {

const ColumnDef kColumns[] = {
    {"分店编码$", "1", "FBranchShop", true},
    {"分店名称$", "1", "FBranchName", true},
    {"日期$", "1", "FOperDate", true},
    {"后台充值金额$", "6", "FHtczAmt", true},
    {"前台销售金额$", "6", "FSaleAmt", true},
};

const PropertyDef kProperties[] = {
    {PropertyDef::Int16, "RptProperty", 6},
    {PropertyDef::Int16, "FrozenColumn", 0},
    {PropertyDef::Int16, "DetailRptID", 0},
    {PropertyDef::Bool, "LongTime", 0},
    {PropertyDef::Bool, "HasDefaultFilterOption", 1},
    {PropertyDef::Bool, "EnableSort", 1},
};

const ItemRow kRows[] = {
    {"分    店", 0, {8, 9}, true, 5, " x2.FParentID=0 ", nullptr, true, 2},
};

const KeyDef kKeys[] = {
    {"BDate", KeyKind::BeginDate},
    {"EDate", KeyKind::EndDate},
    {"BBranchNum", KeyKind::BranchText, 8},
    {"EBranchNum", KeyKind::BranchText, 9},
};

}  // namespace

const RetailReportDef kRpt10818{10818, "Rpt10818", "销售收款统计表", kColumns, kProperties, {}};
const FilterFormDef kFilter10818{"frmFilter10818", "Form1", "PAZRptFilter", "cmlVELD", DateMode::Day,
                                 DateOpen::Today, DateReset::EndToday,
                                 {"日期范围", nullptr, EndDateRule::BeginAfterToday},
                                 kRows, {}, kKeys};

std::string Rpt10818::PayWaySql(Run& run) {
    // The branch codes go into the text as quoted literals.
    std::string branch;
    const std::string first = run.Text("BBranchNum"), last = run.Text("EBranchNum");
    if (!first.empty()) branch = "a.fbranchno>=" + ado::Quote(first);
    if (!last.empty()) branch += (branch.empty() ? "" : " and ") + std::string("a.fbranchno<=") + ado::Quote(last);
    const DictPtr& f = run.Filter();
    return "select distinct a.fpayway,b.fpayname from t_pos_casherdaysum a "
           "left join t_pos_paymenttype b on a.fpayway=b.fpayway "
           "where a.foperdate between " + ado::Quote(vb::Format(f->Item("BDate"), "yyyy-mm-dd")) + " and " +
           ado::Quote(vb::Format(f->Item("EDate"), "yyyy-mm-dd")) + (branch.empty() ? "" : " and " + branch);
}

void Rpt10818::MoreColumns(Run& run) {
    Variant rs = rpt::ExecuteSQL(PayWaySql(run));
    std::string head;
    for (; !com::Get(rs, "EOF").ToBool(); com::Call(rs, "MoveNext")) head += "+|";
    if (head.empty()) return;
    com::Call(rs, "MoveFirst");
    auto payColumn = [&](const std::string& caption) {
        const Variant name = rpt::FieldValue(rs, "fpayname");
        rpt::AddColumn(caption, name.IsNull() ? "" : name.ToString(), "6",
                       "Col" + rpt::FieldValue(rs, "fpayway").ToString(), true, 7);
    };
    payColumn("前台收款金额" + head);
    for (com::Call(rs, "MoveNext"); !com::Get(rs, "EOF").ToBool(); com::Call(rs, "MoveNext")) payColumn("");
    rpt::AddColumn("", "收款金额(折合人民币)", "6", "FRmbTotal", true, 7);
}

}  // namespace retailrpt
