// The figures of the stock reports' procedures (303, 305, 10413, 10415,
// 10416, 10418, 10420, 10421) against sums written here over the stock, bill
// and till tables, on the demo account set and on one made ten times over.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "accountset/accountset.h"
#include "accountset/tests/demo_fixture.h"

namespace accountset::testing {
namespace {

// Figures by a key: each key's numbers, in the order of the query's columns.
using Figures = std::map<std::string, std::vector<double>>;

// Runs plain SQL on the account set; the first column is the key, the others
// numbers. Rows with the same key add up.
Figures Sums(sqlite3* db, const std::string& sql, const std::vector<std::string>& binds = {}) {
    // Empty in two cases: the statement did not compile, which is already recorded as a test
    // failure, or it gave no rows. ExpectSame refuses an empty map on the summed side, so neither
    // case can pass unnoticed.
    Figures out;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db) << "\n" << sql;
        return out;
    }
    // SQLite numbers parameters from 1, so binds[0] fills ?1. A query may repeat ?1 as often as it
    // likes and still needs one bind. The values go in as text, which suits the date comparisons
    // here; a query that wants a number has to cast it.
    for (size_t i = 0; i < binds.size(); ++i)
        sqlite3_bind_text(s, int(i + 1), binds[i].c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(s) == SQLITE_ROW) {
        const char* key = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        // A NULL key becomes the empty text, so that it can be held in a std::string. The
        // reference finds the existing entry when a key returns, which is how later rows add to
        // earlier ones.
        std::vector<double>& v = out[key ? key : ""];
        // One slot per column after the key. Resizing to the same length keeps what is already
        // there, so a key's second row adds to the first. A NULL sum reads as 0 through
        // sqlite3_column_double.
        v.resize(size_t(sqlite3_column_count(s) - 1), 0.0);
        for (int c = 1; c < sqlite3_column_count(s); ++c) v[size_t(c - 1)] += sqlite3_column_double(s, c);
    }
    sqlite3_finalize(s);
    return out;
}

// A null or empty cell counts as zero, the same as SQLite gives for a NULL number on the summed
// side, so the two sides agree on blanks.
double Number(const vb::Variant& v) { return v.IsNull() || v.IsEmpty() ? 0 : v.Dbl(); }

// The report's rows as figures: the key made of the key columns' texts
// joined with "|", the numbers of the figure columns. Rows whose FSumSort is
// not `sumSort` are left out (-1 takes every row).
Figures Shown(const ado::tsql::ResultSet& rs, const std::vector<std::string>& keys,
              const std::vector<std::string>& figures, int sumSort = 0) {
    // With no key columns every row that is kept falls under the empty key. The tests use this
    // with sumSort 102 to fetch the total row, and compare it with a map whose single key is "".
    Figures out;
    std::vector<int> k, f;
    for (const auto& name : keys) k.push_back(ColumnIndex(rs, name));
    for (const auto& name : figures) f.push_back(ColumnIndex(rs, name));
    // A column that is absent fails the test here but does not stop it: the loop below checks for
    // the negative index again and puts in empty text or 0 instead of reading outside the row.
    for (int i : k) EXPECT_GE(i, 0);
    for (size_t i = 0; i < f.size(); ++i) EXPECT_GE(f[i], 0) << figures[i];
    const int sort = ColumnIndex(rs, "FSumSort");
    for (const auto& row : rs.rows) {
        // A result without an FSumSort column keeps all its rows, whatever sumSort asks for. Where
        // the column exists, the tests below take 0 for detail lines, 101 for the subtotal per
        // goods and 102 for the total.
        if (sumSort >= 0 && sort >= 0 && Number(row[size_t(sort)]) != sumSort) continue;
        std::string key;
        // The key has to be spelled exactly as the SQL side builds it: goods A1 in warehouse W2
        // gives "A1|W2", the text that i.FNumber || '|' || w.FNumber yields. The order of `keys`
        // must follow that of the SQL expression.
        for (size_t i = 0; i < k.size(); ++i) key += (i ? "|" : "") + (k[i] >= 0 ? row[size_t(k[i])].Str() : "");
        std::vector<double>& v = out[key];
        v.resize(f.size(), 0.0);
        for (size_t i = 0; i < f.size(); ++i) v[i] += f[i] >= 0 ? Number(row[size_t(f[i])]) : 0;
    }
    return out;
}

// The same keys, and every figure within half a cent.
void ExpectSame(const Figures& shown, const Figures& summed, const std::vector<std::string>& names,
                const std::string& what) {
    SCOPED_TRACE(what);
    // Two empty maps would otherwise count as equal, and a query that matches no data would pass
    // without testing anything.
    EXPECT_FALSE(summed.empty()) << "nothing to compare";
    std::set<std::string> onlyShown, onlySummed;
    for (const auto& [k, v] : shown)
        if (!summed.count(k)) onlyShown.insert(k);
    for (const auto& [k, v] : summed)
        if (!shown.count(k)) onlySummed.insert(k);
    // The streamed text is evaluated only when the expectation fails, so begin() is not
    // dereferenced on an empty set. One key and the count are enough to start looking without
    // flooding the output.
    EXPECT_TRUE(onlyShown.empty()) << "shown but not summed: " << *onlyShown.begin() << " (" << onlyShown.size() << ")";
    EXPECT_TRUE(onlySummed.empty()) << "summed but not shown: " << *onlySummed.begin() << " (" << onlySummed.size() << ")";
    // Counts all figures that are off but prints the first five. With eight wrong figures there
    // are five messages, and the check after the loop reports 8 against 0. The count goes up only
    // when the difference exceeds 0.005, so 10.004 against 10 passes and 10.01 does not.
    int wrong = 0;
    for (const auto& [k, v] : shown) {
        auto it = summed.find(k);
        if (it == summed.end()) continue;
        // Figures are matched by position, not by name, so the SQL columns must stand in the order
        // of `names`, and `names` must have a text for each position compared.
        for (size_t i = 0; i < v.size() && i < it->second.size(); ++i)
            if (std::fabs(v[i] - it->second[i]) > 0.005 && ++wrong <= 5)
                ADD_FAILURE() << k << " " << names[i] << ": shown " << v[i] << ", summed " << it->second[i];
    }
    EXPECT_EQ(wrong, 0);
}

// The figures of a key summed over every key (the report's total row).
std::vector<double> Total(const Figures& f) {
    // Takes its length from the entries, which are all expected to have the same number of
    // figures; an empty map gives an empty vector.
    std::vector<double> t;
    for (const auto& [k, v] : f) {
        t.resize(v.size(), 0.0);
        for (size_t i = 0; i < v.size(); ++i) t[i] += v[i];
    }
    return t;
}

// Goods that the stock queries leave out unless asked for: retired ones.
constexpr const char* kCurrentGoods = "i.FSaleFlag <> 3 AND ifnull(i.FSaleWay, '') <> 'D'";
// A warehouse with its branch.
constexpr const char* kWarehouse = "JOIN t_Stock w ON w.FItemID = x.FStockID JOIN t_Stock br ON br.FItemID = w.FParentID "
                                   "AND br.FParentID = 0";

// The stock rows of every warehouse, with the entries from a moment on taken
// back when `since` is bound (the balance at the end of the day before it).
std::string Balances(bool asOf) {
    // Undoing an entry means adding it with its direction reversed. With 7 in stock now, a later
    // receipt of 3 (direction 1) adds -3 and a later issue of 2 (direction -1) adds +2, so the
    // balance at the earlier moment was 6.
    std::string sql = "SELECT FItemID, FStockID, FQty AS q, FAmount AS a FROM t_cc_stock";
    if (asOf)
        sql += " UNION ALL SELECT e.FItemID, e.FStockID, -e.FDirection * e.FQty, -e.FDirection * e.FCostAmt "
               "FROM t_cc_stockbillentry e JOIN t_cc_stockbill b ON b.FInterID = e.FInterID WHERE b.FDate >= ?1";
    // The brackets make it a subquery. The caller must give it the alias x, because kWarehouse
    // joins on x.FStockID, and must bind ?1 exactly when asOf is true.
    return "(" + sql + ")";
}

// Each test runs once per scale, and its sums are read from the same database that produced the
// report, so no expected figure is written down as a constant and the demo data may change without
// breaking the tests.
class StockFigures : public ::testing::TestWithParam<int> {
protected:
    static const std::string& File(int scale) { return scale == 10 ? Scale10File() : DemoFile(); }
    StockFigures() : db(File(GetParam())) {}
    // A message from the procedure is a failure, but the rows are still returned, so the
    // comparisons that follow also run and show what is affected.
    ado::tsql::ResultSet Run(const std::string& procedure, const std::string& para) {
        std::string msg;
        ado::tsql::ResultSet rs = db.Report(procedure, para, msg);
        EXPECT_EQ(msg, "") << procedure << " " << para;
        return rs;
    }
    // Midnight at the start of a day, as text to compare with the stored dates. Periods are half
    // open: a last day of DemoDay(0) is written as < From(1), which takes in bills made at any
    // hour of that day.
    static std::string From(int day) { return DemoDay(day) + " 00:00:00"; }
    DemoDb db;
};

TEST_P(StockFigures, RetailStockIsTheStockRowsOfEachGoodsPlace) {
    struct Case {
        const char* switches;
        std::vector<std::string> keys;
        const char* keySql;
    };
    // The switches change only the grouping, so the same stock is summed three ways: over all
    // places, per warehouse and per branch. The SQL key of each case has to mirror its report
    // columns.
    const Case cases[] = {
        {"", {"FNumber"}, "i.FNumber"},
        {"$ByStock$1|", {"FNumber", "FStockNumber"}, "i.FNumber || '|' || w.FNumber"},
        {"$ByBranch$1|", {"FNumber", "FBranchName"}, "i.FNumber || '|' || br.FName"},
    };
    for (const Case& c : cases) {
        const ado::tsql::ResultSet rs = Run("pr_GetReportData303", std::string(c.switches) + "$RptID$303|");
        // Goods whose quantities cancel out within a group are not expected in the report. With 5
        // in one warehouse and -5 in another, the goods is absent from the first case but has two
        // lines in the second.
        const Figures summed = Sums(db, std::string("SELECT ") + c.keySql + ", SUM(x.FQty) FROM t_cc_stock x " +
                                            kWarehouse + " JOIN t_ICItem i ON i.FItemID = x.FItemID WHERE " +
                                            kCurrentGoods + " GROUP BY 1 HAVING SUM(x.FQty) <> 0");
        ExpectSame(Shown(rs, c.keys, {"FQty"}), summed, {"FQty"}, std::string("303 ") + c.switches);
        // The total is held to a much tighter limit than the half cent of the single lines. Groups
        // dropped for a zero quantity do not affect it.
        EXPECT_NEAR(Shown(rs, {}, {"FQty"}, 102)[""][0], Total(summed)[0], 0.00005) << c.switches;
    }
}

TEST_P(StockFigures, StockByWarehouseHasEachWarehousesBalanceNowAndAtTheEndOfADay) {
    // The warehouse columns: those that hold stock rows.
    std::vector<std::string> numbers;
    // Only the keys matter here; the constant 0 is there because Sums expects number columns after
    // the key. The map hands the numbers out sorted, and both the column names and the SQL below
    // follow that one order.
    for (const auto& [no, v] : Sums(db, "SELECT DISTINCT FBranchNo, 0 FROM t_cc_stock")) numbers.push_back(no);
    // With a single warehouse its columns would equal the overall ones, and a mix-up between
    // warehouses could not be seen.
    ASSERT_GE(numbers.size(), 2u);
    std::vector<std::string> names = {"FQtyAll", "FAmtAll"};
    for (const auto& no : numbers) names.insert(names.end(), {"FQty" + no, "FAmt" + no});
    std::string columns = "SUM(q), SUM(a)";
    for (const auto& no : numbers)
        columns += ", SUM(CASE WHEN w.FNumber = '" + no + "' THEN q ELSE 0 END), SUM(CASE WHEN w.FNumber = '" + no +
                   "' THEN a ELSE 0 END)";
    struct Case { std::string para; bool asOf; };
    // The second case asks for the balance at the end of day -10. Entries of that day still count,
    // so the entries taken back begin at midnight of day -9, which is the value bound below.
    const Case cases[] = {{"$Stock$1|", false}, {"$Stock$0|$BDate$" + DemoDay(-10) + "|", true}};
    for (const Case& c : cases) {
        const ado::tsql::ResultSet rs = Run("pr_GetReportData305", c.para + "$RptID$305|");
        // The filter looks at the quantity over all warehouses. A goods with 3 in one and none in
        // another stays with a zero column, while one whose quantities add up to zero is left out
        // even if an amount remains.
        const std::string sql = "SELECT i.FNumber, " + columns + " FROM " + Balances(c.asOf) + " x " + kWarehouse +
                                " JOIN t_ICItem i ON i.FItemID = x.FItemID WHERE " + kCurrentGoods +
                                " GROUP BY i.FNumber HAVING SUM(q) <> 0";
        // The query for the present balance has no parameter, so the moment is passed only for the
        // dated case.
        const Figures summed = Sums(db, sql, c.asOf ? std::vector<std::string>{From(-9)} : std::vector<std::string>{});
        ExpectSame(Shown(rs, {"FNumber"}, names), summed, names, "305 " + c.para);
        ExpectSame(Shown(rs, {}, names, 102), {{"", Total(summed)}}, names, "305 total " + c.para);
    }
}

TEST_P(StockFigures, ReceiptAndIssueDetailBalancesAndMovesEachGoods) {
    const std::string para = "$BDate$" + DemoDay(-20) + "|$EDate$" + DemoDay(-1) + "|$RptID$10413|";
    const ado::tsql::ResultSet rs = Run("pr_GetReportData10413", para);
    const std::vector<std::string> names = {"FBegQty", "FBegAmt", "FInQty", "FInAmt", "FOutQty", "FOutAmt", "FEndQty", "FEndAmt"};
    // Balances now less the entries from the period's start (begin) and
    // from the day after its end (end); receipts and issues within it.
    const std::string moves =
        "SELECT e.FItemID, e.FDirection AS d, e.FQty AS q, e.FCostAmt AS a, b.FDate AS t "
        "FROM t_cc_stockbillentry e JOIN t_cc_stockbill b ON b.FInterID = e.FInterID";
    // Stock rows start both balances, and entries then correct them. Take 10 in stock now, 4
    // received in the period and 1 issued after it: the begin is 10 - 4 + 1 = 7 and the end is 10
    // + 1 = 11, which agrees with 7 + 4 received. Entries before the period add zeros. Goods with
    // neither a balance nor a moved quantity are dropped.
    const std::string sql =
        "SELECT i.FNumber, SUM(bq), SUM(ba), SUM(iq), SUM(ia), SUM(oq), SUM(oa), SUM(eq), SUM(ea) FROM ("
        "SELECT FItemID, FQty AS bq, FAmount AS ba, 0 AS iq, 0 AS ia, 0 AS oq, 0 AS oa, FQty AS eq, FAmount AS ea "
        "FROM t_cc_stock UNION ALL "
        "SELECT FItemID, CASE WHEN t >= ?1 THEN -d * q ELSE 0 END, CASE WHEN t >= ?1 THEN -d * a ELSE 0 END, "
        "CASE WHEN t >= ?1 AND t < ?2 AND d = 1 THEN q ELSE 0 END, CASE WHEN t >= ?1 AND t < ?2 AND d = 1 THEN a ELSE 0 END, "
        "CASE WHEN t >= ?1 AND t < ?2 AND d = -1 THEN q ELSE 0 END, CASE WHEN t >= ?1 AND t < ?2 AND d = -1 THEN a ELSE 0 END, "
        "CASE WHEN t >= ?2 THEN -d * q ELSE 0 END, CASE WHEN t >= ?2 THEN -d * a ELSE 0 END FROM (" + moves + ")"
        ") x JOIN t_ICItem i ON i.FItemID = x.FItemID GROUP BY i.FNumber "
        "HAVING SUM(bq) <> 0 OR SUM(ba) <> 0 OR SUM(eq) <> 0 OR SUM(ea) <> 0 OR SUM(iq) <> 0 OR SUM(oq) <> 0";
    // The period runs through day -1, so its exclusive end is midnight of day 0. The line count
    // below uses the same two bounds.
    const Figures summed = Sums(db, sql, {From(-20), From(0)});
    ExpectSame(Shown(rs, {"FNumber"}, names, 101), summed, names, "10413 per goods");
    ExpectSame(Shown(rs, {}, names, 102), {{"", Total(summed)}}, names, "10413 total");
    // One line per entry of the period, each with the balance after it.
    const Figures lines = Sums(db, "SELECT i.FNumber, COUNT(*) FROM t_cc_stockbillentry e JOIN t_cc_stockbill b "
                                   "ON b.FInterID = e.FInterID JOIN t_ICItem i ON i.FItemID = e.FItemID "
                                   "WHERE e.FDirection <> 0 AND b.FDate >= ?1 AND b.FDate < ?2 GROUP BY 1",
                               {From(-20), From(0)});
    // Counts the report's lines per goods in the shape of Figures, so that ExpectSame can compare
    // them with COUNT(*). This catches a lost or doubled entry even where the amounts happen to
    // cancel.
    Figures shownLines;
    const int kind = ColumnIndex(rs, "FClassTypeName"), number = ColumnIndex(rs, "FNumber");
    for (const auto& row : rs.rows) {
        const std::string k = row[size_t(kind)].Str();
        // Opening balance lines, period total lines and the grand total are not entries, and
        // counting them would put every goods over its COUNT(*).
        if (k == "期初余额" || k == "本期合计" || row[size_t(number)].Str() == "合计") continue;
        shownLines[row[size_t(number)].Str()].resize(1, 0.0);
        shownLines[row[size_t(number)].Str()][0] += 1;
    }
    ExpectSame(shownLines, lines, {"entries"}, "10413 entry lines");
}

TEST_P(StockFigures, PriceInformationIsEachBranchsOwnPriceOrTheChains) {
    const ado::tsql::ResultSet rs = Run("pr_GetReportData10415", "$RptID$10415|");
    std::vector<std::string> names = {"FpurchPrice", "FretailPrice", "FvipPrice"};
    std::string discounts;
    // Each member type adds a report column named by its id and a matching SQL expression. Both
    // are appended in the same pass, which keeps them aligned. A type's price starts from the
    // branch's retail price where there is one: 20.00 at a discount of 0.95 gives 19.00.
    for (const auto& [id, d] : Sums(db, "SELECT Ftypeid, FDiscount FROM T_Pos_VipType WHERE Fsaleway = 0")) {
        names.push_back(id);
        discounts += ", round(coalesce(p.FRetailPrice, i.FRetailPrice) * " + std::to_string(d[0]) + ", 2)";
    }
    ASSERT_GT(names.size(), 3u) << "no member types";
    // The cross join expects a line for every goods in every branch. The left joins keep branches
    // without a shop or a price of their own, and coalesce then falls back to the goods' price,
    // separately for the retail and the member price.
    const Figures summed =
        Sums(db, "SELECT i.FNumber || '|' || br.FNumber, i.FPurchPrice, coalesce(p.FRetailPrice, i.FRetailPrice), "
                 "coalesce(p.FVipPrice, i.FVipPrice)" + discounts +
                 " FROM t_ICItem i CROSS JOIN t_Stock br LEFT JOIN t_ls_branchshop sh ON sh.FStockID = br.FItemID "
                 "LEFT JOIN t_ls_BranchPrice p ON p.FBranchShopID = sh.FItemID AND p.FItemID = i.FItemID "
                 "WHERE br.FParentID = 0");
    // Some branch keeps prices of its own.
    EXPECT_GT(std::stoi(Scalar(db, "select count(*) from t_ls_BranchPrice")), 0);
    ExpectSame(Shown(rs, {"Fnumber", "Fbranchno"}, names, -1), summed, names, "10415");
}

TEST_P(StockFigures, GrossProfitIsEachBillsSalesLessItsCost) {
    const std::string para = "$BDate$" + DemoDay(-30) + "|$EDate$" + DemoDay(0) + "|$RptID$10416|";
    const ado::tsql::ResultSet rs = Run("pr_GetReportData10416", para);
    const std::vector<std::string> names = {"FsaleMoney", "FCostAmt", "FProfileAmt"};
    // A wholesale return (1030003) counts negative: sales of 100 at a cost of 80 give a profit of
    // 20, and returning them gives -100, -80 and -20. There is no GROUP BY, because Sums adds up
    // the lines that share a bill or till flow number.
    const Figures summed = Sums(
        db,
        "SELECT b.FBillNo, s * e.FAmount, s * e.FCostAmt, s * (e.FAmount - e.FCostAmt) FROM (SELECT *, CASE WHEN "
        "FClassTypeID = 1030003 THEN -1 ELSE 1 END AS s FROM t_cc_stockbill) b JOIN t_cc_stockbillentry e "
        "ON e.FInterID = b.FInterID WHERE b.FClassTypeID IN (1030002, 1030003) AND b.FDate >= ?1 AND b.FDate < ?2 "
        "UNION ALL SELECT FFlowNo, FAmount, FCostAmt, FAmount - FCostAmt FROM t_POS_Salelist "
        "WHERE FOperDate >= ?1 AND FOperDate < ?2",
        {From(-30), From(1)});
    ExpectSame(Shown(rs, {"Fbillno"}, names), summed, names, "10416 per bill");
    ExpectSame(Shown(rs, {}, names, 102), {{"", Total(summed)}}, names, "10416 total");
}

TEST_P(StockFigures, SlowMovingGoodsShowTheirStockAndThePeriodsSales) {
    // The limit ?3 is bound as text, and SQLite orders any text after any number, so without the
    // CAST the condition would hold for every goods. Returns are taken off before the limit
    // applies: 3 sold and 2 returned count as 1 and pass a limit of 1.
    const std::vector<std::string> names = {"FStockQty", "FStockAmount", "FPeriodSaleQty", "FPeriodSaleAmount"};
    // Till lines and wholesale bills (returns taken off) of the period.
    const std::string sql =
        "SELECT i.FNumber, SUM(sq), SUM(sa), SUM(pq), SUM(pa) FROM ("
        "SELECT FItemID, FQty AS sq, FAmount AS sa, 0 AS pq, 0 AS pa FROM t_cc_stock UNION ALL "
        "SELECT FItemID, 0, 0, FQty, FAmount FROM t_POS_Salelist WHERE FOperDate >= ?1 AND FOperDate < ?2 UNION ALL "
        "SELECT e.FItemID, 0, 0, CASE WHEN b.FClassTypeID = 1030003 THEN -e.FQty ELSE e.FQty END, "
        "CASE WHEN b.FClassTypeID = 1030003 THEN -e.FAmount ELSE e.FAmount END FROM t_cc_stockbillentry e "
        "JOIN t_cc_stockbill b ON b.FInterID = e.FInterID WHERE b.FClassTypeID IN (1030002, 1030003) "
        "AND b.FDate >= ?1 AND b.FDate < ?2) x JOIN t_ICItem i ON i.FItemID = x.FItemID GROUP BY i.FNumber "
        "HAVING SUM(sq) <> 0 AND SUM(pq) <= CAST(?3 AS REAL)";
    // Every goods that holds stock (no goods sells more), then those that sold one or less.
    for (const char* most : {"1000000000", "1"}) {
        const std::string para = "$BDate$" + DemoDay(-15) + "|$EDate$" + DemoDay(0) + "|$DayCount$15|$GoodsType$1|" +
                                 "$SaleCount$" + most + "|$RptID$10418|";
        const Figures summed = Sums(db, sql, {From(-15), From(1), most});
        ExpectSame(Shown(Run("pr_GetReportData10418", para), {"FItemNum"}, names), summed, names,
                   std::string("10418 up to ") + most);
    }
}

TEST_P(StockFigures, OverstockAndShortageIsEachBranchsStockAgainstItsLimits) {
    // The distribution centre (type 0) keeps four times a shop's limits.
    const std::string sql =
        "SELECT br.FNumber || '|' || i.FNumber, SUM(x.FQty), i.FLowQty * f, i.FHighQty * f, "
        "CASE WHEN SUM(x.FQty) < i.FLowQty * f THEN i.FHighQty * f - SUM(x.FQty) ELSE 0 END, "
        "CASE WHEN SUM(x.FQty) > i.FHighQty * f THEN SUM(x.FQty) - i.FHighQty * f ELSE 0 END "
        "FROM t_cc_stock x " + std::string(kWarehouse) +
        " JOIN t_ICItem i ON i.FItemID = x.FItemID JOIN (SELECT FItemID AS id, CASE WHEN FTypeID = 0 THEN 4 ELSE 1 END "
        "AS f FROM t_Stock) k ON k.id = br.FItemID GROUP BY br.FNumber, i.FNumber";
    // With limits of 5 and 20, a shop holding 3 should add 17 to reach the upper limit. The
    // centre's limits become 20 and 80, so with 90 it has 10 to dispose of. Between the limits, or
    // exactly on one, both figures are 0.
    const std::vector<std::string> names = {"FQty", "FLowQty", "FHighQty", "FAddQty", "FHandleQty"};
    struct Case { const char* show; const char* only; };
    // Show 0 takes all lines, 1 the shortages and 2 the overstocks. The HAVING text is appended
    // directly, so the query above has to end with its GROUP BY.
    for (const Case& c : {Case{"0", ""}, Case{"1", " HAVING SUM(x.FQty) < i.FLowQty * f"},
                          Case{"2", " HAVING SUM(x.FQty) > i.FHighQty * f"}}) {
        const ado::tsql::ResultSet rs = Run("pr_GetReportData10420", std::string("$Show$") + c.show + "|$RptID$10420|");
        ExpectSame(Shown(rs, {"FBranchNum", "FItemNum"}, names), Sums(db, sql + c.only), names,
                   std::string("10420 show ") + c.show);
    }
}

TEST_P(StockFigures, GoodsBusinessDailyAddsEachDaysBillsAndTillSales) {
    const std::string para = "$BDate$" + DemoDay(-10) + "|$EDate$" + DemoDay(0) + "|$GroupBy$0|$RptID$10421|";
    const ado::tsql::ResultSet rs = Run("pr_GetReportData10421", para);
    const std::vector<std::string> names = {"FCGRKAmount", "FCGTHAmount", "FOtherInAmount", "FMOAmount", "FMIAmount",
                                            "FPFCKAmount", "FPFTHAmount", "FOtherOutAmount", "FLSAmount", "FGrossProfitAmount"};
    // Per goods, day and branch of the warehouse: purchase and wholesale at
    // their bills' amounts, the other moves at cost; moves between a branch's
    // own warehouses change nothing.
    auto kind = [](const char* kinds, const char* value) {
        // Gives a value for the listed bill types and 0 for others, so each entry fills just its
        // own columns and the sums can be taken per column.
        return std::string("CASE WHEN b.FClassTypeID IN (") + kinds + ") THEN " + value + " ELSE 0 END";
    };
    // The ten values must follow the order of `names`, since they are matched by position. A bill
    // of type 1040003 is split by direction: its negative entries go to FMOAmount and its positive
    // ones to FMIAmount. Profit is the wholesale margin less the margin of returns; till profit
    // comes from the other half of the union.
    const std::string bills =
        "SELECT e.FItemID, substr(b.FDate, 1, 10) AS day, w.FParentID AS branch, " + kind("1020002", "e.FAmount") + ", " +
        kind("1020003", "e.FAmount") + ", " + kind("1050001, 1050003", "e.FCostAmt") + ", " +
        kind("1040001", "e.FCostAmt") + " + CASE WHEN b.FClassTypeID = 1040003 AND e.FDirection < 0 THEN e.FCostAmt ELSE 0 END, " +
        kind("1040002", "e.FCostAmt") + " + CASE WHEN b.FClassTypeID = 1040003 AND e.FDirection > 0 THEN e.FCostAmt ELSE 0 END, " +
        kind("1030002", "e.FAmount") + ", " + kind("1030003", "e.FAmount") + ", " + kind("1050002, 1050004", "e.FCostAmt") +
        ", 0, " + kind("1030002", "e.FAmount - e.FCostAmt") + " - " + kind("1030003", "e.FAmount - e.FCostAmt") +
        " FROM t_cc_stockbillentry e JOIN t_cc_stockbill b ON b.FInterID = e.FInterID JOIN t_Stock w ON w.FItemID = e.FStockID "
        "WHERE e.FDirection <> 0 AND b.FClassTypeID <> 1040004 AND b.FDate >= ?1 AND b.FDate < ?2";
    // Eight zeros fill the bill columns so that the till amount lands in FLSAmount and its margin
    // in FGrossProfitAmount. A till line names a shop, and the shop's FStockID leads to the branch
    // that the bills reach through their warehouse.
    const std::string tills =
        "SELECT s.FItemID, substr(s.FOperDate, 1, 10), sh.FStockID, 0, 0, 0, 0, 0, 0, 0, 0, s.FAmount, "
        "s.FAmount - s.FCostAmt FROM t_POS_Salelist s JOIN t_ls_branchshop sh ON sh.FItemID = s.FBranchShopID "
        "WHERE s.FOperDate >= ?1 AND s.FOperDate < ?2";
    std::string sums;
    for (size_t i = 0; i < names.size(); ++i) sums += ", SUM(c" + std::to_string(i) + ")";
    std::string cols;
    for (size_t i = 0; i < names.size(); ++i) cols += ", c" + std::to_string(i);
    // The column list of the WITH clause names the values of both halves c0 to c9 by position, so
    // adding a figure means extending `names`, the bills and the tills together.
    const std::string sql = "WITH x (FItemID, day, branch" + cols + ") AS (" + bills + " UNION ALL " + tills +
                            ") SELECT i.FNumber || '|' || x.day || '|' || br.FNumber" + sums +
                            " FROM x JOIN t_ICItem i ON i.FItemID = x.FItemID JOIN t_Stock br ON br.FItemID = x.branch "
                            "GROUP BY 1";
    Figures summed = Sums(db, sql, {From(-10), From(1)});
    // A day with no business shows no line.
    for (auto it = summed.begin(); it != summed.end();) {
        bool any = false;
        // The last figure, the gross profit, is not looked at: a line stays only if one of the
        // nine amounts before it is nonzero.
        for (size_t i = 0; i + 1 < it->second.size(); ++i) any = any || it->second[i] != 0;
        // erase returns the iterator after the removed one; stepping on from an erased element
        // would be invalid.
        it = any ? std::next(it) : summed.erase(it);
    }
    ExpectSame(Shown(rs, {"FNumber", "FDate", "FBranchNO"}, names), summed, names, "10421 per goods, day and branch");
    // The total is taken after the empty lines are removed, so it covers the same lines as the
    // comparison above.
    ExpectSame(Shown(rs, {}, names, 102), {{"", Total(summed)}}, names, "10421 total");
}

// Runs every test at both scales and names the runs scale1 and scale10, so a failure tells which
// account set it came from.
INSTANTIATE_TEST_SUITE_P(DemoAndTenfold, StockFigures, ::testing::Values(1, 10),
                         [](const ::testing::TestParamInfo<int>& p) { return "scale" + std::to_string(p.param); });

}  // namespace
}  // namespace accountset::testing
