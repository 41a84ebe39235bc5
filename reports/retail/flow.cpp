// 10801 零售流水: the retail sale lines of a time range; a period field of
// the rows ("FAmount" and a period key) adds an amount column.
#include "platform/vb/convert.h"
#include "platform/vb/format.h"
#include "platform/vb/strings.h"
#include "report_framework/rptfunctions.h"
#include "reports/retail/retailreports.h"

namespace retailrpt {

using com::Variant;

namespace {

const ColumnDef kColumns[] = {
    {"分店$", "1", "FStock", true, AtHeadOffice},
    {"单据编号$", "1", "FID", true},
    {"日期$", "1", "FOperDate", true},
    {"商品编码$", "1", "FNumber", true},
    {"商品名称$", "1", "FName", true},
    {"规格型号$", "1", "FModel", true},
    {"条形码$", "1", "FBrNo", false},
    {"辅助属性$", "1", "FAuxiName", true},
    {"单位$", "1", "FUnitName", true},
    {"数量$", "2", "FQty", true},
    {"销售价$", "4", "FSalePrice", true},
    {"销售金额$", "6", "FSaleAmount", true},
    {"原价$", "4", "FPrice", true},
    {"原价金额$", "6", "FAmount", true},
    {"折扣率%$", "2", "FDiscRate", true},
    {"折让金额$", "6", "FDiscountAmount", true},
    {"销售方式$", "1", "FSaleWay", true},
    {"让利类型$", "1", "FDiscountType", true},
    {"收银员编码$", "1", "FCashierID", true},
    {"收银员名称$", "1", "FCashier", true},
    {"仓库编码$", "1", "Fstocknum", false},
    {"仓库名称$", "1", "Fstockname", true},
    {"营业员名称$", "1", "FSaler", true},
    {"POS机编码$", "1", "FPos", false},
    {"主供应商$", "1", "FSupply", false},
    {"品牌$", "1", "FBrand", true},
    {"会员卡号$", "1", "FMemCardID", false},
    {"会员姓名$", "1", "FMemName", false},
    {"备注$", "1", "FMemo", true},
    {"原单号$", "1", "FVoucherNo", false},
};

const PropertyDef kProperties[] = {
    {PropertyDef::Int16, "RptProperty", 6},
    {PropertyDef::Int16, "FrozenColumn", 0},
    {PropertyDef::Int16, "DetailRptID", 10801},
    {PropertyDef::Bool, "LongTime", 1},
    {PropertyDef::Bool, "HasDefaultFilterOption", 1},
    {PropertyDef::Bool, "EnableSort", 1},
};

const ItemRow kRows[] = {
    {"分    店", 0, {8, 9}, true, 5, " x2.FParentID=0 ", nullptr, true, 2},
    {"收银单号", 1, {0, -1}, false, 0, nullptr, "（包含）", false, -1},
    {"商品编码", 2, {1, 2}, true, 4},
    {"仓库编码", 3, {10, 11}, true, 5, " x2.FParentID<>0 "},
    {"收银员编码", 4, {3, -1}, true, 49},
    {"营业员编码", 5, {4, -1}, true, 622},
    {"POS机编码", 6, {5, -1}, true, 47},
    {"会员卡号", 7, {6, -1}, true, 50},
    {"品    牌", 8, {7, -1}, true, 713},
};

const KeyDef kKeys[] = {
    {"BDate", KeyKind::BeginDate},
    {"EDate", KeyKind::EndDate},
    {"BLowNo", KeyKind::Text, 0},
    {"BItemNumber", KeyKind::Text, 1},
    {"EItemNumber", KeyKind::Text, 2},
    {"BStockNum", KeyKind::Text, 10},
    {"EStockNum", KeyKind::Text, 11},
    {"BCashier", KeyKind::Text, 3},
    {"BSaler", KeyKind::Text, 4},
    {"BPos", KeyKind::Text, 5},
    {"BMCNumber", KeyKind::Text, 6},
    {"BBrand", KeyKind::Text, 7},
    {"BBranchNum", KeyKind::BranchText, 8},
    {"EBranchNum", KeyKind::BranchText, 9},
};

}  // namespace

const RetailReportDef kRpt10801{10801, "Rpt10801", "零售流水", kColumns, kProperties, {}};
const FilterFormDef kFilter10801{"frmFilter10801", "过滤", "PAZRptFilter", "cmlVELD", DateMode::Minutes,
                                 DateOpen::DayToNow, DateReset::WholeDay,
                                 {"日期范围", "截至日期", EndDateRule::BeginAfterToday},
                                 kRows, {}, kKeys};

std::string Rpt10801::GetPeriodCaption(const std::string& key, const std::string& periodType) {
    const bool digits = IsAllDigits(key);
    if (periodType == "1" && vb::IsDate(Variant(key))) return vb::Format(Variant(key), "yyyy年mm月dd日");
    if (!digits) return "";
    const std::string year = vb::Left(key, 4), rest = vb::Mid(key, 5);
    if (periodType == "2") return year + "年第" + rest + "周";
    if (periodType == "3") return year + "年" + rest + "月";
    if (periodType == "4") return "第" + rest + "季度";
    return "";
}

void Rpt10801::RowColumns(const Variant& rs) {
    if (!rs.IsObject() || rs.IsNothing() || com::Get(rs, "EOF").ToBool()) return;
    Variant fields = com::Get(rs, "Fields");
    const int n = com::Get(fields, "Count").ToLong();
    for (int i = 0; i < n; ++i) {
        const std::string name = com::Get(com::Get(fields, "Item", i), "Name").ToString();
        if (vb::UCase(name) == "FAMOUNT" || vb::InStr(1, name, "FAmount", vb::vbTextCompare) == 0) continue;
        const std::string key = vb::Replace(name, "FAmount", "");
        if (!IsAllDigits(key) && !vb::IsDate(Variant(key))) continue;
        rpt::AddColumn(GetPeriodCaption(key, "") + "$", "", "6", name, true, 7);
    }
}

}  // namespace retailrpt
