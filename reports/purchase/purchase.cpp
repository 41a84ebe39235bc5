// 10211 采购订单执行情况表, 10212 采购单查询表, 10501 应付账款查询表 and
// 10506 应付余额查询表: purchase orders with what was received, the purchase
// bills, the payables by supplier and the payable bills with their
// write-offs. Their columns, properties, forms and the component's id table.
#include "reports/purchase/purchasereports.h"

#include "platform/ui/controls.h"
#include "platform/vb/error.h"

namespace purchaserpt {

using salesrpt::ClassLevelCaption;
using salesrpt::Detail;
using salesrpt::Summary;

namespace {

// ---------------------------------------------------------------- conditions

constexpr auto GroupClass = salesrpt::SummaryGroup<0>;
constexpr auto GroupSupplier = salesrpt::SummaryGroup<2>;
constexpr auto GroupEmp = salesrpt::SummaryGroup<3>;
constexpr auto GroupStock = salesrpt::SummaryGroup<4>;
constexpr auto GroupEmpSupplier = salesrpt::SummaryGroup<5>;
// 10212's item block: every grouping of 0 to 4; its unit is the bill's unit
// only when grouped by salesman.
constexpr auto ItemBlock = salesrpt::SummaryItemBlock;
bool ItemBlockBaseUnit(Run& r) { return ItemBlock(r) && r.Item("GroupBy") != 3; }
// The price rights of the orders and of the bills.
using Orders = salesrpt::PriceLayouts<kPurchaseRight, 100>;
using Bills = salesrpt::PriceLayouts<kPurchaseRight, 200>;
bool DetHeadOffice(Run& r) { return Detail(r) && !r.AtBranch(); }
bool PayDetail(Run& r) { return !ByLevel(r); }
bool PayDetailHeadOffice(Run& r) { return !ByLevel(r) && !r.AtBranch(); }

// ---------------------------------------------------------------- 10211

const ColumnDef k10211Columns[] = {
    // Summary.
    {"", "1", "FClassName", true, GroupClass, ClassLevelCaption},
    {"供应商$", "1", "FSupplyName", true, GroupSupplier},
    {"业务员$", "1", "FEmpName", true, GroupEmp},
    {"交货日期$", "0", "FJHDate", true, Summary},
    {"商品编码$", "1", "FItemNum", true, Summary},
    {"商品名称$", "1", "FItemName", true, Summary},
    // The hidden pair stands twice.
    {"规格型号$", "1", "FModel", false, Summary},
    {"辅助属性$", "1", "FAuxProp", false, Summary},
    {"规格型号$", "1", "FModel", false, Summary},
    {"辅助属性$", "1", "FAuxProp", false, Summary},
    {"单位(基本)", "1", "FUnitBase", false, Summary},
    {"签订数量$", "6", "FQty", true, Orders::SumNoPrice},
    {"入库数量$", "6", "FStockInQtyBase", true, Orders::SumNoPrice},
    {"未入库数量$", "6", "FUnStockInQtyBase", true, Orders::SumNoPrice},
    {"签订+|+|", "6", "FQty", true, Orders::SumPrice, nullptr, "数量"},
    {"", "6", "FPrice", true, Orders::SumPrice, nullptr, "单价"},
    {"", "6", "FAmount", true, Orders::SumPrice, nullptr, "金额"},
    {"入库+|+|", "6", "FStockInQtyBase", true, Orders::SumPrice, nullptr, "数量"},
    {"", "6", "FStockInPrice", true, Orders::SumPrice, nullptr, "单价"},
    {"", "6", "FStockInAmt", true, Orders::SumPrice, nullptr, "金额"},
    {"未入库+|+|", "6", "FUnStockInQtyBase", true, Orders::SumPrice, nullptr, "数量"},
    {"", "6", "FUnStockInPrice", true, Orders::SumPrice, nullptr, "单价"},
    {"", "6", "FUnStockInAmt", true, Orders::SumPrice, nullptr, "金额"},
    // Detail.
    {"订单日期$", "0", "FDate", true, Detail},
    {"订单编号$", "1", "FBillNo", true, Detail},
    {"供应商编码$", "1", "FSupplyNum", true, Detail},
    {"供应商名称$", "1", "FSupplyName", true, Detail},
    {"交货日期$", "0", "FJHDate", true, Detail},
    {"商品编码$", "1", "FItemNum", true, Detail},
    {"商品名称$", "1", "FItemName", true, Detail},
    {"规格型号$", "1", "FModel", false, Detail},
    {"辅助属性$", "1", "FAuxProp", false, Detail},
    {"单位$", "1", "FUnit", true, Detail},
    {"单位(基本)", "1", "FUnitBase", false, Detail},
    {"签订数量$", "6", "FShowQty", true, Orders::DetNoPrice},
    {"入库数量$", "6", "FStockInQty", true, Orders::DetNoPrice},
    {"未入库数量$", "6", "FUnStockInQty", true, Orders::DetNoPrice},
    {"签订+|+|+|", "6", "FShowQty", true, Orders::DetPrice, nullptr, "数量"},
    {"", "6", "FQty", false, Orders::DetPrice, nullptr, "数量(基本)"},
    {"", "6", "FPrice", true, Orders::DetPrice, nullptr, "单价"},
    {"", "6", "FAmount", true, Orders::DetPrice, nullptr, "金额"},
    {"入库+|+|+|", "6", "FStockInQty", true, Orders::DetPrice, nullptr, "数量"},
    {"", "6", "FStockInPrice", true, Orders::DetPrice, nullptr, "单价"},
    {"", "6", "FStockInQtyBase", false, Orders::DetPrice, nullptr, "数量(基本)"},
    {"", "6", "FStockInAmt", true, Orders::DetPrice, nullptr, "金额"},
    {"未入库+|+|+|", "6", "FUnStockInQty", true, Orders::DetPrice, nullptr, "数量"},
    {"", "6", "FUnStockInPrice", true, Orders::DetPrice, nullptr, "单价"},
    {"", "6", "FUnStockInQtyBase", false, Orders::DetPrice, nullptr, "数量(基本)"},
    {"", "6", "FUnStockInAmt", true, Orders::DetPrice, nullptr, "金额"},
    {"业务员$", "1", "FEmpName", false, Detail},
};

const PropertyDef kBillProperties[] = {
    {PropertyDef::Int16, "FrozenColumn", 2},
    {PropertyDef::Int16, "DetailRptID", 0},
    {PropertyDef::Bool, "HasDefaultFilterOption", 1},
};

// ---------------------------------------------------------------- 10212

const ColumnDef k10212Columns[] = {
    // Summary: the grouping, the item block, then receipts, returns and net.
    {"", "1", "FClassName", true, GroupClass, ClassLevelCaption},
    {"供应商$", "1", "FSupplyName", true, GroupSupplier},
    {"业务员$", "1", "FEmpName", true, GroupEmp},
    {"仓库$", "1", "FStockName", true, GroupStock},
    {"业务员$", "1", "FEmpName", true, GroupEmpSupplier},
    {"供应商$", "1", "FSupplyName", true, GroupEmpSupplier},
    {"商品编码$", "1", "FItemNum", true, ItemBlock},
    {"商品名称$", "1", "FItemName", true, ItemBlock},
    {"规格型号$", "1", "FModel", false, ItemBlock},
    {"辅助属性$", "1", "FAuxProp", false, ItemBlock},
    {"单位$", "1", "FUnitBase", true, ItemBlockBaseUnit},
    {"单位$", "1", "FUnit", true, GroupEmp},
    {"采购入库数量$", "6", "FQty", true, Bills::SumNoPrice},
    {"采购退货数量$", "6", "FRejectQty", true, Bills::SumNoPrice},
    {"小计(数量)$", "6", "FUnRejectQty", true, Bills::SumNoPrice},
    {"采购入库+|+|+|", "6", "FQty", true, Bills::SumPrice, nullptr, "数量"},
    {"", "6", "FAmount", true, Bills::SumPrice, nullptr, "金额"},
    {"", "6", "FTaxAmount", true, Bills::SumPrice, nullptr, "税额"},
    {"", "6", "FInTaxAmount", true, Bills::SumPrice, nullptr, "价税合计"},
    {"采购退货+|+|+|", "6", "FRejectQty", true, Bills::SumPrice, nullptr, "数量"},
    {"", "6", "FRejectAmt", true, Bills::SumPrice, nullptr, "金额"},
    {"", "6", "FRejectTaxAmt", true, Bills::SumPrice, nullptr, "税额"},
    {"", "6", "FRejectInTaxAmt", true, Bills::SumPrice, nullptr, "价税合计"},
    {"小计+|", "6", "FUnRejectQty", true, Bills::SumPrice, nullptr, "数量"},
    {"", "6", "FUnRejectInTaxAmt", true, Bills::SumPrice, nullptr, "价税合计"},
    // Detail.
    {"日期$", "0", "FDate", true, Detail},
    {"商品编码$", "1", "FItemNum", true, Detail},
    {"商品名称$", "1", "FItemName", true, Detail},
    {"规格型号$", "1", "FModel", false, Detail},
    {"辅助属性$", "1", "FAuxProp", false, Detail},
    {"供应商编码$", "1", "FSupplyNum", true, Detail},
    {"供应商名称$", "1", "FSupplyName", true, Detail},
    {"单据类型$", "1", "FClassTypeName", true, Detail},
    {"单据编号$", "1", "FBillNo", true, Detail},
    {"单位$", "1", "FUnit", true, Detail},
    {"数量$", "6", "FShowQty", true, Detail},
    {"折后不含税单价$", "6", "FDiscountPrice", true, Bills::DetPrice},
    {"单位(基本)$", "1", "FUnitBase", false, Detail},
    {"数量(基本)$", "2", "FQty", false, Detail},
    {"折后不含税单价(基本)$", "6", "FDiscountPriceBase", false, Bills::DetPrice},
    {"折扣额$", "6", "FDiscountAmount", true, Bills::DetPrice},
    {"金额$", "6", "FAmount", true, Bills::DetPrice},
    {"税额$", "6", "FTaxAmount", true, Bills::DetPrice},
    {"价税合计$", "6", "FInTaxAmount", true, Bills::DetPrice},
    {"仓库$", "1", "FStockName", true, Detail},
    {"分店$", "1", "FBranchName", true, DetHeadOffice},
    {"备注$", "1", "FNote", false, Detail},
};

// ---------------------------------------------------------------- 10501 and 10506

const ColumnDef k10501Columns[] = {
    {"日期$", "0", "FDate", true, PayDetail},
    {"供应商$", "1", "FSupName", true},
    {"单据类型$", "1", "FClassTypeName", true, PayDetail},
    {"单据编号$", "1", "FID", true, PayDetail},
    {"期初余额$", "6", "FBegAmt", true},
    {"预付金额$", "6", "FadAmt", true},
    {"应付金额$", "6", "FRecAmt", true},
    {"冲减应付+|+|", "6", "FNetAmt", true, nullptr, nullptr, "实付金额", 1},
    {"", "6", "FOffsetAmt", true, nullptr, nullptr, "冲抵预付"},
    {"", "6", "FDisAmt", true, nullptr, nullptr, "折扣金额"},
    {"期末余额$", "6", "FEndAmt", true},
    {"部门$", "1", "FDeptName", true, PayDetail},
    {"分店$", "1", "FBranchName", true, PayDetailHeadOffice},
    {"业务员$", "1", "FEmpName", true, PayDetail},
    {"摘要$", "1", "FNote", true, PayDetail},
};

const ColumnDef k10506Columns[] = {
    {"日期$", "0", "FDate", true},
    {"供应商编码$", "1", "Fsupno", true},
    {"供应商名称$", "1", "Fsupname", true},
    {"单据类型$", "1", "Fbilltypename", true},
    {"单据编号$", "1", "Fbillno", true},
    {"核销单据编号$", "1", "Fcheckbillno", true},
    {"单据金额$", "6", "Fbillamt", true},
    {"核销金额$", "6", "Fbillcheckamt", true},
    {"单据余额$", "6", "Fbillyueamt", true},
    {"核销日期$", "0", "Fcheckdate", true},
};

// ---------------------------------------------------------------- forms

const ItemRow k10211Rows[] = {
    Row("商    品", 0, 0, 1, Lookup::Item),
    Row("供 应 商", 1, 2, 3, Lookup::Supplier),
    Row("业 务 员", 3, 4, -1, Lookup::Employee),
};
const rpt::ComboRow kCloseStates[] = {{0, "全部", 7}, {1, "关闭", 7}, {2, "未关闭", 7}};
const rpt::ComboRow k10211Groups[] = {{0, "商品类别", 7}, {1, "商品", 7}, {2, "供应商", 7}, {3, "业务员", 7}};
const OptionDef k10211Options[] = {
    {OptionKind::Combo, "cboCloseStatus", "是否关闭", kCloseStates, 0},
    {OptionKind::Check, "chkMultiLevel", "分类汇总"},
    {OptionKind::Combo, "cboGroup", "汇总依据", k10211Groups, 0},
    {OptionKind::Combo, "cboSumLevel", "显示级别", {}, 0},
    {OptionKind::Check, "chkShowSumOnly", "仅显示汇总行"},
};
constexpr auto k10211Keys = rpt::Join(std::array<KeyDef, 8>{{
    {"BDate", KeyKind::BeginDate},
    {"EDate", KeyKind::EndDate},
    {"BItemNum", KeyKind::Text, 0},
    {"EItemNum", KeyKind::Text, 1},
    {"BSupplyNum", KeyKind::Text, 2},
    {"ESupplyNum", KeyKind::Text, 3},
    {"EmpNum", KeyKind::Text, 4},
    {"CloseStatus", KeyKind::Combo, -1, "cboCloseStatus"},
}}, salesrpt::kSummaryKeys);

const ItemRow k10212Rows[] = {
    Row("商    品", 0, 0, 1, Lookup::Item),
    Row("供 应 商", 1, 2, 3, Lookup::Supplier),
    Row("业 务 员", 3, 4, -1, Lookup::Employee),
    Row("仓    库", 2, 5, -1, Lookup::Warehouse),
    Row("分    店", 5, 6, 7, Lookup::Branch, true, 3),
};
const rpt::ComboRow k10212Groups[] = {{0, "商品类别", 7}, {1, "商品", 7}, {2, "供应商", 7},
                                      {3, "业务员", 7},   {4, "仓库", 7}, {5, "业务员-供应商", 7}};
const rpt::ComboRow kFiveLevels[] = {{0, "1级", 7}, {1, "2级", 7}, {2, "3级", 7}, {3, "4级", 7}, {4, "5级", 7}};
const OptionDef k10212Options[] = {
    {OptionKind::Check, "chkMultiLevel", "分类汇总"},
    {OptionKind::Combo, "cboGroup", "汇总依据", k10212Groups, 0},
    {OptionKind::Combo, "cboSumLevel", "显示级别", kFiveLevels, 0},
    {OptionKind::Check, "chkShowSumOnly", "仅显示汇总行"},
};
constexpr auto k10212Keys = rpt::Join(std::array<KeyDef, 8>{{
    {"BDate", KeyKind::BeginDate},
    {"EDate", KeyKind::EndDate},
    {"BItemNum", KeyKind::Text, 0},
    {"EItemNum", KeyKind::Text, 1},
    {"BSupplyNum", KeyKind::Text, 2},
    {"ESupplyNum", KeyKind::Text, 3},
    {"EmpNum", KeyKind::Text, 4},
    {"StockNum", KeyKind::Text, 5},
}}, salesrpt::kSummaryKeys, std::array<KeyDef, 2>{{
    {"BBranchNum", KeyKind::BranchText, 6},
    {"EBranchNum", KeyKind::BranchText, 7},
}});

const ItemRow k10501Rows[] = {
    Row("分    店", 4, 3, 4, Lookup::Branch, true, 3, nullptr, true),
    Row("供 应 商", 0, 0, 1, Lookup::Supplier, false, 1, nullptr, true),
    Row("业 务 员", 3, 2, -1, Lookup::Employee),
};
const rpt::ComboRow kLevelBases[] = {{1, "供应商", 7}};
const OptionDef k10501Options[] = {
    {OptionKind::Check, "chkSupFee", "包括供应商费用单", {}, 1},
    {OptionKind::Check, "chkUnDisZeroBal", "余额为零不显示", {}, 1},
    {OptionKind::Check, "chkUnDisZeroAmt", "发生额为零不显示", {}, 1},
    {OptionKind::Check, "chkByLevel", "按类汇总"},
    {OptionKind::Combo, "cboLevelBase", "汇总依据", kLevelBases, 0},
    {OptionKind::Check, "chkDisSumOnly", "仅显示汇总行"},
};
const KeyDef k10501Keys[] = {
    {"BDate", KeyKind::BeginDate},
    {"EDate", KeyKind::EndDate},
    {"BSup", KeyKind::Text, 0},
    {"ESup", KeyKind::Text, 1},
    {"Employee", KeyKind::Text, 2},
    {"UnDisZeroBal", KeyKind::Check, -1, "chkUnDisZeroBal"},
    {"UnDisZeroAmt", KeyKind::Check, -1, "chkUnDisZeroAmt"},
    {"SupFee", KeyKind::Check, -1, "chkSupFee", 1},
    {"ByLevel", KeyKind::Check, -1, "chkByLevel"},
    {"DisSumOnly", KeyKind::Check, -1, "chkDisSumOnly"},
    // A scheme without "LevelBase" selects the supplier row.
    {"LevelBase", KeyKind::Combo, -1, "cboLevelBase", 1},
    {"BBranchNum", KeyKind::BranchText, 3},
    {"EBranchNum", KeyKind::BranchText, 4},
};

const ItemRow k10506Rows[] = {
    Row("分    店", 0, 0, 1, Lookup::Branch, true, 1, nullptr, true),
    Row("供 应 商", 1, 2, 3, Lookup::Supplier, false, 2, nullptr, true),
    Row("单据编号", 3, 4, -1, Lookup::None, false, -1, "(包含)"),
};
const OptionDef k10506Options[] = {
    {OptionKind::Check, "chkNoDisplayZero", "余额为零不显示", {}, 1},
    {OptionKind::Check, "chkIncludecheckbill", "显示对方核销单据", {}, 1},
};
const KeyDef k10506Keys[] = {
    {"BDate", KeyKind::BeginDate},
    {"EDate", KeyKind::EndDate},
    {"BSupNo", KeyKind::Text, 2},
    {"ESupNo", KeyKind::Text, 3},
    {"BillNo", KeyKind::Text, 4},
    // Saved and read back under two spellings; the scheme's keys match without regard to case.
    {"IncludeCheckbill", KeyKind::Check, -1, "chkIncludecheckbill", 0, false, "Includecheckbill"},
    {"NoDisplayZero", KeyKind::Check, -1, "chkNoDisplayZero"},
    {"BBranchNum", KeyKind::BranchText, 0},
    {"EBranchNum", KeyKind::BranchText, 1},
};

const rpt::ReportEntry kReports[] = {
    {10211, "Rpt10211", rpt::MakeReport<Rpt10211>, "frmFilter10211", rpt::MakeForm<frmFilter10211>, "采购订单执行情况表"},
    {10212, "Rpt10212", rpt::MakeReport<Rpt10212>, "frmFilter10212", rpt::MakeForm<frmFilter10212>, "采购单查询表"},
    {10501, "Rpt10501", rpt::MakeReport<Rpt10501>, "frmFilter10501", rpt::MakeForm<frmFilter10501>, "应付账款查询表"},
    {10506, "Rpt10506", rpt::MakeReport<Rpt10506>, "frmFilter10506", rpt::MakeForm<frmFilter10506>, "应付余额查询表"},
};

}  // namespace

const salesrpt::SalesReportDef kRpt10211{10211, "Rpt10211", "采购订单执行情况表", 100, k10211Columns,
                                         kBillProperties, true, kPurchaseDataServer, kPurchaseRight};
const salesrpt::SalesReportDef kRpt10212{10212, "Rpt10212", "采购单查询表", 200, k10212Columns,
                                         kBillProperties, true, kPurchaseDataServer, kPurchaseRight};
// A "ByLevel" of 1 turns RptProperty to 6 (PurchaseReport).
const salesrpt::SalesReportDef kRpt10501{10501, "Rpt10501", "应付账款查询表", 0, k10501Columns,
                                         salesrpt::kLedgerProperties<10501>, false, kPurchaseDataServer,
                                         kPurchaseRight};
const salesrpt::SalesReportDef kRpt10506{10506, "Rpt10506", "应付余额查询表", 0, k10506Columns,
                                         salesrpt::kLedgerProperties<10506>, false, kPurchaseDataServer,
                                         kPurchaseRight};

const rpt::FilterFormDef kFilter10211{"frmFilter10211", "过滤", "TEVRptFilter", "Chameleon1", DateMode::DateTime,
                                            DateOpen::Today, DateReset::None,
                                            {"日    期", nullptr, EndDateRule::BeginAfterToday},
                                            k10211Rows, k10211Options, k10211Keys};
const rpt::FilterFormDef kFilter10212{"frmFilter10212", "过滤", "TEVRptFilter", "Chameleon1", DateMode::DateTime,
                                            DateOpen::Today, DateReset::None,
                                            {"日    期", nullptr, EndDateRule::Always},
                                            k10212Rows, k10212Options, k10212Keys};
const rpt::FilterFormDef kFilter10501{"frmFilter10501", "过滤", "TEVRptFilter", "Chameleon1", DateMode::Day,
                                            DateOpen::Today, DateReset::EndToday,
                                            {"日期开始", "日期截至", EndDateRule::BeginAfterToday},
                                            k10501Rows, k10501Options, k10501Keys, nullptr, false, "fraPeriod",
                                            "fraItem", rpt::ComboMiss::None, rpt::SaveFailure::Skip};
const rpt::FilterFormDef kFilter10506{"frmFilter10506", "过滤", "TEVRptFilter", "Chameleon1", DateMode::Day,
                                            DateOpen::Today, DateReset::BothToday,
                                            {"日    期", nullptr, EndDateRule::BeginAfterToday},
                                            k10506Rows, k10506Options, k10506Keys, nullptr, true};

void frmFilter10211::LoadLists() {
    PurchaseFilterForm::LoadLists();
    FillLevels(salesrpt::GetMaxItemClassLevel(4));
}

frmFilter10501::frmFilter10501() : PurchaseFilterForm(kFilter10501) {
    Check("chkByLevel")->Click = [this] {
        ApplyByLevelRule();
        openNew_ = true;
    };
}

void frmFilter10501::ApplyByLevelRule() {
    const bool on = Check("chkByLevel")->Value() == 1;
    Check("chkDisSumOnly")->Enabled(on);
    Combo("cboLevelBase")->Enabled(on);
    if (!on) Check("chkDisSumOnly")->Value(0);
}

void frmFilter10501::Form_Activate() { ApplyByLevelRule(); }

void frmFilter10501::FilterOK(bool& Cancel) {
    const bool cancelled = Cancel;
    PurchaseFilterForm::FilterOK(Cancel);
    if (!cancelled)
        if (rpt::DictPtr result = rpt::AsDict(Result())) result->Set("OpenNew", openNew_);
    openNew_ = false;
}

const rpt::ComponentSpec kPurchaseRpt{"QELPurchaseRpt", kReports, false, false, nullptr, salesrpt::GetLocalText};

}  // namespace purchaserpt
