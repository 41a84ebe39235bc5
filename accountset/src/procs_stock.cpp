// Stock balance reports: stock query (302, and 3021 through the same
// procedure), retail real-time stock (303), shelf life (304), stock with
// warehouse or branch columns (305) and overstock and shortage (10420).
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>

#include "accountset/src/procs.h"
#include "accountset/src/query.h"

namespace accountset::detail {

namespace {

// One balance row. The goods id comes first in the SQL but second here, so the rows built below
// swap columns 0 and 1; keep that in step when either side changes.
struct Position {
    int wh = 0, item = 0, aux = 0;
    double qty = 0, amount = 0;
};

// Balances by goods, and by warehouse and auxiliary property when asked for
// (0 where not): now, or at the end of the given day (now less the entries
// dated after it). SQLite groups and sums over the index that covers the
// stock rows in goods order; the result comes in (goods, warehouse, property)
// order.
std::vector<Position> LoadPositions(const Source& db, const std::vector<int>& whs, const QDate& asOf, bool byWh = true,
                                    bool byAux = true) {
    // Select list of the grouping columns. A column that is not asked for becomes the constant 0,
    // so the sums stay at result columns 3 and 4 whichever split is chosen.
    auto keys = [&](const char* p) {
        std::string k = std::string(p) + "FItemID";
        k += byWh ? std::string(", ") + p + "FStockID" : std::string(", 0");
        k += byAux ? std::string(", ") + p + "FAuxPropID" : std::string(", 0");
        return k;
    };
    // The same columns for GROUP BY and ORDER BY, but without the constants: SQL reads a bare
    // integer there as a column position, and 0 is not a valid one.
    auto order = [&](const char* p) {
        std::string k = std::string(p) + "FItemID";
        if (byWh) k += std::string(", ") + p + "FStockID";
        if (byAux) k += std::string(", ") + p + "FAuxPropID";
        return k;
    };
    std::vector<Position> out;
    // The ORDER BY is part of the contract: the merge further down and the goods-by-goods walk in
    // StockQuery both rely on it.
    Query s(db, "SELECT " + keys("") + ", SUM(FQty), SUM(FAmount) FROM t_cc_stock WHERE FStockID IN " + IdList(whs) +
                   " GROUP BY " + order("") + " ORDER BY " + order(""));
    while (s.Step()) out.push_back({s.Int(1), s.Int(0), s.Int(2), s.Dbl(3), s.Dbl(4)});
    // An invalid date means the balances as they are now.
    if (!asOf.isValid()) return out;
    // The entries after the day are few: found through the bills' dates (the
    // CROSS JOIN keeps the bills outside, as a goods-ordered walk of every
    // entry would be far slower), then put in the order of the balances, so
    // one walk takes them off.
    Query m(db, "SELECT " + keys("e.") + ", SUM(e.FDirection * e.FQty), SUM(e.FDirection * e.FCostAmt) "
               "FROM t_cc_stockbill b" + db.JoinInOrder() + "t_cc_stockbillentry e ON e.FInterID = b.FInterID "
               "WHERE b.FDate >= @after AND e.FDirection <> 0 AND e.FStockID IN " + IdList(whs) +
               " GROUP BY " + order("e."));
    // The bound is the start of the following day, so entries dated on the asked day itself stay
    // in the balance. For 10 March, what is taken off begins with 11 March.
    m.BindDate("@after", DayStart(asOf.addDays(1)));
    std::vector<Position> later;
    while (m.Step()) later.push_back({m.Int(1), m.Int(0), m.Int(2), m.Dbl(3), m.Dbl(4)});
    // Must order exactly as the ORDER BY of the balances does, or the merge would miss matching
    // rows and append duplicates of them.
    auto before = [](const Position& a, const Position& b) {
        return std::tie(a.item, a.wh, a.aux) < std::tie(b.item, b.wh, b.aux);
    };
    std::sort(later.begin(), later.end(), before);
    // Position in the balances; it moves only forward, since both lists are in the same order.
    size_t at = 0;
    // Number of rows read from the stock table. Rows appended during the walk lie beyond it and
    // out of order, so the walk must not reach them.
    const size_t held = out.size();
    for (const Position& l : later) {
        while (at < held && before(out[at], l)) ++at;
        // Neither row sorts before the other, so they share goods, warehouse and property. A
        // balance of 10 with a later net movement of +3 was 7 at the end of the day.
        if (at < held && !before(l, out[at])) {
            out[at].qty -= l.qty;
            out[at].amount -= l.amount;
        } else {
            // No stock row is there now, so the balance starts from zero: a later net movement of
            // -5 means 5 were held on the day.
            out.push_back({l.wh, l.item, l.aux, -l.qty, -l.amount});
        }
    }
    // Appended rows break the order that callers count on; without any, the list is still sorted
    // and the sort is spared.
    if (out.size() > held) std::sort(out.begin(), out.end(), before);
    return out;
}

// Builds the goods conditions from the filter keys that reports 302 to 305 share. Pass null for
// barcodeKey when the report does not filter by barcode; the barcode condition then keeps its
// default.
GoodsMatch StockGoodsMatch(const Filter& f, const char* barcodeKey) {
    GoodsMatch m;
    m.fromNumber = f.Str("BItemNumber");
    m.toNumber = f.Str("EItemNumber");
    m.supplier = f.Str("Vender");
    m.brand = f.Str("Brand");
    m.nameLike = f.Str("ItemName");
    if (barcodeKey) m.barcode = f.Str(barcodeKey);
    m.showRetired = f.Int("DisUnusedGoods") == 1;
    return m;
}

// Each report calls this before it opens the catalog or reads stock. The Chinese texts are the
// names of the ranges as the user knows them.
void CheckStockRanges(const Filter& f) {
    f.CheckRange("BItemNumber", "EItemNumber", "商品编码");
    f.CheckRange("BStock", "EStock", "仓库编码");
    f.CheckRange("BBranchNumber", "EBranchNumber", "分店编码");
}

// The warehouses that the branch and warehouse ranges select; report 3021
// leaves out the account set's own branch.
std::vector<int> SelectedWarehouses(const Catalog& c, const Filter& f) {
    // The branch range is resolved first, because the warehouse range is then applied within those
    // branches.
    std::vector<int> branches = c.Branches(f.Str("BBranchNumber"), f.Str("EBranchNumber"));
    if (f.Int("RptID") == 3021) {
        // The own branch id is stored as profile text; text that is not a number gives 0 here, and
        // then just an id of 0 would be removed.
        const int own = std::atoi(c.Profile("IC", "g_branch_id").c_str());
        branches.erase(std::remove(branches.begin(), branches.end(), own), branches.end());
    }
    return c.Warehouses(branches, f.Str("BStock"), f.Str("EStock"));
}

// The goods, place and quantity fields that the stock reports share, found
// once per table.
struct StockLine {
    // Looks the columns up by name once, so that filling a row needs no search. FBranchNumber is
    // the one optional column: report 304 has it, while the table of StockQuery does not. The
    // table's columns must be final before this is built.
    explicit StockLine(const Table& t)
        : number(t.Index("FNumber")), name(t.Index("FName")), model(t.Index("FModel")),
          branchNumber(t.Has("FBranchNumber") ? int(t.Index("FBranchNumber")) : -1),
          branchName(t.Index("FBranchName")), auxName(t.Index("FAuxPropName")), stockNumber(t.Index("FStockNumber")),
          stockName(t.Index("FStockName")), unitName(t.Index("FUnitName")), qty(t.Index("FQty")),
          showUnitName(t.Index("FShowUnitName")), showQty(t.Index("FShowQty")), supNumber(t.Index("FSupNumber")),
          supName(t.Index("FSupName")), brandName(t.Index("FBrandName")), saleFlagName(t.Index("FSaleFlagName")),
          itemId(t.Index("FItemID")), sumSort(t.Index("FSumSort")) {}
    size_t number, name, model;
    // Signed, unlike the other indexes, so that -1 can mark a table without this column.
    int branchNumber;
    size_t branchName, auxName, stockNumber, stockName, unitName, qty, showUnitName, showQty, supNumber, supName,
        brandName, saleFlagName, itemId, sumSort;

    // Fills the shared cells of a detail row. A branch or warehouse id of 0 means the report does
    // not split by it, and those cells stay unset; the property name is likewise set only when
    // byAux is true.
    void Set(Table& t, size_t r, const Catalog& c, const GoodsInfo& g, int branch, int wh, int aux, bool byAux,
             double q) const {
        t.Set(r, number, g.number);
        t.Set(r, name, g.name);
        t.Set(r, model, g.model);
        if (branch) {
            if (branchNumber >= 0) t.Set(r, size_t(branchNumber), c.Place(branch)->number);
            t.Set(r, branchName, c.Place(branch)->name);
        }
        if (byAux) t.Set(r, auxName, c.AuxName(aux));
        if (wh) {
            t.Set(r, stockNumber, c.Place(wh)->number);
            t.Set(r, stockName, c.Place(wh)->name);
        }
        t.Set(r, unitName, g.unitName);
        t.Set(r, qty, Round(q, 4));
        t.Set(r, showUnitName, g.secUnitName);
        // Quantity in the second unit, taken from the unrounded figure: 30 pieces at a coefficient
        // of 12 give 2.5. The coefficient must not be 0.
        t.Set(r, showQty, Round(q / g.coef, 4));
        t.Set(r, supNumber, g.supplierNumber);
        t.Set(r, supName, g.supplierName);
        t.Set(r, brandName, g.brandName);
        t.Set(r, saleFlagName, SaleFlagName(g.saleFlag));
        t.Set(r, itemId, g.id);
        // Marks a detail row; subtotal rows carry 101 and the grand total 102.
        t.Set(r, sumSort, 0);
    }
};

// ---- 302, 3021, 303

struct Group {
    const GoodsInfo* g = nullptr;
    const PlaceInfo* branch = nullptr;   // when the report splits by branch
    const PlaceInfo* wh = nullptr;       // when it splits by warehouse
    int aux = 0;
    int level = 0;                       // the place of the level key among the keys, in their order
    std::string levelName;
    double qty = 0, amount = 0;
};

// Shared body of 302, 3021 and 303. It sums positions into groups, ranks their level keys, sorts
// them, then writes lines, subtotals and the total in one pass. With prices false, the date, the
// barcode condition, the negative-only choice and the price and amount columns drop out.
void StockQuery(const Source& db, const Filter& f, std::vector<ado::tsql::ResultSet>& results, bool prices) {
    CheckStockRanges(f);
    // Without prices the report is about current stock whatever the filter says, and asOf stays
    // invalid, which LoadPositions takes as now.
    const bool current = !prices || f.Int("Stock", 1) == 1;
    QDate asOf;
    if (!current) {
        asOf = f.Date("BDate", "截至日期");
        if (!asOf.isValid()) throw BadFilter{"请输入截至日期！"};
    }
    const bool byStock = f.Int("ByStock") == 1, byAux = f.Int("ByAux") == 1, byBranch = f.Int("ByBranch") == 1;
    int levelBase = f.Int("ByLevel") == 1 ? f.Int("LevelBase") : 0;
    // A level base outside 1 to 5 is treated as no levels at all: no level names and no subtotals.
    if (levelBase < 1 || levelBase > 5) levelBase = 0;
    const int disLevel = std::max(1, f.Int("DisLevel", 1));
    // Subtotals alone make sense only with levels, so the choice is ignored when there are none.
    const bool sumOnly = levelBase != 0 && f.Int("DisSumOnly") == 1;
    const bool showZero = f.Int("DisZeroStock") == 1 || f.Int("DisUnusedGoods") == 1;
    const bool onlyNegative = prices && f.Int("OnlyDisNegative") == 1;
    // Levels by branch (5) or warehouse (2) force the matching split even if it was not asked for;
    // otherwise one line could belong to several levels.
    const bool splitBranch = byBranch || levelBase == 5, splitWh = byStock || levelBase == 2;

    Catalog c(db, Catalog::Prices::Skipped);
    const GoodsMatch match = StockGoodsMatch(f, prices ? "FBarcode" : nullptr);
    // SQLite sums at the grain of the report's lines; warehouses of one
    // branch meet here when the report splits by branch alone.
    std::vector<Group> groups;
    // One key per group, at the index the group had when it was created.
    std::vector<std::string> levelKeys;
    // The goods are looked up and matched once per run of equal ids, which works because the
    // positions come in goods order.
    int matchedItem = -1;
    const GoodsInfo* g = nullptr;
    // Index of the first group of the current goods, so the search below never looks at groups of
    // other goods.
    size_t firstOfItem = 0;
    // A split by branch also needs the positions by warehouse, since the branch is found through
    // the warehouse. With neither split, p.wh comes back as 0.
    for (const Position& p : LoadPositions(db, SelectedWarehouses(c, f), asOf, splitBranch || splitWh, byAux)) {
        if (p.item != matchedItem) {
            matchedItem = p.item;
            g = c.Goods(p.item);
            if (g && !match.Matches(*g)) g = nullptr;
            firstOfItem = groups.size();
        }
        if (!g) continue;
        const PlaceInfo* w = p.wh ? c.Place(p.wh) : nullptr;
        // With a split, a position whose warehouse the catalog does not know has no line to go to
        // and is left out.
        if ((splitBranch || splitWh) && !w) continue;
        const PlaceInfo* b = w ? c.Place(w->branchId) : nullptr;
        Group key;
        key.g = g;
        key.branch = splitBranch ? b : nullptr;
        key.wh = splitWh ? w : nullptr;
        key.aux = p.aux;
        auto same = [&](const Group& x) { return x.branch == key.branch && x.wh == key.wh && x.aux == key.aux; };
        // A short linear search within one goods. Split by branch alone, 5 in one warehouse and 7
        // in another of the same branch meet in one group of 12.
        auto it = std::find_if(groups.begin() + std::ptrdiff_t(firstOfItem), groups.end(), same);
        if (it == groups.end()) {
            // The level key is worked out only when a group is new; later positions of that group
            // share it.
            std::string levelKey;
            switch (levelBase) {
                case 1: levelKey = c.ClassKey(*g, disLevel); key.levelName = c.ClassName(*g, disLevel); break;
                // w cannot be null here: level base 2 sets splitWh, and positions without a known
                // warehouse were skipped above.
                case 2: levelKey = w->number; key.levelName = w->name; break;
                case 3: levelKey = g->supplierNumber; key.levelName = g->supplierName; break;
                case 4: levelKey = g->brandNumber; key.levelName = g->brandName; break;
                case 5: levelKey = b ? b->number : ""; key.levelName = b ? b->name : ""; break;
                default: break;
            }
            // For now an index into levelKeys; it becomes a rank before the sort.
            key.level = int(levelKeys.size());
            levelKeys.push_back(std::move(levelKey));
            groups.push_back(std::move(key));
            it = groups.end() - 1;
        }
        it->qty += p.qty;
        it->amount += p.amount;
    }
    // Lines in the order of level, goods number, branch and warehouse number
    // and property (as text), compared as numbers where they can be: the
    // level keys and goods by their ranks.
    {
        std::vector<int> byKey(levelKeys.size());
        for (size_t i = 0; i < byKey.size(); ++i) byKey[i] = int(i);
        // Sorts indexes rather than the keys, so each group can still find its own key.
        std::sort(byKey.begin(), byKey.end(), [&](int a, int b) { return levelKeys[size_t(a)] < levelKeys[size_t(b)]; });
        std::vector<int> rank(levelKeys.size());
        for (size_t i = 0, r = 0; i < byKey.size(); ++i) {
            // Equal keys share a rank. Keys B, A, B are visited as A, B, B and give the ranks 1,
            // 0, 1, so both B groups fall in one level.
            if (i && levelKeys[size_t(byKey[i])] != levelKeys[size_t(byKey[i - 1])]) ++r;
            rank[size_t(byKey[i])] = int(r);
        }
        for (Group& grp : groups) grp.level = rank[size_t(grp.level)];
    }
    auto placeNumber = [](const PlaceInfo* p) -> const std::string& {
        // Static because the lambda returns a reference, which must stay valid after the call.
        static const std::string none;
        return p ? p->number : none;
    };
    std::sort(groups.begin(), groups.end(), [&](const Group& a, const Group& b) {
        if (a.level != b.level) return a.level < b.level;
        // The same record needs no text comparison. Different goods with equal numbers are not
        // told apart here and go on to the place and property keys.
        if (a.g != b.g) {
            const int n = a.g->number.compare(b.g->number);
            if (n != 0) return n < 0;
        }
        if (int n = placeNumber(a.branch).compare(placeNumber(b.branch))) return n < 0;
        if (int n = placeNumber(a.wh).compare(placeNumber(b.wh))) return n < 0;
        // Compared as text, so property 10 comes before 9. Equal properties give false, as
        // std::sort requires of a comparison.
        return a.aux != b.aux && std::to_string(a.aux) < std::to_string(b.aux);
    });

    std::vector<Table::Column> cols = {{"FItemLevelName", Kind::Text}, {"FNumber", Kind::Text}, {"FBarcode", Kind::Text},
        {"FName", Kind::Text}, {"FModel", Kind::Text}, {"FBranchName", Kind::Text}, {"FAuxPropName", Kind::Text},
        {"FStockNumber", Kind::Text}, {"FStockName", Kind::Text}, {"FUnitName", Kind::Text}, {"FQty", Kind::Num},
        {"FShowUnitName", Kind::Text}, {"FShowQty", Kind::Num}};
    // The price columns are inserted at this point so that they stand between the quantities and
    // the supplier columns.
    if (prices) cols.insert(cols.end(), {{"FPrice", Kind::Num}, {"FShowPrice", Kind::Num}, {"FAmount", Kind::Num}});
    cols.insert(cols.end(), {{"FSupNumber", Kind::Text}, {"FSupName", Kind::Text}, {"FBrandName", Kind::Text},
                             {"FSaleFlagName", Kind::Text}, {"FItemID", Kind::Int}, {"FBranchID", Kind::Int},
                             {"FStockID", Kind::Int}, {"FSumSort", Kind::Int}});
    Table t(std::move(cols));
    const StockLine line(t);
    const size_t cLevelName = t.Index("FItemLevelName"), cBarcode = t.Index("FBarcode"), cBranchId = t.Index("FBranchID"),
                 cStockId = t.Index("FStockID");
    // Without prices these indexes are a meaningless 0; each use must stay behind a test of
    // prices.
    const size_t cPrice = prices ? t.Index("FPrice") : 0, cShowPrice = prices ? t.Index("FShowPrice") : 0,
                 cAmount = prices ? t.Index("FAmount") : 0;
    // Writes a subtotal or the grand total. The price is the total amount over the total quantity:
    // 10 at 2 and 30 at 4 give 140 / 40 = 3.5, not the plain mean of 3.
    auto totalRow = [&](const std::string& levelName, const char* label, int sumSort, double qty, double amount) {
        size_t r = t.AddRow();
        t.Set(r, cLevelName, levelName);
        t.Set(r, line.number, label);
        t.Set(r, line.qty, Round(qty, 4));
        if (prices) {
            t.Set(r, cAmount, Round(amount, 2));
            t.Set(r, cPrice, Round(Ratio(amount, qty), 4));
        }
        t.Set(r, line.sumSort, sumSort);
    };
    double levelQty = 0, levelAmt = 0, allQty = 0, allAmt = 0;
    int currentLevel = -1;
    std::string currentLevelName;
    bool anyInLevel = false;
    for (const Group& grp : groups) {
        // Lines skipped here or by the next test are left out of the totals too, so the totals
        // agree with what is shown.
        if (!showZero && grp.qty == 0) continue;
        if (onlyNegative && grp.qty >= 0) continue;
        // A change of rank closes the previous level before the new line is added. This needs the
        // groups sorted by level first; anyInLevel prevents a subtotal ahead of the very first
        // line.
        if (levelBase && anyInLevel && grp.level != currentLevel) {
            totalRow(currentLevelName, "小计", 101, levelQty, levelAmt);
            levelQty = levelAmt = 0;
        }
        currentLevel = grp.level;
        currentLevelName = grp.levelName;
        anyInLevel = true;
        levelQty += grp.qty; levelAmt += grp.amount;
        allQty += grp.qty; allAmt += grp.amount;
        // Comes after the sums, so the subtotals and the total are complete even when no detail
        // rows are written.
        if (sumOnly) continue;
        const GoodsInfo& gi = *grp.g;
        const int branch = grp.branch ? grp.branch->id : 0, wh = grp.wh ? grp.wh->id : 0;
        size_t r = t.AddRow();
        if (levelBase) t.Set(r, cLevelName, grp.levelName);
        line.Set(t, r, c, gi, branch, wh, grp.aux, byAux, grp.qty);
        t.Set(r, cBarcode, gi.barcode);
        if (prices) {
            // Average cost of the line, with gi.pp in its place when there is no quantity to
            // divide by. An amount of 120 for 8 pieces gives 15, and 180 for the second unit at a
            // coefficient of 12.
            const double price = grp.qty != 0 ? grp.amount / grp.qty : gi.pp;
            t.Set(r, cPrice, Round(price, 4));
            t.Set(r, cShowPrice, Round(price * gi.coef, 4));
            t.Set(r, cAmount, Round(grp.amount, 2));
        }
        t.Set(r, cBranchId, branch);
        t.Set(r, cStockId, wh);
    }
    // The last level has no following line to close it.
    if (levelBase && anyInLevel) totalRow(currentLevelName, "小计", 101, levelQty, levelAmt);
    // Written even when no line was, so the result has at least this row.
    totalRow("", "合计", 102, allQty, allAmt);
    results.push_back(std::move(t).ToResultSet());
}

}  // namespace

// 3021 runs through here as well; it differs in SelectedWarehouses, which looks at RptID.
void Proc302(const Source& db, const Filter& f, std::vector<ado::tsql::ResultSet>& results) {
    StockQuery(db, f, results, true);
}

void Proc303(const Source& db, const Filter& f, std::vector<ado::tsql::ResultSet>& results) {
    StockQuery(db, f, results, false);
}

// ---- 304: production batches with their expiry

void Proc304(const Source& db, const Filter& f, std::vector<ado::tsql::ResultSet>& results) {
    CheckStockRanges(f);
    // Either choice turns the expiry limit on; without it the number of days is neither checked
    // nor used.
    const bool limit = f.Int("Showperiod") == 1 || f.Int("ByPeriod") == 1;
    const int days = f.Int("Date", 30);
    if (limit && days < 0) throw BadFilter{"有效期天数不能小于0！"};
    const bool byStock = f.Int("ByStock") == 1, byAux = f.Int("ByAux") == 1, byBranch = f.Int("ByBranch") == 1;
    Catalog c(db, Catalog::Prices::Skipped);
    const GoodsMatch match = StockGoodsMatch(f, nullptr);
    const std::vector<int> whs = SelectedWarehouses(c, f);
    const QDate today = Today();
    // SQLite groups and sums the batches at the grain of goods, batch, made
    // date and period (and place and property when split); lines that share
    // an expiry and goods, batch, place and property text are then one line,
    // in that order. The made date and period shown are those of the first
    // warehouse, property and made date of the line.
    const std::string branch = byBranch ? "w.FParentID" : "0", wh = byStock ? "s.FStockID" : "0",
                      aux = byAux ? "s.FAuxPropID" : "0";
    // Column 7 packs warehouse and property into one integer, so MIN finds the lowest warehouse
    // and, within it, the lowest property: warehouse 2 with property 5 is 2 * 4294967296 + 5 =
    // 8589934597. That holds for properties from 0 to below 4294967296.
    Query s(db, "SELECT s.FItemID, s.FBatchNo, s.FKFDate, s.FKFPeriod, " + branch + " AS b, " + wh + " AS w, " + aux +
                   " AS a, MIN(s.FStockID * CAST(4294967296 AS bigint) + s.FAuxPropID), SUM(s.FQty) FROM t_cc_stock s" +
                   (byBranch ? " JOIN t_Stock w ON w.FItemID = s.FStockID" : "") +
                   " WHERE s.FKFPeriod > 0 AND s.FKFDate IS NOT NULL AND s.FStockID IN " + IdList(whs) +
                   " GROUP BY s.FItemID, s.FBatchNo, s.FKFDate, s.FKFPeriod" + (byBranch ? ", w.FParentID" : "") +
                   (byStock ? ", s.FStockID" : "") + (byAux ? ", s.FAuxPropID" : ""));
    // Filled by position in the loop below, so the order of the fields must match it.
    struct Batch {
        qint64 expires;
        std::string key;   // goods number, batch, branch, warehouse and property
        long long first;   // the first warehouse and property
        // The made date as the database gave it, used to break ties in the sort.
        std::string madeText;
        int item, branch, wh, aux, period;
        QDate made;
        std::string batch;
        double qty;
    };
    std::vector<Batch> found;
    const QDate last = today.addDays(days);
    while (s.Step()) {
        const GoodsInfo* g = c.Goods(s.Int(0));
        if (!g || !match.Matches(*g)) continue;
        const QDate made = ParseDay(s.Text(2));
        const QDate expires = made.addDays(s.Int(3));
        // The last day itself is included, and batches already expired stay in. With 30 days on 1
        // June, an expiry on 1 July is kept and one on 2 July is dropped.
        if (limit && expires > last) continue;
        const int br = s.Int(4), w = s.Int(5), a = s.Int(6);
        std::string batch = s.Text(1);
        std::string key = g->number + batch + '\x01' + std::to_string(br) + '\x01' + std::to_string(w) + '\x01' +
                          std::to_string(a);
        // A date that cannot be worked out gets the smallest value, so those batches sort to the
        // front.
        found.push_back({expires.isValid() ? expires.toJulianDay() : std::numeric_limits<qint64>::min(),
                         std::move(key), s.Int64(7), s.Text(2), g->id, br, w, a, s.Int(3), made, std::move(batch),
                         s.Dbl(8)});
    }
    // Expiry and key decide which rows belong to one line; the other fields only settle which of
    // them comes first and so lends the line its made date and period.
    auto order = [](const Batch& x, const Batch& y) {
        return std::tie(x.expires, x.key, x.first, x.madeText, x.period) <
               std::tie(y.expires, y.key, y.first, y.madeText, y.period);
    };
    std::sort(found.begin(), found.end(), order);
    std::vector<Batch> batches;
    for (Batch& b : found) {
        // Comparing with the last line is enough because equal ones are adjacent after the sort.
        // Made on 1 March for 30 days and on 11 March for 20 days, both expire on 31 March and add
        // up to one line.
        if (!batches.empty() && batches.back().expires == b.expires && batches.back().key == b.key)
            batches.back().qty += b.qty;
        else
            batches.push_back(std::move(b));
    }
    Table t({{"FNumber", Kind::Text}, {"FName", Kind::Text}, {"FModel", Kind::Text}, {"FBranchNumber", Kind::Text},
             {"FBranchName", Kind::Text}, {"FAuxPropName", Kind::Text}, {"FStockNumber", Kind::Text},
             {"FStockName", Kind::Text}, {"FUnitName", Kind::Text}, {"FQty", Kind::Num}, {"FShowUnitName", Kind::Text},
             {"FShowQty", Kind::Num}, {"FBatchNo", Kind::Text}, {"FKFdate", Kind::Date}, {"FKFperiod", Kind::Text},
             {"Fperioddate", Kind::Date}, {"FOverDay", Kind::Int}, {"FNote", Kind::Text}, {"FSupNumber", Kind::Text},
             {"FSupName", Kind::Text}, {"FBrandName", Kind::Text}, {"FSaleFlagName", Kind::Text},
             {"FItemID", Kind::Int}, {"FSumSort", Kind::Int}});
    const StockLine line(t);
    double total = 0;
    for (const Batch& b : batches) {
        // Tested after the merge, so rows of +5 and -5 in the same line cancel out and the line is
        // dropped.
        if (b.qty == 0) continue;
        const GoodsInfo& g = *c.Goods(b.item);
        // The same day as b.expires, as merged rows share their expiry; here it is needed as a
        // date again.
        const QDate expires = b.made.addDays(b.period);
        // Positive once the expiry has passed, 0 on the day itself, negative before it.
        const int over = int(expires.daysTo(today));
        size_t r = t.AddRow();
        line.Set(t, r, c, g, b.branch, b.wh, b.aux, byAux, b.qty);
        t.Set(r, "FBatchNo", b.batch);
        t.Set(r, "FKFdate", DateValue(b.made));
        t.Set(r, "FKFperiod", std::to_string(b.period) + "天");
        t.Set(r, "Fperioddate", DateValue(expires));
        t.Set(r, "FOverDay", std::max(0, over));
        // Expired starts the day after the expiry date. The near-expiry note covers that date and
        // the six days before it; with seven days left the note is empty.
        t.Set(r, "FNote", over > 0 ? "已过期" : (over > -7 ? "即将到期" : ""));
        total += b.qty;
    }
    size_t r = t.AddRow();
    t.Set(r, "FNumber", "合计");
    t.Set(r, "FQty", Round(total, 4));
    t.Set(r, "FSumSort", 102);
    results.push_back(std::move(t).ToResultSet());
}

// ---- 305: one quantity and amount column per warehouse or branch

void Proc305(const Source& db, const Filter& f, std::vector<ado::tsql::ResultSet>& results) {
    CheckStockRanges(f);
    QDate asOf;
    if (f.Int("Stock", 1) != 1) {
        asOf = f.Date("BDate", "截至日期");
        if (!asOf.isValid()) throw BadFilter{"请输入截至日期！"};
    }
    const bool byBranch = f.Int("ByBranch") == 1, byAux = f.Int("ByAux") == 1;
    const bool showZero = f.Int("DisZeroStock") == 1 || f.Int("DisUnusedGoods") == 1;
    const std::string bBranch = f.Str("BBranchNumber"), eBranch = f.Str("EBranchNumber");
    const std::string bStock = f.Str("BStock"), eStock = f.Str("EStock");

    // The warehouses (or branches) that hold stock rows, within both ranges,
    // in the order of their numbers: the report builds its columns from the
    // same list.
    std::string sql = byBranch
        ? "SELECT t.FItemID, t.FNumber FROM t_Stock t INNER JOIN (SELECT DISTINCT substring(FBranchNo, 1, 2) AS FBranchNo "
          "FROM t_cc_stock WHERE 1 = 1"
        : "SELECT t.FItemID, t.FNumber FROM t_Stock t INNER JOIN (SELECT DISTINCT FBranchNo FROM t_cc_stock WHERE 1 = 1";
    // The warehouse range is applied to the stock rows' full number, inside the subquery, so by
    // branch it acts before the number is cut to its first two characters.
    if (!bStock.empty()) sql += " AND FBranchNo >= @bs";
    if (!eStock.empty()) sql += " AND FBranchNo <= @es";
    sql += ") f ON t.FNumber = f.FBranchNo WHERE ";
    // Without the branch split, places that have no parent are kept out of the columns.
    sql += byBranch ? "1 = 1" : "t.FParentID <> 0";
    // The branch range is compared with the first two characters of the place number, in both
    // modes.
    if (!bBranch.empty()) sql += " AND substring(t.FNumber, 1, 2) >= @bb";
    if (!eBranch.empty()) sql += " AND substring(t.FNumber, 1, 2) <= @eb";
    sql += " ORDER BY t.FNumber";
    Query cols(db, sql);
    // A placeholder is in the SQL only when its bound was given, so each one is looked for before
    // it is bound.
    if (cols.Has("@bs")) cols.Bind("@bs", bStock);
    if (cols.Has("@es")) cols.Bind("@es", eStock);
    if (cols.Has("@bb")) cols.Bind("@bb", bBranch);
    if (cols.Has("@eb")) cols.Bind("@eb", eBranch);
    std::vector<std::pair<int, std::string>> places;   // id, number
    while (cols.Step()) places.emplace_back(cols.Int(0), cols.Text(1));

    Catalog c(db, Catalog::Prices::Skipped);
    std::vector<int> whs;
    std::map<int, size_t> column;   // warehouse id -> index in places
    for (size_t i = 0; i < places.size(); ++i) {
        if (byBranch) {
            // The warehouses of one branch point to the same column, which is how their stock adds
            // up there.
            for (int w : c.Warehouses({places[i].first}, bStock, eStock)) { whs.push_back(w); column[w] = i; }
        } else {
            whs.push_back(places[i].first);
            column[places[i].first] = i;
        }
    }
    const GoodsMatch match = StockGoodsMatch(f, nullptr);
    struct Line { int item = 0, aux = 0; std::vector<double> qty, amt; };
    std::map<std::string, Line> lines;
    // Always loaded by warehouse, which selects the column, and by property; properties are folded
    // together below when the report does not show them.
    for (const Position& p : LoadPositions(db, whs, asOf)) {
        const GoodsInfo* g = c.Goods(p.item);
        if (!g || !match.Matches(*g)) continue;
        // The map's order is the order of the report. The \x01 sorts below printable characters,
        // so the lines of A1 come before those of A10; properties follow as text.
        Line& l = lines[g->number + '\x01' + std::to_string(byAux ? p.aux : 0)];
        // Empty vectors mark a line that was just created; it gets one zero per place.
        if (l.qty.empty()) { l.item = p.item; l.aux = byAux ? p.aux : 0; l.qty.assign(places.size(), 0); l.amt.assign(places.size(), 0); }
        // Relies on p.wh being in the map, which holds because the positions were read for the
        // warehouses in whs and each of those was given a column. An unknown id would be added
        // silently with column 0.
        l.qty[column[p.wh]] += p.qty;
        l.amt[column[p.wh]] += p.amount;
    }
    std::vector<Table::Column> tc = {{"FNumber", Kind::Text}, {"FName", Kind::Text}, {"FModel", Kind::Text},
        {"FUnitName", Kind::Text}, {"FSupNo", Kind::Text}, {"FSupName", Kind::Text}, {"FBrandName", Kind::Text},
        {"FSaleFlagName", Kind::Text}, {"FAuxPropName", Kind::Text}, {"FQtyAll", Kind::Num}, {"FAmtAll", Kind::Num}};
    // The place number is part of the column name, so place 01 gets FQty01 and FAmt01. The cells
    // are later found by the same names, so both must be built alike.
    for (const auto& pl : places) {
        tc.push_back({"FQty" + pl.second, Kind::Num});
        tc.push_back({"FAmt" + pl.second, Kind::Num});
    }
    tc.insert(tc.end(), {{"FItemID", Kind::Int}, {"FSumSort", Kind::Int}});
    Table t(std::move(tc));
    std::vector<double> sumQty(places.size(), 0), sumAmt(places.size(), 0);
    double allQty = 0, allAmt = 0;
    for (const auto& [key, l] : lines) {
        double q = 0, a = 0;
        for (size_t i = 0; i < places.size(); ++i) { q += l.qty[i]; a += l.amt[i]; }
        // The test is on the sum over the places, not on single columns, and a line dropped here
        // adds nothing to the bottom totals.
        if (!showZero && q == 0) continue;
        const GoodsInfo& g = *c.Goods(l.item);
        size_t r = t.AddRow();
        t.Set(r, "FNumber", g.number);
        t.Set(r, "FName", g.name);
        t.Set(r, "FModel", g.model);
        t.Set(r, "FUnitName", g.unitName);
        t.Set(r, "FSupNo", g.supplierNumber);
        t.Set(r, "FSupName", g.supplierName);
        t.Set(r, "FBrandName", g.brandName);
        t.Set(r, "FSaleFlagName", SaleFlagName(g.saleFlag));
        if (byAux) t.Set(r, "FAuxPropName", c.AuxName(l.aux));
        t.Set(r, "FQtyAll", Round(q, 4));
        t.Set(r, "FAmtAll", Round(a, 2));
        for (size_t i = 0; i < places.size(); ++i) {
            t.Set(r, "FQty" + places[i].second, Round(l.qty[i], 4));
            t.Set(r, "FAmt" + places[i].second, Round(l.amt[i], 2));
            // Totals are summed from unrounded figures and rounded once at the end, so rounding
            // differences between lines do not pile up.
            sumQty[i] += l.qty[i];
            sumAmt[i] += l.amt[i];
        }
        t.Set(r, "FItemID", g.id);
        t.Set(r, "FSumSort", 0);
        allQty += q;
        allAmt += a;
    }
    size_t r = t.AddRow();
    t.Set(r, "FNumber", "合计");
    t.Set(r, "FQtyAll", Round(allQty, 4));
    t.Set(r, "FAmtAll", Round(allAmt, 2));
    for (size_t i = 0; i < places.size(); ++i) {
        t.Set(r, "FQty" + places[i].second, Round(sumQty[i], 4));
        t.Set(r, "FAmt" + places[i].second, Round(sumAmt[i], 2));
    }
    t.Set(r, "FSumSort", 102);
    results.push_back(std::move(t).ToResultSet());
}

// ---- 10420: stock against the lowest and highest stock of each branch

void Proc10420(const Source& db, const Filter& f, std::vector<ado::tsql::ResultSet>& results) {
    CheckStockRanges(f);
    const int show = f.Int("Show", 0);
    // 0 shows each line, 1 only shortages and 2 only overstock.
    if (show < 0 || show > 2) throw BadFilter{"显示方式不正确：" + f.Str("Show")};
    Catalog c(db, Catalog::Prices::Skipped);
    std::vector<int> branches = c.Branches(f.Str("BBranchNumber"), f.Str("EBranchNumber"));
    const int only = f.Int("BranchID");
    // BranchID narrows the branch range and cannot widen it: an id outside the range leaves no
    // branch selected.
    if (only > 0) branches = std::find(branches.begin(), branches.end(), only) != branches.end()
                                 ? std::vector<int>{only} : std::vector<int>{};
    // Not built by StockGoodsMatch, because the supplier comes under SupNum here and the name and
    // retired-goods choices do not apply.
    GoodsMatch match;
    match.fromNumber = f.Str("BItemNumber");
    match.toNumber = f.Str("EItemNumber");
    match.supplier = f.Str("SupNum");
    match.brand = f.Str("Brand");
    // The key order gives the order of the report: branch number, then goods number.
    std::map<std::pair<std::string, std::string>, std::pair<int, double>> rows;   // (branch no, goods no) -> ids, qty
    std::map<std::pair<std::string, std::string>, int> goodsOf;
    // The empty date asks for the balances as they are now.
    for (const Position& p : LoadPositions(db, c.Warehouses(branches, f.Str("BStock"), f.Str("EStock")), QDate())) {
        const GoodsInfo* g = c.Goods(p.item);
        if (!g || !match.Matches(*g)) continue;
        const PlaceInfo* b = c.Place(c.Place(p.wh)->branchId);
        auto key = std::make_pair(b->number, g->number);
        // A new entry starts at zero, so the warehouses of a branch can simply be added up.
        auto& row = rows[key];
        row.first = b->id;
        row.second += p.qty;
        goodsOf[key] = g->id;
    }
    Table t({{"FBranchNum", Kind::Text}, {"FBranchName", Kind::Text}, {"FItemNum", Kind::Text},
             {"FItemName", Kind::Text}, {"FModel", Kind::Text}, {"FUnitName", Kind::Text}, {"FQty", Kind::Num},
             {"FLowQty", Kind::Num}, {"FHighQty", Kind::Num}, {"FStatus", Kind::Text}, {"FAddQty", Kind::Num},
             {"FHandleQty", Kind::Num}, {"FShowUnitName", Kind::Text}, {"FSecQty", Kind::Num},
             {"FSupNum", Kind::Text}, {"FSupName", Kind::Text}, {"FBrandName", Kind::Text}, {"FItemID", Kind::Int},
             {"FBranchID", Kind::Int}, {"FSumSort", Kind::Int}});
    for (const auto& [key, row] : rows) {
        // goodsOf was filled together with rows, so each key is found in it.
        const GoodsInfo& g = *c.Goods(goodsOf[key]);
        const PlaceInfo& b = *c.Place(row.first);
        // The distribution centre keeps four times a shop's limits.
        const double factor = b.type == 0 ? 4 : 1;
        // Limits of 10 and 50 become 40 and 200 for a branch of type 0 and stay as they are for
        // others.
        const double low = g.low * factor, high = g.high * factor, q = row.second;
        // Stock exactly at either limit is neither short nor over.
        const bool shortage = q < low, overstock = q > high;
        if ((show == 1 && !shortage) || (show == 2 && !overstock)) continue;
        size_t r = t.AddRow();
        t.Set(r, "FBranchNum", b.number);
        t.Set(r, "FBranchName", b.name);
        t.Set(r, "FItemNum", g.number);
        t.Set(r, "FItemName", g.name);
        t.Set(r, "FModel", g.model);
        t.Set(r, "FUnitName", g.unitName);
        t.Set(r, "FQty", Round(q, 4));
        t.Set(r, "FLowQty", low);
        t.Set(r, "FHighQty", high);
        t.Set(r, "FStatus", shortage ? "短缺" : (overstock ? "超储" : "正常"));
        // A shortage is filled up to the high limit, not just to the low one: with limits of 10
        // and 50 and a stock of 4, the quantity to add is 46.
        t.Set(r, "FAddQty", shortage ? Round(high - q, 4) : 0.0);
        // The surplus above the high limit: 60 against 50 gives 10.
        t.Set(r, "FHandleQty", overstock ? Round(q - high, 4) : 0.0);
        t.Set(r, "FShowUnitName", g.secUnitName);
        t.Set(r, "FSecQty", Round(q / g.coef, 4));
        t.Set(r, "FSupNum", g.supplierNumber);
        t.Set(r, "FSupName", g.supplierName);
        t.Set(r, "FBrandName", g.brandName);
        t.Set(r, "FItemID", g.id);
        t.Set(r, "FBranchID", b.id);
        t.Set(r, "FSumSort", 0);
    }
    results.push_back(std::move(t).ToResultSet());
}

}  // namespace accountset::detail
