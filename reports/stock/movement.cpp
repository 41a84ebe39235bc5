// Goods receipt and issue: the summary 10412 and the detail 10413, which run
// branch by branch, and the branch list they share.
#include <array>

#include "platform/ado/sqlsafe.h"
#include "platform/com/factory.h"
#include "platform/ui/small/smallcontrols.h"
#include "platform/vb/error.h"
#include "report_framework/bar.h"
#include "report_framework/component.h"
#include "report_framework/rptfunctions.h"
#include "report_framework/session.h"
#include "reports/stock/businessreports.h"

namespace stockrpt {

using com::Variant;

namespace {

constexpr const char* kNoData = "没有数据!";

// ---------------------------------------------------------------- properties

constexpr PropertyDef kProps10412[] = {
    {PropertyDef::Text, "Name", 0, "商品收发汇总表"},
    {PropertyDef::Int16, "RptProperty", 2},
    {PropertyDef::Int16, "ShowMoveItem", 1},
    {PropertyDef::Int16, "FrozenColumn", 0},
    {PropertyDef::Int16, "DetailRptID", 10413},
    {PropertyDef::Bool, "HasDefaultFilterOption", 1},
    {PropertyDef::Bool, "EnableSort", 0},
    {PropertyDef::Bool, "HasDefaultFilterOption", 1},
};

constexpr PropertyDef kProps10413[] = {
    {PropertyDef::Text, "Name", 0, "商品收发明细表"},
    {PropertyDef::Int16, "RptProperty", 1},
    {PropertyDef::Int16, "ShowMoveItem", 1},
    {PropertyDef::Int16, "FrozenColumn", 0},
    {PropertyDef::Int16, "DetailRptID", 10413},
    {PropertyDef::Bool, "HasDefaultFilterOption", 1},
    {PropertyDef::Bool, "EnableSort", 0},
};

// ---------------------------------------------------------------- conditions

// The summary's prices and amounts: at head office with the right 23/200/1024.
bool SummaryPrices(Run& run) { return run.StockRight(200); }
bool NoSummaryPrices(Run& run) { return !run.StockRight(200); }
// The detail's: the right 23/300/1024, asked before the first column.
bool DetailPrices(Run& run) { return run.StockRight(300); }
bool NoDetailPrices(Run& run) { return !run.StockRight(300); }
bool AskDetailPrices(Run& run) { return (void)run.StockRight(300), true; }

// The level column of the summary: by warehouse, supplier or goods class.
bool SummaryLevel(Run& run) {
    const int32_t base = run.Value("LevelBase");
    return base >= 2 && base <= 4;
}
std::string SummaryLevelCaption(Run& run) {
    switch (run.Value("LevelBase")) {
    case 2: return "仓库$";
    case 3: return "供应商$";
    default: return "类别级次" + std::to_string(run.Item("DisLevel")) + "$";
    }
}

// ---------------------------------------------------------------- columns

const ColumnDef kColumns10412[] = {
    {nullptr, "1", "FLevelName", true, SummaryLevel, SummaryLevelCaption},
    {"商品编码$", "1", "FNumber", true},
    {"商品名称$", "1", "FName", true},
    {"规格型号$", "1", "FModel", true},
    {"条形码$", "1", "FBarCode", false},
    {"单位(基本)$", "1", "FUnitName", true},
    {"期初+|+|", "2", "FBegQty", true, SummaryPrices, nullptr, "数量"},
    {"", "4", "FBegPrice", true, SummaryPrices, nullptr, "单价"},
    {"", "6", "FBegAmt", true, SummaryPrices, nullptr, "金额"},
    {"入库+|+|", "2", "FInQty", true, SummaryPrices, nullptr, "数量"},
    {"", "4", "FInPrice", true, SummaryPrices, nullptr, "单价"},
    {"", "6", "FInAmt", true, SummaryPrices, nullptr, "金额"},
    {"出库+|+|", "2", "FOutQty", true, SummaryPrices, nullptr, "数量"},
    {"", "4", "FOutPrice", true, SummaryPrices, nullptr, "单价"},
    {"", "6", "FOutAmt", true, SummaryPrices, nullptr, "金额"},
    {"结存+|+|", "2", "FEndQty", true, SummaryPrices, nullptr, "数量"},
    {"", "6", "FEndPrice", true, SummaryPrices, nullptr, "单价"},
    {"", "6", "FEndAmt", true, SummaryPrices, nullptr, "金额"},
    {"期初数量$", "2", "FBegQty", true, NoSummaryPrices},
    {"入库数量$", "2", "FInQty", true, NoSummaryPrices},
    {"出库数量$", "2", "FOutQty", true, NoSummaryPrices},
    {"结存数量$", "2", "FEndQty", true, NoSummaryPrices},
};

// In the receipt and issue groups the base-unit quantity and price are
// present but hidden; the bill's own unit, quantity and price are shown.
const ColumnDef kColumns10413[] = {
    {"日期$", "0", "FDate", true, AskDetailPrices},
    {"商品编码$", "1", "FNumber", true},
    {"商品名称$", "1", "FName", true},
    {"规格型号$", "1", "FModel", true},
    {"辅助属性$", "1", "FAuxPropName", true},
    {"条 形 码$", "1", "FBarCode", true},
    {"单据类型$", "1", "FClassTypeName", true},
    {"单据编号$", "1", "FBillNo", true},
    {"操作分店$", "1", "FBranchName", true},
    {"单位(基本)$", "1", "FUnitName", true},
    {"期初+|+|", "2", "FBegQty", true, DetailPrices, nullptr, "数量(基本)"},
    {"", "4", "FBegPrice", true, DetailPrices, nullptr, "单价(基本)"},
    {"", "6", "FBegAmt", true, DetailPrices, nullptr, "金额"},
    {"入库+|+|+|+|+|", "2", "FInQty", false, DetailPrices, nullptr, "数量(基本)"},
    {"", "4", "FInPrice", false, DetailPrices, nullptr, "单价(基本)"},
    {"", "1", "FInShowUnitName", true, DetailPrices, nullptr, "单位"},
    {"", "2", "FInShowQty", true, DetailPrices, nullptr, "数量"},
    {"", "4", "FInShowPrice", true, DetailPrices, nullptr, "单价"},
    {"", "6", "FInAmt", true, DetailPrices, nullptr, "金额"},
    {"出库+|+|+|+|+|", "2", "FOutQty", false, DetailPrices, nullptr, "数量(基本)"},
    {"", "4", "FOutPrice", false, DetailPrices, nullptr, "单价(基本)"},
    {"", "1", "FOutShowUnitName", true, DetailPrices, nullptr, "单位"},
    {"", "2", "FOutShowQty", true, DetailPrices, nullptr, "数量"},
    {"", "4", "FOutShowPrice", true, DetailPrices, nullptr, "单价"},
    {"", "6", "FOutAmt", true, DetailPrices, nullptr, "金额"},
    {"结存+|+|", "2", "FEndQty", true, DetailPrices, nullptr, "数量(基本)"},
    {"", "6", "FEndPrice", true, DetailPrices, nullptr, "单价(基本)"},
    {"", "6", "FEndAmt", true, DetailPrices, nullptr, "金额"},
    {"期初数量(基本)$", "2", "FBegQty", true, NoDetailPrices},
    {"入库+|+|", "2", "FInQty", false, NoDetailPrices, nullptr, "数量(基本)"},
    {"", "1", "FInShowUnitName", true, NoDetailPrices, nullptr, "单位"},
    {"", "2", "FInShowQty", true, NoDetailPrices, nullptr, "数量"},
    {"出库+|+|", "2", "FOutQty", false, NoDetailPrices, nullptr, "数量(基本)"},
    {"", "1", "FOutShowUnitName", true, NoDetailPrices, nullptr, "单位"},
    {"", "2", "FOutShowQty", true, NoDetailPrices, nullptr, "数量"},
    {"结存数量(基本)$", "2", "FEndQty", true, NoDetailPrices},
    {"摘要$", "1", "FNote", true},
};

// ---------------------------------------------------------------- filter forms

// Look-up item classes: goods and warehouses (branches are warehouse items
// with no parent).
constexpr int32_t kGoods = 4, kWarehouse = 5;

const ConditionRow kMovementRows[] = {
    {"分    店", true, true, nullptr, kWarehouse, " x2.FParentID=0 "},
    {"商品编码", true, true, nullptr, kGoods},
    {"仓库编码", true, true, nullptr, kWarehouse, nullptr, OwnBranchWarehouses},
    {"条 形 码", false, false},
};

const SwitchDef kSwitches10412[] = {
    {"chkUnDisZeroBal", "无余额不显示", false},
    {"chkUnDisZeroAmt", "无发生额不显示", false},
    {"CHKUnIncludeIO", "不包含转仓单", false},
    {"ChkUnIncludeDIDB", "不包含配送单和店间调拨单", false},
    {"chkDisSumOnly", "仅显示汇总行", false},
};
const std::span<const SwitchDef> kSwitches10413(kSwitches10412, 4);

// The dates, the branch, goods and warehouse ranges, the bar code and the
// switches; at a branch the range is the branch's own.
constexpr std::array<KeyDef, 13> kMovementKeys = {{
    {"BDate", KeyKind::Date, "DtpBDate"},
    {"EDate", KeyKind::EndDate, "DtpEDate"},
    {"BBranchNumber", KeyKind::BranchText, "txtItem", 0},
    {"EBranchNumber", KeyKind::BranchText, "txtItem", 1},
    {"BItemNumber", KeyKind::Text, "txtItem", 2},
    {"EItemNumber", KeyKind::Text, "txtItem", 3},
    {"BStock", KeyKind::Text, "txtItem", 4},
    {"eStock", KeyKind::Text, "txtItem", 5, "EStock"},
    {"BarCode", KeyKind::Text, "txtItem", 6},
    {"UnDisZeroBal", KeyKind::Check, "chkUnDisZeroBal"},
    {"UnDisZeroAmt", KeyKind::Check, "chkUnDisZeroAmt"},
    {"UnIncludeIO", KeyKind::Check, "CHKUnIncludeIO"},
    {"UnIncludeDIDB", KeyKind::Check, "ChkUnIncludeDIDB"},
}};
constexpr std::array<KeyDef, 1> kIsBranch = {{{"ISBranch", KeyKind::Custom, nullptr}}};
constexpr auto kKeys10412 = rpt::Join(kMovementKeys,
                                      std::array<KeyDef, 3>{{
                                          {"DisSumOnly", KeyKind::Check, "chkDisSumOnly"},
                                          {"LevelBase", KeyKind::LevelBase, "cboLevelBase"},
                                          {"DisLevel", KeyKind::DisLevel, "intDisLevel"},
                                      }},
                                      kIsBranch);
constexpr auto kKeys10413 = rpt::Join(kMovementKeys, kIsBranch);

bool HasRows(const Variant& rs) { return rs.IsObject() && !rs.IsNothing() && com::Get(rs, "RecordCount").ToLong() > 0; }

}  // namespace

const ReportDef kRpt10412{10412, "Rpt10412", kProps10412, false, {}, kColumns10412, TitleObject::DateRange};
const ReportDef kRpt10413{10413, "Rpt10413", kProps10413, false, {}, kColumns10413, TitleObject::DateRange};

const FormDef kFilter10412{"frmFilter10412", "10412", "cmlVELD", DateFrame::Range, kMovementRows, kSwitches10412,
                           false, false, true, kKeys10412};
const FormDef kFilter10413{"frmFilter10413", "10413", "cmlVELD", DateFrame::Range, kMovementRows, kSwitches10413,
                           false, false, true, kKeys10413, {}, false, false, "Frame1"};

// ---------------------------------------------------------------- ItemReport

Variant ItemReport::QueryRows(const Variant& data) {
    // The filter is the framework's own: the key stays for the next run and
    // for a drill-down.
    if (m_lItemID >= 1 && m_dctFilter) m_dctFilter->Set("BranchID", Variant::Long(m_lItemID));
    return StockReport::QueryRows(data);
}

// ---------------------------------------------------------------- BranchListReport

BranchListReport::~BranchListReport() = default;

std::string BranchListReport::BranchListSql(const std::string& beginNumber, const std::string& endNumber) {
    std::string cond = " t.FParentID=0 ";
    if (!beginNumber.empty()) cond += " And t.FNumber>=" + ado::Quote(beginNumber) + " ";
    if (!endNumber.empty()) cond += " And t.FNumber<=" + ado::Quote(endNumber) + " ";
    const std::string list = "Select t.FItemID,t.FNumber,t.FName from t_Stock t where " + cond + " order by t.FNumber";
    return "declare @ICount  int \r\n"
           "select @ICount=count(t.FItemID)from t_stock t where " + cond + "\r\n"
           "if @ICount>1\r\n"
           " begin\r\n"
           "select top 1 '90' as FItemID,'' as FNumber ,'所含店综合' as FName from t_Stock \r\n"
           " union all \r\n" + list + "\r\n"
           " end \r\n"
           " else \r\n" + list;
}

Variant BranchListReport::GetReportData(com::Ptr<rpt::Bar>& m_ProgBar, Variant& m_RsItem, DictPtr& m_Result) {
    (void)m_ProgBar;
    if (!rpt::IsTrue(m_Result->Item("OK"))) {
        m_Result->Set("Error", "");
        return {};
    }
    if (!m_dctFilter) vb::Raise(vb::errObjectVariableNotSet);
    const std::string sql = BranchListSql(m_dctFilter->GetValue("BBranchNumber", "").ToString(),
                                          m_dctFilter->GetValue("EBranchNumber", "").ToString());
    Variant classInfo(com::CreateObject("QELMClass.ClassInfo"));
    Variant list = com::Call(classInfo, "GetData", rpt::PropsString(), sql);
    classInfo = Variant::Nothing();

    if (!HasRows(list)) {
        // No branch in the range: the run that follows keeps this message
        // instead of querying every branch's rows.
        m_Result->Set("OK", false);
        m_Result->Set("Error", kNoData);
        m_lItemID = 0;
        m_bNoItems = true;
        m_RsItem = Variant::Nothing();
        return {};
    }
    m_bNoItems = false;
    m_dctItemName = trellis::Dictionary::New();
    com::Call(list, "MoveFirst");
    while (!com::Get(list, "EOF").ToBool()) {
        m_dctItemName->Set(std::to_string(rpt::FieldValue(list, "FItemID").ToLong()), rpt::FieldValue(list, "FName"));
        com::Call(list, "MoveNext");
    }
    Position(list);
    m_RsItem = list;
    return {};
}

void BranchListReport::Position(const Variant& list) {
    com::Call(list, "MoveFirst");
    m_lItemID = rpt::FieldValue(list, "FItemID").ToLong();
}

void Rpt10413::Position(const Variant& list) {
    com::Call(list, "MoveFirst");
    if (m_dctFilter->Exists("FBranchShopID"))
        com::Call(list, "Find", "FItemID=" + m_dctFilter->Item("FBranchShopID").ToString());
    // A branch the list does not hold leaves the list after its end and the
    // run without a branch.
    if (!com::Get(list, "BOF").ToBool() && !com::Get(list, "EOF").ToBool())
        m_lItemID = rpt::FieldValue(list, "FItemID").ToLong();
}

Variant BranchListReport::GetRptList(VectorPtr& m_header, com::Ptr<rpt::Bar>& m_ProgBar, Variant& m_Rs,
                                     DictPtr& m_Result) {
    if (!m_bNoItems) return ItemReport::GetRptList(m_header, m_ProgBar, m_Rs, m_Result);
    m_Result->Set("OK", false);
    m_Result->Set("Error", kNoData);
    m_ProgBar->Unload();
    return {};
}

void BranchListReport::BuiltRptTitleObject(DictPtr& dctResult, VectorPtr& dctTitle, DictPtr& dctProperty) {
    dctProperty->Set("ShowTitleBranch", Variant::Integer(1));
    if (m_dctItemName)
        dctProperty->Set("TitleBranchName",
                         "分店：" + m_dctItemName->GetValue(std::to_string(m_lItemID), "").ToString());
    ItemReport::BuiltRptTitleObject(dctResult, dctTitle, dctProperty);
}

// ---------------------------------------------------------------- the filter forms

void MovementFilterForm::SaveCustomKey(trellis::Dictionary& dict, const KeyDef& k) {
    if (std::string_view(k.key) == "ISBranch") dict.Set(k.key, Variant::Integer(rpt::ISBranch() ? 1 : 0));
}

frmFilter10412::frmFilter10412() : MovementFilterForm(kFilter10412) {
    chkDisSumOnly = com::Ptr<ui::CheckBox>(Switch("chkDisSumOnly"));
    const int top = AddBand(780);
    Frame4 = Add<ui::Frame>("Frame4");
    Frame4->Move(120, top, 7200, 780);
    Label3 = Add<ui::Label>("Label3", Frame4);
    Label3->Move(240, 345, 900, 255);
    Label3->Caption("汇总依据");
    cboLevelBase = Add<ui::ComboBox>("cboLevelBase", Frame4);
    cboLevelBase->Move(1140, 300, 1980, 315);
    Label4 = Add<ui::Label>("Label4", Frame4);
    Label4->Move(3600, 345, 900, 255);
    Label4->Caption("显示级别");
    intDisLevel = Add<ui::small::IntText3D>("intDisLevel", Frame4);
    intDisLevel->Move(4500, 300, 900, 315);
    intDisLevel->Min(1);
    intDisLevel->Max(1);
    intDisLevel->Value(1);
    // A new level base changes the report's columns.
    cboLevelBase->Click = [this] {
        RefreshDisplayLevel();
        m_bLayoutChanged = true;
    };
}

void frmFilter10412::FillLevelBaseCombo() {
    static const rpt::ComboRow kRows[] = {{1, "商品", 7}, {2, "仓库", 7}, {3, "供应商", 7}, {4, "商品类别", 7}};
    rpt::FillCombo(Variant(cboLevelBase), kRows, 0);
}

void frmFilter10412::Form_Load() {
    MovementFilterForm::Form_Load();
    m_bLayoutChanged = false;
}

void frmFilter10412::LoadScheme(trellis::Dictionary& dict) {
    MovementFilterForm::LoadScheme(dict);
    // Selecting the saved level base is no change of the user's.
    m_bLayoutChanged = false;
}

}  // namespace stockrpt
