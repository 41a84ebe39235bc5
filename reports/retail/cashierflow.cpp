// 10802 收银流水: the payment lines of the till receipts of a minute range.
#include "reports/retail/retailreports.h"

namespace retailrpt {

namespace {

const ColumnDef kColumns[] = {
    {"分店$", "1", "FStockName", true, AtHeadOffice},
    {"单据编号$", "1", "FID", true},
    {"日期$", "1", "FOperDate", true},
    {"销售方式$", "1", "FSaleWay", true},
    {"单据金额$", "6", "FSaleAmount", true},
    {"付款方式$", "1", "FPayWay", true},
    {"汇率$", "8", "FExchangeRate", true},
    {"付款金额$", "6", "FPayAmount", true},
    {"折合人民币$", "6", "FPayRmbAmount", true},
    {"付款卡(券)号$", "1", "FPayCardNo", true},
    {"会员卡号$", "1", "FMemCardID", true},
    {"会员姓名$", "1", "FMemName", true},
    {"收银员编码$", "1", "FCashierID", false},
    {"收银员$", "1", "FCashier", true},
    {"POS机编码$", "1", "FPosID", false},
    {"POS机名称$", "1", "FPos", true},
    {"备注$", "1", "FMemo", true},
    {"原单号$", "1", "FVoucherNo", false},
};

const PropertyDef kProperties[] = {
    {PropertyDef::Int16, "RptProperty", 6},
    {PropertyDef::Int16, "FrozenColumn", 0},
    {PropertyDef::Int16, "DetailRptID", 0},
    {PropertyDef::Bool, "LongTime", 1},
    {PropertyDef::Bool, "HasDefaultFilterOption", 1},
    {PropertyDef::Bool, "EnableSort", 1},
};

const ItemRow kRows[] = {
    {"分    店", 0, {8, 9}, true, 5, " x2.FParentID=0 ", nullptr, true, 2, true},
    {"收 银 员", 3, {0, 1}, true, 49},
    {"POS机编码", 4, {2, -1}, true, 47},
    {"付款方式", 5, {3, -1}, true, 624},
    {"会员卡号", 2, {4, -1}, true, 50},
    {"卡 /券号", 9, {5, -1}, false},
};

const KeyDef kKeys[] = {
    {"BDate", KeyKind::BeginDate},
    {"EDate", KeyKind::EndDate},
    {"BCashier", KeyKind::Text, 0},
    {"ECashier", KeyKind::Text, 1},
    {"BPos", KeyKind::Text, 2},
    {"BPayWay", KeyKind::Text, 3},
    {"BMCNumber", KeyKind::Text, 4},
    {"BCardNumber", KeyKind::Text, 5},
    {"BBranchNum", KeyKind::BranchText, 8},
    {"EBranchNum", KeyKind::BranchText, 9},
};

}  // namespace

const RetailReportDef kRpt10802{10802, "Rpt10802", "收银流水", kColumns, kProperties, {}};
const FilterFormDef kFilter10802{"frmFilter10802", "过滤", "PAZRptFilter", "cmlVELD", DateMode::Minutes,
                                 DateOpen::DayToNow, DateReset::EndLastMinute,
                                 {"日期范围", "截至日期", EndDateRule::BeginAfterToday},
                                 kRows, {}, kKeys};

}  // namespace retailrpt
