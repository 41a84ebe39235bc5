// 10803 零售汇总表: retail sales, returns and gifts per goods item, grouped
// by one of nine dimensions; its rows drill down into the retail flow.
#include "platform/ui/msgbox.h"
#include "platform/ui/small/smallcontrols.h"
#include "platform/vb/error.h"
#include "report_framework/rptfunctions.h"
#include "reports/retail/retailreports.h"

namespace retailrpt {

using com::Variant;

namespace {

const ColumnDef kColumns[] = {
    {"商品编码$", "1", "FNumber", true},
    {"商品名称$", "1", "FName", true},
    {"规格型号$", "1", "FModel", true},
    {"辅助属性$", "1", "FAuxPropName", true},
    {"条形码$", "1", "FBrNo", true},
    {"单位(基本)$", "1", "FUnitName", true},
    {"品牌$", "1", "FBrandName", true},
    {"供应商$", "1", "FSupplyName", true},
    {"销售数量$", "2", "FSaleQty", true},
    {"平均售价$", "4", "FSalePrice", true},
    {"销售金额$", "6", "FSaleAmt", true},
    {"退货数量$", "2", "FRetQty", true},
    {"退货金额$", "6", "FRetAmt", true},
    {"赠送数量$", "2", "FGivQty", true},
    {"数量小计$", "6", "FTotalQty", true},
    {"金额小计$", "6", "FTotalAmt", true},
    {"天数$", "2", "FTotalDay", true},
    {"日均销售量$", "2", "FAvgDaySaleQty", true},
    {"日均销售额$", "6", "FAvgDaySaleAmt", true},
};

const PropertyDef kProperties[] = {
    {PropertyDef::Int16, "RptProperty", 2},
    {PropertyDef::Int16, "FrozenColumn", 0},
    {PropertyDef::Int16, "DetailRptID", 10801},
    {PropertyDef::Bool, "LongTime", 1},
    {PropertyDef::Bool, "HasDefaultFilterOption", 1},
    {PropertyDef::Bool, "EnableSort", 0},
};

// The caption of the group column of each grouping 1 to 9.
const char* const kGroupCaptions[] = {"营业员$", "收银员$", "会员卡$", "供应商$", "品牌$",
                                      "商品类别$", "会员类别$", "分店$", "分店$"};

const ItemRow kRows[] = {
    {"分    店", 1, {8, 9}, true, 5, " x2.FParentID=0 ", nullptr, true, 3},
    {"商品编码", 0, {0, 1}, true, 4},
    // The warehouses: every entry below a branch.
    {"仓库编码", 2, {2, 3}, true, 5, " x2.FParentID<>0 "},
    {"商品名称", 3, {4, -1}, false, 0, nullptr, "(包含)"},
    {"供 应 商", 4, {5, -1}, true, 8},
    {"品    牌", 5, {6, -1}, true, 713},
};

const rpt::ComboRow kGroups[] = {{0, "商品", 7},      {1, "营业员", 7},   {2, "收银员", 7},   {3, "会员卡", 7},
                                 {4, "供应商", 7},    {5, "品牌", 7},     {6, "商品类别", 7}, {7, "会员类别", 7},
                                 {8, "分店+商品", 7}, {9, "分店+商品类别", 7}};
const OptionDef kOptions[] = {
    {OptionKind::Combo, "cboGroup", "汇总依据", kGroups, 0, std::span<const rpt::ComboRow>(kGroups, 8)},
    {OptionKind::Number, "itClassLevel", "类别级次", {}, 1, {}, 10},
    {OptionKind::Check, "chkShowSumOnly", "仅显示汇总行"},
};

const KeyDef kKeys[] = {
    {"BDate", KeyKind::BeginDate},
    {"EDate", KeyKind::EndDate},
    {"BItemNumber", KeyKind::Text, 0},
    {"EItemNumber", KeyKind::Text, 1},
    {"BStock", KeyKind::Text, 2},
    {"eStock", KeyKind::Text, 3},
    {"ItemName", KeyKind::Text, 4},
    {"BSupply", KeyKind::Text, 5},
    {"BBrand", KeyKind::Text, 6},
    {"BBranchNum", KeyKind::BranchText, 8},
    {"EBranchNum", KeyKind::BranchText, 9},
    {"GroupBy", KeyKind::Combo, -1, "cboGroup"},
    {"ClassLevel", KeyKind::Number, -1, "itClassLevel", 0},
    {"SumOnly", KeyKind::Check, -1, "chkShowSumOnly", 0},
};

}  // namespace

const RetailReportDef kRpt10803{10803, "Rpt10803", "零售汇总表", kColumns, kProperties, {}};
const FilterFormDef kFilter10803{"frmFilter10803", "过滤", "PAZRptFilter", "cmlVELD", DateMode::DateTime,
                                 DateOpen::Stored, DateReset::None,
                                 {"日期范围", "截至日期", EndDateRule::BeginAfterNow},
                                 kRows, kOptions, kKeys, "cboGroup", false, "fraPeriod", "fraItem",
                                 rpt::ComboMiss::None, rpt::SaveFailure::Stop};

void Rpt10803::LeadColumns(Run& run) {
    const std::string group = run.Text("GroupBy");
    // A grouping the report does not know is refused with a text, so the
    // caller does not take it for a cancelled filter.
    if (group.size() != 1 || group[0] < '0' || group[0] > '9')
        vb::Raise(vb::errInvalidProcedureCall, "Rpt10803", GetLocalText("汇总依据无效，请重新过滤！"));
    const int g = group[0] - '0';
    if (g == 0) return;
    rpt::AddColumn(kGroupCaptions[g - 1], "", "1", "FNo", true, 7);
    if (g == 9) rpt::AddColumn("商品类别$", "", "1", "FParentName", true, 7);
}

frmFilter10803::frmFilter10803() : FilterForm(kFilter10803) {
    Combo("cboGroup")->Click = [this] { GroupClick(); };
}

void frmFilter10803::GroupClick() {
    ui::small::IntText3D* level = Number("itClassLevel");
    ui::ComboBox* groups = Combo("cboGroup");
    const int index = groups->ListIndex();
    if (index == 6 || index == 9) {
        level->Enabled(true);
        try {
            Variant rs = rpt::ExecuteSQL("select max(FLevel) as FLevel from t_icItem_cls");
            int32_t highest = 5;
            if (rs.IsObject() && !rs.IsNothing() && !com::Get(rs, "EOF").ToBool())
                highest = rpt::FieldValue(rs, "FLevel").ToLong();
            level->Max(highest);
        } catch (...) {
            // The user is told why; the box stays enabled with its maximum.
            ui::MessageHelper::ShowError(vb::CaughtError());
        }
    } else if (index == 7) {
        level->Enabled(true);
        level->Max(1);
    } else {
        level->Enabled(false);
    }
}

}  // namespace retailrpt
