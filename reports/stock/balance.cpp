// The stock balance reports as data: 302 stock query, 3021 other branches'
// stock, 303 retail real-time stock, 304 shelf life and 305 stock with
// warehouse or branch columns; their classes, their filter forms, and the
// component's report-id table.
#include <array>

#include "platform/ado/sqlsafe.h"
#include "report_framework/rptfunctions.h"
#include "reports/stock/stockreports.h"

namespace stockrpt {

using com::Variant;

namespace {

// ---------------------------------------------------------------- properties

// The properties every stock balance report writes, in this order.
constexpr std::array<PropertyDef, 8> BalanceProperties(const char* title, int16_t frozenColumns, int16_t self) {
    // Text properties carry their value in the fourth place and pass 0 for the number before it;
    // the others carry it in the third, with Bool written as 0 or 1.
    return {{
        {PropertyDef::Text, "Name", 0, title},
        {PropertyDef::Int16, "RptProperty", 6},
        {PropertyDef::Int16, "FrozenColumn", frozenColumns},
        {PropertyDef::Int16, "DetailRptID", self},   // the report is its own detail report
        {PropertyDef::Bool, "HasDefaultFilterOption", 1},
        {PropertyDef::Bool, "EnableSort", 1},
        {PropertyDef::Text, "ChartFilter", 0, "FNumber<>'合计'"},   // total rows stay out of charts
        {PropertyDef::Bool, "ShowChart", 0},
    }};
}

// The last argument must be the report's own id, since it becomes DetailRptID: a copied line with
// the old number would send the detail step to another report.
constexpr auto kProps302 = BalanceProperties("库存查询表", 2, 302);
constexpr auto kProps3021 = BalanceProperties("其他分店库存查询表", 2, 3021);
constexpr auto kProps303 = BalanceProperties("零售即时库存表", 2, 303);
constexpr auto kProps304 = BalanceProperties("保质期查询表", 2, 304);
// Freezes four columns where the others freeze two. The first four entries of kColumns305 run from
// the goods code to the base unit.
constexpr auto kProps305 = BalanceProperties("库存查询表(纵向)", 4, 305);

// The switch lists match the conditions in the column tables. 302, 3021 and 303 share the first,
// which includes ByLevel for their level column; 304 and 305 have no such column. 305 lists
// ByBranch because it decides what its column groups stand for.
constexpr const char* kLevelSwitches[] = {"ByStock", "ByAux", "ByLevel"};
constexpr const char* kSwitches304[] = {"ByStock", "ByAux"};
constexpr const char* kSwitches305[] = {"ByAux", "ByBranch"};

// ---------------------------------------------------------------- columns

const ColumnDef kColumns302[] = {
    {nullptr, "1", "FItemLevelName", true, LevelColumn, LevelCaption},
    {"商品编码$", "1", "FNumber", true},
    {"主条码$", "1", "FBarcode", true},
    {"商品名称$", "1", "FName", true},
    {"规格型号$", "1", "FModel", true},
    {"分店$", "1", "FBranchName", true, BranchColumn},
    {"辅助属性$", "1", "FAuxPropName", true, ByAux},
    {"仓库编码$", "1", "FStockNumber", false, ByStock},
    {"仓库名称$", "1", "FStockName", true, ByStock},
    {"单位(基本)$", "1", "FUnitName", true},
    {"库存数量$", "2", "FQty", true},
    {"单位(辅助)$", "1", "FShowUnitName", false},
    {"库存数量(辅助)$", "2", "FShowQty", false},
    {"平均单价$", "4", "FPrice", true, PriceRight},
    {"平均单价(辅助)$", "4", "FShowPrice", false, PriceRight},
    {"金额$", "6", "FAmount", true, PriceRight},
    {"供应商编码$", "1", "FSupNumber", false},
    {"供应商名称$", "1", "FSupName", true},
    {"品牌$", "1", "FBrandName", true},
    {"商品状态$", "1", "FSaleFlagName", true},
};

// 302's columns without the barcode, with full-width brackets in the unit,
// quantity and price captions.
const ColumnDef kColumns3021[] = {
    {nullptr, "1", "FItemLevelName", true, LevelColumn, LevelCaption},
    {"商品编码$", "1", "FNumber", true},
    {"商品名称$", "1", "FName", true},
    {"规格型号$", "1", "FModel", true},
    {"分店$", "1", "FBranchName", true, BranchColumn},
    {"辅助属性$", "1", "FAuxPropName", true, ByAux},
    {"仓库编码$", "1", "FStockNumber", false, ByStock},
    {"仓库名称$", "1", "FStockName", true, ByStock},
    {"单位（基本）$", "1", "FUnitName", true},
    {"库存数量（基本）$", "2", "FQty", true},
    {"单位（辅助）$", "1", "FShowUnitName", false},
    {"库存数量（辅助）$", "2", "FShowQty", false},
    {"平均单价（基本）$", "4", "FPrice", true, PriceRight},
    {"平均单价（辅助）$", "4", "FShowPrice", false, PriceRight},
    {"金额$", "6", "FAmount", true, PriceRight},
    {"供应商编码$", "1", "FSupNumber", false},
    {"供应商名称$", "1", "FSupName", true},
    {"品牌$", "1", "FBrandName", true},
    {"商品状态$", "1", "FSaleFlagName", true},
};

// Quantities only: no barcode, price or amount.
const ColumnDef kColumns303[] = {
    {nullptr, "1", "FItemLevelName", true, LevelColumn, LevelCaption},
    {"商品编码$", "1", "FNumber", true},
    {"商品名称$", "1", "FName", true},
    {"规格型号$", "1", "FModel", true},
    {"分店$", "1", "FBranchName", true, BranchColumn},
    {"辅助属性$", "1", "FAuxPropName", true, ByAux},
    {"仓库编码$", "1", "FStockNumber", false, ByStock},
    {"仓库名称$", "1", "FStockName", true, ByStock},
    {"单位（基本）$", "1", "FUnitName", true},
    {"库存数量（基本）$", "2", "FQty", true},
    {"单位（辅助）$", "1", "FShowUnitName", false},
    {"库存数量（辅助）$", "2", "FShowQty", false},
    {"供应商编码$", "1", "FSupNumber", false},
    {"供应商名称$", "1", "FSupName", true},
    {"品牌$", "1", "FBrandName", true},
    {"商品状态$", "1", "FSaleFlagName", true},
};

// Has no level column, in line with kSwitches304. Its two branch columns hang on ByBranchValue,
// not on the BranchColumn condition used by the tables above, and the shelf-life columns carry no
// condition.
const ColumnDef kColumns304[] = {
    {"商品编码$", "1", "FNumber", true},
    {"商品名称$", "1", "FName", true},
    {"规格型号$", "1", "FModel", true},
    {"分店编码$", "1", "FBranchNumber", false, ByBranchValue},
    {"分店$", "1", "FBranchName", true, ByBranchValue},
    {"辅助属性$", "1", "FAuxPropName", true, ByAux},
    {"仓库编码$", "1", "FStockNumber", false, ByStock},
    {"仓库名称$", "1", "FStockName", true, ByStock},
    {"单位（基本）$", "1", "FUnitName", true},
    {"库存数量（基本）$", "2", "FQty", true},
    {"单位（辅助）$", "1", "FShowUnitName", false},
    {"库存数量（辅助）$", "2", "FShowQty", false},
    {"生产日期$", "0", "FKFdate", true},
    {"保质期$", "1", "FKFperiod", true},
    {"有效期至$", "0", "Fperioddate", true},
    {"超期天数$", "1", "FOverDay", true},
    {"备注$", "0", "FNote", true},
    {"供应商编码$", "1", "FSupNumber", false},
    {"供应商名称$", "1", "FSupName", true},
    {"品牌$", "1", "FBrandName", true},
    {"商品状态$", "1", "FSaleFlagName", true},
};

// The fixed columns; Rpt305 adds the warehouse or branch groups after them.
const ColumnDef kColumns305[] = {
    {"商品编码$", "1", "FNumber", true},
    {"商品名称$", "1", "FName", true},
    {"规格型号$", "1", "FModel", true},
    {"单位(基本)$", "1", "FUnitName", true},
    {"供应商编码$", "1", "FSupNo", false},
    {"供应商名称$", "1", "FSupName", true},
    {"品牌$", "1", "FBrandName", false},
    {"商品状态$", "1", "FSaleFlagName", false},
    {"辅助属性$", "1", "FAuxPropName", true, ByAux},
    {"总数量$", "2", "FQtyAll", true},
    {"总金额$", "6", "FAmtAll", true, AmountRight},
};

// ---------------------------------------------------------------- filter forms

// Look-up item classes: goods, warehouses (branches are warehouse items
// with no parent), suppliers and brands.
constexpr int32_t kGoods = 4, kWarehouse = 5, kSupplier = 8, kBrand = 713;

// The row order fixes the txtItem numbers used by the key tables. A row whose first flag is true
// is a range and takes two boxes, the others take one: branch 0 and 1, goods 2 and 3, warehouse 4
// and 5, supplier 6, brand 7, name 8, barcode 9. Moving a row means renumbering the keys.
const ConditionRow kRows302[] = {
    {"分    店", true, true, nullptr, kWarehouse, " x2.FParentID=0 "},
    {"商品编码", true, true, nullptr, kGoods, " x2.FSaleWay<>'D'"},
    {"仓    库", true, true, nullptr, kWarehouse, nullptr, OwnBranchWarehouses},
    {"供 应 商", false, true, nullptr, kSupplier, " x2.FSaleWay<>'D'"},
    {"品    牌", false, true, nullptr, kBrand},
    {"商品名称", false, false, "(包含)"},
    {"条 形 码", false, false},
};

// Serves 303 and 305. Without the barcode row the boxes end at 8, so the keys of these forms must
// leave kBarcode out. The goods and supplier look-ups carry no FSaleWay condition, unlike those of
// 302.
const ConditionRow kRows303[] = {
    {"分    店", true, true, nullptr, kWarehouse, " x2.FParentID=0 "},
    {"商品编码", true, true, nullptr, kGoods},
    {"仓    库", true, true, nullptr, kWarehouse, nullptr, OwnBranchWarehouses},
    {"供 应 商", false, true, nullptr, kSupplier},
    {"品    牌", false, true, nullptr, kBrand},
    {"商品名称", false, false, "(包含)"},
};

// Differs from kRows303 only in the supplier's caption, so the same box numbers and key parts
// apply.
const ConditionRow kRows304[] = {
    {"分    店", true, true, nullptr, kWarehouse, " x2.FParentID=0 "},
    {"商品编码", true, true, nullptr, kGoods},
    {"仓    库", true, true, nullptr, kWarehouse, nullptr, OwnBranchWarehouses},
    {"主供应商", false, true, nullptr, kSupplier},
    {"品    牌", false, true, nullptr, kBrand},
    {"商品名称", false, false, "(包含)"},
};

// Another branch's stock: the look-ups leave out the user's own branch and
// its warehouses.
const ConditionRow kRows3021[] = {
    {"分    店", true, true, nullptr, kWarehouse, nullptr, OtherBranches},
    {"商品编码", true, true, nullptr, kGoods},
    {"仓    库", true, true, nullptr, kWarehouse, nullptr, NotOwnBranchWarehouses},
    {"供 应 商", false, true, nullptr, kSupplier},
    {"品    牌", false, true, nullptr, kBrand},
    {"商品名称", false, false, "(包含)"},
};

// The negative-stock switch has to stay last: kSwitchRows303 is a view of the first five entries,
// and one inserted before it would push a shared switch out of that view.
const SwitchDef kSwitchRows302[] = {
    {"chkDisUnusedGoods", "显示淘汰商品"}, {"chkByStock", "按仓库展开"},      {"chkDisZeroStock", "显示零库存商品"},
    {"chkByAux", "按辅助属性展开"},        {"chkByBranch", "按分店展开"},     {"ChkOnlyDisNegative", "仅显示负库存商品"},
};
// 303 and 3021: 302's switches without the negative-stock one.
const std::span<const SwitchDef> kSwitchRows303(kSwitchRows302, 5);
// Each switch here needs its key in kSwitchKeys304, which names the same three check boxes.
const SwitchDef kSwitchRows304[] = {{"chkByStock", "按仓库展开"}, {"chkByAux", "按辅助属性展开"}, {"chkByBranch", "按分店展开"}};
// Offers no switch for spreading by warehouse: 305 already gives warehouses or branches as column
// groups, and chkByBranch chooses between them.
const SwitchDef kSwitchRows305[] = {
    {"chkDisUnusedGoods", "显示淘汰商品"}, {"chkByAux", "按辅助属性展开"},
    {"chkDisZeroStock", "显示零库存商品"}, {"chkByBranch", "按分店展开"},
};

// ---------------------------------------------------------------- filter keys

template <size_t... N>
constexpr auto Keys(const std::array<KeyDef, N>&... parts) {
    // The size is the sum of the parts' sizes, worked out at compile time. For kKeys303 that is 7
    // + 2 + 5 + 4 = 18, so no empty entry is left at the end.
    std::array<KeyDef, (N + ...)> all{};
    // The fold below runs from left to right and moves this position on by the size of the part
    // just copied. For kKeys303 the parts start at 0, 7, 9 and 14, so the order of the arguments
    // is the order of the keys.
    size_t at = 0;
    ((std::copy(parts.begin(), parts.end(), all.begin() + at), at += N), ...);
    // The result is a value of its own, so a part such as kGoodsBoxes can be used in several key
    // lists.
    return all;
}

// An array even for a single key, because Keys joins only arrays.
constexpr std::array<KeyDef, 1> kDate = {{{"BDate", KeyKind::Date, "DtpBDate"}}};
// The goods, warehouse, supplier, brand and name boxes; the end of the
// warehouse range is written "eStock" and read back as "EStock".
constexpr std::array<KeyDef, 7> kGoodsBoxes = {{
    {"BItemNumber", KeyKind::Text, "txtItem", 2},
    {"EItemNumber", KeyKind::Text, "txtItem", 3},
    {"BStock", KeyKind::Text, "txtItem", 4},
    {"eStock", KeyKind::Text, "txtItem", 5, "EStock"},
    {"Vender", KeyKind::Text, "txtItem", 6},
    {"Brand", KeyKind::Text, "txtItem", 7},
    {"ItemName", KeyKind::Text, "txtItem", 8},
}};
// Box 9 exists only where the barcode row does, in kRows302, so kKeys302 is the only list that
// takes this part.
constexpr std::array<KeyDef, 1> kBarcode = {{{"FBarcode", KeyKind::Text, "txtItem", 9}}};
// These are the first two boxes on the form, though their keys come after those of the goods
// boxes: the box number, not the place in the list, ties a key to its box.
constexpr std::array<KeyDef, 2> kBranchBoxes = {{
    {"BBranchNumber", KeyKind::BranchText, "txtItem", 0},
    {"EBranchNumber", KeyKind::BranchText, "txtItem", 1},
}};
// Goes together with kDate: the forms with the Stock date frame, 302, 3021 and 305, have both
// keys, and those without a date frame have neither.
constexpr std::array<KeyDef, 1> kStock = {{{"Stock", KeyKind::Check, "chkStock"}}};
// Covers the five check boxes of kSwitchRows303. The negative-stock box has a part of its own, so
// that 303 and 3021 can share this one.
constexpr std::array<KeyDef, 5> kLevelSwitchKeys = {{
    {"DisUnusedGoods", KeyKind::Check, "chkDisUnusedGoods"},
    {"ByStock", KeyKind::Check, "chkByStock"},
    {"DisZeroStock", KeyKind::Check, "chkDisZeroStock"},
    {"ByAux", KeyKind::Check, "chkByAux"},
    {"ByBranch", KeyKind::Check, "chkByBranch"},
}};
// Belongs to the forms whose report lists ByLevel among its switches: 302, 3021 and 303.
constexpr std::array<KeyDef, 4> kLevelKeys = {{
    {"ByLevel", KeyKind::Check, "chkByLevel"},
    {"DisSumOnly", KeyKind::Check, "chkDisSumOnly"},
    {"LevelBase", KeyKind::LevelBase, "cboLevelBase"},
    {"DisLevel", KeyKind::DisLevel, "intDisLevel"},
}};
// Kept apart for 302, the only form here whose switches include ChkOnlyDisNegative.
constexpr std::array<KeyDef, 1> kNegative = {{{"OnlyDisNegative", KeyKind::Check, "ChkOnlyDisNegative"}}};
// Written with the days first and the option second. kLoadKeys304 takes the two by index in
// reverse, so a change of order here changes the loading order as well.
constexpr std::array<KeyDef, 2> kPeriod = {{
    {"Date", KeyKind::PeriodDays, "PeriodDay"},
    {"Showperiod", KeyKind::Check, "Chkperiod"},
}};
constexpr std::array<KeyDef, 3> kSwitchKeys304 = {{
    {"ByStock", KeyKind::Check, "chkByStock"},
    {"ByAux", KeyKind::Check, "chkByAux"},
    {"ByBranch", KeyKind::Check, "chkByBranch"},
}};
// A second key for the Chkperiod box, which kPeriod already saves as Showperiod. It is written but
// not in kLoadKeys304, so a loaded scheme sets the box from Showperiod alone.
constexpr std::array<KeyDef, 1> kByPeriod = {{{"ByPeriod", KeyKind::Check, "Chkperiod"}}};
// Holds no ByStock key, as the form has no such box.
constexpr std::array<KeyDef, 4> kSwitchKeys305 = {{
    {"DisUnusedGoods", KeyKind::Check, "chkDisUnusedGoods"},
    {"DisZeroStock", KeyKind::Check, "chkDisZeroStock"},
    {"ByAux", KeyKind::Check, "chkByAux"},
    {"ByBranch", KeyKind::Check, "chkByBranch"},
}};

// Comes to 1 + 7 + 1 + 2 + 1 + 5 + 4 + 1 = 22 keys, the longest list here.
constexpr auto kKeys302 =
    Keys(kDate, kGoodsBoxes, kBarcode, kBranchBoxes, kStock, kLevelSwitchKeys, kLevelKeys, kNegative);
// 302's list without the barcode and negative-stock keys, whose controls this form lacks, which
// leaves 20.
constexpr auto kKeys3021 = Keys(kDate, kGoodsBoxes, kBranchBoxes, kStock, kLevelSwitchKeys, kLevelKeys);
// Neither the date nor the Stock key appears, since the form has no date frame.
constexpr auto kKeys303 = Keys(kGoodsBoxes, kBranchBoxes, kLevelSwitchKeys, kLevelKeys);
constexpr auto kKeys304 = Keys(kGoodsBoxes, kBranchBoxes, kPeriod, kSwitchKeys304, kByPeriod);
// 304 reads the period option back before the day box, which depends on it.
constexpr auto kLoadKeys304 = Keys(kGoodsBoxes, std::array<KeyDef, 2>{{kPeriod[1], kPeriod[0]}}, kBranchBoxes,
                                   kSwitchKeys304);
// Has no level keys, in line with the form's first flag after the switch rows, which is false here
// and for 304.
constexpr auto kKeys305 = Keys(kDate, kGoodsBoxes, kBranchBoxes, kStock, kSwitchKeys305);

}  // namespace

// ---------------------------------------------------------------- the reports

const ReportDef kRpt302{302, "Rpt302", kProps302, true, kLevelSwitches, kColumns302};
const ReportDef kRpt3021{3021, "Rpt3021", kProps3021, true, kLevelSwitches, kColumns3021};
// TitleObject::Empty and the flag after it are spelled out for 303 and 304, the two reports whose
// forms have no date frame; the others take the defaults of ReportDef.
const ReportDef kRpt303{303, "Rpt303", kProps303, true, kLevelSwitches, kColumns303, TitleObject::Empty, true};
const ReportDef kRpt304{304, "Rpt304", kProps304, true, kSwitches304, kColumns304, TitleObject::Empty, true};
const ReportDef kRpt305{305, "Rpt305", kProps305, true, kSwitches305, kColumns305};

const FormDef kFilter302{"frmFilter302", "302", "cmlVELD", DateFrame::Stock, kRows302, kSwitchRows302, true, false, true, kKeys302};
// The user chooses the other branches freely, also at a branch.
const FormDef kFilter3021{"frmFilter3021", "302", "Chameleon1", DateFrame::Stock, kRows3021, kSwitchRows303, true, false, false,
                          kKeys3021};
// The empty braces hold the place of the separate loading list, which only 304 supplies, so that
// the last flag can be given.
const FormDef kFilter303{"frmFilter303", "302", "cmlVELD", DateFrame::None, kRows303, kSwitchRows303, true, false, true,
                         kKeys303, {}, true};
// Passes two lists: kKeys304 for saving and kLoadKeys304 for reading back, in which the period
// option comes ahead of the day box.
const FormDef kFilter304{"frmFilter304", "302", "Chameleon1", DateFrame::None, kRows304, kSwitchRows304, false, true, true,
                         kKeys304, kLoadKeys304};
// Uses the condition rows of 303, whose boxes 0 to 8 are the ones kKeys305 names.
const FormDef kFilter305{"frmFilter305", "302", "Chameleon1", DateFrame::Stock, kRows303, kSwitchRows305, false, false, true,
                         kKeys305};

// ---------------------------------------------------------------- 305's column groups

std::string Rpt305::BranchColumnSql(Run& run) {
    // A bound of a range, as a text literal: what the user typed cannot end it.
    auto bounds = [&](const char* field, const char* beginKey, const char* endKey) {
        // Either end may be left empty. "01" and "03" give field>='01' and field<='03', an end
        // alone gives only the second half, and two empty boxes give an empty string, which the
        // callers below take as no condition.
        const std::string begin = run.Text(beginKey), end = run.Text(endKey);
        std::string cond;
        if (!begin.empty()) cond = std::string(field) + ">=" + ado::Quote(begin);
        if (!end.empty()) cond += (cond.empty() ? "" : " and ") + std::string(field) + "<=" + ado::Quote(end);
        return cond;
    };
    // Compares only the first two characters, so a range from "02" to "02" takes in the branch 02
    // and its warehouse 0203 alike. The condition goes into the outer query, where t is known.
    const std::string branches = bounds("left(t.FNumber,2)", "BBranchNumber", "EBranchNumber");
    // This one goes inside the subquery and compares the full FBranchNo of the stock rows, also
    // when the select list cuts it to two characters.
    const std::string stocks = bounds("FBranchNo", "BStock", "EStock");
    // Only 1 chooses branch columns; any other value gives one group for each warehouse.
    const bool byBranch = run.Item("ByBranch") == 1;
    // The distinct keeps one row for each number, however many goods are in stock there; without
    // it the join would repeat the column groups. By branch, stock rows for 0101 and 0102 both
    // become 01 and yield a single group.
    std::string sql = byBranch ? "select t.FNumber,t.FName from t_stock t inner join (select distinct "
                                 "left(FBranchNo,2) as FBranchNo from t_cc_stock where 1=1 "
                               : "select t.FNumber,t.FName from t_stock t inner join (select distinct FBranchNo "
                                 "from t_cc_stock where 1=1 ";
    // The subquery already ends in "where 1=1", so the condition can be added with "and" whether
    // or not anything stands before it.
    if (!stocks.empty()) sql += " and (" + stocks + ")";
    sql += ") f on t.FNumber=f.FBranchNo ";
    // By warehouse, items without a parent are left out, because those are the branches
    // themselves. By branch they are the ones wanted, so the clause is only a hook for the next
    // condition.
    sql += byBranch ? " where 1=1 " : " where t.FParentID<>0 ";
    if (!branches.empty()) sql += " and (" + branches + ")";
    // The sort order becomes the order of the groups across the report, since MoreColumns adds
    // them as it reads the rows.
    return sql + " order by t.FNumber";
}

// Runs the query of BranchColumnSql and adds a group of columns for each row, after the fixed ones
// of kColumns305. When no stock row matches, the loop does not start and the report keeps its
// fixed columns.
void Rpt305::MoreColumns(Run& run) {
    Variant rs = rpt::ExecuteSQL(BranchColumnSql(run));
    while (!com::Get(rs, "EOF").ToBool()) {
        // At a branch the query runs, but no group is shown.
        if (!run.AtBranch()) {
            // The number ends up in the field names, so warehouse 0101 reads FQty0101 and
            // FAmt0101. The report's data must use the same names or the columns find no field.
            const std::string number = com::Get(com::Get(rs, "Fields", "FNumber"), "Value").Str();
            const std::string name = com::Get(com::Get(rs, "Fields", "FName"), "Value").Str();
            // The same condition guards the total amount in kColumns305, so a user sees amounts in
            // both places or in neither.
            if (AmountRight(run)) {
                // The group's name is given once, on the quantity column with "+|" after it; the
                // amount column that follows passes an empty name. The two calls must therefore
                // stay together and in this order.
                rpt::AddColumn(name + "+|", "数量", "2", "FQty" + number, true, 7);
                rpt::AddColumn("", "金额", "6", "FAmt" + number, true, 7);
            } else {
                // With a single column in the group the name goes without the "+|" mark.
                rpt::AddColumn(name, "数量", "2", "FQty" + number, true, 7);
            }
        }
        // Stands outside the branch check on purpose: at a branch the rows are skipped, but the
        // loop must still move on or it would never reach the end.
        com::Call(rs, "MoveNext");
    }
    com::Call(rs, "Close");
}

// ---------------------------------------------------------------- the component

namespace {

// In each row the id, the class name, the report maker, the form name and the form maker carry the
// same number, and a new report needs all of them. The titles of the first five repeat those in
// their property tables, so a renamed report has to be changed in both places.
const rpt::ReportEntry kStockReports[] = {
    {302, "Rpt302", rpt::MakeReport<Rpt302>, "frmFilter302", rpt::MakeForm<frmFilter302>, "库存查询表"},
    {303, "Rpt303", rpt::MakeReport<Rpt303>, "frmFilter303", rpt::MakeForm<frmFilter303>, "零售即时库存表"},
    {304, "Rpt304", rpt::MakeReport<Rpt304>, "frmFilter304", rpt::MakeForm<frmFilter304>, "保质期查询表"},
    {305, "Rpt305", rpt::MakeReport<Rpt305>, "frmFilter305", rpt::MakeForm<frmFilter305>, "库存查询表(纵向)"},
    {3021, "Rpt3021", rpt::MakeReport<Rpt3021>, "frmFilter3021", rpt::MakeForm<frmFilter3021>, "其他分店库存查询表"},
    {10412, "Rpt10412", rpt::MakeReport<Rpt10412>, "frmFilter10412", rpt::MakeForm<frmFilter10412>, "商品收发汇总表", true},
    {10413, "Rpt10413", rpt::MakeReport<Rpt10413>, "frmFilter10413", rpt::MakeForm<frmFilter10413>, "商品收发明细表", true},
    {10415, "Rpt10415", rpt::MakeReport<Rpt10415>, "frmFilter10415", rpt::MakeForm<frmFilter10415>, "商品价格信息表"},
    {10416, "Rpt10416", rpt::MakeReport<Rpt10416>, "frmFilter10416", rpt::MakeForm<frmFilter10416>, "每单毛利表"},
    {10418, "Rpt10418", rpt::MakeReport<Rpt10418>, "frmFilter10418", rpt::MakeForm<frmFilter10418>, "滞销/呆滞商品分析"},
    {10419, "Rpt10419", rpt::MakeReport<Rpt10419>, "frmFilter10419", rpt::MakeForm<frmFilter10419>, "经营总况日报表"},
    {10420, "Rpt10420", rpt::MakeReport<Rpt10420>, "frmFilter10420", rpt::MakeForm<frmFilter10420>, "商品超储短缺表"},
    {10421, "Rpt10421", rpt::MakeReport<Rpt10421>, "frmFilter10421", rpt::MakeForm<frmFilter10421>, "商品经营日报表"},
};

}  // namespace

// Item navigation and the drill-down into 10413 serve the receipt and issue
// reports; the filter step passes the form's "OpenNew" on.
const rpt::ComponentSpec kStockRpt{"QELStockRpt", kStockReports, true, true, rpt::StockDetailFilter};

}  // namespace stockrpt
