// 10808 促销销售查询表: the sale lines sold under a promotion, line by line or
// summed per promotion type, brand or main supplier.
#include "reports/retail/retailreports.h"

namespace retailrpt {

namespace {

bool Grouped(Run& run) { return run.Filter()->GetValue("ByLevel", com::Variant::Integer(1)).ToLong() != 0; }
bool Detail(Run& run) { return !Grouped(run); }
int32_t Grouping(Run& run) { return run.Filter()->GetValue("Groupby", 1).ToLong(); }
bool ByKind(Run& run) { return Grouped(run) && Grouping(run) == 0; }
bool ByBrand(Run& run) { return Grouped(run) && Grouping(run) == 1; }
bool BySupplier(Run& run) { return Grouped(run) && Grouping(run) == 2; }
std::string UnitCaption(Run& run) { return Grouped(run) ? "单位(基本)$" : "单位$"; }

const ColumnDef kColumns[] = {
    {"促销单号$", "1", "FBillNo", true, Detail},
    {"促销类型$", "1", "FDiscType", true, Detail},
    {"分店$", "1", "FStock", true, Detail},
    {"零售单号$", "1", "FFlowNo", true, Detail},
    {"销售时间$", "1", "FOperDate", true, Detail},
    {"促销类型$", "1", "FDiscType", true, ByKind},
    {"品牌$", "1", "FBrand", true, ByBrand},
    {"供应商$", "1", "FSupply", true, BySupplier},
    {"商品编码$", "1", "FNumber", true},
    {"商品名称$", "1", "FName", true},
    {"规格型号$", "1", "FModel", true},
    {"辅助属性$", "1", "FAuxiName", true},
    {"条形码$", "1", "FBarcode", true},
    {"", "1", "FUnitName", true, nullptr, UnitCaption},
    {"数量$", "2", "FQty", true},
    {"销售价$", "4", "FSalePrice", true},
    {"销售金额$", "6", "FSaleAmount", true},
    {"原价$", "4", "FOldPrice", true},
    {"原价金额$", "6", "FAmount", true},
    {"让利金额$", "6", "FDiscAmt", true},
    {"销售方式$", "1", "FSaleWay", true, Detail},
    {"收银员$", "1", "FCashier", true, Detail},
    {"营业员$", "1", "FSaleman", true, Detail},
    {"POS机$", "1", "FPosNo", true, Detail},
    {"会员卡号$", "1", "FVipNo", true, Detail},
    {"会员姓名$", "1", "FVipName", true, Detail},
    {"供应商$", "1", "FSupply", true, Detail},
    {"品牌$", "1", "FBrand", true, Detail},
};

const PropertyDef kProperties[] = {
    {PropertyDef::Int16, "RptProperty", 6},
    {PropertyDef::Int16, "FrozenColumn", 0},
    {PropertyDef::Int16, "DetailRptID", 10808},
    {PropertyDef::Bool, "LongTime", 1},
    {PropertyDef::Bool, "HasDefaultFilterOption", 1},
    {PropertyDef::Bool, "EnableSort", 0},
};

const DataRightRow kRights[] = {
    {"t_ls_branchshop", "bs", "46"}, {"t_ls_branchshop", "branchshop", "46"}, {"t_ls_cashier", "cashier", "49"}};

const ItemRow kRows[] = {
    {"分    店", 0, {0, 1}, true, 5, " x2.FParentID=0 ", nullptr, true, 2},
    {"促销单号", 6, {2, -1}, false, 0, nullptr, "（包含）"},
    {"商品编码", 3, {3, 4}, true, 4},
    {"供 应 商", 4, {5, -1}, true, 8},
    {"品    牌", 5, {6, -1}, true, 713},
};

const rpt::ComboRow kGroups[] = {{0, "促销类型", 7}, {1, "品牌", 7}, {2, "主供应商", 7}};
const OptionDef kOptions[] = {
    {OptionKind::Check, "chkbyGroup", "分类汇总"},
    {OptionKind::Combo, "cboGroup", "汇总依据", kGroups, 0},
    {OptionKind::Check, "chkShowSumOnly", "仅显示汇总行"},
};

const KeyDef kKeys[] = {
    {"BDate", KeyKind::BeginDate},
    {"EDate", KeyKind::EndDate},
    {"FPriceBillNo", KeyKind::Text, 2},
    {"BItemNumber", KeyKind::Text, 3},
    {"EItemNumber", KeyKind::Text, 4},
    {"FSupNum", KeyKind::Text, 5},
    {"BBrand", KeyKind::Text, 6},
    {"BBranchNum", KeyKind::BranchText, 0, nullptr, 0, true},
    {"EBranchNum", KeyKind::BranchText, 1, nullptr, 0, true},
    {"ByLevel", KeyKind::Check, -1, "chkbyGroup", 0},
    {"GroupBy", KeyKind::Combo, -1, "cboGroup"},
    {"SumOnly", KeyKind::Check, -1, "chkShowSumOnly", 0},
};

}  // namespace

const RetailReportDef kRpt10808{10808, "Rpt10808", "促销销售查询表", kColumns, kProperties, kRights};
const FilterFormDef kFilter10808{"frmFilter10808", "过滤", "PAZRptFilter", "Chameleon1", DateMode::DateTime,
                                 DateOpen::Stored, DateReset::None,
                                 {"日期范围", "截至日期", EndDateRule::BeginAfterNow},
                                 kRows, kOptions, kKeys, "cboGroup", false, "fraPeriod", "fraItem",
                                 rpt::ComboMiss::None, rpt::SaveFailure::Stop};

void frmFilter10808::OptionsChanged() {
    const bool grouped = Check("chkbyGroup")->Value() == 1;
    Check("chkShowSumOnly")->Enabled(grouped);
    Combo("cboGroup")->Enabled(grouped);
}

}  // namespace retailrpt
