// 10601 店间调拨监控表: transfer lines between branch shops with what the
// receiving shop confirmed.
#include "reports/retail/retailreports.h"

namespace retailrpt {

namespace {

const ColumnDef kColumns[] = {
    {"日期$", "0", "Fdate", true},
    {"单据号$", "1", "Fbillno", true},
    {"调出分店$", "1", "FoutBranch", true},
    {"调出仓库$", "1", "Foutstock", false},
    {"调入分店$", "1", "FinBranch", true},
    {"调入仓库$", "1", "Finstock", false},
    {"商品编码$", "1", "FitemNum", true},
    {"商品名称$", "1", "Fitemname", true},
    {"规格型号$", "1", "Fmodel", true},
    {"辅助属性$", "1", "Faux", true},
    {"条形码$", "1", "Fbarcode", false},
    {"单位$", "1", "FunitName", true},
    {"调出数量$", "2", "Foutqty", true},
    {"目的店确认数量$", "2", "Fcheckqty", true},
    {"传输状态$", "1", "Fstatus", true},
    {"目的店确认时间$", "0", "Fcheckdate", false},
    {"目的店确认人员$", "1", "Fchecker", false},
};

const PropertyDef kProperties[] = {
    {PropertyDef::Int16, "RptProperty", 1},
    {PropertyDef::Int16, "FrozenColumn", 0},
    {PropertyDef::Int16, "DetailRptID", 10601},
    {PropertyDef::Bool, "LongTime", 1},
    {PropertyDef::Bool, "HasDefaultFilterOption", 1},
    {PropertyDef::Bool, "EnableSort", 1},
};

const DataRightRow kRights[] = {
    {"t_ls_branchshop", "bs", "46"},
    {"t_ls_branchshop", "branchshop", "46"},
    {"t_ls_cashier", "cashier", "49"},
};

const char* const kBranches = " x2.FParentID=0 ";

const ItemRow kRows[] = {
    {"调出分店", 2, {4, 5}, true, 5, kBranches, nullptr, false, 1},
    {"调入分店", 0, {0, 1}, true, 5, kBranches, nullptr, false, 2},
    {"商品编码", 1, {2, 3}, true, 4, nullptr, nullptr, false, 3},
};

const rpt::ComboRow kStates[] = {{0, "全部", 7}, {1, "未传输", 7}, {2, "已传输", 7}};
const OptionDef kOptions[] = {{OptionKind::Combo, "cboGroup", "传输状态", kStates, 0}};

const KeyDef kKeys[] = {
    {"BDate", KeyKind::BeginDate},
    {"EDate", KeyKind::EndDate},
    {"BBranchNum", KeyKind::Text, 0},
    {"EBranchNum", KeyKind::Text, 1},
    {"BoutBranchNum", KeyKind::Text, 4},
    {"EoutBranchNum", KeyKind::Text, 5},
    {"BItemNumber", KeyKind::Text, 2},
    {"EItemNumber", KeyKind::Text, 3},
    {"disstatus", KeyKind::Combo, -1, "cboGroup"},
};

}  // namespace

const RetailReportDef kRpt10601{10601, "Rpt10601", "店间调拨监控表", kColumns, kProperties, kRights};
const FilterFormDef kFilter10601{"frmFilter10601", "Form1", "PAZRptFilter", "Chameleon1", DateMode::DateTime,
                                 DateOpen::Stored, DateReset::None,
                                 {"日期范围", "截至日期", EndDateRule::Always},
                                 kRows, kOptions, kKeys, nullptr, false, "fraPeriod", "fraItem",
                                 rpt::ComboMiss::None};

}  // namespace retailrpt
