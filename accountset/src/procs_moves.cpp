// Movement reports over a date range: goods receipt and issue summary
// (10412) and detail (10413), the daily business overview per branch (10419)
// and the goods business daily (10421). Balances at a moment are the current
// balance less the entries dated after it.
#include <algorithm>
#include <map>
#include <set>

#include "accountset/src/procs.h"
#include "accountset/src/query.h"

namespace accountset::detail {

namespace {

// The bill kinds of the stock bills (t_cc_BillType).
enum : int {
    // These numbers are compared with FClassTypeID both in SQL (ExcludedKinds) and in
    // DayAmounts::AddEntry, so they must equal the stored ones. The dispatch kinds have one number
    // for each side, whereas kStoreTransfer is used for both and needs the entry's direction to
    // tell them apart.
    kPurchaseIn = 1020002, kPurchaseReturn = 1020003, kWholesale = 1030002, kSaleReturn = 1030003,
    kDispatchOut = 1040001, kDispatchIn = 1040002, kStoreTransfer = 1040003, kMoveTransfer = 1040004,
    kOtherIn = 1050001, kOtherOut = 1050002, kCountGain = 1050003, kCountLoss = 1050004,
};

struct Period {
    QDate begin, end;
    std::string from, until;   // [from, until): the stored texts of the range's bounds
};

// Both dates are required here, although Filter::Date accepts a missing one. The upper bound is
// the start of the day after the end date and is excluded, so a range ending on the 31st still
// takes in an entry of the 31st at 23:59.
Period ReadPeriod(const Filter& f) {
    Period p;
    p.begin = f.Date("BDate", "起始日期");
    p.end = f.Date("EDate", "截止日期");
    if (!p.begin.isValid() || !p.end.isValid()) throw BadFilter{"请输入起始日期和截止日期！"};
    if (p.begin > p.end) throw BadFilter{"起始日期不能晚于截止日期！"};
    p.from = DayStart(p.begin);
    p.until = DayStart(p.end.addDays(1));
    return p;
}

// The branches of the current run: the one item of the item list, or every
// branch of the range for the combined item 90 (and when there is no item).
std::vector<int> RunBranches(const Catalog& c, const Filter& f) {
    std::vector<int> branches = c.Branches(f.Str("BBranchNumber"), f.Str("EBranchNumber"));
    // A single item wins over the range of branch numbers. An id that is unknown or belongs to a
    // warehouse gives no branch at all, and the report then comes out without goods lines instead
    // of falling back to every branch.
    const int item = f.Int("BranchID");
    if (item > 0 && item != 90)
        return c.Place(item) && c.Place(item)->branchId == 0 ? std::vector<int>{item} : std::vector<int>{};
    return branches;
}

// The SQL test of the bill kinds that the switches leave out of the receipts
// and issues.
std::string ExcludedKinds(const Filter& f) {
    // The text refers to the bill as b, so it fits only queries that use this alias. With no
    // switch set it is "1 = 0", which is false for every row and keeps "NOT (...)" and "CASE WHEN
    // ..." valid without a special case.
    std::vector<int> kinds;
    if (f.Int("UnIncludeIO") == 1) kinds.push_back(kMoveTransfer);
    if (f.Int("UnIncludeDIDB") == 1) kinds.insert(kinds.end(), {kDispatchOut, kDispatchIn, kStoreTransfer});
    return kinds.empty() ? "1 = 0" : "b.FClassTypeID IN " + IdList(kinds);
}

GoodsMatch MoveGoodsMatch(const Filter& f) {
    GoodsMatch m;
    m.fromNumber = f.Str("BItemNumber");
    m.toNumber = f.Str("EItemNumber");
    m.barcode = f.Str("BarCode");
    return m;
}

// Runs before the base data is loaded, so a reversed range is refused cheaply.
void CheckMoveRanges(const Filter& f) {
    f.CheckRange("BItemNumber", "EItemNumber", "商品编码");
    f.CheckRange("BStock", "EStock", "仓库编码");
    f.CheckRange("BBranchNumber", "EBranchNumber", "分店编码");
}

// Quantities and amounts are added separately and prices are not kept: an average price has to be
// worked out from the sums, as SetFlow does, because prices cannot be added.
struct Flow {
    double begQty = 0, begAmt = 0, inQty = 0, inAmt = 0, outQty = 0, outAmt = 0, endQty = 0, endAmt = 0;
    void Add(const Flow& o) {
        begQty += o.begQty; begAmt += o.begAmt; inQty += o.inQty; inAmt += o.inAmt;
        outQty += o.outQty; outAmt += o.outAmt; endQty += o.endQty; endAmt += o.endAmt;
    }
    // Looks at quantity and amount, so goods with no pieces left but a remaining value still count
    // as having a balance.
    bool HasBalance() const { return begQty != 0 || endQty != 0 || begAmt != 0 || endAmt != 0; }
    bool HasMovement() const { return inQty != 0 || outQty != 0 || inAmt != 0 || outAmt != 0; }
};

// Receipts, issues and balances per goods over the period, and per
// warehouse too when byWarehouse (else the warehouse of every key is 0).
// The entries are found through the bills' dates (the CROSS JOIN keeps the
// bills outside): a walk of every entry by goods would be far slower. The
// stock is summed per goods in the order of the goods index that holds the
// quantities: one pass without a look-up of the table's rows, and one flow a
// goods rather than one a warehouse and goods.
std::map<std::pair<int, int>, Flow> LoadFlows(const Source& db, const std::vector<int>& whs, const Period& p,
                                              const std::string& excluded, bool byWarehouse) {
    std::map<std::pair<int, int>, Flow> flows;
    const std::string stock = byWarehouse ? "FStockID" : "0";
    // This is the stock as it stands now, whatever the period. With no warehouses IdList gives
    // "(0)", which keeps the statement valid.
    Query cur(db, "SELECT " + stock + ", FItemID, SUM(FQty), SUM(FAmount) FROM t_cc_stock "
                 "WHERE FStockID IN " + IdList(whs) + " GROUP BY FItemID" + (byWarehouse ? ", FStockID" : ""));
    while (cur.Step()) {
        // The hint only speeds up insertion when keys arrive in ascending order; in another order
        // the result is the same. Opening and closing both start at the current balance, and the
        // movements are taken off below.
        Flow& f = flows.emplace_hint(flows.end(), std::pair{cur.Int(0), cur.Int(1)}, Flow())->second;
        f.begQty = f.endQty = cur.Dbl(2);
        f.begAmt = f.endAmt = cur.Dbl(3);
    }
    const std::string entryStock = byWarehouse ? "e.FStockID" : "0";
    // Places 2 and 3 sum all entries since the period began and 4 and 5 those after its end; 6 to
    // 9 are receipts and issues within it. The excluded kinds are left out of 6 to 9 alone: those
    // entries did change the stock, so the balances must still count them.
    Query mv(db, "SELECT " + entryStock + ", e.FItemID, SUM(e.FDirection * e.FQty), SUM(e.FDirection * e.FCostAmt), "
                "SUM(CASE WHEN b.FDate >= @until THEN e.FDirection * e.FQty ELSE 0 END), "
                "SUM(CASE WHEN b.FDate >= @until THEN e.FDirection * e.FCostAmt ELSE 0 END), "
                "SUM(CASE WHEN b.FDate < @until AND e.FDirection = 1 AND NOT (" + excluded + ") THEN e.FQty ELSE 0 END), "
                "SUM(CASE WHEN b.FDate < @until AND e.FDirection = 1 AND NOT (" + excluded + ") THEN e.FCostAmt ELSE 0 END), "
                "SUM(CASE WHEN b.FDate < @until AND e.FDirection = -1 AND NOT (" + excluded + ") THEN e.FQty ELSE 0 END), "
                "SUM(CASE WHEN b.FDate < @until AND e.FDirection = -1 AND NOT (" + excluded + ") THEN e.FCostAmt ELSE 0 END) "
                "FROM t_cc_stockbill b" + db.JoinInOrder() + "t_cc_stockbillentry e ON e.FInterID = b.FInterID "
                "WHERE b.FDate >= @from AND e.FDirection <> 0 AND e.FStockID IN " + IdList(whs) +
                " GROUP BY e.FItemID" + (byWarehouse ? ", e.FStockID" : ""));
    mv.BindDate("@from", p.from).BindDate("@until", p.until);
    while (mv.Step()) {
        // Goods that moved but have no stock row get a flow here that starts at 0.
        Flow& f = flows[{mv.Int(0), mv.Int(1)}];
        // With 100 in stock now, +30 and -10 within the period and +5 after it, the opening is 100
        // - 25 = 75 and the closing 100 - 5 = 95. Receipts of 30 and issues of 10 lead from one to
        // the other: 75 + 30 - 10 = 95.
        f.begQty -= mv.Dbl(2);
        f.begAmt -= mv.Dbl(3);
        f.endQty -= mv.Dbl(4);
        f.endAmt -= mv.Dbl(5);
        f.inQty += mv.Dbl(6);
        f.inAmt += mv.Dbl(7);
        f.outQty += mv.Dbl(8);
        f.outAmt += mv.Dbl(9);
    }
    return flows;
}

void SetFlow(Table& t, size_t r, const Flow& f) {
    const struct { const char* side; double qty, amount; } parts[] = {
        {"Beg", f.begQty, f.begAmt}, {"In", f.inQty, f.inAmt}, {"Out", f.outQty, f.outAmt}, {"End", f.endQty, f.endAmt}};
    for (const auto& p : parts) {
        // Column names are put together here, such as FBegQty or FOutAmt, so a table passed in
        // must have all twelve; Table::Index throws for a missing one.
        const std::string side = std::string("F") + p.side;
        t.Set(r, side + "Qty", Round(p.qty, 4));
        // The price comes from the unrounded sums and is 0 when the quantity is 0. Quantities and
        // prices keep four decimals, amounts two.
        t.Set(r, side + "Price", Round(Ratio(p.amount, p.qty), 4));
        t.Set(r, side + "Amt", Round(p.amount, 2));
    }
}

// What both receipt and issue reports start from: the checked filter, the
// period, the base data and the branches of the run.
struct MoveRun {
    // The comma operator runs CheckMoveRanges before ReadPeriod, so both can refuse the filter
    // before the catalog is loaded from the database.
    MoveRun(const Source& db, const Filter& f)
        : period((CheckMoveRanges(f), ReadPeriod(f))), catalog(db, Catalog::Prices::Skipped) {
        branches = RunBranches(catalog, f);
        // The FBranchID column names a branch only when the run has exactly one; 0 stands for none
        // or several together.
        branchId = branches.size() == 1 ? branches[0] : 0;
    }
    // Members are initialised in the order of declaration, so period must stay above catalog for
    // the filter to be checked first.
    Period period;
    Catalog catalog;
    std::vector<int> branches;
    int branchId = 0;
};

}  // namespace

// ---- 10412

void Proc10412(const Source& db, const Filter& f, std::vector<ado::tsql::ResultSet>& results) {
    MoveRun run(db, f);
    const Period& p = run.period;
    const Catalog& c = run.catalog;
    const std::vector<int>& branches = run.branches;
    const int branchId = run.branchId;
    // The level base picks what the lines are grouped by: 1 nothing, 2 warehouse, 3 supplier, 4
    // goods class. Other values are taken as 1. disLevel matters only for the goods class, where
    // it sets the depth.
    int levelBase = f.Int("LevelBase", 1);
    if (levelBase < 1 || levelBase > 4) levelBase = 1;
    const int disLevel = std::max(1, f.Int("DisLevel", 1));
    const bool sumOnly = f.Int("DisSumOnly") == 1;
    const bool hideZeroBalance = f.Int("UnDisZeroBal") == 1, hideNoMovement = f.Int("UnDisZeroAmt") == 1;
    const GoodsMatch match = MoveGoodsMatch(f);

    // One output line: its group, its goods and the sum of the flows that fall on it. wh stays 0
    // unless the lines are grouped by warehouse.
    struct Line { std::string levelKey, levelName; int item = 0, wh = 0; Flow flow; };
    std::map<std::string, Line> lines;
    // By warehouse only where the warehouse is the level.
    for (const auto& [key, flow] : LoadFlows(db, c.Warehouses(branches, f.Str("BStock"), f.Str("EStock")), p,
                                             ExcludedKinds(f), levelBase == 2)) {
        const GoodsInfo* g = c.Goods(key.second);
        // Flows are loaded for all goods of the warehouses, and the goods conditions are applied
        // here from the catalog. Stock of goods that the catalog does not know is left out.
        if (!g || !match.Matches(*g)) continue;
        Line l;
        l.item = g->id;
        switch (levelBase) {
            case 2: l.wh = key.first; l.levelKey = c.Place(key.first)->number; l.levelName = c.Place(key.first)->name; break;
            case 3: l.levelKey = g->supplierNumber; l.levelName = g->supplierName; break;
            // Classes are cut to the chosen depth, so at level 1 goods of the classes 0101 and
            // 0102 share the group 01.
            case 4: l.levelKey = c.ClassKey(*g, disLevel); l.levelName = c.ClassName(*g, disLevel); break;
            default: break;
        }
        // The map's order is the print order: by group, then by goods number. The '\x01' sorts
        // below printable characters, so group "01" with all its goods comes before group "011"
        // and each group stays in one piece, which the subtotals rely on.
        lines.try_emplace(l.levelKey + '\x01' + g->number, l).first->second.flow.Add(flow);
    }
    Table t({{"FLevelName", Kind::Text}, {"FNumber", Kind::Text}, {"FName", Kind::Text}, {"FModel", Kind::Text},
             {"FBarCode", Kind::Text}, {"FUnitName", Kind::Text}, {"FBegQty", Kind::Num}, {"FBegPrice", Kind::Num},
             {"FBegAmt", Kind::Num}, {"FInQty", Kind::Num}, {"FInPrice", Kind::Num}, {"FInAmt", Kind::Num},
             {"FOutQty", Kind::Num}, {"FOutPrice", Kind::Num}, {"FOutAmt", Kind::Num}, {"FEndQty", Kind::Num},
             {"FEndPrice", Kind::Num}, {"FEndAmt", Kind::Num}, {"FItemID", Kind::Int}, {"FBranchID", Kind::Int},
             {"FStockID", Kind::Int}, {"FSumSort", Kind::Int}});
    Flow level, all;
    std::string currentKey, currentName;
    bool any = false;
    // Writes a subtotal or the grand total. FSumSort tells the kinds of row apart: 0 for goods,
    // 101 for a subtotal, 102 for the grand total.
    auto totalRow = [&](const std::string& name, const char* label, int sumSort, const Flow& flow) {
        size_t r = t.AddRow();
        t.Set(r, "FLevelName", name);
        t.Set(r, "FNumber", label);
        SetFlow(t, r, flow);
        t.Set(r, "FBranchID", branchId);
        t.Set(r, "FSumSort", sumSort);
    };
    for (const auto& [key, l] : lines) {
        if (hideZeroBalance && !l.flow.HasBalance() && !l.flow.HasMovement()) continue;
        // The tests come before the lines are added up, so a hidden line is missing from the
        // subtotals and the grand total as well. This one also hides goods that moved in the
        // period but ended it with neither quantity nor amount.
        if (hideZeroBalance && l.flow.endQty == 0 && l.flow.endAmt == 0) continue;
        if (hideNoMovement && !l.flow.HasMovement()) continue;
        // A change of group closes the one before it. The any flag is needed because the first
        // line's key usually differs from the empty starting value, which would print a subtotal
        // for no group.
        if (levelBase != 1 && any && l.levelKey != currentKey) {
            totalRow(currentName, "小计", 101, level);
            level = Flow();
        }
        currentKey = l.levelKey;
        currentName = l.levelName;
        any = true;
        level.Add(l.flow);
        all.Add(l.flow);
        // Placed after the sums, so that the totals are complete even when the goods rows are not
        // shown.
        if (sumOnly) continue;
        const GoodsInfo& g = *c.Goods(l.item);
        size_t r = t.AddRow();
        if (levelBase != 1) t.Set(r, "FLevelName", l.levelName);
        t.Set(r, "FNumber", g.number);
        t.Set(r, "FName", g.name);
        t.Set(r, "FModel", g.model);
        t.Set(r, "FBarCode", g.barcode);
        t.Set(r, "FUnitName", g.unitName);
        SetFlow(t, r, l.flow);
        t.Set(r, "FItemID", g.id);
        t.Set(r, "FBranchID", branchId);
        t.Set(r, "FStockID", l.wh);
        t.Set(r, "FSumSort", 0);
    }
    // The loop closes a group only when the next one begins, so the last group is closed here.
    if (levelBase != 1 && any) totalRow(currentName, "小计", 101, level);
    // Written in every case, so a report without matching goods still returns one row of zeros.
    totalRow("", "合计", 102, all);
    results.push_back(std::move(t).ToResultSet());
}

// ---- 10413

void Proc10413(const Source& db, const Filter& f, std::vector<ado::tsql::ResultSet>& results) {
    MoveRun run(db, f);
    const Period& p = run.period;
    const Catalog& c = run.catalog;
    const std::vector<int>& branches = run.branches;
    const int branchId = run.branchId;
    const std::vector<int> whs = c.Warehouses(branches, f.Str("BStock"), f.Str("EStock"));
    const bool hideZeroBalance = f.Int("UnDisZeroBal") == 1, hideNoMovement = f.Int("UnDisZeroAmt") == 1;
    // When the detail is opened from the summary it is limited to one goods; 0 means no limit.
    const int onlyItem = f.Int("FromSummary") == 1 ? f.Int("FItemID") : 0;
    const GoodsMatch match = MoveGoodsMatch(f);
    const std::string excluded = ExcludedKinds(f);

    // Balances per goods over the run's warehouses.
    std::map<int, Flow> flows;
    // Loaded without a split by warehouse, so the first part of the key is 0 and each goods has
    // one flow for all warehouses of the run.
    for (const auto& [key, flow] : LoadFlows(db, whs, p, excluded, false)) flows[key.second].Add(flow);

    struct Entry {
        QDate day;
        int bill, kind, branch, dir, aux;
        std::string kindName, billNo, note;
        double qty, price, amount;
        // False for the kinds that the switches leave out. Such entries are still loaded, as the
        // running balance needs them.
        bool shown;
    };
    std::map<int, std::vector<Entry>> entries;
    // The places of the selected columns are used by number when the entries are filled below, so
    // the two must change together. The sort by date, bill and entry is what makes the running
    // balance follow the course of events.
    Query e(db, "SELECT b.FDate, b.FInterID, b.FClassTypeID, COALESCE(bt.FName,''), b.FBillNo, b.FBranchID, "
               "COALESCE(b.FNote,''), e.FItemID, e.FAuxPropID, e.FDirection, e.FQty, e.FCostPrice, e.FCostAmt, "
               "CASE WHEN " + excluded + " THEN 0 ELSE 1 END "
               // One goods is found through its own entries; every goods through the bills' dates.
               + std::string(onlyItem ? "FROM t_cc_stockbillentry e JOIN t_cc_stockbill b ON b.FInterID = e.FInterID "
                                      : "FROM t_cc_stockbill b" + std::string(db.JoinInOrder()) + "t_cc_stockbillentry e ON e.FInterID = b.FInterID ") +
               "LEFT JOIN t_cc_BillType bt ON bt.FClassTypeID = b.FClassTypeID "
               "WHERE b.FDate >= @from AND b.FDate < @until AND e.FDirection <> 0 AND e.FStockID IN " + IdList(whs) +
               (onlyItem ? " AND e.FItemID = " + std::to_string(onlyItem) : std::string()) +
               " ORDER BY b.FDate, b.FInterID, e.FEntryID");
    e.BindDate("@from", p.from).BindDate("@until", p.until);
    while (e.Step())
        entries[e.Int(7)].push_back({ParseDay(e.Text(0)), e.Int(1), e.Int(2), e.Int(5), e.Int(9), e.Int(8), e.Text(3),
                                     e.Text(4), e.Text(6), e.Dbl(10), e.Dbl(11), e.Dbl(12), e.Int(13) == 1});

    Table t({{"FDate", Kind::Date}, {"FNumber", Kind::Text}, {"FName", Kind::Text}, {"FModel", Kind::Text},
             {"FAuxPropName", Kind::Text}, {"FBarCode", Kind::Text}, {"FClassTypeName", Kind::Text},
             {"FBillNo", Kind::Text}, {"FBranchName", Kind::Text}, {"FUnitName", Kind::Text},
             {"FBegQty", Kind::Num}, {"FBegPrice", Kind::Num}, {"FBegAmt", Kind::Num},
             {"FInQty", Kind::Num}, {"FInPrice", Kind::Num}, {"FInShowUnitName", Kind::Text}, {"FInShowQty", Kind::Num},
             {"FInShowPrice", Kind::Num}, {"FInAmt", Kind::Num},
             {"FOutQty", Kind::Num}, {"FOutPrice", Kind::Num}, {"FOutShowUnitName", Kind::Text},
             {"FOutShowQty", Kind::Num}, {"FOutShowPrice", Kind::Num}, {"FOutAmt", Kind::Num},
             {"FEndQty", Kind::Num}, {"FEndPrice", Kind::Num}, {"FEndAmt", Kind::Num}, {"FNote", Kind::Text},
             {"FItemID", Kind::Int}, {"FBranchID", Kind::Int}, {"FInterID", Kind::Int}, {"FClassTypeID", Kind::Int},
             {"FSumSort", Kind::Int}});
    // Sets the balance columns after a row: the price is the amount divided by the quantity, both
    // taken before rounding.
    auto setEnd = [&](size_t r, double q, double a) {
        t.Set(r, "FEndQty", Round(q, 4));
        t.Set(r, "FEndPrice", Round(Ratio(a, q), 4));
        t.Set(r, "FEndAmt", Round(a, 2));
    };
    Flow all;
    // Walks the goods in number order and not the loaded flows, so goods that only have a balance
    // are listed too, in a fixed order.
    for (int id : c.AllGoods()) {
        if (onlyItem && id != onlyItem) continue;
        const GoodsInfo& g = *c.Goods(id);
        if (!match.Matches(g)) continue;
        const Flow flow = flows.count(id) ? flows[id] : Flow();
        // Goods without entries get an empty list here, which leaves just the opening and the
        // period rows.
        const std::vector<Entry>& list = entries[id];
        const bool anyShown = std::any_of(list.begin(), list.end(), [](const Entry& x) { return x.shown; });
        // Only shown entries count as movement: goods whose entries are all of an excluded kind
        // are hidden by this switch.
        if (hideNoMovement && !anyShown) continue;
        // Unlike the summary, this looks at quantities alone and needs both the opening and the
        // closing to be 0.
        if (hideZeroBalance && flow.begQty == 0 && flow.endQty == 0) continue;
        // Applies whatever the switches say: goods with nothing to show and no balance would add
        // only rows of zeros.
        if (!anyShown && !flow.HasBalance()) continue;
        // Added after the filters, so the grand total covers just the goods that are listed.
        all.Add(flow);
        // The opening row carries the first day of the period and shows the opening balance as its
        // closing balance too, from which the entry rows go on.
        size_t r = t.AddRow();
        t.Set(r, "FDate", DateValue(p.begin));
        t.Set(r, "FNumber", g.number);
        t.Set(r, "FName", g.name);
        t.Set(r, "FModel", g.model);
        t.Set(r, "FBarCode", g.barcode);
        t.Set(r, "FClassTypeName", "期初余额");
        t.Set(r, "FUnitName", g.unitName);
        t.Set(r, "FBegQty", Round(flow.begQty, 4));
        t.Set(r, "FBegPrice", Round(Ratio(flow.begAmt, flow.begQty), 4));
        t.Set(r, "FBegAmt", Round(flow.begAmt, 2));
        setEnd(r, flow.begQty, flow.begAmt);
        t.Set(r, "FItemID", g.id);
        t.Set(r, "FBranchID", branchId);
        t.Set(r, "FSumSort", 0);
        double q = flow.begQty, a = flow.begAmt;
        for (const Entry& x : list) {
            // Hidden entries move the balance before they are skipped. From an opening of 75, a
            // hidden issue of 20 and a shown receipt of 30 give one row that ends at 85. Skipping
            // first would show 105, and the last row would no longer meet the closing balance from
            // LoadFlows.
            q += x.dir * x.qty;
            a += x.dir * x.amount;
            if (!x.shown) continue;
            r = t.AddRow();
            t.Set(r, "FDate", DateValue(x.day));
            t.Set(r, "FNumber", g.number);
            t.Set(r, "FName", g.name);
            t.Set(r, "FModel", g.model);
            t.Set(r, "FAuxPropName", c.AuxName(x.aux));
            t.Set(r, "FBarCode", g.barcode);
            t.Set(r, "FClassTypeName", x.kindName);
            t.Set(r, "FBillNo", x.billNo);
            if (const PlaceInfo* b = c.Place(x.branch)) t.Set(r, "FBranchName", b->name);
            t.Set(r, "FUnitName", g.unitName);
            // The side is chosen by the direction, so a row fills either the In or the Out columns
            // and leaves the others Null.
            const char* side = x.dir > 0 ? "In" : "Out";
            t.Set(r, std::string("F") + side + "Qty", Round(x.qty, 4));
            t.Set(r, std::string("F") + side + "Price", Round(x.price, 4));
            t.Set(r, std::string("F") + side + "ShowUnitName", g.secUnitName);
            // Restates the entry in the second unit: with a coefficient of 12, 24 pieces at 0.5
            // become 2 units at 6, and the amount stays 12. Catalog replaces a coefficient of 0 by
            // 1, so this does not divide by zero.
            t.Set(r, std::string("F") + side + "ShowQty", Round(x.qty / g.coef, 4));
            t.Set(r, std::string("F") + side + "ShowPrice", Round(x.price * g.coef, 4));
            t.Set(r, std::string("F") + side + "Amt", Round(x.amount, 2));
            setEnd(r, q, a);
            t.Set(r, "FNote", x.note);
            t.Set(r, "FItemID", g.id);
            t.Set(r, "FBranchID", branchId);
            t.Set(r, "FInterID", x.bill);
            t.Set(r, "FClassTypeID", x.kind);
            t.Set(r, "FSumSort", 0);
        }
        r = t.AddRow();
        t.Set(r, "FNumber", g.number);
        t.Set(r, "FName", g.name);
        t.Set(r, "FClassTypeName", "本期合计");
        // Uses the flow from LoadFlows and not the running figures, so receipts and issues here
        // leave out the excluded kinds just as the rows above do.
        SetFlow(t, r, flow);
        t.Set(r, "FItemID", g.id);
        t.Set(r, "FBranchID", branchId);
        t.Set(r, "FSumSort", 101);
    }
    size_t r = t.AddRow();
    t.Set(r, "FNumber", "合计");
    // Adds up quantities of different goods, so the price in this row is only an average over all
    // of them.
    SetFlow(t, r, all);
    t.Set(r, "FBranchID", branchId);
    t.Set(r, "FSumSort", 102);
    results.push_back(std::move(t).ToResultSet());
}

// ---- 10419 and 10421: the day's business in amounts

namespace {

// Purchase and wholesale fields hold bill amounts, while transfers and other receipts and issues
// hold the stock value at cost. Days, branches and totals share this type, and a field added here
// must also go into Add to reach the totals.
struct DayAmounts {
    double cgrk = 0, cgth = 0, otherIn = 0, mo = 0, mi = 0, pfck = 0, pfth = 0, otherOut = 0;
    double lsMember = 0, lsOther = 0, grossProfit = 0, net = 0;
    long long ticketCount = 0;
    void Add(const DayAmounts& o) {
        cgrk += o.cgrk; cgth += o.cgth; otherIn += o.otherIn; mo += o.mo; mi += o.mi; pfck += o.pfck;
        pfth += o.pfth; otherOut += o.otherOut; lsMember += o.lsMember; lsOther += o.lsOther;
        grossProfit += o.grossProfit; net += o.net; ticketCount += o.ticketCount;
    }
    // Tells whether there was any business to print; 10421 drops rows for which it is false. A sum
    // that cancels out to 0 counts as no business.
    bool Active() const {
        return cgrk || cgth || otherIn || mo || mi || pfck || pfth || otherOut || lsMember || lsOther || ticketCount;
    }
    // One aggregated bill entry: kind, direction, bill amount, stock value.
    void AddEntry(int kind, int dir, double amount, double cost) {
        net += dir * cost;
        switch (kind) {
            case kPurchaseIn: cgrk += amount; break;
            case kPurchaseReturn: cgth += amount; break;
            case kOtherIn: case kCountGain: otherIn += cost; break;
            case kDispatchOut: mo += cost; break;
            case kDispatchIn: mi += cost; break;
            // This kind is used for both sides of a transfer, so the direction decides: negative
            // goes to the outgoing amount, anything else to the incoming one.
            case kStoreTransfer: (dir < 0 ? mo : mi) += cost; break;
            // Profit is the bill amount less the cost. A sale of 120 that cost 80 adds 40, and a
            // return of 30 that cost 20 takes 10 off again, leaving 30.
            case kWholesale: pfck += amount; grossProfit += amount - cost; break;
            case kSaleReturn: pfth += amount; grossProfit -= amount - cost; break;
            case kOtherOut: case kCountLoss: otherOut += cost; break;
            default: break;
        }
    }
};

// The flag must fit the table: 10419 has the columns that split retail by membership, 10421 has
// only FLSAmount. The wrong choice makes Table::Index throw.
void SetAmounts(Table& t, size_t r, const DayAmounts& a, bool splitRetail) {
    t.Set(r, "FCGRKAmount", Round(a.cgrk, 2));
    t.Set(r, "FCGTHAmount", Round(a.cgth, 2));
    t.Set(r, "FOtherInAmount", Round(a.otherIn, 2));
    t.Set(r, "FMOAmount", Round(a.mo, 2));
    t.Set(r, "FMIAmount", Round(a.mi, 2));
    t.Set(r, "FPFCKAmount", Round(a.pfck, 2));
    t.Set(r, "FPFTHAmount", Round(a.pfth, 2));
    t.Set(r, "FOtherOutAmount", Round(a.otherOut, 2));
    if (splitRetail) {
        t.Set(r, "FLSNotMemberAmount", Round(a.lsOther, 2));
        t.Set(r, "FLSMemberAmount", Round(a.lsMember, 2));
        t.Set(r, "FClientQty", double(a.ticketCount));
        // The average per ticket is worked out from the sums each time, so a subtotal shows the
        // true average and not a mean of daily averages. Without tickets it is 0.
        t.Set(r, "FAveClientQty", Round(Ratio(a.lsMember + a.lsOther, double(a.ticketCount)), 2));
    } else {
        t.Set(r, "FLSAmount", Round(a.lsMember + a.lsOther, 2));
    }
    t.Set(r, "FGrossProfitAmount", Round(a.grossProfit, 2));
}

// The stock value per key at now, and the net value moved per key and day
// from the period's first day on (for the balance at the end of each day).
struct Values {
    std::map<std::pair<int, int>, double> now;                                  // (goods or 0, branch)
    std::map<std::pair<int, int>, std::map<std::string, double>> netByDay;      // day "yyyy-MM-dd"
    // Takes the current value and subtracts what moved after the day. With 500 now, +50 on the 3rd
    // and -20 on the 4th, the end of the 3rd gives 520 and the end of the 2nd 470. Days as
    // "yyyy-MM-dd" sort by time, so upper_bound finds the first later one. Movements are loaded
    // from the period's first day on, so earlier days cannot be asked for.
    double AtEndOf(const std::pair<int, int>& key, const std::string& day) const {
        double v = now.count(key) ? now.at(key) : 0;
        auto it = netByDay.find(key);
        if (it != netByDay.end())
            for (auto d = it->second.upper_bound(day); d != it->second.end(); ++d) v -= d->second;
        return v;
    }
};

}  // namespace

void Proc10419(const Source& db, const Filter& f, std::vector<ado::tsql::ResultSet>& results) {
    f.CheckRange("BBranchNumber", "EBranchNumber", "分店编码");
    const Period p = ReadPeriod(f);
    const bool sumOnly = f.Int("SumOnly") == 1;
    Catalog c(db, Catalog::Prices::Skipped);
    // Takes the range of branch numbers alone; the BranchID item that the movement reports use
    // plays no part here.
    const std::vector<int> branches = c.Branches(f.Str("BBranchNumber"), f.Str("EBranchNumber"));
    std::map<int, std::map<std::string, DayAmounts>> days;   // branch -> day -> amounts
    Values values;
    Query now(db, "SELECT w.FParentID, SUM(s.FAmount) FROM t_cc_stock s JOIN t_Stock w ON w.FItemID = s.FStockID "
                 "WHERE w.FParentID IN " + IdList(branches) + " GROUP BY w.FParentID");
    while (now.Step()) values.now[{0, now.Int(0)}] = now.Dbl(1);
    // The day texts become map keys and must have the form "yyyy-MM-dd", because the loop below
    // looks them up with the same pattern.
    const std::string billDay = db.Day("b.FDate"), saleDay = db.Day("s.FOperDate");
    // The query has no upper date on purpose of the balances: entries after the period are needed
    // to work back from the current value to the end of a day.
    Query e(db, "SELECT w.FParentID, " + billDay + ", b.FClassTypeID, e.FDirection, SUM(e.FAmount), "
               "SUM(e.FCostAmt) FROM t_cc_stockbillentry e JOIN t_cc_stockbill b ON b.FInterID = e.FInterID "
               "JOIN t_Stock w ON w.FItemID = e.FStockID WHERE b.FDate >= @from AND e.FDirection <> 0 "
               "AND w.FParentID IN " + IdList(branches) + " GROUP BY w.FParentID, " + billDay +
               ", b.FClassTypeID, e.FDirection");
    e.BindDate("@from", p.from);
    while (e.Step()) {
        const std::string day = e.Text(1);
        const int dir = e.Int(3);
        // Done for every entry, before the test of the period. The goods part of the key is 0
        // because this report keeps one value per branch.
        values.netByDay[{0, e.Int(0)}][day] += dir * e.Dbl(5);
        // Only days within the period count as its business. Both sides are texts of the same
        // form, so comparing them as text compares the dates.
        if (day + " 00:00:00" < p.until) days[e.Int(0)][day].AddEntry(e.Int(2), dir, e.Dbl(4), e.Dbl(5));
    }
    // Retail comes from the till lines, whose shop leads to the branch. A sale with a card number
    // counts as a member's, and a ticket with several lines is counted once through its distinct
    // flow number.
    Query pos(db, "SELECT sh.FStockID, " + saleDay + ", "
                 "SUM(CASE WHEN COALESCE(s.FVipCardNo, '') <> '' THEN s.FAmount ELSE 0 END), "
                 "SUM(CASE WHEN COALESCE(s.FVipCardNo, '') = '' THEN s.FAmount ELSE 0 END), "
                 "SUM(s.FAmount - s.FCostAmt), COUNT(DISTINCT s.FFlowNo) FROM t_POS_Salelist s "
                 "JOIN t_ls_branchshop sh ON sh.FItemID = s.FBranchShopID WHERE s.FOperDate >= @from AND s.FOperDate < @until "
                 "AND sh.FStockID IN " + IdList(branches) + " GROUP BY sh.FStockID, " + saleDay);
    pos.BindDate("@from", p.from).BindDate("@until", p.until);
    while (pos.Step()) {
        DayAmounts& a = days[pos.Int(0)][pos.Text(1)];
        a.lsMember += pos.Dbl(2);
        a.lsOther += pos.Dbl(3);
        // Added to the profit that the wholesale bills of the same day may already have left here.
        a.grossProfit += pos.Dbl(4);
        a.ticketCount += pos.Int64(5);
    }
    Table t({{"FBranchName", Kind::Text}, {"FDate", Kind::Date}, {"FCGRKAmount", Kind::Num},
             {"FCGTHAmount", Kind::Num}, {"FOtherInAmount", Kind::Num}, {"FMOAmount", Kind::Num},
             {"FMIAmount", Kind::Num}, {"FPFCKAmount", Kind::Num}, {"FPFTHAmount", Kind::Num},
             {"FOtherOutAmount", Kind::Num}, {"FLSNotMemberAmount", Kind::Num}, {"FLSMemberAmount", Kind::Num},
             {"FBalAmount", Kind::Num}, {"FGrossProfitAmount", Kind::Num}, {"FClientQty", Kind::Num},
             {"FAveClientQty", Kind::Num}, {"FBranchID", Kind::Int}, {"FSumSort", Kind::Int}});
    DayAmounts all;
    double allBalance = 0;
    const std::string lastDay = p.end.toString("yyyy-MM-dd").toStdString();
    for (int branch : branches) {
        const PlaceInfo& b = *c.Place(branch);
        DayAmounts sum;
        // Runs over each day of the period, so a day without business still gets a row of zeros
        // with its balance.
        for (QDate d = p.begin; d <= p.end; d = d.addDays(1)) {
            const std::string day = d.toString("yyyy-MM-dd").toStdString();
            // The look-up creates empty amounts for a day that has none, so no test for a missing
            // day is needed.
            const DayAmounts& a = days[branch][day];
            sum.Add(a);
            if (sumOnly) continue;
            size_t r = t.AddRow();
            t.Set(r, "FBranchName", b.name);
            t.Set(r, "FDate", DateValue(d));
            SetAmounts(t, r, a, true);
            t.Set(r, "FBalAmount", Round(values.AtEndOf({0, branch}, day), 2));
            t.Set(r, "FBranchID", branch);
            t.Set(r, "FSumSort", 0);
        }
        // A balance is a state and not a flow: the subtotal takes the value at the end of the last
        // day and does not add up the daily ones.
        const double balance = values.AtEndOf({0, branch}, lastDay);
        size_t r = t.AddRow();
        t.Set(r, "FBranchName", b.name + "小计");
        SetAmounts(t, r, sum, true);
        t.Set(r, "FBalAmount", Round(balance, 2));
        t.Set(r, "FBranchID", branch);
        t.Set(r, "FSumSort", 101);
        all.Add(sum);
        // Closing values of different branches, on the other hand, may be added for the grand
        // total.
        allBalance += balance;
    }
    size_t r = t.AddRow();
    t.Set(r, "FBranchName", "合计");
    SetAmounts(t, r, all, true);
    t.Set(r, "FBalAmount", Round(allBalance, 2));
    // The grand total leaves FBranchID and FDate Null, as it belongs to no single branch or day.
    t.Set(r, "FSumSort", 102);
    results.push_back(std::move(t).ToResultSet());
}

void Proc10421(const Source& db, const Filter& f, std::vector<ado::tsql::ResultSet>& results) {
    f.CheckRange("BBranchNumber", "EBranchNumber", "分店编码");
    f.CheckRange("BItemNum", "EItemNum", "商品编码");
    const Period p = ReadPeriod(f);
    // 0 groups by goods and 1 by branch; any other value gives only the grand total row.
    const int groupBy = f.Int("GroupBy", 0);
    const bool sumOnly = f.Int("SumOnly") == 1;
    Catalog c(db, Catalog::Prices::Skipped);
    const std::vector<int> branches = c.Branches(f.Str("BBranchNumber"), f.Str("EBranchNumber"));
    GoodsMatch match;
    match.fromNumber = f.Str("BItemNum");
    match.toNumber = f.Str("EItemNum");

    // One cell per goods, branch and day. The bills and the till sales are both added into it, so
    // the order of the two queries does not matter.
    std::map<std::tuple<int, int, std::string>, DayAmounts> rows;   // (goods, branch, day)
    Values values;
    Query now(db, "SELECT s.FItemID, w.FParentID, SUM(s.FAmount) FROM t_cc_stock s JOIN t_Stock w "
                 "ON w.FItemID = s.FStockID WHERE w.FParentID IN " + IdList(branches) + " GROUP BY s.FItemID, w.FParentID");
    while (now.Step()) values.now[{now.Int(0), now.Int(1)}] = now.Dbl(2);
    const std::string billDay = db.Day("b.FDate"), saleDay = db.Day("s.FOperDate");
    Query e(db, "SELECT e.FItemID, w.FParentID, " + billDay + ", b.FClassTypeID, e.FDirection, SUM(e.FAmount), "
               "SUM(e.FCostAmt) FROM t_cc_stockbillentry e JOIN t_cc_stockbill b ON b.FInterID = e.FInterID "
               "JOIN t_Stock w ON w.FItemID = e.FStockID WHERE b.FDate >= @from AND e.FDirection <> 0 "
               "AND w.FParentID IN " + IdList(branches) + " GROUP BY e.FItemID, w.FParentID, " + billDay +
               ", b.FClassTypeID, e.FDirection");
    e.BindDate("@from", p.from);
    while (e.Step()) {
        const GoodsInfo* g = c.Goods(e.Int(0));
        // The goods conditions are tested here and again for the till sales, so both sources cover
        // the same goods.
        if (!g || !match.Matches(*g)) continue;
        const std::string day = e.Text(2);
        // Must come before the two tests below: later entries and moves inside a branch do not
        // count as business, but the balance is worked back through them.
        values.netByDay[{e.Int(0), e.Int(1)}][day] += e.Int(4) * e.Dbl(6);
        if (day + " 00:00:00" >= p.until) continue;
        // Moves inside a branch change no branch's business.
        if (e.Int(3) == kMoveTransfer) continue;
        rows[{e.Int(0), e.Int(1), day}].AddEntry(e.Int(3), e.Int(4), e.Dbl(5), e.Dbl(6));
    }
    Query pos(db, "SELECT s.FItemID, sh.FStockID, " + saleDay + ", SUM(s.FAmount), "
                 "SUM(s.FAmount - s.FCostAmt) FROM t_POS_Salelist s JOIN t_ls_branchshop sh "
                 "ON sh.FItemID = s.FBranchShopID WHERE s.FOperDate >= @from AND s.FOperDate < @until "
                 "AND sh.FStockID IN " + IdList(branches) + " GROUP BY s.FItemID, sh.FStockID, " + saleDay);
    pos.BindDate("@from", p.from).BindDate("@until", p.until);
    while (pos.Step()) {
        const GoodsInfo* g = c.Goods(pos.Int(0));
        if (!g || !match.Matches(*g)) continue;
        DayAmounts& a = rows[{pos.Int(0), pos.Int(1), pos.Text(2)}];
        // This report shows retail as one figure, so all of it goes into one field; SetAmounts
        // adds the two retail fields anyway.
        a.lsOther += pos.Dbl(3);
        a.grossProfit += pos.Dbl(4);
    }
    // FDate is a text here, unlike in 10419, because the subtotal of a goods group writes 小计 into
    // it.
    Table t({{"FNumber", Kind::Text}, {"FName", Kind::Text}, {"FModel", Kind::Text}, {"FUnitName", Kind::Text},
             {"FDate", Kind::Text}, {"FBranchNO", Kind::Text}, {"FBranchName", Kind::Text},
             {"FCGRKAmount", Kind::Num}, {"FCGTHAmount", Kind::Num}, {"FOtherInAmount", Kind::Num},
             {"FMOAmount", Kind::Num}, {"FMIAmount", Kind::Num}, {"FPFCKAmount", Kind::Num},
             {"FPFTHAmount", Kind::Num}, {"FOtherOutAmount", Kind::Num}, {"FLSAmount", Kind::Num},
             {"FBalAmount", Kind::Num}, {"FGrossProfitAmount", Kind::Num}, {"FItemID", Kind::Int},
             {"FBranchID", Kind::Int}, {"FSumSort", Kind::Int}});
    // Sort the rows by the grouping: goods first (0) or branch first (1).
    std::map<std::string, std::tuple<int, int, std::string>> order;
    for (const auto& [key, a] : rows) {
        if (!a.Active()) continue;
        const auto& [item, branch, day] = key;
        const std::string goodsNo = c.Goods(item)->number, branchNo = c.Place(branch)->number;
        // The sort key begins with the group's owner, so rows of one group are neighbours and
        // closeGroup is called once for each. The '\x01' keeps a number apart from a longer one
        // that starts with it.
        const std::string sort = groupBy == 1 ? branchNo + '\x01' + goodsNo + '\x01' + day
                                              : goodsNo + '\x01' + day + '\x01' + branchNo;
        order[sort] = key;
    }
    DayAmounts group, all;
    double groupBalance = 0, allBalance = 0;
    // -1 means that no group is open yet, so the first call of closeGroup writes nothing.
    int groupOwner = -1;
    // The goods and branch pairs of the open group. A pair with business on five days occurs in
    // five rows, but its closing balance may count only once, hence a set.
    std::set<std::pair<int, int>> groupPairs;
    const std::string lastDay = p.end.toString("yyyy-MM-dd").toStdString();
    auto closeGroup = [&] {
        if (groupOwner < 0) return;
        size_t r = t.AddRow();
        if (groupBy == 1) {
            const PlaceInfo& b = *c.Place(groupOwner);
            t.Set(r, "FBranchNO", b.number);
            t.Set(r, "FBranchName", b.name);
            t.Set(r, "FNumber", "小计");
            t.Set(r, "FBranchID", b.id);
        } else {
            const GoodsInfo& g = *c.Goods(groupOwner);
            t.Set(r, "FNumber", g.number);
            t.Set(r, "FName", g.name);
            t.Set(r, "FDate", "小计");
            t.Set(r, "FItemID", g.id);
        }
        // Each pair is valued at the end of the period, even if its last business was earlier.
        // Pairs that had no business in the period are not in the set and so not in this balance.
        for (const auto& pair : groupPairs) groupBalance += values.AtEndOf(pair, lastDay);
        SetAmounts(t, r, group, false);
        t.Set(r, "FBalAmount", Round(groupBalance, 2));
        t.Set(r, "FSumSort", 101);
        // The grand total gathers the group balances before the group is reset for the next owner.
        allBalance += groupBalance;
        group = DayAmounts();
        groupBalance = 0;
        groupPairs.clear();
    };
    const bool grouped = groupBy == 0 || groupBy == 1;
    std::set<std::pair<int, int>> allPairs;
    for (const auto& [sort, key] : order) {
        const auto& [item, branch, day] = key;
        const DayAmounts& a = rows[key];
        // Added before the grouping is looked at, so the grand total is the same for every choice
        // of GroupBy.
        all.Add(a);
        // Any other grouping shows the closing columns of the total alone.
        if (!grouped) { allPairs.insert({item, branch}); continue; }
        const int owner = groupBy == 1 ? branch : item;
        // The group before is closed while groupOwner still names it; setting the new owner first
        // would put the wrong name on the subtotal.
        if (owner != groupOwner) closeGroup();
        groupOwner = owner;
        group.Add(a);
        groupPairs.insert({item, branch});
        // Leaves out the daily rows only. The group's sums and pairs have been noted by now, so
        // the subtotals stay complete.
        if (sumOnly) continue;
        const GoodsInfo& g = *c.Goods(item);
        const PlaceInfo& b = *c.Place(branch);
        size_t r = t.AddRow();
        t.Set(r, "FNumber", g.number);
        t.Set(r, "FName", g.name);
        t.Set(r, "FModel", g.model);
        t.Set(r, "FUnitName", g.unitName);
        t.Set(r, "FDate", day);
        t.Set(r, "FBranchNO", b.number);
        t.Set(r, "FBranchName", b.name);
        SetAmounts(t, r, a, false);
        // The balance of this goods in this branch at the end of the row's own day, not of the
        // period.
        t.Set(r, "FBalAmount", Round(values.AtEndOf({item, branch}, day), 2));
        t.Set(r, "FItemID", g.id);
        t.Set(r, "FBranchID", b.id);
        t.Set(r, "FSumSort", 0);
    }
    // Closes the last group, which no change of owner follows. Without rows, or in the ungrouped
    // case, groupOwner is still -1 and nothing is written.
    closeGroup();
    // allPairs is filled only when there is no grouping, so with groups this adds nothing to the
    // balances that closeGroup has already summed.
    for (const auto& pair : allPairs) allBalance += values.AtEndOf(pair, lastDay);
    size_t r = t.AddRow();
    t.Set(r, "FNumber", "合计");
    SetAmounts(t, r, all, false);
    t.Set(r, "FBalAmount", Round(allBalance, 2));
    t.Set(r, "FSumSort", 102);
    results.push_back(std::move(t).ToResultSet());
}

}  // namespace accountset::detail
