// Slow-moving and dead stock analysis (10418): goods that sold too little in
// the last days, or had no purchase or sales business at all.
#include "platform/trellis/dictionary.h"
#include "platform/ui/small/smallcontrols.h"
#include "platform/vb/dates.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"
#include "platform/vb/strings.h"
#include "reports/stock/businessreports.h"

namespace stockrpt {

namespace {

// No sorting setting: the grid keeps its own.
constexpr PropertyDef kProps10418[] = {
    {PropertyDef::Text, "Name", 0, "滞销/呆滞商品分析"},
    {PropertyDef::Int16, "RptProperty", 6},
    {PropertyDef::Int16, "FrozenColumn", 2},
    {PropertyDef::Int16, "DetailRptID", 0},
    {PropertyDef::Bool, "HasDefaultFilterOption", 1},
};

// The sales of the window belong to the slow-moving analysis only.
bool SlowMoving(Run& run) { return run.Item("GoodsType") == 1; }

const ColumnDef kColumns10418[] = {
    {"商品编码$", "1", "FItemNum", true},
    {"商品名称$", "1", "FItemName", true},
    {"规格型号$", "1", "FModel", true},
    {"辅助属性$", "1", "FAuxProp", true},
    {"条形码$", "1", "FBarCode", true},
    {"基本单位$", "1", "FUnitBase", true},
    {"当前库存数量$", "2", "FStockQty", true},
    {"当前库存金额$", "6", "FStockAmount", true},
    {"占总库存比%$", "6", "FStockRate", true},
    {"期间销售数量$", "2", "FPeriodSaleQty", true, SlowMoving},
    {"期间销售金额$", "6", "FPeriodSaleAmount", true, SlowMoving},
    {"期间毛利$", "6", "FPeriodSaleRate", true, SlowMoving},
    {"商品周转天数$", "2", "FTurnOverCount", true, SlowMoving},
    {"最近销售日期$", "0", "FRecentlySaleDay", true},
    {"最近销售量$", "2", "FRecentlySaleQty", true},
    {"最近销售金额$", "6", "FRecentlySaleAmount", true},
    {"最近毛利$", "6", "FRecentlyRate", true},
    {"最近采购日期$", "0", "FRecentlyPurDay", true},
    {"最近采购数量$", "2", "FRecentlyPurQty", true},
    {"最近采购金额$", "6", "FRecentlyPurAmount", true},
    {"进货价$", "6", "FPurPrice", true},
    {"供应商$", "1", "FSupplyName", true},
    {"商品状态$", "1", "FStatus", true},
};

// ---------------------------------------------------------------- filter form

const ConditionRow kRows10418[] = {
    {"商品编码：", true, true, nullptr, 4, ""},
    {"供 应 商：", true, true, nullptr, 8, ""},
    {"品    牌：", false, true, nullptr, 713, ""},
};

// The goods, supplier and brand boxes, in txtItem order.
constexpr const char* kBoxKeys[] = {"BItemNum", "EItemNum", "BSupplyNum", "ESupplyNum", "BrandNum"};

std::string DayText(const com::Variant& day) { return vb::Format(day, "YYYY-MM-DD"); }

}  // namespace

const ReportDef kRpt10418{10418, "Rpt10418", kProps10418, false, {}, kColumns10418, TitleObject::Empty};

// The form writes and reads its keys itself; it looks the same at a branch.
const FormDef kFilter10418{"frmFilter10418", "10301", "cmlVELD", DateFrame::None, kRows10418, {}, false, false, false,
                           {}, {}, false, false, "Frame3", "fraItem", "fraPeriod"};

frmFilter10418::frmFilter10418() : StockFilterForm(kFilter10418) {
    const int top = AddBand(900);
    fraGoodsType = Add<ui::Frame>("fraGoodsType");
    fraGoodsType->Move(120, top, 7200, 900);
    auto label = [this](const char* name, const char* caption, int left, int y) {
        auto l = Add<ui::Label>(name, fraGoodsType);
        l->Move(left, y + 45, 3600, 255);
        l->Caption(caption);
    };
    auto days = [this](const char* name, int y) {
        auto d = Add<ui::small::IntText3D>(name, fraGoodsType);
        d->Move(1260, y, 720, 315);
        d->Min(1);
        d->Max(500);
        d->Value(1);
        return d;
    };
    optSale = Add<ui::OptionButton>("optSale", fraGoodsType);
    optSale->Move(240, 180, 1000, 300);
    optSale->Caption("在最近");
    SaleDay = days("SaleDay", 180);
    SaleCount = Add<ui::small::InputTool>("SaleCount", fraGoodsType);
    SaleCount->Move(2040, 180, 2700, 315);
    SaleCount->Caption("天，销量小于等于");
    SaleCount->Value(1);
    label("lblSale", "的商品为滞销商品", 4800, 180);
    optPur = Add<ui::OptionButton>("optPur", fraGoodsType);
    optPur->Move(240, 540, 1000, 300);
    optPur->Caption("在最近");
    PurDay = days("PurDay", 540);
    label("lblPur", "天没有购销业务发生的商品为呆滞商品", 2040, 540);
    optSale->Value(true);
}

frmFilter10418::~frmFilter10418() = default;

void frmFilter10418::Form_Load() {
    StockFilterForm::Form_Load();
    vb::StepRunner().Step([&] { SaleDay->Text("30"); });
}

void frmFilter10418::SaveScheme(trellis::Dictionary& dict) {
    // The first statement that fails ends the handler; the keys written
    // before it stay.
    vb::TryRun([&] {
        for (int i = 0; i < 5; ++i) dict.Set(kBoxKeys[i], vb::Trim(txtItem(i)->Text()));
        const bool slowMoving = optSale->Value();
        dict.Set("GoodsType", com::Variant::Integer(slowMoving ? 1 : 0));
        const double dayCount = slowMoving ? SaleDay->Value() : PurDay->Value();
        dict.Set("DayCount", dayCount);
        const com::Variant today(vb::Date());
        dict.Set("BDate", DayText(vb::DateAdd("d", -dayCount, today)));
        dict.Set("EDate", DayText(today));
        dict.Set("SaleCount", SaleCount->Value());
    });
}

void frmFilter10418::LoadScheme(trellis::Dictionary& dict) {
    // A value that cannot be read or set leaves its control as it was.
    vb::StepRunner steps;
    for (int i = 0; i < 5; ++i) steps.Step([&] { txtItem(i)->Text(dict.GetValue(kBoxKeys[i], "").ToString()); });
    steps.Step([&] {
        if (vb::Compare(dict.GetValue("GoodsType", 1), com::Variant(1)) == 0) optSale->Value(true);
        else optPur->Value(true);
    });
    if (optSale->Value()) {
        steps.Step([&] { SaleDay->Text(dict.GetValue("DayCount", "30").ToString()); });
        steps.Step([&] { PurDay->Text("15"); });
    } else {
        steps.Step([&] { PurDay->Text(dict.GetValue("DayCount", 15).ToString()); });
        steps.Step([&] { SaleDay->Text("30"); });
    }
    steps.Step([&] { SaleCount->Text(dict.GetValue("SaleCount", "1.00").ToString()); });
}

}  // namespace stockrpt
