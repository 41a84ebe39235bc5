// 10809 收银员让利查询表: the price reductions the cashiers granted.
#include "reports/retail/retailreports.h"

namespace retailrpt {

namespace {

const ColumnDef kColumns[] = {
    {"收银员编码$", "1", "FCashierNo", true},
    {"收银员名称$", "1", "FCashierName", true},
    {"分店$", "1", "FStock", true},
    {"零售单号$", "1", "FFlowNo", true},
    {"让利类型$", "1", "FDiscType", true},
    {"销售时间$", "1", "FOperDate", true},
    {"商品编码$", "1", "FNumber", true},
    {"商品名称$", "1", "FName", true},
    {"规格型号$", "1", "FModel", true},
    {"辅助属性$", "1", "FAuxiName", true},
    {"条形码$", "1", "FBarcode", true},
    {"单位$", "1", "FUnitName", true},
    {"数量$", "2", "FQty", true},
    {"销售价$", "4", "FSalePrice", true},
    {"销售金额$", "6", "FSaleAmount", true},
    {"原价$", "4", "FOldPrice", true},
    {"原价金额$", "6", "FAmount", true},
    {"让利金额$", "6", "FDiscAmt", true},
    {"实际折扣率$", "6", "FDiscRate", true},
    {"权限折扣率$", "6", "FCashRate", true},
    {"营业员$", "1", "FSaleman", true},
    {"POS机$", "1", "FPosNo", true},
};

const PropertyDef kProperties[] = {
    {PropertyDef::Int16, "RptProperty", 6},
    {PropertyDef::Int16, "FrozenColumn", 1},
    {PropertyDef::Int16, "DetailRptID", 10809},
    {PropertyDef::Bool, "LongTime", 1},
    {PropertyDef::Bool, "HasDefaultFilterOption", 1},
};

const DataRightRow kRights[] = {{"t_ls_branchshop", "S", "46"}};

const ItemRow kRows[] = {
    {"分    店", 0, {0, 1}, true, 5, " x2.FParentID=0 ", nullptr, true, 2},
    {"收 银 员", 1, {2, 3}, true, 49, nullptr, nullptr, false, 3},
    {"商品编码", 2, {4, 5}, true, 4, nullptr, nullptr, false, 4},
    {"供 应 商", 3, {6, -1}, true, 8, nullptr, nullptr, false, 5},
    {"品   牌", 4, {7, -1}, true, 713, nullptr, nullptr, false, -1},
};

const rpt::ComboRow kGroups[] = {{1, "收银员", 7}};
const OptionDef kOptions[] = {
    {OptionKind::Check, "chkShowSumOnly", "仅显示汇总行"},
    {OptionKind::Combo, "cboGroup", "汇总依据", kGroups, 0},
};

const KeyDef kKeys[] = {
    {"BDate", KeyKind::BeginDate},
    {"EDate", KeyKind::EndDate},
    {"BBranchNum", KeyKind::BranchText, 0},
    {"EBranchNum", KeyKind::BranchText, 1},
    {"BCashier", KeyKind::Text, 2},
    {"ECashier", KeyKind::Text, 3},
    {"BItemNumber", KeyKind::Text, 4},
    {"EItemNumber", KeyKind::Text, 5},
    {"FSupNum", KeyKind::Text, 6},
    {"BBrand", KeyKind::Text, 7},
    {"GroupBy", KeyKind::Combo, -1, "cboGroup"},
    {"SumOnly", KeyKind::Check, -1, "chkShowSumOnly", 1},
};

}  // namespace

const RetailReportDef kRpt10809{10809, "rpt10809", "收银员让利查询表", kColumns, kProperties, kRights};
const FilterFormDef kFilter10809{"frmFilter10809", "过滤", "PAZRptFilter", "Chameleon1", DateMode::DateTime,
                                 DateOpen::Stored, DateReset::None,
                                 {"日期范围", "截至日期", EndDateRule::Always},
                                 kRows, kOptions, kKeys, nullptr, false, "fraPeriod", "fraItem",
                                 rpt::ComboMiss::None};

}  // namespace retailrpt
