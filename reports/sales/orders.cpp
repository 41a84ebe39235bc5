// 10301 批发订单执行情况表 and 10302 批发单查询表: wholesale orders with what
// was delivered, and the wholesale bills, line by line or summarised.
#include "reports/sales/frmshowbill.h"
#include "reports/sales/salesreports.h"

#include "platform/ui/comctl.h"
#include "platform/vb/strings.h"

namespace salesrpt {

namespace {

// ---------------------------------------------------------------- conditions

constexpr auto GroupClass = salesrpt::SummaryGroup<0>;
constexpr auto GroupCust = salesrpt::SummaryGroup<2>;
constexpr auto GroupEmp = salesrpt::SummaryGroup<3>;
constexpr auto GroupStock = salesrpt::SummaryGroup<4>;
constexpr auto GroupEmpCust = salesrpt::SummaryGroup<5>;
// 10302's item block: every grouping of 0 to 4.
constexpr auto ItemBlock = salesrpt::SummaryItemBlock;
// The price rights of the orders and of the bills.
using Orders = salesrpt::PriceLayouts<22, 100>;
using Bills = salesrpt::PriceLayouts<22, 200>;

// ---------------------------------------------------------------- 10301

const ColumnDef k10301Columns[] = {
    // Summary.
    {"", "1", "FClassName", true, GroupClass, ClassLevelCaption},
    {"客户名称$", "1", "FCustName", true, GroupCust},
    {"业务员$", "1", "FEmpName", true, GroupEmp},
    {"交货日期$", "0", "FFetchDate", true, Summary},
    {"商品编码$", "1", "FItemNum", true, Summary},
    {"商品名称$", "1", "FItemName", true, Summary},
    {"规格型号$", "1", "FModel", false, Summary},
    {"辅助属性$", "1", "FAuxProp", false, Summary},
    {"单位(基本)$", "1", "FUnitBase", true, Summary},
    {"签订+|+|", "2", "FQty", true, Orders::SumPrice, nullptr, "数量"},
    {"", "6", "FPrice", true, Orders::SumPrice, nullptr, "单价"},
    {"", "6", "FAmount", true, Orders::SumPrice, nullptr, "金额"},
    {"出库+|+|", "2", "FSendQtyBase", true, Orders::SumPrice, nullptr, "数量"},
    {"", "6", "FSendPrice", true, Orders::SumPrice, nullptr, "单价"},
    {"", "6", "FSendAmt", true, Orders::SumPrice, nullptr, "金额"},
    {"未出库+|+|", "2", "FUnSendQtyBase", true, Orders::SumPrice, nullptr, "数量"},
    {"", "6", "FUnSendPrice", true, Orders::SumPrice, nullptr, "单价"},
    {"", "6", "FUnSendAmt", true, Orders::SumPrice, nullptr, "金额"},
    {"签订数量", "2", "FQty", true, Orders::SumNoPrice},
    {"出库数量", "2", "FSendQtyBase", true, Orders::SumNoPrice},
    {"未出库数量", "2", "FUnSendQtyBase", true, Orders::SumNoPrice},
    // Detail.
    {"订单日期$", "0", "FDate", true, Detail},
    {"订单编号$", "1", "FBillNo", true, Detail},
    {"客户编码$", "1", "FCustNum", true, Detail},
    {"客户名称$", "1", "FCustName", true, Detail},
    {"交货日期$", "0", "FFetchDate", true, Detail},
    {"商品编码$", "1", "FItemNum", true, Detail},
    {"商品名称$", "1", "FItemName", true, Detail},
    {"规格型号$", "1", "FModel", false, Detail},
    {"辅助属性$", "1", "FAuxProp", false, Detail},
    {"单位$", "1", "FUnit", true, Detail},
    {"单位(基本)$", "1", "FUnitBase", false, Detail},
    {"签订+|+|+|", "2", "FShowQty", true, Orders::DetPrice, nullptr, "数量"},
    {"", "6", "FQty", false, Orders::DetPrice, nullptr, "数量(基本)"},
    {"", "6", "FPrice", true, Orders::DetPrice, nullptr, "单价"},
    {"", "6", "FAmount", true, Orders::DetPrice, nullptr, "金额"},
    {"出库+|+|+|", "2", "FSendQty", true, Orders::DetPrice, nullptr, "数量"},
    {"", "6", "FSendPrice", true, Orders::DetPrice, nullptr, "单价"},
    {"", "6", "FSendQtyBase", false, Orders::DetPrice, nullptr, "数量(基本)"},
    {"", "6", "FSendAmt", true, Orders::DetPrice, nullptr, "金额"},
    {"未出库+|+|+|", "2", "FUnSendQty", true, Orders::DetPrice, nullptr, "数量"},
    {"", "6", "FUnSendPrice", true, Orders::DetPrice, nullptr, "单价"},
    {"", "6", "FUnSendQtyBase", false, Orders::DetPrice, nullptr, "数量(基本)"},
    {"", "6", "FUnSendAmt", true, Orders::DetPrice, nullptr, "金额"},
    {"签订+|", "2", "FShowQty", true, Orders::DetNoPrice, nullptr, "数量"},
    {"", "6", "FQty", false, Orders::DetNoPrice, nullptr, "数量(基本)"},
    {"出库+|", "2", "FSendQty", true, Orders::DetNoPrice, nullptr, "数量"},
    {"", "6", "FSendQtyBase", false, Orders::DetNoPrice, nullptr, "数量(基本)"},
    {"未出库+|", "2", "FUnSendQty", true, Orders::DetNoPrice, nullptr, "数量"},
    {"", "6", "FUnSendQtyBase", false, Orders::DetNoPrice, nullptr, "数量(基本)"},
    {"业务员$", "1", "FEmpName", false, Detail},
};

const PropertyDef k10301Properties[] = {
    {PropertyDef::Int16, "FrozenColumn", 2},
    {PropertyDef::Int16, "DetailRptID", 0},
    {PropertyDef::Bool, "HasDefaultFilterOption", 1},
};

// ---------------------------------------------------------------- 10302

#define SALES_GROUP(first, firstNoPrice, f1, f2, f3, f4, f5, f6)                             \
    {first, "2", f1, true, Bills::SumPrice, nullptr, "数量(基本)"},                               \
    {firstNoPrice, "2", f1, true, Bills::SumNoPrice, nullptr, "数量(基本)"},                      \
    {"", "2", f2, true, Summary, nullptr, "非赠品数量(基本)"},                                 \
    {"", "2", f3, true, Summary, nullptr, "赠品数量(基本)"},                                   \
    {"", "2", f4, true, Summary, nullptr, "数量"},                                             \
    {"", "2", f5, true, Summary, nullptr, "非赠品数量"},                                       \
    {"", "2", f6, true, Summary, nullptr, "赠品数量"}

const ColumnDef k10302Columns[] = {
    // Summary: the grouping, the item block, then sales, returns and net.
    {"", "1", "FClassName", true, GroupClass, ClassLevelCaption},
    {"客户$", "1", "FCustName", true, GroupCust},
    {"业务员$", "1", "FEmpName", true, GroupEmp},
    {"仓库$", "1", "FStockName", true, GroupStock},
    {"业务员$", "1", "FEmpName", true, GroupEmpCust},
    {"客户$", "1", "FCustName", true, GroupEmpCust},
    {"商品编码$", "1", "FItemNum", true, ItemBlock},
    {"商品名称$", "1", "FItemName", true, ItemBlock},
    {"规格型号$", "1", "FModel", false, ItemBlock},
    {"辅助属性$", "1", "FAuxProp", false, ItemBlock},
    {"单位(基本)$", "1", "FUnitBase", true, ItemBlock},
    {"单位$", "1", "FUnit", true, ItemBlock},
    SALES_GROUP("批发销售+|+|+|+|+|+|+|+|", "批发销售+|+|+|+|+|", "FQty", "FQtyNotFree", "FQtyFree", "FshowQty",
                "FshowQtynotFree", "FshowQtyFree"),
    {"", "6", "FAmount", true, Bills::SumPrice, nullptr, "金额"},
    {"", "6", "FTaxAmount", true, Bills::SumPrice, nullptr, "税额"},
    {"", "6", "FInTaxAmount", true, Bills::SumPrice, nullptr, "价税合计"},
    SALES_GROUP("批发退货+|+|+|+|+|+|+|+|", "批发退货+|+|+|+|+|", "FRetJBQty", "FRetJBQtyNotFree", "FRetJBQtyFree",
                "FRejectQty", "FRetShowQtyNotFree", "FRetShowQtyFree"),
    {"", "6", "FRejectAmt", true, Bills::SumPrice, nullptr, "金额"},
    {"", "6", "FRejectTaxAmt", true, Bills::SumPrice, nullptr, "税额"},
    {"", "6", "FRejectInTaxAmt", true, Bills::SumPrice, nullptr, "价税合计"},
    SALES_GROUP("小计+|+|+|+|+|+|", "小计+|+|+|+|+|", "FSubJBQty", "FSubJBQtyNotFree", "FSubJBQtyFree",
                "FUnRejectQty", "FSubShowQtyNotFree", "FSubShowQtyFree"),
    {"", "6", "FUnRejectInTaxAmt", true, Bills::SumPrice, nullptr, "价税合计"},
    // Detail.
    {"日期$", "0", "FDate", true, Detail},
    {"商品编码$", "1", "FItemNum", true, Detail},
    {"商品名称$", "1", "FItemName", true, Detail},
    {"规格型号$", "1", "FModel", false, Detail},
    {"辅助属性$", "1", "FAuxProp", false, Detail},
    {"客户编码$", "1", "FCustNum", true, Detail},
    {"客户名称$", "1", "FCustName", true, Detail},
    {"单据类型$", "1", "FClassTypeName", true, Detail},
    {"单据编号$", "1", "FBillNo", true, Detail},
    {"单位$", "1", "FUnit", true, Detail},
    {"数量$", "2", "FShowQty", true, Detail},
    {"非赠品数量$", "2", "FShowQtyNotFree", true, Detail},
    {"赠品数量$", "2", "FShowQtyFree", true, Detail},
    {"折后不含税单价$", "6", "FDiscountPrice", true, Bills::DetPrice},
    {"单位(基本)$", "1", "FUnitBase", false, Detail},
    {"数量(基本)$", "2", "FQty", false, Detail},
    {"非赠品数量(基本)$", "2", "FQtyNotFree", false, Detail},
    {"赠品数量(基本)$", "2", "FQtyFree", false, Detail},
    {"折后不含税单价(基本)$", "6", "FDiscountPriceBase", false, Bills::DetPrice},
    {"折扣额$", "6", "FDiscountAmount", true, Bills::DetPrice},
    {"金额$", "6", "FAmount", true, Bills::DetPrice},
    {"税额$", "6", "FTaxAmount", true, Bills::DetPrice},
    {"价税合计$", "6", "FInTaxAmount", true, Bills::DetPrice},
    {"仓库$", "1", "FStockName", true, Detail},
    {"备注$", "1", "FNote", false, Detail},
};
#undef SALES_GROUP

const PropertyDef k10302Properties[] = {
    {PropertyDef::Int16, "RptProperty", 1},
    {PropertyDef::Int16, "FrozenColumn", 2},
    {PropertyDef::Int16, "DetailRptID", 0},
    {PropertyDef::Bool, "HasDefaultFilterOption", 1},
};

// ---------------------------------------------------------------- forms

const ItemRow k10301Rows[] = {
    {"商    品", 0, {0, 1}, true, 4},
    {"客    户", 1, {2, 3}, true, 1},
    {"业 务 员", 2, {4, -1}, true, 3},
};
const rpt::ComboRow kCloseStates[] = {{0, "全部", 7}, {1, "关闭", 7}, {2, "未关闭", 7}};
const rpt::ComboRow k10301Groups[] = {{0, "商品类别", 7}, {1, "商品", 7}, {2, "客户", 7}, {3, "业务员", 7}};
const OptionDef k10301Options[] = {
    {OptionKind::Combo, "cboCloseStatus", "是否关闭", kCloseStates, 0},
    {OptionKind::Check, "chkMultiLevel", "分类汇总"},
    {OptionKind::Combo, "cboGroup", "汇总依据", k10301Groups, 0},
    {OptionKind::Combo, "cboSumLevel", "显示级别", {}, 0},
    {OptionKind::Check, "chkShowSumOnly", "仅显示汇总行"},
};
constexpr auto k10301Keys = rpt::Join(std::array<KeyDef, 8>{{
    {"BDate", KeyKind::BeginDate},
    {"EDate", KeyKind::EndDate},
    {"BItemNum", KeyKind::Text, 0},
    {"EItemNum", KeyKind::Text, 1},
    {"BCustNum", KeyKind::Text, 2},
    {"ECustNum", KeyKind::Text, 3},
    {"EmpNum", KeyKind::Text, 4},
    {"CloseStatus", KeyKind::Combo, -1, "cboCloseStatus"},
}}, salesrpt::kSummaryKeys);

const ItemRow k10302Rows[] = {
    {"商    品", 0, {0, 1}, true, 4},
    {"客    户", 1, {2, 3}, true, 1},
    {"业 务 员", 2, {4, -1}, true, 3},
    {"仓    库", 3, {5, -1}, true, 5, " x2.FParentID>0 "},
    {"单据编号", 4, {6, -1}, true, 0},
};
const rpt::ComboRow k10302Groups[] = {{0, "商品类别", 7}, {1, "商品", 7}, {2, "客户", 7},
                                      {3, "业务员", 7},   {4, "仓库", 7}, {5, "业务员-客户", 7}};
const rpt::ComboRow kFiveLevels[] = {{0, "1级", 7}, {1, "2级", 7}, {2, "3级", 7}, {3, "4级", 7}, {4, "5级", 7}};
const OptionDef k10302Options[] = {
    {OptionKind::Check, "chkMultiLevel", "分级汇总"},
    {OptionKind::Combo, "cboGroup", "汇总依据", k10302Groups, 0},
    {OptionKind::Combo, "cboSumLevel", "显示级别", kFiveLevels, 0},
    {OptionKind::Check, "chkShowSumOnly", "仅显示汇总行"},
};
constexpr auto k10302Keys = rpt::Join(std::array<KeyDef, 8>{{
    {"BDate", KeyKind::BeginDate},
    {"EDate", KeyKind::EndDate},
    {"BItemNum", KeyKind::Text, 0},
    {"EItemNum", KeyKind::Text, 1},
    {"BCustNum", KeyKind::Text, 2},
    {"ECustNum", KeyKind::Text, 3},
    {"EmpNum", KeyKind::Text, 4},
    {"StockNum", KeyKind::Text, 5},
}}, salesrpt::kSummaryKeys);

}  // namespace

const SalesReportDef kRpt10301{10301, "Rpt10301", "批发订单执行情况表", 100, k10301Columns, k10301Properties, true};
const SalesReportDef kRpt10302{10302, "Rpt10302", "批发单查询表", 200, k10302Columns, k10302Properties, true};

const rpt::FilterFormDef kFilter10301{"frmFilter10301", "过滤", "ReportFilter", "Chameleon1", DateMode::DateTime,
                                            DateOpen::Today, DateReset::None,
                                            {"日    期", nullptr, EndDateRule::BeginAfterToday},
                                            k10301Rows, k10301Options, k10301Keys};
const rpt::FilterFormDef kFilter10302{"frmFilter10302", "过滤", "ReportFilter", "Chameleon1", DateMode::DateTime,
                                            DateOpen::Today, DateReset::None,
                                            {"日    期", nullptr, EndDateRule::BeginAfterToday},
                                            k10302Rows, k10302Options, k10302Keys};

void frmFilter10301::LoadLists() { FillLevels(GetMaxItemClassLevel(4)); }

frmFilter10302::frmFilter10302() : SalesFilterForm(kFilter10302, false) {
    cmdItem(6)->Click = [this] { PickBills(); };
}

void frmFilter10302::SaveScheme(trellis::Dictionary& dict) {
    SalesFilterForm::SaveScheme(dict);
    const std::string bills = vb::Trim(txtItem(6)->Text());
    if (!bills.empty()) dict.Set("BillNo", bills);
}

void frmFilter10302::PickBills() {
    auto picker = com::New<FrmShowBill>();
    picker->Startdate(DtpBDate->Value());
    picker->Enddate(DtpEDate->Value());
    picker->Show(ui::vbModal);
    if (!picker->FilterBillNo().empty()) txtItem(6)->Text(picker->FilterBillNo());
}

}  // namespace salesrpt
