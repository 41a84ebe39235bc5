// 10303 销售毛利表 and 10304 销售排行榜: sales with their cost and gross
// profit by a chosen breakdown, and the sales ranked by a chosen subject.
#include "reports/sales/salesreports.h"

#include <algorithm>

#include "platform/ui/small/smallcontrols.h"
#include "platform/vb/error.h"
#include "report_framework/rptfunctions.h"
#include "report_framework/session.h"

namespace salesrpt {

namespace {

// ---------------------------------------------------------------- 10303

int32_t LevelBase(Run& r) { return r.Filter()->GetValue("LevelBase", 1).ToLong(); }
bool HeadOffice(Run& r) { return !r.AtBranch(); }
bool ByClass(Run& r) { return LevelBase(r) == 0; }
bool ByCustomer(Run& r) { return LevelBase(r) == 2 || LevelBase(r) == 4; }
bool ItemBlock303(Run& r) { return LevelBase(r) == 0 || LevelBase(r) == 1 || LevelBase(r) == 4; }
bool ByBrand(Run& r) { return LevelBase(r) == 3; }
bool BySupplier(Run& r) { return LevelBase(r) == 5; }
bool NotByCustomer(Run& r) { return LevelBase(r) != 2; }
std::string DisLevelCaption(Run& r) {
    return "类别级次" + std::to_string(r.Filter()->GetValue("DisLevel", 1).ToLong()) + "$";
}

const ColumnDef k10303Columns[] = {
    {"分店$", "1", "FStock", true, HeadOffice},
    {"", "1", "FLevelName", true, ByClass, DisLevelCaption},
    {"客户$", "1", "FCustName", true, ByCustomer},
    {"商品编码$", "1", "FNumber", true, ItemBlock303},
    {"商品名称$", "1", "FName", true, ItemBlock303},
    {"规格型号$", "1", "FModel", false, ItemBlock303},
    {"辅助属性$", "1", "FAuxPropName", false, ItemBlock303},
    {"品牌$", "1", "FBrandName", true, ItemBlock303},
    {"单位（基本）$", "1", "FUnitName", true, ItemBlock303},
    {"销售数量$", "2", "FQty", true, ItemBlock303},
    {"平均销售单价$", "4", "FPrice", true, ItemBlock303},
    {"品牌编码$", "1", "FBrandNum", true, ByBrand},
    {"品牌名称$", "1", "FBrandName", true, ByBrand},
    {"供应商编码$", "1", "FSupNO", true, BySupplier},
    {"供应商名称$", "1", "FSupName", true, BySupplier},
    {"销售收入（含税）$", "6", "FInTaxAmt", true},
    {"成本单价$", "4", "FCostPrice", true, NotByCustomer},
    {"销售成本$", "6", "FCostAmt", true},
    {"销售毛利$", "6", "FProfitAmt", true},
    {"销售毛利率%$", "8", "FProfitRate", true},
    {"税率%$", "8", "FSaleTaxRate", true},
    {"税额$", "6", "FSaleTaxAmt", true},
};

const PropertyDef k10303Properties[] = {
    {PropertyDef::Int16, "RptProperty", 6},
    {PropertyDef::Int16, "FrozenColumn", 0},
    {PropertyDef::Int16, "DetailRptID", 10303},
    {PropertyDef::Bool, "HasDefaultFilterOption", 1},
    {PropertyDef::Bool, "EnableSort", 1},
};

// ---------------------------------------------------------------- 10304

bool RankIs(Run& r, std::initializer_list<int32_t> ranks) {
    const int32_t rank = r.Item("Rank");
    for (int32_t x : ranks)
        if (x == rank) return true;
    return false;
}
bool ItemRank(Run& r) { return RankIs(r, {0, 1}); }
bool ItemRankHead(Run& r) { return ItemRank(r) && !r.AtBranch(); }
bool ClassRank(Run& r) { return RankIs(r, {1}); }
bool SubjectRank(Run& r) { return RankIs(r, {2, 3, 4, 5, 6, 7, 8}); }
bool SubjectRankHead(Run& r) { return SubjectRank(r) && !r.AtBranch(); }
bool Rank2(Run& r) { return RankIs(r, {2}); }
bool Rank3(Run& r) { return RankIs(r, {3}); }
bool Rank4or6(Run& r) { return RankIs(r, {4, 6}); }
bool Rank5or6(Run& r) { return RankIs(r, {5, 6}); }
bool Rank7(Run& r) { return RankIs(r, {7}); }
bool Rank8(Run& r) { return RankIs(r, {8}); }
// The level as the form stored it, without adding one.
std::string RankLevelCaption(Run& r) { return "类别级次" + r.Filter()->Item("Level").ToString() + "$"; }

const ColumnDef k10304Columns[] = {
    {"", "1", "FItemTypeName", true, ClassRank, RankLevelCaption},
    // The item list of ranks 0 and 1.
    {"商品编码$", "1", "FItemNum", true, ItemRank},
    {"商品名称$", "1", "FItemName", true, ItemRank},
    {"主供应商$", "1", "FSupName", true, ItemRank},
    {"品牌$", "1", "FBrandName", true, ItemRank},
    {"规格型号$", "1", "FModel", false, ItemRank},
    {"辅助属性$", "1", "FAuxProp", false, ItemRank},
    {"单位(基本)$", "1", "FUnit", true, ItemRank},
    {"销售数量$", "2", "FQty", true, ItemRank},
    {"数量占比$", "999", "FQtyRate", true, ItemRank},
    {"平均售价$", "6", "FAvgPrice", true, ItemRank},
    {"销售金额$", "6", "FAmount", true, ItemRank},
    {"金额占比$", "999", "FAmountRate", true, ItemRank},
    {"毛利$", "6", "FGrossProfit", true, ItemRankHead},
    {"毛利率$", "999", "FProfitRate", true, ItemRankHead},
    {"天数$", "2", "FDayCount", true, ItemRank},
    {"日均销售量$", "2", "FAvgVolume", true, ItemRank},
    {"日均销售额$", "6", "FAvgAmount", true, ItemRank},
    // The subject columns of ranks 2 to 8.
    {"主供应商$", "1", "FSupName", true, Rank2},
    {"品牌编码$", "1", "FBrandNum", true, Rank3},
    {"品牌名称$", "1", "FBrandName", true, Rank3},
    {"业务员编码$", "1", "FEmpNum", true, Rank5or6},
    {"业务员名称$", "1", "FEmpName", true, Rank5or6},
    {"客户编码$", "1", "FCustNum", true, Rank4or6},
    {"客户名称$", "1", "FCustName", true, Rank4or6},
    {"营业员编码$", "1", "FEmpNum", true, Rank7},
    {"营业员名称$", "1", "FEmpName", true, Rank7},
    {"分店编码$", "1", "FStockNum", true, Rank8},
    {"分店名称$", "1", "FStockName", true, Rank8},
    // Their value columns.
    {"销售金额$", "6", "FAmount", true, SubjectRank},
    {"销售金额占比$", "999", "FAmountRate", true, SubjectRank},
    {"毛利$", "6", "FGrossProfit", true, SubjectRankHead},
    {"毛利率$", "999", "FProfitRate", true, SubjectRankHead},
    {"天数$", "2", "FDayCount", true, SubjectRank},
    {"日均销售额$", "6", "FAvgAmount", true, SubjectRank},
};

const PropertyDef k10304Properties[] = {
    {PropertyDef::Int16, "RptProperty", 6},
    {PropertyDef::Int16, "FrozenColumn", 2},
    {PropertyDef::Int16, "DetailRptID", 0},
    {PropertyDef::Bool, "HasDefaultFilterOption", 1},
};

// ---------------------------------------------------------------- forms

const ItemRow k10303Rows[] = {
    {"分    店", 2, {8, 9}, true, 5, " x2.FParentID=0 ", nullptr, true, 3},
    {"商    品", 0, {0, 1}, true, 4},
    {"供应商", 3, {4, 5}, true, 8},
    {"客    户", 1, {2, 3}, true, 1},
};
const rpt::ComboRow kIncludeRows[] = {{0, "全部", 7}, {1, "批发", 7}, {2, "零售", 7}};
const rpt::ComboRow kLevelBaseRows[] = {{0, "商品类别", 7}, {1, "商品", 7}, {2, "客户", 7},
                                        {3, "品牌", 7},     {4, "客户+商品", 7}, {5, "供应商", 7}};
const OptionDef k10303Options[] = {
    {OptionKind::Combo, "cboInClude", "数据包括", kIncludeRows, 1},
    {OptionKind::Combo, "cboLevelBase", "汇总依据", kLevelBaseRows, 1},
    {OptionKind::Number, "intDisLevel", "显示级别", {}, 1, {}, 1},
    {OptionKind::Check, "chkDisSumOnly", "仅显示汇总行"},
};
const KeyDef k10303Keys[] = {
    {"BDate", KeyKind::BeginDate},
    {"EDate", KeyKind::EndDate},
    {"BItem", KeyKind::Text, 0},
    {"EItem", KeyKind::Text, 1},
    {"BCust", KeyKind::Text, 2},
    {"ECust", KeyKind::Text, 3},
    {"BSup", KeyKind::Text, 4},
    {"ESup", KeyKind::Text, 5},
    {"InCludeData", KeyKind::Combo, -1, "cboInClude"},
    {"DisSumOnly", KeyKind::Check, -1, "chkDisSumOnly"},
    {"LevelBase", KeyKind::Combo, -1, "cboLevelBase"},
    {"DisLevel", KeyKind::NumberText, -1, "intDisLevel", 1},
    {"BBranchNum", KeyKind::BranchText, 8},
    {"EBranchNum", KeyKind::BranchText, 9},
};

const ItemRow k10304Rows[] = {
    {"分   店", 2, {8, 9}, true, 5, " x2.FParentID=0 ", nullptr, true, 3},
    {"商   品", 0, {0, 1}, true, 4},
    {"主供应商", 1, {2, 3}, true, 8},
    {"客   户", 3, {4, 5}, true, 1},
    {"客户类别", 5, {6, 7}, true, 19},
    {"业 务 员", 6, {10, 11}, true, 3},
};
const rpt::ComboRow kSourceRows[] = {{0, "全部", 7}, {1, "批发", 7}, {2, "零售", 7}};
const rpt::ComboRow kRankRows[] = {{0, "商品+主供应商", 7}, {1, "商品类别", 7}, {2, "主供应商", 7},
                                   {3, "品牌", 7},          {4, "客户", 7},     {5, "业务员", 7},
                                   {6, "业务员+客户", 7},   {7, "营业员", 7},   {8, "分店", 7}};
const OptionDef k10304Options[] = {
    {OptionKind::Combo, "cboSource", "取数来源", kSourceRows, 0},
    {OptionKind::Combo, "cboRank", "排行依据", kRankRows, 0},
    {OptionKind::Number, "intDisLevel", "显示级别", {}, 1, {}, 1},
    {OptionKind::Check, "chkDisSumOnly", "仅显示汇总行"},
};
const KeyDef k10304Keys[] = {
    {"BDate", KeyKind::BeginDate},
    {"EDate", KeyKind::EndDate},
    {"BItemNum", KeyKind::Text, 0},
    {"EItemNum", KeyKind::Text, 1},
    {"BSupNum", KeyKind::Text, 2},
    {"ESupNum", KeyKind::Text, 3},
    {"BCustNum", KeyKind::Text, 4},
    {"ECustNum", KeyKind::Text, 5},
    {"BCustTypeNum", KeyKind::Text, 6},
    {"ECustTypeNum", KeyKind::Text, 7},
    {"BEmpNum", KeyKind::Text, 10},
    {"EEmpNum", KeyKind::Text, 11},
    {"Source", KeyKind::Position, -1, "cboSource"},
    {"Rank", KeyKind::Position, -1, "cboRank"},
    {"Level", KeyKind::NumberText, -1, "intDisLevel", 1},
    {"SumOnly", KeyKind::Check, -1, "chkDisSumOnly"},
    {"BBranchNum", KeyKind::BranchText, 8},
    {"EBranchNum", KeyKind::BranchText, 9},
};

}  // namespace

const SalesReportDef kRpt10303{10303, "Rpt10303", "销售毛利表", 0, k10303Columns, k10303Properties};
const SalesReportDef kRpt10304{10304, "Rpt10304", "销售排行榜", 0, k10304Columns, k10304Properties};

const rpt::FilterFormDef kFilter10303{"frmFilter10303", "过滤", "TEVRptFilter", "Chameleon1", DateMode::Day,
                                            DateOpen::Today, DateReset::BothToday,
                                            {"日    期", nullptr, EndDateRule::BeginAfterToday},
                                            k10303Rows, k10303Options, k10303Keys, nullptr, true,
                                            "fraPeriod", "fraItem", rpt::ComboMiss::None, rpt::SaveFailure::Skip};
const rpt::FilterFormDef kFilter10304{"frmFilter10304", "过滤", "TEVRptFilter", "Chameleon1",
                                            DateMode::DateTime, DateOpen::Today, DateReset::None,
                                            {"日    期", nullptr, EndDateRule::BeginAfterToday},
                                            k10304Rows, k10304Options, k10304Keys};

int32_t GetMaxLevelofBaseItem(int32_t lItemClass) {
    com::Variant rs = rpt::ExecuteSQL("select isnull(max(FLevel),0) from t_Item where FDetail=0 and FItemClassID=" +
                                      std::to_string(lItemClass));
    if (!rs.IsObject() || rs.IsNothing() || com::Get(rs, "EOF").ToBool()) return 0;
    return com::Get(com::Get(rs, "Fields", com::Variant::Long(0)), "Value").ToLong();
}

// ---------------------------------------------------------------- Rpt10304

com::Variant Rpt10304::SetRptProperty(DictPtr& m_Property) {
    SalesReport::SetRptProperty(m_Property);
    // The chart draws the ranked subject's name column without the total row.
    static const char* const kChartColumn[] = {"FItemNum", "FItemNum", "FSupName", "FBrandName", "FCustName",
                                               "FEmpName", "FEmpName", "FEmpName", "FStockName"};
    const int32_t rank = m_dctFilter ? m_dctFilter->Item("Rank").ToLong() : 0;
    const bool known = rank >= 0 && rank <= 8;
    const std::string column = known ? kChartColumn[rank] : "FItemNum";
    m_Property->Set("PriColName", column);
    m_Property->Set("ChartFilter", (column == "FItemNum" ? std::string("FItemName") : column) + "<>'合计'");
    m_Property->Set("EnableSort", true);
    return {};
}

// ---------------------------------------------------------------- the level rule of both forms

void ProfitFilterForm::LevelRule(bool byClass) {
    ui::small::IntText3D* level = Number("intDisLevel");
    // The deepest group level of the goods: 0 when the account set has no goods groups.
    const int32_t upper = byClass ? GetMaxLevelofBaseItem(4) : 1;
    level->Enabled(byClass);
    level->Min(1);
    level->Max(upper);
    if (!level->Enabled()) level->Value(1);
}

// ---------------------------------------------------------------- frmFilter10303

frmFilter10303::frmFilter10303() : ProfitFilterForm(kFilter10303) {
    Combo("cboLevelBase")->Click = [this] {
        LevelRule(Combo("cboLevelBase")->ListIndex() >= 0 &&
                  Combo("cboLevelBase")->ItemData(Combo("cboLevelBase")->ListIndex()) == 0);
        SummaryRule();
    };
}

void frmFilter10303::SummaryRule() {
    ui::ComboBox* base = Combo("cboLevelBase");
    const bool byClass = base->ListIndex() == 0;
    Check("chkDisSumOnly")->Enabled(byClass);
    Number("intDisLevel")->Enabled(Check("chkDisSumOnly")->Enabled());
}

void frmFilter10303::LoadLists() {
    // The fill selected "商品类别"; the form opens on "商品", each selection running the rules.
    ui::ComboBox* base = Combo("cboLevelBase");
    base->ListIndex(-1);
    base->ListIndex(0);
    base->ListIndex(1);
    Combo("cboInClude")->ListIndex(0);
}

void frmFilter10303::ResetControls() {
    SalesFilterForm::ResetControls();
    vb::TryRun([&] { Combo("cboInClude")->ListIndex(0); });
    vb::TryRun([&] { Combo("cboLevelBase")->ListIndex(1); });
    vb::TryRun([&] { Number("intDisLevel")->Value(1); });
    vb::TryRun([&] { Check("chkDisSumOnly")->Value(0); });
    vb::TryRun([&] { SummaryRule(); });
}

void frmFilter10303::LoadScheme(trellis::Dictionary& dict) {
    SalesFilterForm::LoadScheme(dict);
    // The saved level comes back after the breakdown's level rule: a box the
    // breakdown disabled (limit 1) still holds it, and is saved with it; the
    // rule sets the limit again when "商品类别" is chosen.
    ui::small::IntText3D* level = Number("intDisLevel");
    const int32_t saved = dict.GetValue("DisLevel", 1).ToLong();
    if (!level->Enabled() && saved > level->Max()) level->Max(saved);
    level->Value(saved);
}

// ---------------------------------------------------------------- frmFilter10304

frmFilter10304::frmFilter10304() : ProfitFilterForm(kFilter10304) {
    Combo("cboRank")->Click = [this] { RankRules(); };
    Combo("cboSource")->Click = [this] { SourceClick(); };
}

void frmFilter10304::LoadLists() {
    // The lists open with no row selected.
    Combo("cboSource")->ListIndex(-1);
    Combo("cboRank")->ListIndex(-1);
    if (BranchFixed()) txtItem(8)->Text(rpt::BranchNum());
    EnableRule();
}

void frmFilter10304::EnableRule() {
    const bool byClass = Combo("cboRank")->ListIndex() == 1;
    Number("intDisLevel")->Enabled(byClass);
    Check("chkDisSumOnly")->Enabled(Number("intDisLevel")->Enabled());
}

void frmFilter10304::RankRules() {
    const int rank = Combo("cboRank")->ListIndex();
    LevelRule(rank == 1);
    EnableRule();
    // Customers and salesmen come from wholesale bills only; every other
    // ranking starts again from all sales, which empties the salesman range.
    ui::ComboBox* source = Combo("cboSource");
    const bool wholesaleOnly = rank >= 4 && rank <= 6;
    source->ListIndex(wholesaleOnly ? 1 : 0);
    source->Enabled(!wholesaleOnly);
    SourceClick();
}

void frmFilter10304::SourceClick() {
    const bool wholesale = Combo("cboSource")->ListIndex() == 1;
    for (int i : {10, 11}) {
        if (!wholesale) txtItem(i)->Text("");
        txtItem(i)->Enabled(wholesale);
        cmdItem(i)->Enabled(wholesale);
    }
}

// The ranking decides the source, so a reset or a restore ends with the
// source its ranking gives, also where the ranking was already selected.
void frmFilter10304::ResetControls() {
    vb::TryRun([&] { Combo("cboRank")->ListIndex(0); });
    vb::TryRun([&] { RankRules(); });
}

void frmFilter10304::LoadScheme(trellis::Dictionary& dict) {
    SalesFilterForm::LoadScheme(dict);
    RankRules();
}

}  // namespace salesrpt
