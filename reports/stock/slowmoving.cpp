// Slow-moving and dead stock analysis (10418): goods that sold too little in
// the last days, or had no purchase or sales business at all.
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

}  // namespace

const ReportDef kRpt10418{10418, "Rpt10418", kProps10418, false, {}, kColumns10418, TitleObject::Empty};

}  // namespace stockrpt
