// The cases: each report's filter as its form hands it over for the last 30
// days, and the statement that gives the same rows.
#include "bench/reportdata/anchors.h"

#include <sqlite3.h>

#include "platform/vb/dates.h"
#include "platform/vb/format.h"

namespace rdbench {

using vb::Variant;

// The static is filled on the first call and kept for the rest of the run, so the filters and the
// statements work from one date. Read afresh each time, a run that passes midnight could build a
// filter for one day and its statement for the next.
vb::DateTime Today() {
    static const vb::DateTime today = vb::Date();
    return today;
}

// The day offset days from today as text, negative for the past. Year, month and day are
// zero-padded in that order, so comparing two such texts compares the dates, which the statements'
// FDate and FOperDate conditions rely on.
std::string Day(int offset) { return vb::Format(vb::DateAdd("d", offset, Variant(Today())), "YYYY-MM-DD"); }

// The first moment of the range, bound as ?1. Today is itself one of the kDays days, hence 1 -
// kDays: for 30 days the offset is -29, and -29 to 0 makes 30 days.
std::string From() { return Day(1 - kDays) + " 00:00:00"; }
// The end of the range, bound as ?2 and left out of it: midnight at the start of tomorrow. The
// statements test "< ?2", so a row from any time today is in and tomorrow's first moment is out.
std::string Until() { return Day(1) + " 00:00:00"; }

// The day as a date value instead of text, for filters that carry what a date picker holds. One
// unit of the serial is one day, so adding a whole number moves the day and leaves the time at
// midnight.
Variant PickedDay(int offset) { return Variant(vb::DateTime{Today().serial + offset}); }

// Midnight on the first of a month, counted from the current one: 0 is this month, 1 the next.
// CardChanges10901 uses the two as start and excluded end of its range, in place of From and
// Until.
std::string MonthStart(int months) {
    const Variant today(Today());
    // The month is added as a plain number and may pass 12. In December, months = 1 asks
    // DateSerial for month 13, which it must carry into January of the next year, as VB's own
    // does.
    return vb::Format(Variant(vb::DateSerial(vb::Year(today).ToLong(), vb::Month(today).ToLong() + months, 1)),
                      "YYYY-MM-DD") + " 00:00:00";
}

namespace {

// (Quantities and amounts stored as whole numbers divide as whole numbers in
// SQLite: the statements divide "* 1.0" as the server's decimals do.)
constexpr const char* kRetail = "QELMRetailRpt.GLData";
// Which of the four names a case uses is set by its row in Cases and can't be worked out from the
// leading digits of the report number: 10503 goes to this one, while 10501 and 10506 go to
// kPurchase.
constexpr const char* kSales = "QELMSaleRpt.GLData";
constexpr const char* kMember = "QELMVipRpt.GLData";
constexpr const char* kPurchase = "QELMPurchaseRpt.GLData";

// The pickers' values (date values at midnight), the days' texts, and the
// minute and second texts of the forms that hand over times.
Entries Picked() { return {{"BDate", PickedDay(1 - kDays)}, {"EDate", PickedDay(0)}}; }
// The same two days as Picked, as texts without a time. EDate names the last day itself, whereas
// Until names the day after it; the two ends are written differently for the same range.
Entries Days() { return {{"BDate", Day(1 - kDays)}, {"EDate", Day(0)}}; }
// EDate is the last second of today, where the statements stop before the next midnight. The two
// ends mean the same rows as long as stored times are kept to whole seconds.
Entries Minutes() { return {{"BDate", Day(1 - kDays) + " 00:00:00"}, {"EDate", Day(0) + " 23:59:59"}}; }

// Takes e by value, so the caller's list is left alone, and appends more behind it in order.
// Nothing is replaced: a name already in e would then stand in the list twice.
Entries With(Entries e, const Entries& more) {
    e.insert(e.end(), more.begin(), more.end());
    return e;
}


// The first column of a statement's rows over the range.
std::vector<std::string> Texts(sqlite3* db, const char* sql) {
    // The texts are copied into out while stepping, because the pointer SQLite hands out for a
    // column is good only until the next step or the finalize.
    std::vector<std::string> out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    const std::string from = From(), until = Until();
    // Parameter numbers count from 1 and match ?1 and ?2 in the statements. SQLITE_TRANSIENT has
    // SQLite take its own copy of the text. For a statement without parameters, such as the one in
    // CashierSummary10804, the two binds return an error code and change nothing.
    sqlite3_bind_text(st, 1, from.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, until.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    // Frees the statement once the rows are read; a statement left open would keep the connection
    // from closing with sqlite3_close.
    sqlite3_finalize(st);
    return out;
}

// Needs the database before the statement can be written, because the result has one column per
// payment way found in the range. Ways 01 and 02 give the columns Col01 and Col02 between FSaleAmt
// and FRmbTotal, in the order of FPayWay.
std::string Collections10818(sqlite3* db) {
    std::string sums, cols;
    for (const std::string& w : Texts(db, "SELECT DISTINCT FPayWay FROM t_pos_casherdaysum WHERE FOperDate >= ?1 "
                                          "AND FOperDate < ?2 ORDER BY FPayWay")) {
        // Builds the two lists side by side: sums computes each way's column inside d, cols picks
        // it up again in the outer select. Each piece ends in a comma and a space, so the fixed
        // column after the list follows correctly even when no way was found.
        sums += "SUM(CASE WHEN FPayWay = '" + w + "' THEN FAmount ELSE 0 END) AS [Col" + w + "], ";
        cols += "d.[Col" + w + "], ";
    }
    // d holds one row per day and shop and drives the result. Top-ups (tu) and payments (pa) are
    // summed to the same two keys before they are joined, so neither can multiply d's rows or each
    // other. They are left joins with IFNULL: a day without top-ups shows 0, but a shop and day
    // found only in tu or pa gives no row.
    return "WITH d AS (SELECT substr(FOperDate, 1, 10) AS FDay, FBranchShopID, " + sums +
           "SUM(FAmount) AS FRmbTotal FROM t_pos_casherdaysum WHERE FOperDate >= ?1 AND FOperDate < ?2 GROUP BY 1, 2) "
           "SELECT bs.FNumber AS FBranchShop, bs.FName AS FBranchName, d.FDay AS FOperDate, IFNULL(tu.a, 0) AS FHtczAmt, "
           "IFNULL(pa.a, 0) AS FSaleAmt, " + cols + "d.FRmbTotal, 0 AS FSumSort "
           "FROM d JOIN t_ls_branchshop bs ON bs.FItemID = d.FBranchShopID "
           "LEFT JOIN (SELECT FBranchShopID, substr(FDate, 1, 10) AS FDay, SUM(FAmount) AS a FROM t_Vip_CardLog "
           "WHERE FType = 1 AND FDate >= ?1 AND FDate < ?2 GROUP BY 1, 2) tu "
           "ON tu.FBranchShopID = d.FBranchShopID AND tu.FDay = d.FDay "
           "LEFT JOIN (SELECT FBranchShopID, substr(FOperDate, 1, 10) AS FDay, SUM(FAmount) AS a FROM t_POS_Paylist "
           "WHERE FOperDate >= ?1 AND FOperDate < ?2 GROUP BY 1, 2) pa "
           "ON pa.FBranchShopID = d.FBranchShopID AND pa.FDay = d.FDay ORDER BY bs.FNumber, d.FDay";
}

// The wholesale (1) and till (2) sale lines of the range summed per goods,
// auxiliary property and (branch true) the branch's warehouse key: a
// wholesale bill's branch, a till's shop.
std::string SummedSales(bool branch) {
    // Without branch the key is the constant 0, which puts a goods' sales at all branches into one
    // group. The grouping below names the column by position; a literal 0 written in GROUP BY
    // itself would be read as a column position and refused.
    const std::string wb = branch ? "b.FBranchID" : "0", tb = branch ? "FBranchShopID" : "0";
    // Bills of class 1030003 count with sign -1, so they reduce quantity, amount, tax and cost.
    // Tax is the amount less its net part rounded to cents: 113 at rate 0.13 is 100 net and 13
    // tax. Till lines carry tax 0.0. The casts make both halves REAL, so later quotients don't
    // drop their fractions. The bills are cut to the range before their entries are joined.
    return "SELECT 1 AS src, e.FItemID, e.FAuxPropID, " + wb +
           " AS br, CAST(SUM(b.sg * e.FQty) AS REAL) AS q, CAST(SUM(b.sg * e.FAmount) AS REAL) AS amt, "
           "CAST(SUM(b.sg * (e.FAmount - round(e.FAmount / (1 + e.FTaxRate), 2))) AS REAL) AS tax, "
           "CAST(SUM(b.sg * e.FCostAmt) AS REAL) AS cost "
           "FROM (SELECT FInterID, FBranchID, CASE WHEN FClassTypeID = 1030003 THEN -1 ELSE 1 END AS sg FROM t_cc_stockbill "
           "WHERE FClassTypeID IN (1030002, 1030003) AND FDate >= ?1 AND FDate < ?2) b "
           "JOIN t_cc_stockbillentry e ON e.FInterID = b.FInterID GROUP BY 2, 3, 4 "
           "UNION ALL SELECT 2, FItemID, FAuxPropID, " + tb + ", CAST(SUM(FQty) AS REAL), CAST(SUM(FAmount) AS REAL), 0.0, "
           "CAST(SUM(FCostAmt) AS REAL) "
           "FROM t_POS_Salelist WHERE FOperDate >= ?1 AND FOperDate < ?2 GROUP BY 2, 3, 4";
}

// Goes straight behind a row source named a that has FItemID and FAuxPropID, hence the leading
// space. Goods are an inner join, so a line whose goods are unknown drops out; auxiliary property,
// brand, unit and supplier are left joins and give NULL. The text that follows must begin with a
// space of its own.
constexpr const char* kGoodsJoins =
    " JOIN t_ICItem i ON i.FItemID = a.FItemID LEFT JOIN t_AuxItem ax ON ax.FItemID = a.FAuxPropID "
    "LEFT JOIN t_Brand br ON br.FItemID = i.FBrandID LEFT JOIN t_MeasureUnit u ON u.FMeasureUnitID = i.FUnitID "
    "LEFT JOIN t_Supplier sup ON sup.FItemID = i.FSupplyID";

// Ranks goods by amount over wholesale and till sales together. SummedSales leaves the branch out
// here, and g then adds the two sources per goods. The daily averages divide by kDays, the days in
// the range, and not by the days on which something was sold.
std::string Ranking10304(sqlite3*) {
    const std::string days = std::to_string(kDays);
    // t is an aggregate without GROUP BY and so has exactly one row; the cross join "r, t" puts
    // the totals beside each row without adding rows. Rates are fractions: 200 of 800 gives 0.25,
    // and amount 113, tax 13, cost 80 gives profit 20 on 100 net, 0.2. The total row is r's second
    // half, and FTotalRow 1 sorts it last. With no sales it still appears, with NULL sums and
    // rates of 0.
    return "WITH a AS (" + SummedSales(false) +
           "), g AS MATERIALIZED (SELECT i.FNumber AS FItemNum, i.FName AS FItemName, IFNULL(sup.FName, '') AS FSupName, "
           "IFNULL(br.FName, '') AS FBrandName, IFNULL(i.FModel, '') AS FModel, IFNULL(ax.FName, '') AS FAuxProp, "
           "IFNULL(u.FName, '') AS FUnit, SUM(a.q) AS q, SUM(a.amt) AS amt, SUM(a.tax) AS tax, SUM(a.cost) AS cost FROM a" +
           kGoodsJoins +
           " GROUP BY 1, 2, 3, 4, 5, 6, 7), t AS MATERIALIZED (SELECT SUM(q) AS q, SUM(amt) AS amt, SUM(tax) AS tax, "
           "SUM(cost) AS cost FROM g), r AS (SELECT 0 AS FTotalRow, FItemNum, FItemName, FSupName, FBrandName, FModel, "
           "FAuxProp, FUnit, q, amt, tax, cost FROM g UNION ALL SELECT 1, '', '合计', '', '', '', '', '', q, amt, tax, cost "
           "FROM t) SELECT FTotalRow, FItemNum, FItemName, FSupName, FBrandName, FModel, FAuxProp, FUnit, "
           "'' AS FItemTypeName, '' AS FBrandNum, '' AS FCustNum, '' AS FCustName, '' AS FEmpNum, '' AS FEmpName, "
           "'' AS FStockNum, '' AS FStockName, r.q AS FQty, CASE WHEN t.q <> 0 THEN r.q * 1.0 / t.q ELSE 0 END "
           "AS FQtyRate, CASE WHEN r.q <> 0 THEN round(r.amt * 1.0 / r.q, 4) ELSE 0 END AS FAvgPrice, r.amt AS FAmount, "
           "CASE WHEN t.amt <> 0 THEN r.amt * 1.0 / t.amt ELSE 0 END AS FAmountRate, "
           "r.amt - r.tax - r.cost AS FGrossProfit, CASE WHEN r.amt - r.tax <> 0 THEN "
           "(r.amt - r.tax - r.cost) * 1.0 / (r.amt - r.tax) ELSE 0 END AS FProfitRate, " + days +
           " AS FDayCount, round(r.q * 1.0 / " + days + ", 4) AS FAvgVolume, round(r.amt * 1.0 / " + days +
           ", 2) AS FAvgAmount FROM r, t ORDER BY FTotalRow, FAmount DESC";
}

// Profit per warehouse and goods. It asks SummedSales for the branch key, whose meaning depends on
// src: a wholesale row brings a warehouse key, a till row a shop key that first has to be turned
// into the shop's warehouse.
std::string GrossProfit10303(sqlite3*) {
    // The CASE in the join to t_Stock takes a.br for src 1 and bs.FStockID for src 2, so both
    // kinds of sale of one warehouse fall into one group. GROUP BY and ORDER BY count columns: 1
    // is the warehouse, 11 and 12 the goods' number and name, 4 to 7 model, auxiliary property,
    // brand and unit; adding or moving a column shifts them. Rates are percentages here: profit 20
    // on 100 net gives 20, where the ranking gives 0.2.
    return "WITH a AS (" + SummedSales(true) +
           ") SELECT IFNULL(st.FName, '') AS FStock, '' AS FLevelName, '' AS FCustName, IFNULL(i.FModel, '') AS FModel, "
           "IFNULL(ax.FName, '') AS FAuxPropName, IFNULL(br.FName, '') AS FBrandName, IFNULL(u.FName, '') AS FUnitName, "
           "'' AS FBrandNum, '' AS FSupNO, '' AS FSupName, i.FNumber AS FNumber, i.FName AS FName, SUM(a.q) AS FQty, "
           "CASE WHEN SUM(a.q) <> 0 THEN round(SUM(a.amt) * 1.0 / SUM(a.q), 4) ELSE 0 END AS FPrice, SUM(a.amt) AS FInTaxAmt, "
           "CASE WHEN SUM(a.q) <> 0 THEN round(SUM(a.cost) * 1.0 / SUM(a.q), 4) ELSE 0 END AS FCostPrice, SUM(a.cost) AS FCostAmt, "
           "SUM(a.amt) - SUM(a.tax) - SUM(a.cost) AS FProfitAmt, CASE WHEN SUM(a.amt) - SUM(a.tax) <> 0 THEN "
           "round((SUM(a.amt) - SUM(a.tax) - SUM(a.cost)) * 100.0 / (SUM(a.amt) - SUM(a.tax)), 2) ELSE 0 END AS FProfitRate, "
           "CASE WHEN SUM(a.amt) - SUM(a.tax) <> 0 THEN round(SUM(a.tax) * 100.0 / (SUM(a.amt) - SUM(a.tax)), 2) ELSE 0 END "
           "AS FSaleTaxRate, SUM(a.tax) AS FSaleTaxAmt FROM a" + std::string(kGoodsJoins) +
           " LEFT JOIN t_ls_branchshop bs ON a.src = 2 AND bs.FItemID = a.br "
           "LEFT JOIN t_Stock st ON st.FItemID = CASE WHEN a.src = 1 THEN a.br ELSE bs.FStockID END "
           "GROUP BY 1, 11, 12, 4, 5, 6, 7 ORDER BY 1, 11, 12, 4, 5, 6, 7";
}

// Goods rows and one total row from the same materialized sums. The total is built by the same
// expressions as the rows, so both halves of the UNION keep their columns in step.
std::string RetailSummary10803(sqlite3*) {
    const std::string days = std::to_string(kDays);
    // Writes the figure columns for either level. With "" the text is (sq), the plain column of a
    // goods row; with "SUM" it is SUM(sq) for the total. Averages are thus worked out again from
    // the sums: quantities 3 and 1 with amounts 30 and 20 give a total price of 50 / 4 = 12.5, not
    // a sum or mean of the rows' prices.
    auto figures = [&](const char* sum) {
        const std::string S = sum;
        return S + "(sq) AS FSaleQty, CASE WHEN " + S + "(sq) = 0 THEN 0 ELSE round(" + S + "(sa) * 1.0 / " + S +
               "(sq), 2) END AS FSalePrice, " + S + "(sa) AS FSaleAmt, " + S + "(rq) AS FRetQty, " + S +
               "(ra) AS FRetAmt, " + S + "(gq) AS FGivQty, " + S + "(tq) AS FTotalQty, " + S + "(ta) AS FTotalAmt, " +
               days + " AS FTotalDay, round(" + S + "(tq) * 1.0 / " + days + ", 2) AS FAvgDaySaleQty, round(" + S + "(ta) * 1.0 / " +
               days + ", 2) AS FAvgDaySaleAmt";
    };
    // Lines of FSaleType -1 have their sign turned for the return columns but count as stored in
    // the totals: sold 5 and returned -2 give sq 5, rq 2, tq 3. gq takes lines at price 0 whatever
    // their type, so it overlaps sq. TOTAL gives a real 0.0 where SUM could give NULL. The inner a
    // is the source kGoodsJoins needs, the outer one the finished set. Without lines the total's
    // SUM(tq) is NULL, and FTotalQty IS NOT NULL removes that row too.
    return "WITH a AS MATERIALIZED (SELECT i.FNumber, i.FName, i.FModel, ax.FName AS FAuxPropName, i.FBarcode AS FBrNo, "
           "u.FName AS FUnitName, br.FName AS FBrandName, sup.FName AS FSupplyName, SUM(sq) AS sq, SUM(sa) AS sa, "
           "SUM(rq) AS rq, SUM(ra) AS ra, SUM(gq) AS gq, SUM(tq) AS tq, SUM(ta) AS ta FROM (SELECT FItemID, FAuxPropID, "
           "TOTAL(CASE WHEN FSaleType = 1 THEN FQty ELSE 0 END) AS sq, TOTAL(CASE WHEN FSaleType = 1 THEN FAmount ELSE 0 END) "
           "AS sa, TOTAL(CASE WHEN FSaleType = -1 THEN -FQty ELSE 0 END) AS rq, "
           "TOTAL(CASE WHEN FSaleType = -1 THEN -FAmount ELSE 0 END) AS ra, TOTAL(CASE WHEN FPrice = 0 THEN FQty ELSE 0 END) "
           "AS gq, TOTAL(FQty) AS tq, TOTAL(FAmount) AS ta FROM t_POS_Salelist WHERE FOperDate >= ?1 AND FOperDate < ?2 "
           "AND FBranchShopID IN (SELECT FItemID FROM t_ls_branchshop) GROUP BY 1, 2) a" + std::string(kGoodsJoins) +
           " GROUP BY 1, 2, 3, 4, 5, 6, 7, 8) SELECT * FROM (SELECT '' AS FNo, '' AS FID, '' AS FParentName, FNumber, "
           "FName, FModel, FAuxPropName, FBrNo, FUnitName, FBrandName, FSupplyName, " + figures("") +
           ", 0 AS FSumSort FROM a UNION ALL SELECT '合计', '', '', '', '', '', NULL, '', '', '', '', " + figures("SUM") +
           ", 102 FROM a) WHERE FTotalQty IS NOT NULL ORDER BY CASE WHEN FSumSort = 102 THEN 1 ELSE 0 END, FID, "
           "FParentName, FSumSort, FNumber, FAuxPropName";
}

// Order lines with what the bills naming them delivered (line by line).
std::string OrderLines(const std::string& orderClass, const std::string& deliveryClass, const std::string& party,
                       const std::string& partyJoin, const char* date, const char* in) {
    // The parameter in completes the column names: "StockIn" gives FStockInQty and FUnStockInQty,
    // "Send" gives FSendQty and FUnSendQty. got is the delivered quantity, 0 for a line that no
    // delivery names.
    const std::string got = "IFNULL(dv.q, 0)", F = std::string("F") + in, FUn = std::string("FUn") + in;
    // dv sums deliveries per source bill and source entry before the join, so an order line
    // delivered in two parts stays one row: ordered 10, delivered 4 and 3, gives 7 delivered and 3
    // open, and at price 5 an open amount of 15. Deliveries are picked by their order's date and
    // not by their own, so one made after the range still counts. More delivered than ordered
    // gives a negative open quantity.
    return "SELECT b.FDate, b.FBillNo, " + party + ", b.FFetchDate AS " + date +
           ", i.FNumber AS FItemNum, i.FName AS FItemName, i.FModel, IFNULL(a.FName, '') AS FAuxProp, u.FName AS FUnit, "
           "u.FName AS FUnitBase, e.FQty AS FShowQty, e.FQty, " + got + " AS " + F + "Qty, " + got + " AS " + F +
           "QtyBase, e.FQty - " + got + " AS " + FUn + "Qty, e.FQty - " + got + " AS " + FUn +
           "QtyBase, emp.FName AS FEmpName, e.FPrice, e.FAmount, CASE WHEN " + got + " <> 0 THEN dv.amt * 1.0 / dv.q ELSE 0 END "
           "AS " + F + "Price, IFNULL(dv.amt, 0) AS " + F + "Amt, e.FPrice AS " + FUn + "Price, round((e.FQty - " + got +
           ") * e.FPrice, 2) AS " + FUn + "Amt FROM t_cc_stockbill b JOIN t_cc_stockbillentry e ON e.FInterID = b.FInterID "
           "JOIN t_ICItem i ON i.FItemID = e.FItemID LEFT JOIN t_MeasureUnit u ON u.FMeasureUnitID = e.FUnitID "
           "LEFT JOIN t_AuxItem a ON a.FItemID = e.FAuxPropID " + partyJoin +
           " LEFT JOIN t_Item emp ON emp.FItemID = b.FEmpID LEFT JOIN (SELECT rb.FSourceInterID, re.FSourceEntryID, "
           "SUM(re.FQty) AS q, SUM(re.FAmount) AS amt FROM t_cc_stockbill rb JOIN t_cc_stockbillentry re "
           "ON re.FInterID = rb.FInterID WHERE rb.FClassTypeID = " + deliveryClass + " AND rb.FSourceInterID IN "
           "(SELECT FInterID FROM t_cc_stockbill WHERE FClassTypeID = " + orderClass + " AND FDate >= ?1 AND FDate < ?2) "
           "GROUP BY 1, 2) dv ON dv.FSourceInterID = b.FInterID AND dv.FSourceEntryID = e.FEntryID "
           "WHERE b.FClassTypeID = " + orderClass + " AND b.FDate >= ?1 AND b.FDate < ?2 ORDER BY b.FDate, b.FBillNo, i.FNumber";
}

// party names columns of the alias that partyJoin brings in, so the two texts must be changed
// together. The class numbers are passed as text because they are written into the statement: the
// order's first, then that of the bills delivering it.
std::string PurchaseOrders10211(sqlite3*) {
    return OrderLines("1020001", "1020002", "sup.FNumber AS FSupplyNum, sup.FName AS FSupplyName",
                      "LEFT JOIN t_Supplier sup ON sup.FItemID = b.FSupplyID", "FJHDate", "StockIn");
}

// The sales side of the same statement, with customers as the party. The date argument just names
// the column made from b.FFetchDate, so here it keeps its own name, while the purchase report
// calls it FJHDate.
std::string SaleOrders10301(sqlite3*) {
    return OrderLines("1030001", "1030002", "o.FNumber AS FCustNum, o.FName AS FCustName",
                      "LEFT JOIN t_Organization o ON o.FItemID = b.FCustID", "FFetchDate", "Send");
}

// Reads FDiscountType of whatever the statement calls sl: the till lines in RetailFlow10801, the
// set k in Discounts10809. A code outside 1 to 3, or NULL, gives an empty text.
constexpr const char* kKind =
    "CASE sl.FDiscountType WHEN 1 THEN '会员折扣' WHEN 2 THEN '促销' WHEN 3 THEN '收银员让利' ELSE '' END";

// One row per till line of the range. FSaleAmount is what was charged; FAmount is quantity times
// list price. Shop and goods are inner joins and decide whether a line appears, while register,
// cashier, salesperson, supplier and member can be missing without losing it.
std::string RetailFlow10801(sqlite3*) {
    // The first literal is made a std::string because it is followed by kKind, and two char
    // pointers can't be added. FDiscRate is a percentage: 8 charged on a list price of 10 gives
    // 80. A list price of 0 gives NULL, as SQLite divides by zero without an error.
    return std::string(
               "SELECT bs.FName AS FStock, sl.FFlowNo AS FID, sl.FOperDate AS FOperDate, i.FNumber AS FNumber, "
               "i.FName AS FName, i.FModel AS FModel, sl.FBarcode AS FBrNo, IFNULL(ax.FName, '') AS FAuxiName, "
               "u.FName AS FUnitName, sl.FQty AS FQty, sl.FPrice AS FSalePrice, sl.FAmount AS FSaleAmount, "
               "sl.FRetailPrice AS FPrice, round(sl.FQty * sl.FRetailPrice, 2) AS FAmount, "
               "round(100.0 * sl.FPrice / sl.FRetailPrice, 2) AS FDiscRate, sl.FDiscountAmt AS FDiscountAmount, "
               "CASE WHEN sl.FSaleType = -1 THEN '退货' ELSE '销售' END AS FSaleWay, ") +
           kKind +
           " AS FDiscountType, cashier.FNumber AS FCashierID, cashier.FName AS FCashier, w.FNumber AS Fstocknum, "
           "w.FName AS Fstockname, IFNULL(sm.FName, '') AS FSaler, pos.FPosNo AS FPos, sp.FName AS FSupply, "
           "br.FName AS FBrand, sl.FVipCardNo AS FMemCardID, IFNULL(vm.FName, '') AS FMemName, '' AS FMemo, "
           "'' AS FVoucherNo, 0 AS FSumSort FROM t_POS_Salelist sl JOIN t_ls_branchshop bs ON bs.FItemID = sl.FBranchShopID "
           "LEFT JOIN t_Stock w ON w.FItemID = sl.FStockID LEFT JOIN t_Pos_RegPos pos ON pos.FPosID = sl.FPosID "
           "LEFT JOIN t_ls_cashier cashier ON cashier.FItemID = sl.FCashierID "
           "LEFT JOIN t_ls_salesman sm ON sm.FItemID = sl.FSalesmanID JOIN t_ICItem i ON i.FItemID = sl.FItemID "
           "LEFT JOIN t_MeasureUnit u ON u.FMeasureUnitID = i.FUnitID LEFT JOIN t_AuxItem ax ON ax.FItemID = sl.FAuxPropID "
           "LEFT JOIN t_Brand br ON br.FItemID = i.FBrandID LEFT JOIN t_Supplier sp ON sp.FItemID = i.FSupplyID "
           "LEFT JOIN t_Vip_Card vc ON vc.FCardNo = sl.FVipCardNo LEFT JOIN t_Vip_Member vm ON vm.FMemberID = vc.FMemberID "
           "WHERE sl.FOperDate >= ?1 AND sl.FOperDate < ?2 ORDER BY sl.FOperDate, sl.FFlowNo, sl.FLineNo";
}

// One row per payment, not per bill. A bill of 100 paid with 60 and 40 gives two rows, both with
// FSaleAmount 100, so that column can't be added up over the rows; FPayAmount can.
std::string CashierFlow10802(sqlite3*) {
    // The bill's amount is summed over the sale lines of the flow numbers paid in the range, with
    // no date test on the lines themselves, so a bill is counted whole. Its sign decides between
    // return and sale; a payment without sale lines has amount 0 and is shown as a sale. A payment
    // way missing from t_pos_paymenttype shows its code in place of a name.
    return "SELECT bs.FName AS FStockName, p.FFlowNo AS FID, p.FOperDate AS FOperDate, "
           "CASE WHEN bill.a < 0 THEN '退货' ELSE '销售' END AS FSaleWay, IFNULL(bill.a, 0) AS FSaleAmount, "
           "IFNULL(pt.FPayName, p.FPayWay) AS FPayWay, 1 AS FExchangeRate, p.FAmount AS FPayAmount, "
           "p.FAmount AS FPayRmbAmount, p.FCardNo AS FPayCardNo, p.FVipCardNo AS FMemCardID, IFNULL(vm.FName, '') AS FMemName, "
           "cashier.FNumber AS FCashierID, cashier.FName AS FCashier, pos.FPosNo AS FPosID, pos.FName AS FPos, '' AS FMemo, "
           "'' AS FVoucherNo, 0 AS FSumSort FROM t_POS_Paylist p JOIN t_ls_branchshop bs ON bs.FItemID = p.FBranchShopID "
           "LEFT JOIN (SELECT FFlowNo, SUM(FAmount) AS a FROM t_POS_Salelist WHERE FFlowNo IN (SELECT FFlowNo FROM "
           "t_POS_Paylist WHERE FOperDate >= ?1 AND FOperDate < ?2) GROUP BY FFlowNo) bill ON bill.FFlowNo = p.FFlowNo "
           "LEFT JOIN t_pos_paymenttype pt ON pt.FPayWay = p.FPayWay LEFT JOIN t_Pos_RegPos pos ON pos.FPosID = p.FPosID "
           "LEFT JOIN t_ls_cashier cashier ON cashier.FItemID = p.FCashierID "
           "LEFT JOIN t_Vip_Card vc ON vc.FCardNo = p.FVipCardNo LEFT JOIN t_Vip_Member vm ON vm.FMemberID = vc.FMemberID "
           "WHERE p.FOperDate >= ?1 AND p.FOperDate < ?2 ORDER BY p.FOperDate, p.FFlowNo, p.FID";
}

// Also reads the payment ways first, but from the whole table and without the range, so the
// columns don't change with the days asked for; a way unused in the range shows 0 in its column.
std::string CashierSummary10804(sqlite3* db) {
    std::string sums, cols, totals;
    for (const std::string& w : Texts(db, "SELECT DISTINCT FPayWay FROM t_pos_casherdaysum ORDER BY FPayWay")) {
        // Three lists for three levels: sums makes the columns in g, cols adds them per cashier
        // and shop, totals adds them for the last row. They come from one loop because UNION ALL
        // matches columns by position, and a different order in one list would put a total under
        // the wrong way.
        sums += "SUM(CASE WHEN FPayWay = '" + w + "' THEN FAmount ELSE 0 END) AS [Col" + w + "], ";
        cols += "SUM(g.[Col" + w + "]) AS [Col" + w + "], ";
        totals += "SUM([Col" + w + "]), ";
    }
    // g has one row per cashier key and shop, and the total reads g directly. The test that
    // FBranchShopID is a known shop therefore belongs inside g: the rows lose unknown shops
    // through their join anyway, and without the test the total would still include them. With no
    // payments the total's FRmbTotal is NULL, and the outer WHERE drops the row. FSumSort 102
    // places it last.
    return "WITH g AS MATERIALIZED (SELECT FCashierID, FBranchShopID, " + sums +
           "SUM(FAmount) AS FRmbTotal, MIN(FOperDate) AS FBDate, MAX(FOperDate) AS FEDate FROM t_POS_Paylist "
           "WHERE FOperDate >= ?1 AND FOperDate < ?2 AND FBranchShopID IN (SELECT FItemID FROM t_ls_branchshop) "
           "GROUP BY FCashierID, FBranchShopID) SELECT * FROM (SELECT c.FNumber AS FID, c.FName AS FCashierName, "
           "c.FNumber AS FCashierNumber, bs.FNumber AS FBranchShop, bs.FName AS FBranchName, '' AS FOperDate, " + cols +
           "SUM(g.FRmbTotal) AS FRmbTotal, MIN(g.FBDate) AS FBDate, MAX(g.FEDate) AS FEDate, 0 AS FSumSort FROM g "
           "JOIN t_ls_branchshop bs ON bs.FItemID = g.FBranchShopID LEFT JOIN t_ls_cashier c ON c.FItemID = g.FCashierID "
           "GROUP BY c.FNumber, c.FName, bs.FNumber, bs.FName UNION ALL SELECT '', '', '', '', '', '', " + totals +
           "SUM(FRmbTotal), MIN(FBDate), MAX(FEDate), 102 FROM g) t WHERE t.FRmbTotal IS NOT NULL "
           "ORDER BY FSumSort, FBranchShop, FID, FOperDate";
}

// One row per till line that has a known salesperson: t_ls_salesman is an inner join here, where
// RetailFlow10801 uses a left join and keeps the other lines.
std::string Commission10805(sqlite3*) {
    // The commission is rounded per line: 200 at rate 0.05 gives 10.00. Any total of it is
    // therefore a sum of rounded cents and can differ slightly from the rate applied to the summed
    // amount.
    return "SELECT '' AS FEmpNo, '' AS FEmpName, sm.FNumber AS Fsalemanno, sm.FName AS Fsalemanname, i.FNumber AS Fitemno, "
           "i.FName AS Fitemname, i.FBarcode AS Fbarcode, u.FName AS FunitName, '按销售金额' AS FdivideType, "
           "sm.FCommissionRate AS FreturnRate, bs.FNumber AS Fbranchno, bs.FName AS Fbranchname, sl.FFlowNo AS Fbillno, "
           "sl.FQty AS FQty, sl.FAmount AS FSalemoney, round(sl.FAmount * sm.FCommissionRate, 2) AS FdivideAmt, "
           "'' AS FcustomerNo, '' AS FcustomerName, sl.FVipCardNo AS FVipNo, IFNULL(vm.FName, '') AS FVipName, "
           "'' AS FbusinessmanNo, '' AS FbusinessmanName, i.FSalePrice AS Fretailprice, i.FRetailPrice AS Fsaleprice, "
           "i.FVipPrice AS FVipprice, 0 AS FSumSort FROM t_POS_Salelist sl JOIN t_ls_salesman sm ON sm.FItemID = sl.FSalesmanID "
           "JOIN t_ls_branchshop bs ON bs.FItemID = sl.FBranchShopID JOIN t_ICItem i ON i.FItemID = sl.FItemID "
           "LEFT JOIN t_MeasureUnit u ON u.FMeasureUnitID = i.FUnitID LEFT JOIN t_Vip_Card vc ON vc.FCardNo = sl.FVipCardNo "
           "LEFT JOIN t_Vip_Member vm ON vm.FMemberID = vc.FMemberID WHERE sl.FOperDate >= ?1 AND sl.FOperDate < ?2 "
           "ORDER BY sm.FNumber, sl.FOperDate, sl.FFlowNo, sl.FLineNo";
}

// Sums promoted till lines per goods. The columns of a single bill (number, shop, date, cashier)
// are empty texts that keep the column list of the report at this level of detail.
std::string Promotions10808(sqlite3*) {
    // A line counts if its promotion is not 0 and exists in t_ls_Promotion. The list amount is
    // rounded per line and then summed: two lines of 0.42 at 0.30 are 0.126 each, so 0.13 twice
    // and 0.26, where rounding the sum would give 0.25. Positions 6 to 11 in GROUP BY and ORDER BY
    // are number, name, model, auxiliary property, barcode and unit, and shift if a column is
    // added before them.
    return "SELECT '' AS FBillNo, '' AS FDiscType, '' AS FStock, '' AS FFlowNo, '' AS FOperDate, i.FNumber AS FNumber, "
           "i.FName AS FName, i.FModel AS FModel, IFNULL(ax.FName, '') AS FAuxiName, i.FBarcode AS FBarcode, "
           "u.FName AS FUnitName, SUM(q) AS FQty, CASE WHEN SUM(q) = 0 THEN 0 ELSE round(SUM(a) * 1.0 / SUM(q), 2) END "
           "AS FSalePrice, SUM(a) AS FSaleAmount, NULL AS FOldPrice, SUM(r) AS FAmount, SUM(d) AS FDiscAmt, '' AS FSaleWay, "
           "'' AS FCashier, '' AS FSaleman, '' AS FPosNo, '' AS FVipNo, '' AS FVipName, '' AS FSupply, "
           "IFNULL(br.FName, '') AS FBrand, 0 AS FSumSort FROM (SELECT FItemID, FAuxPropID, SUM(FQty) AS q, "
           "SUM(FAmount) AS a, SUM(round(FQty * FRetailPrice, 2)) AS r, SUM(FDiscountAmt) AS d FROM t_POS_Salelist "
           "WHERE FOperDate >= ?1 AND FOperDate < ?2 AND FPromotionID <> 0 AND FPromotionID IN "
           "(SELECT FPromotionID FROM t_ls_Promotion) AND FBranchShopID IN (SELECT FItemID FROM t_ls_branchshop) "
           "GROUP BY 1, 2) a JOIN t_ICItem i ON i.FItemID = a.FItemID LEFT JOIN t_MeasureUnit u ON u.FMeasureUnitID = i.FUnitID "
           "LEFT JOIN t_AuxItem ax ON ax.FItemID = a.FAuxPropID LEFT JOIN t_Brand br ON br.FItemID = i.FBrandID "
           "GROUP BY FBrand, 6, 7, 8, 9, 10, 11 ORDER BY FBrand, 6, 7, 8, 9, 10, 11";
}

// The discounted lines of the range with their shop's and goods' names and
// their list-price amount (k, once), joined to the other names for the line
// rows and summed per cashier key before the cashiers' names are joined for
// the subtotals and the total.
std::string Discounts10809(sqlite3*) {
    // FSumSort marks the level: 0 for a line, 101 for a cashier's subtotal, 102 for the total. The
    // CASE in ORDER BY sends the total to the end first; within a cashier number, 0 before 101
    // then puts the subtotal under its lines. HAVING COUNT(*) > 0 suppresses the total when there
    // are no lines. FDiscRate is a fraction here, 0.8 for 8 on 10, unlike the percentage in
    // RetailFlow10801.
    return std::string(
               "WITH k AS MATERIALIZED (SELECT sl.FCashierID, S.FName AS FStock, sl.FPosID, sl.FSalesmanID, "
               "i.FNumber, i.FName, i.FModel, i.FUnitID, sl.FAuxPropID, sl.FFlowNo, sl.FDiscountType, sl.FOperDate, "
               "sl.FBarcode, sl.FQty, sl.FPrice, sl.FAmount, sl.FRetailPrice, round(sl.FQty * sl.FRetailPrice, 2) AS r, "
               "sl.FDiscountAmt FROM t_POS_Salelist sl JOIN t_ls_branchshop S ON S.FItemID = sl.FBranchShopID "
               "JOIN t_ICItem i ON i.FItemID = sl.FItemID WHERE sl.FOperDate >= ?1 AND sl.FOperDate < ?2 "
               "AND sl.FDiscountType = 3), g AS (SELECT c.FNumber AS FCashierNo, c.FName AS FCashierName, "
               "TOTAL(x.q) AS q, TOTAL(x.a) AS a, TOTAL(x.r) AS r, TOTAL(x.d) AS d FROM (SELECT FCashierID, "
               "TOTAL(FQty) AS q, TOTAL(FAmount) AS a, TOTAL(r) AS r, TOTAL(FDiscountAmt) AS d FROM k GROUP BY FCashierID) x "
               "LEFT JOIN t_ls_cashier c ON c.FItemID = x.FCashierID GROUP BY 1, 2) "
               "SELECT * FROM (SELECT cashier.FNumber AS FCashierNo, cashier.FName AS FCashierName, sl.FStock, "
               "sl.FFlowNo AS FFlowNo, ") +
           kKind +
           " AS FDiscType, sl.FOperDate AS FOperDate, sl.FNumber, sl.FName, sl.FModel, IFNULL(ax.FName, '') AS FAuxiName, "
           "sl.FBarcode AS FBarcode, u.FName AS FUnitName, sl.FQty AS FQty, sl.FPrice AS FSalePrice, "
           "sl.FAmount AS FSaleAmount, sl.FRetailPrice AS FOldPrice, sl.r AS FAmount, sl.FDiscountAmt AS FDiscAmt, "
           "round(1.0 * sl.FPrice / sl.FRetailPrice, 4) AS FDiscRate, cashier.FMinDiscount AS FCashRate, "
           "IFNULL(sm.FName, '') AS FSaleman, pos.FPosNo AS FPosNo, 0 AS FSumSort FROM k sl "
           "LEFT JOIN t_Pos_RegPos pos ON pos.FPosID = sl.FPosID LEFT JOIN t_ls_cashier cashier ON cashier.FItemID = sl.FCashierID "
           "LEFT JOIN t_ls_salesman sm ON sm.FItemID = sl.FSalesmanID LEFT JOIN t_MeasureUnit u ON u.FMeasureUnitID = sl.FUnitID "
           "LEFT JOIN t_AuxItem ax ON ax.FItemID = sl.FAuxPropID "
           "UNION ALL SELECT FCashierNo, FCashierName, '', '', '', '', '', '小计', '', '', '', '', q, NULL, a, NULL, r, d, "
           "NULL, NULL, '', '', 101 FROM g UNION ALL SELECT '', '', '', '', '', '', '', '合计', '', '', '', '', SUM(q), "
           "NULL, SUM(a), NULL, SUM(r), SUM(d), NULL, NULL, '', '', 102 FROM g HAVING COUNT(*) > 0) "
           "ORDER BY CASE WHEN FSumSort = 102 THEN 1 ELSE 0 END, FCashierNo, FSumSort, FOperDate, FFlowNo";
}

// Summary rows only: the discounted lines summed per cashier key before the
// cashiers' names are joined, the sums per cashier number and name, then
// the total of them (none without lines).
std::string DiscountSums10809(sqlite3*) {
    // The two IN tests stand for the inner joins to shop and goods in Discounts10809: they keep
    // the same lines without fetching names, so the sums of both cases agree. The column list
    // matches that statement in names and order, with empty texts or NULL where a sum has no
    // value. FSumSort can lead the ordering here because there are no line rows to keep beside
    // their subtotals.
    return "WITH g AS MATERIALIZED (SELECT c.FNumber AS FCashierNo, c.FName AS FCashierName, TOTAL(x.q) AS q, "
           "TOTAL(x.a) AS a, TOTAL(x.r) AS r, TOTAL(x.d) AS d FROM (SELECT FCashierID, TOTAL(FQty) AS q, "
           "TOTAL(FAmount) AS a, TOTAL(round(FQty * FRetailPrice, 2)) AS r, TOTAL(FDiscountAmt) AS d "
           "FROM t_POS_Salelist WHERE FOperDate >= ?1 AND FOperDate < ?2 AND FDiscountType = 3 "
           "AND FBranchShopID IN (SELECT FItemID FROM t_ls_branchshop) AND FItemID IN (SELECT FItemID FROM t_ICItem) "
           "GROUP BY FCashierID) x LEFT JOIN t_ls_cashier c ON c.FItemID = x.FCashierID GROUP BY 1, 2) "
           "SELECT * FROM (SELECT FCashierNo, FCashierName, '' AS FStock, '' AS FFlowNo, '' AS FDiscType, "
           "'' AS FOperDate, '' AS FNumber, '小计' AS FName, '' AS FModel, '' AS FAuxiName, '' AS FBarcode, "
           "'' AS FUnitName, q AS FQty, NULL AS FSalePrice, a AS FSaleAmount, NULL AS FOldPrice, r AS FAmount, "
           "d AS FDiscAmt, NULL AS FDiscRate, NULL AS FCashRate, '' AS FSaleman, '' AS FPosNo, 101 AS FSumSort FROM g "
           "UNION ALL SELECT '', '', '', '', '', '', '', '合计', '', '', '', '', SUM(q), NULL, SUM(a), NULL, SUM(r), "
           "SUM(d), NULL, NULL, '', '', 102 FROM g HAVING COUNT(*) > 0) ORDER BY FSumSort, FCashierNo";
}

// One row per transfer entry with FDirection 1. On such a row the bill's warehouse is the sending
// side and the entry's warehouse the receiving side.
std::string Transfers10601(sqlite3*) {
    // A shop is found through the parent of the warehouse, not the warehouse itself: FStockID of
    // the shop equals FParentID of the stock. Both sides are inner joins, so a transfer appears
    // only when sender and receiver each belong to a shop. The check is a left join on bill and
    // entry; a line without one shows quantity 0, no date and the same status text as any status
    // other than 1.
    return "SELECT b.FDate AS Fdate, b.FBillNo AS Fbillno, os.FName AS FoutBranch, wo.FName AS Foutstock, "
           "bs.FName AS FinBranch, wi.FName AS Finstock, i.FNumber AS FitemNum, i.FName AS Fitemname, i.FModel AS Fmodel, "
           "IFNULL(ax.FName, '') AS Faux, i.FBarcode AS Fbarcode, u.FName AS FunitName, e.FQty AS Foutqty, "
           "IFNULL(tc.FCheckQty, 0) AS Fcheckqty, CASE WHEN tc.FStatus = 1 THEN '已传输' ELSE '未传输' END AS Fstatus, "
           "tc.FCheckDate AS Fcheckdate, cashier.FName AS Fchecker, 0 AS FSumSort FROM t_cc_stockbill b "
           "JOIN t_cc_stockbillentry e ON e.FInterID = b.FInterID AND e.FDirection = 1 "
           "JOIN t_Stock wo ON wo.FItemID = b.FStockID JOIN t_ls_branchshop os ON os.FStockID = wo.FParentID "
           "JOIN t_Stock wi ON wi.FItemID = e.FStockID JOIN t_ls_branchshop bs ON bs.FStockID = wi.FParentID "
           "JOIN t_ICItem i ON i.FItemID = e.FItemID LEFT JOIN t_MeasureUnit u ON u.FMeasureUnitID = i.FUnitID "
           "LEFT JOIN t_AuxItem ax ON ax.FItemID = e.FAuxPropID "
           "LEFT JOIN t_ls_TransferCheck tc ON tc.FInterID = e.FInterID AND tc.FEntryID = e.FEntryID "
           "LEFT JOIN t_ls_cashier cashier ON cashier.FItemID = tc.FCheckerID "
           "WHERE b.FClassTypeID = 1040003 AND b.FDate >= ?1 AND b.FDate < ?2 ORDER BY b.FDate, b.FBillNo, e.FEntryID";
}

// A card with its member, type and customer (c, m, t, o) and the branch of
// a log or till row (bs, st).
std::string Card(const std::string& card, const std::string& shop) {
    // card and shop are column expressions of a table already in the FROM clause. Card and member
    // are inner joins, so a row with an unknown card disappears; type, customer and shop may be
    // missing. A caller can't use c, m, t, o, bs or st for other tables, which is why the
    // statements around it write un, ca and su.
    return " JOIN t_Vip_Card c ON c.FCardNo = " + card + " JOIN t_Vip_Member m ON m.FMemberID = c.FMemberID "
           "LEFT JOIN T_Pos_VipType t ON t.Ftypeid = c.FTypeID LEFT JOIN t_Organization o ON o.FItemID = c.FCustID "
           "LEFT JOIN t_ls_branchshop bs ON bs.FItemID = " + shop + " LEFT JOIN t_Stock st ON st.FItemID = bs.FStockID";
}

// The log's values are decimals of two places: they and their differences
// are taken as SQLite works them out (to a double's precision; the bench
// checks the sums to the cent), with no rounding per value.
std::string CardChanges10901(sqlite3*) {
    // The money a log line moved: 0.0 for FType 3, whatever its FAmount holds, so that such lines
    // change points and not the balance. The outer brackets are needed because the text is also
    // used behind a minus sign and before "<> 0".
    const std::string v = "(CASE WHEN l.FType = 3 THEN 0.0 ELSE l.FAmount END)";
    // The log stores the balance after each change, so the balance before is taken back from it:
    // 150 after a change of 50 was 100. max with two arguments is SQLite's per-row function and
    // splits the change by sign: 50 gives 50 and 0, -30 gives 0 and 30. The range is the current
    // calendar month, written in as text in place of ?1 and ?2, because this filter asks for a
    // year and a month. Lines that move neither money nor points are left out.
    return "SELECT l.FDate, st.FName AS FBranchName, c.FCardNo AS FCardId, t.type_name AS FCardType, m.FName AS FVipName, "
           "IFNULL(o.FNumber, '') AS Fcustnum, IFNULL(o.FName, '') AS Fcustname, CASE l.FType WHEN 1 THEN '充值' "
           "WHEN 2 THEN '消费' WHEN 3 THEN '积分' WHEN 4 THEN '礼品兑换' ELSE '调整' END AS DoType, "
           "CASE WHEN IFNULL(l.FBillNo, '') <> '' THEN l.FBillNo ELSE IFNULL(l.FFlowNo, '') END AS FBillNo, "
           "l.FBalance - " + v + " AS FCardAmount, l.FPointBalance - l.FPoints AS FVipNum, "
           "max(" + v + ", 0.0) AS FAdjustCardAmountAdd, max(-" + v + ", 0.0) AS FAdjustCardAmountDec, "
           "l.FPoints AS FAdjustVipNum, l.FBalance AS FResidualCardAmount, l.FPointBalance AS FResidualVipNum, "
           "IFNULL(ca.FName, u.FName) AS FCashierName, l.FID AS FSeq FROM t_Vip_CardLog l" + Card("l.FCardNo", "l.FBranchShopID") +
           " LEFT JOIN t_ls_cashier ca ON ca.FItemID = l.FOperatorID LEFT JOIN t_User u ON u.FUserID = l.FOperatorID "
           "WHERE l.FDate >= '" + MonthStart(0) + "' AND l.FDate < '" + MonthStart(1) + "' AND (" + v +
           " <> 0 OR l.FPoints <> 0) ORDER BY c.FCardNo, l.FID";
}

// The member lines of the range summed per card in one pass, each line
// joined only to what is taken at its level (its branch and salesperson);
// the card, member and type joined to the card's sums.
std::string MemberSpending10902(sqlite3*) {
    // FAmount is the price before discount, charged plus discount: 80 and 20 give 100. ftimes
    // counts distinct flow numbers, so a bill of three lines is one visit. MAX picks a single
    // branch and salesperson, the last by text order, for a card used at several. The test "<> ''"
    // also drops lines whose card number is NULL.
    return "SELECT c.FCardNo AS FNo, c.FCardNo AS FVipNo, m.FName AS FVipName, t.type_name AS Ftype_name, "
           "g.b AS FBranchName, g.a + g.d AS FAmount, g.a AS FpayAmount, g.d AS FDiscountAmount, g.n AS ftimes, "
           "m.FBirthday AS vip_birthday, m.FMobile AS vip_mobile, m.FTel AS FVipTel, m.FAddress AS FVipAdd, "
           "g.e AS FEmpName FROM (SELECT s.FVipCardNo AS card, SUM(s.FAmount) AS a, SUM(s.FDiscountAmt) AS d, "
           "COUNT(DISTINCT s.FFlowNo) AS n, MAX(st.FName) AS b, MAX(sm.FName) AS e FROM t_POS_Salelist s "
           "LEFT JOIN t_ls_branchshop bs ON bs.FItemID = s.FBranchShopID LEFT JOIN t_Stock st ON st.FItemID = bs.FStockID "
           "LEFT JOIN t_ls_salesman sm ON sm.FItemID = s.FSalesmanID WHERE s.FOperDate >= ?1 AND s.FOperDate < ?2 "
           "AND s.FVipCardNo <> '' AND s.FItemID IN (SELECT FItemID FROM t_ICItem) GROUP BY s.FVipCardNo) g "
           "JOIN t_Vip_Card c ON c.FCardNo = g.card JOIN t_Vip_Member m ON m.FMemberID = c.FMemberID "
           "LEFT JOIN T_Pos_VipType t ON t.Ftypeid = c.FTypeID ORDER BY c.FCardNo";
}

std::string MemberLines10903(sqlite3*) {
    // FAmount is the charged amount plus the discount, not quantity times list price as in
    // RetailFlow10801, so the two can differ. The discount text has its own CASE instead of kKind:
    // code 3 gives an empty text here. The condition on FVipCardNo leaves out lines without a card
    // before they reach the joins of Card.
    return "SELECT c.FCardNo AS FMemCardID, m.FName AS FMemName, s.FOperDate, st.FName AS FStock, s.FFlowNo AS FID, "
           "i.FNumber, i.FName, i.FModel, s.FBarcode AS FBrNo, IFNULL(a.FName, '') AS FAuxiName, un.FName AS FUnitName, "
           "s.FQty, s.FPrice AS FSalePrice, s.FAmount AS FSaleAmount, s.FRetailPrice AS FPrice, "
           "s.FAmount + s.FDiscountAmt AS FAmount, s.FDiscountAmt AS FDiscountAmount, "
           "CASE WHEN s.FSaleType = -1 THEN '退货' ELSE '销售' END AS FSaleWay, IFNULL(o.FNumber, '') AS Fcustnum, "
           "IFNULL(o.FName, '') AS Fcustname, CASE s.FDiscountType WHEN 1 THEN '会员折扣' WHEN 2 THEN '促销' ELSE '' END "
           "AS FDiscountType, ca.FName AS FCashier, IFNULL(sm.FName, '') AS FSaler, p.FPosNo AS FPos, "
           "IFNULL(su.FName, '') AS FSupply, IFNULL(br.FName, '') AS FBrand FROM t_POS_Salelist s" +
           Card("s.FVipCardNo", "s.FBranchShopID") +
           " JOIN t_ICItem i ON i.FItemID = s.FItemID LEFT JOIN t_MeasureUnit un ON un.FMeasureUnitID = i.FUnitID "
           "LEFT JOIN t_AuxItem a ON a.FItemID = s.FAuxPropID LEFT JOIN t_ls_cashier ca ON ca.FItemID = s.FCashierID "
           "LEFT JOIN t_ls_salesman sm ON sm.FItemID = s.FSalesmanID LEFT JOIN t_Pos_RegPos p ON p.FPosID = s.FPosID "
           "LEFT JOIN t_Supplier su ON su.FItemID = i.FSupplyID LEFT JOIN t_Brand br ON br.FItemID = i.FBrandID "
           "WHERE s.FVipCardNo <> '' AND s.FOperDate >= ?1 AND s.FOperDate < ?2 "
           "ORDER BY c.FCardNo, s.FOperDate, s.FFlowNo, s.FLineNo";
}

std::string Gifts10904(sqlite3*) {
    // Log lines of FType 4. The sign of the points is turned, so a line that took 50 points off
    // the card shows 50. Goods are a left join, and a gift without a goods record is shown by its
    // FGiftName; as the ordering uses the joined number itself, which is then NULL, SQLite lists
    // such gifts first.
    return "SELECT IFNULL(i.FNumber, '') AS FNumber, IFNULL(i.FName, l.FGiftName) AS FName, IFNULL(i.FModel, '') AS FModel, "
           "'' AS FAuxiName, IFNULL(un.FName, '') AS FUnitName, l.FQty, -l.FPoints AS FVipNum, l.FDate AS FOperDate, "
           "c.FCardNo AS FCardID, m.FName AS FVipName, t.type_name AS FTypeName, st.FNumber AS FStockNo, "
           "st.FName AS FStockName FROM t_Vip_CardLog l" + Card("l.FCardNo", "l.FBranchShopID") +
           " LEFT JOIN t_ICItem i ON i.FItemID = l.FItemID LEFT JOIN t_MeasureUnit un ON un.FMeasureUnitID = i.FUnitID "
           "WHERE l.FType = 4 AND l.FDate >= ?1 AND l.FDate < ?2 ORDER BY i.FNumber, l.FDate";
}

std::string TopUps10905(sqlite3*) {
    // Log lines of FType 1. FOperatorID is looked up both among cashiers and among users, and
    // IFNULL prefers the cashier: if the same key exists in both tables, the cashier's name is
    // shown. CardChanges10901 resolves it in the same way.
    return "SELECT c.FCardNo AS FCardID, m.FName AS FVipName, t.type_name AS FTypeName, l.FAmount AS FPlusAmt, "
           "l.FRealAmount AS FPlusRealAmt, l.FDate AS FOperDate, IFNULL(ca.FName, u.FName) AS FOperman, "
           "st.FNumber AS FStockNo, st.FName AS FStockName FROM t_Vip_CardLog l" + Card("l.FCardNo", "l.FBranchShopID") +
           " LEFT JOIN t_User u ON u.FUserID = l.FOperatorID LEFT JOIN t_ls_cashier ca ON ca.FItemID = l.FOperatorID "
           "WHERE l.FType = 1 AND l.FDate >= ?1 AND l.FDate < ?2 ORDER BY c.FCardNo, l.FDate";
}

std::string SaleBills10302(sqlite3*) {
    // The amount without tax, rounded to cents and written into the statement wherever it is
    // needed, so price, net and tax of a line agree: 113 at rate 0.13 gives net 100 and tax 13,
    // and for 3 pieces a price of 33.3333 taken from the rounded net.
    const std::string net = "round(e.FAmount / (1 + e.FTaxRate), 2)", q = "e.FQty";
    // One row per entry of the bills of classes 1030002 and 1030003. Quantities and amounts are
    // shown as stored for both classes, where SummedSales turns the sign of 1030003. FIsFree moves
    // a quantity to the free or the paid column, with 0 in the other. Price and quantity appear
    // twice with the same value, once for the bill's unit and once for the base unit.
    return "SELECT b.FDate, i.FNumber AS FItemNum, i.FName AS FItemName, i.FModel, IFNULL(a.FName, '') AS FAuxProp, "
           "o.FNumber AS FCustNum, o.FName AS FCustName, bt.FName AS FClassTypeName, b.FBillNo, u.FName AS FUnit, "
           "e.FQty AS FShowQty, CASE WHEN e.FIsFree = 0 THEN e.FQty ELSE 0 END AS FShowQtyNotFree, "
           "CASE WHEN e.FIsFree = 1 THEN e.FQty ELSE 0 END AS FShowQtyFree, u.FName AS FUnitBase, e.FQty, "
           "CASE WHEN e.FIsFree = 0 THEN e.FQty ELSE 0 END AS FQtyNotFree, CASE WHEN e.FIsFree = 1 THEN e.FQty ELSE 0 END "
           "AS FQtyFree, s.FName AS FStockName, b.FNote, CASE WHEN e.FQty <> 0 THEN round(" + net + " / e.FQty, 4) ELSE 0 END "
           "AS FDiscountPrice, CASE WHEN e.FQty <> 0 THEN round(" + net + " / e.FQty, 4) ELSE 0 END AS FDiscountPriceBase, "
           "0 AS FDiscountAmount, " + net + " AS FAmount, e.FAmount - " + net + " AS FTaxAmount, e.FAmount AS FInTaxAmount "
           "FROM t_cc_stockbill b JOIN t_cc_stockbillentry e ON e.FInterID = b.FInterID JOIN t_ICItem i ON i.FItemID = e.FItemID "
           "LEFT JOIN t_MeasureUnit u ON u.FMeasureUnitID = e.FUnitID LEFT JOIN t_AuxItem a ON a.FItemID = e.FAuxPropID "
           "LEFT JOIN t_Organization o ON o.FItemID = b.FCustID LEFT JOIN t_cc_BillType bt ON bt.FClassTypeID = b.FClassTypeID "
           "LEFT JOIN t_Stock s ON s.FItemID = e.FStockID WHERE b.FClassTypeID IN (1030002, 1030003) AND b.FDate >= ?1 "
           "AND b.FDate < ?2 ORDER BY b.FDate, b.FBillNo, i.FNumber";
}

// An account per customer: one opening row, then each movement of the range with the balance after
// it. A customer without movements still gets the opening row, since t_Organization drives that
// half.
std::string Receivables10503(sqlite3*) {
    // mv gathers movements of any date: those before ?1 go into the opening balance, those from ?1
    // to ?2 become rows. The balance grows by FRec and falls by FNet and FAd: opening 100, a bill
    // of 50 and a receipt of 30 give 100, 150, 120. The opening row brings its whole balance as
    // FChange, so one running sum covers both kinds. It needs FSort first to start there, and FSrc
    // to separate a stock bill and a fund bill with the same FInterID.
    return "WITH mv AS MATERIALIZED (SELECT b.FCustID, b.FDate, b.FInterID, bt.FName AS FClassTypeName, b.FBillNo, "
           "(CASE WHEN b.FClassTypeID = 1030003 THEN -1 ELSE 1 END) * IFNULL((SELECT SUM(e.FAmount) FROM t_cc_stockbillentry e "
           "WHERE e.FInterID = b.FInterID), 0) AS FRec, 0 AS FNet, 0 AS FAd, b.FDeptID, b.FEmpID, IFNULL(b.FNote, '') AS FNote, 0 AS FSrc "
           "FROM t_cc_stockbill b JOIN t_cc_BillType bt ON bt.FClassTypeID = b.FClassTypeID "
           "WHERE b.FClassTypeID IN (1030002, 1030003) AND b.FCustID > 0 UNION ALL SELECT f.FCustID, f.FDate, f.FInterID, "
           "bt.FName, f.FBillNo, CASE WHEN f.FClassTypeID = 2010005 THEN f.FAmount ELSE 0 END, "
           "CASE WHEN f.FClassTypeID = 2010001 THEN f.FAmount ELSE 0 END, CASE WHEN f.FClassTypeID = 2010004 THEN f.FAmount "
           "ELSE 0 END, f.FDeptID, f.FEmpID, IFNULL(f.FNote, ''), 1 FROM t_cc_fundbill f JOIN t_cc_BillType bt "
           "ON bt.FClassTypeID = f.FClassTypeID WHERE f.FCustID > 0 AND f.FClassTypeID IN (2010001, 2010004, 2010005)) "
           "SELECT r.FDate, r.FCustNumber, r.FCustName, r.FClassTypeName, r.FID, r.FBegAmt, r.FadAmt, r.FRecAmt, "
           "r.FNetAmt, SUM(r.FChange) OVER (PARTITION BY r.FCustID ORDER BY r.FSort, r.FDate, r.FInterID, r.FSrc "
           "ROWS UNBOUNDED PRECEDING) AS FEndAmt, r.FDeptName, r.FEmpName, r.FNote, r.FSort, r.FInterID "
           "FROM (SELECT substr(?1, 1, 10) AS FDate, o.FItemID AS FCustID, o.FNumber AS FCustNumber, o.FName AS FCustName, "
           "'期初余额' AS FClassTypeName, '' AS FID, o.FBegBalance + IFNULL(SUM(CASE WHEN m.FDate < ?1 THEN m.FRec - m.FNet "
           "- m.FAd ELSE 0 END), 0) AS FBegAmt, 0 AS FadAmt, 0 AS FRecAmt, 0 AS FNetAmt, o.FBegBalance + "
           "IFNULL(SUM(CASE WHEN m.FDate < ?1 THEN m.FRec - m.FNet - m.FAd ELSE 0 END), 0) AS FChange, '' AS FDeptName, "
           "'' AS FEmpName, '' AS FNote, 0 AS FSort, 0 AS FInterID, 0 AS FSrc FROM t_Organization o LEFT JOIN mv m "
           "ON m.FCustID = o.FItemID GROUP BY o.FItemID, o.FNumber, o.FName, o.FBegBalance UNION ALL SELECT m.FDate, "
           "o.FItemID, o.FNumber, o.FName, m.FClassTypeName, m.FBillNo, 0, m.FAd, m.FRec, m.FNet, m.FRec - m.FNet - m.FAd, "
           "IFNULL(dept.FName, ''), IFNULL(emp.FName, ''), m.FNote, 1, m.FInterID, m.FSrc FROM mv m JOIN t_Organization o "
           "ON o.FItemID = m.FCustID LEFT JOIN t_Item emp ON emp.FItemID = m.FEmpID LEFT JOIN t_Item dept "
           "ON dept.FItemID = m.FDeptID WHERE m.FDate >= ?1 AND m.FDate < ?2) r "
           "ORDER BY r.FCustNumber, r.FCustID, r.FSort, r.FDate, r.FInterID, r.FSrc";
}

// Two halves over the same settlement table: sale bills with what has been settled against them,
// and receipts with what has been used of them. t_cc_fundcheck links the two, read by FBillInterID
// for the first and by FFundInterID for the second.
std::string ReceivableBalance10504(sqlite3*) {
    // Settlements are summed per bill before the join, so a bill settled twice stays one row: 500
    // with 200 and 100 settled shows 300 and leaves 200. Fcheckbillno can show one number, the
    // greatest by text order, even if several documents took part. Settlements have no date limit
    // here, unlike those in PayableBalance10506. A document without any shows 0, an empty number
    // and a NULL date.
    return "SELECT * FROM (SELECT b.FDate, o.FNumber AS Fsupno, o.FName AS Fsupname, bt.FName AS Fbilltypename, "
           "b.FBillNo AS Fbillno, IFNULL((SELECT MAX(f.FBillNo) FROM t_cc_fundcheck k JOIN t_cc_fundbill f "
           "ON f.FInterID = k.FFundInterID WHERE k.FBillInterID = b.FInterID), '') AS Fcheckbillno, b.FAllAmount AS Fbillamt, "
           "IFNULL(k.a, 0) AS Fbillcheckamt, b.FAllAmount - IFNULL(k.a, 0) AS Fbillyueamt, k.d AS Fcheckdate "
           "FROM t_cc_stockbill b JOIN t_Organization o ON o.FItemID = b.FCustID JOIN t_cc_BillType bt "
           "ON bt.FClassTypeID = b.FClassTypeID LEFT JOIN (SELECT FBillInterID, SUM(FAmount) AS a, MAX(FDate) AS d "
           "FROM t_cc_fundcheck GROUP BY 1) k ON k.FBillInterID = b.FInterID WHERE b.FClassTypeID = 1030002 "
           "AND b.FDate >= ?1 AND b.FDate < ?2 UNION ALL SELECT f.FDate, o.FNumber, o.FName, bt.FName, f.FBillNo, "
           "IFNULL((SELECT MAX(b.FBillNo) FROM t_cc_fundcheck k JOIN t_cc_stockbill b ON b.FInterID = k.FBillInterID "
           "WHERE k.FFundInterID = f.FInterID), ''), f.FAmount, IFNULL(k.a, 0), f.FAmount - IFNULL(k.a, 0), k.d "
           "FROM t_cc_fundbill f JOIN t_Organization o ON o.FItemID = f.FCustID JOIN t_cc_BillType bt "
           "ON bt.FClassTypeID = f.FClassTypeID LEFT JOIN (SELECT FFundInterID, SUM(FAmount) AS a, MAX(FDate) AS d "
           "FROM t_cc_fundcheck GROUP BY 1) k ON k.FFundInterID = f.FInterID WHERE f.FClassTypeID = 2010001 "
           "AND f.FDate >= ?1 AND f.FDate < ?2) r ORDER BY r.FDate, r.Fbillno";
}

// Income and expenditure by a key of the fund bills: its opening balance,
// then each bill of the range with the balance after it.
std::string FundFlow(const char* nameField, const char* keys, const char* billKey) {
    // keys is a bracketed subquery that must return FKey, FNumber, FName and FBegin; billKey is
    // the column of t_cc_fundbill holding the same key. nameField merely names the output column.
    const std::string k = billKey;
    // Classes 2010001 and 2010004 add, 2010002 and 2010003 subtract. The list of the four has to
    // stay in both places, because the ELSE would subtract any other class. g.o is FBegin plus the
    // movements before ?1, and the window sum is added to it: 1000, then 200 in and 50 out, shows
    // 1000, 1200, 1150. Its ORDER BY ends in FInterID so that bills of the same moment get
    // balances of their own. A key without bills keeps its opening row.
    return "WITH g AS MATERIALIZED (SELECT g.FKey, g.FNumber, g.FName, g.FBegin + IFNULL((SELECT SUM(CASE WHEN "
           "p.FClassTypeID IN (2010001, 2010004) THEN p.FAmount ELSE -p.FAmount END) FROM t_cc_fundbill p WHERE p." + k +
           " = g.FKey AND p.FClassTypeID IN (2010001, 2010002, 2010003, 2010004) AND p.FDate < ?1), 0) AS o FROM " + keys +
           " g) SELECT * FROM (SELECT g.FNumber AS FKeyNumber, g.FName AS " + nameField + ", ?1 AS Fdate, '' AS FBillNo, "
           "'期初余额' AS FClassType, g.o AS FInitAmt, 0 AS FInCome, 0 AS FExpenditure, g.o AS FBalAmt, '' AS Fbranchname, "
           "'' AS FNote, '' AS FArApName, '' AS FDptName, '' AS FEmpName, 0 AS FSort, 0 AS FInterID FROM g "
           "UNION ALL SELECT g.FNumber, g.FName, f.FDate, f.FBillNo, bt.FName, 0, CASE WHEN f.FClassTypeID IN "
           "(2010001, 2010004) THEN f.FAmount ELSE 0 END, CASE WHEN f.FClassTypeID IN (2010002, 2010003) THEN f.FAmount "
           "ELSE 0 END, g.o + SUM(CASE WHEN f.FClassTypeID IN (2010001, 2010004) THEN f.FAmount ELSE -f.FAmount END) "
           "OVER (PARTITION BY g.FKey ORDER BY f.FDate, f.FInterID), IFNULL(st.FName, ''), IFNULL(f.FNote, ''), "
           "IFNULL(o.FName, IFNULL(sp.FName, '')), IFNULL(d.FName, ''), IFNULL(emp.FName, ''), 1, f.FInterID "
           "FROM t_cc_fundbill f JOIN g ON g.FKey = f." + k + " JOIN t_cc_BillType bt ON bt.FClassTypeID = f.FClassTypeID "
           "LEFT JOIN t_Stock st ON st.FItemID = f.FBranchID LEFT JOIN t_Organization o ON o.FItemID = f.FCustID "
           "LEFT JOIN t_Supplier sp ON sp.FItemID = f.FSupplyID LEFT JOIN t_Item d ON d.FItemID = f.FDeptID "
           "LEFT JOIN t_Item emp ON emp.FItemID = f.FEmpID WHERE f.FClassTypeID IN (2010001, 2010002, 2010003, 2010004) "
           "AND f.FDate >= ?1 AND f.FDate < ?2) r ORDER BY r.FKeyNumber, r.FSort, r.Fdate, r.FInterID";
}

// The flow per account. FBegBalance is the starting figure, to which FundFlow adds the bills dated
// before the range.
std::string AccountFlow10505(sqlite3*) {
    return FundFlow("FAcctName", "(SELECT FAccountID AS FKey, FNumber, FName, FBegBalance AS FBegin FROM t_cc_Account)",
                    "FAccountID");
}

// The flow per item of class 13 in t_Item. These have no starting balance, so FBegin is 0 and the
// opening row consists of the earlier bills alone.
std::string MethodFlow10507(sqlite3*) {
    return FundFlow("FStyleName", "(SELECT FItemID AS FKey, FNumber, FName, 0 AS FBegin FROM t_Item WHERE FItemClassID = 13)",
                    "FStyleID");
}

// x rounded half away from zero to places, in whole units of the last place:
// SQLite's round() prints and reads back each value. A quotient within a
// hundred-millionth of a unit of a half is taken for the half it stands for.
std::string Rounded(const std::string& x, int places, const std::string& sign) {
    // Adds a little over a half toward the sign and lets the cast cut toward zero. For 2 places,
    // 2.675 becomes 267.5 or a hair under, plus 0.50000001 is just over 268, and 268 / 100.0 is
    // 2.68; -2.675 mirrors it to -2.68. The ".0" keeps the last division from being a whole-number
    // one. x is put before "*" without brackets, so it must be a product or quotient, not a sum.
    // sign is any expression with the sign of x, which saves computing x twice.
    const std::string unit = "1" + std::string(size_t(places), '0') + ".0";
    return "(CAST(" + x + " * " + unit + " + (CASE WHEN " + sign + " < 0 THEN -0.50000001 ELSE 0.50000001 END) AS INTEGER) / " +
           unit + ")";
}

std::string PurchaseBills10212(sqlite3*) {
    // The net amount has the sign of e.FAmount as long as 1 plus the rate is positive, so the
    // cheaper column serves as the sign.
    const std::string net = Rounded("e.FAmount / (1 + e.FTaxRate)", 2, "e.FAmount");
    // Takes the already rounded net as its dividend, as the sale bills do. A product has the same
    // sign as the quotient, so amount times quantity serves for the sign without a second
    // division.
    const std::string price = Rounded(net + " / e.FQty", 4, "e.FAmount * e.FQty");
    // The CASE around each price covers quantity 0, where the quotient would be NULL, and gives 0
    // instead. The discount is joined by bill and entry, both needed to reach the one line, and is
    // 0 where none is recorded. Bills of class 1020003 are listed with their values as stored,
    // next to those of 1020002.
    return "SELECT b.FDate, i.FNumber AS FItemNum, i.FName AS FItemName, i.FModel, IFNULL(a.FName, '') AS FAuxProp, "
           "sup.FNumber AS FSupplyNum, sup.FName AS FSupplyName, bt.FName AS FClassTypeName, b.FBillNo, u.FName AS FUnit, "
           "e.FQty AS FShowQty, u.FName AS FUnitBase, e.FQty, s.FName AS FStockName, br.FName AS FBranchName, b.FNote, "
           "CASE WHEN e.FQty <> 0 THEN " + price + " ELSE 0 END AS FDiscountPrice, "
           "CASE WHEN e.FQty <> 0 THEN " + price + " ELSE 0 END AS FDiscountPriceBase, "
           "IFNULL(d.FDiscountAmt, 0) AS FDiscountAmount, " + net + " AS FAmount, e.FAmount - " + net + " AS FTaxAmount, "
           "e.FAmount AS FInTaxAmount FROM t_cc_stockbill b JOIN t_cc_stockbillentry e ON e.FInterID = b.FInterID "
           "JOIN t_ICItem i ON i.FItemID = e.FItemID LEFT JOIN t_MeasureUnit u ON u.FMeasureUnitID = e.FUnitID "
           "LEFT JOIN t_AuxItem a ON a.FItemID = e.FAuxPropID LEFT JOIN t_Supplier sup ON sup.FItemID = b.FSupplyID "
           "LEFT JOIN t_Stock br ON br.FItemID = b.FBranchID LEFT JOIN t_cc_BillType bt ON bt.FClassTypeID = b.FClassTypeID "
           "LEFT JOIN t_Stock s ON s.FItemID = e.FStockID LEFT JOIN t_cc_purchasediscount d ON d.FInterID = e.FInterID "
           "AND d.FEntryID = e.FEntryID WHERE b.FClassTypeID IN (1020002, 1020003) AND b.FDate >= ?1 AND b.FDate < ?2 "
           "ORDER BY b.FDate, b.FBillNo, i.FNumber";
}

// The supplier counterpart of Receivables10503: an opening row for each supplier, with or without
// movements, followed by the movements of the range and the balance after each.
std::string Payables10501(sqlite3*) {
    // m sorts each document into one column: 1020002 adds to the debt as FRec, 1020003 and 2010003
    // reduce it as FOff, 2010002 as FNet, and a fund bill's discounts reduce it as FDis. Opening
    // 500, a bill of 300, then 200 paid with 10 discount gives 500, 800, 590. ROWS makes the sum
    // advance row by row; the default frame would give rows with equal sort keys the same balance.
    // Ties on the date are ordered by bill number. The department comes from the supplier, not
    // from the document.
    return "WITH m AS MATERIALIZED (SELECT b.FSupplyID, b.FDate, bt.FName AS FClassTypeName, b.FBillNo, b.FBranchID, "
           "b.FEmpID, b.FNote, CASE WHEN b.FClassTypeID = 1020002 THEN b.FAllAmount ELSE 0 END AS FRec, 0 AS FNet, "
           "CASE WHEN b.FClassTypeID = 1020003 THEN b.FAllAmount ELSE 0 END AS FOff, 0 AS FDis, 0 AS FSrc FROM t_cc_stockbill b "
           "JOIN t_cc_BillType bt ON bt.FClassTypeID = b.FClassTypeID WHERE b.FClassTypeID IN (1020002, 1020003) "
           "AND b.FSupplyID > 0 UNION ALL SELECT f.FSupplyID, f.FDate, bt.FName, f.FBillNo, f.FBranchID, "
           "IFNULL(fe.FEmpID, 0), f.FNote, 0, CASE WHEN f.FClassTypeID = 2010002 THEN f.FAmount ELSE 0 END, "
           "CASE WHEN f.FClassTypeID = 2010003 THEN f.FAmount ELSE 0 END, IFNULL((SELECT SUM(pc.FDisAmt) FROM t_cc_paycheck pc "
           "WHERE pc.FFundInterID = f.FInterID), 0), 1 FROM t_cc_fundbill f JOIN t_cc_BillType bt "
           "ON bt.FClassTypeID = f.FClassTypeID LEFT JOIN t_cc_fundbillemp fe ON fe.FInterID = f.FInterID "
           "WHERE f.FSupplyID > 0 AND f.FClassTypeID IN (2010002, 2010003)), x AS (SELECT s.FItemID AS FSupplyID, ?1 AS FDate, "
           "'期初余额' AS FClassTypeName, '' AS FID, 0 AS FSort, '' AS FBranchName, '' AS FEmpName, '' AS FNote, "
           "s.FBegPayable + IFNULL((SELECT SUM(m.FRec - m.FNet - m.FOff - m.FDis) FROM m WHERE m.FSupplyID = s.FItemID "
           "AND m.FDate < ?1), 0) AS FBegAmt, 0 AS FRecAmt, 0 AS FNetAmt, 0 AS FOffsetAmt, 0 AS FDisAmt, 0 AS FSrc FROM t_Supplier s "
           "UNION ALL SELECT m.FSupplyID, m.FDate, m.FClassTypeName, m.FBillNo, 1, br.FName, emp.FName, m.FNote, 0, m.FRec, "
           "m.FNet, m.FOff, m.FDis, m.FSrc FROM m LEFT JOIN t_Stock br ON br.FItemID = m.FBranchID LEFT JOIN t_Item emp "
           "ON emp.FItemID = m.FEmpID WHERE m.FDate >= ?1 AND m.FDate < ?2) SELECT x.FDate, s.FName AS FSupName, "
           "x.FClassTypeName, x.FID, x.FBegAmt, 0 AS FadAmt, x.FRecAmt, x.FNetAmt, x.FOffsetAmt, x.FDisAmt, "
           "SUM(x.FBegAmt + x.FRecAmt - x.FNetAmt - x.FOffsetAmt - x.FDisAmt) OVER (PARTITION BY x.FSupplyID ORDER BY "
           "x.FSort, x.FDate, x.FID, x.FSrc ROWS UNBOUNDED PRECEDING) AS FEndAmt, d.FName AS FDeptName, "
           "x.FBranchName, x.FEmpName, x.FNote FROM x JOIN t_Supplier s ON s.FItemID = x.FSupplyID LEFT JOIN t_Item d "
           "ON d.FItemID = s.FDeptID ORDER BY s.FNumber, x.FSupplyID, x.FSort, x.FDate, x.FID, x.FSrc";
}

std::string PayableBalance10506(sqlite3*) {
    // A discount given at payment settles the bill as money does: 400 paid with 380 and 20
    // discount leaves 0. Payments count up to the end of the range, and the test on ?2 stands both
    // in the sum and in the lookup of the payment's number, so the two describe the same payments.
    // Payments have no rows of their own here. The ordering goes by position: supplier number,
    // date, bill number.
    return "SELECT b.FDate, sup.FNumber AS Fsupno, sup.FName AS Fsupname, bt.FName AS Fbilltypename, b.FBillNo AS Fbillno, "
           "IFNULL((SELECT MAX(pf.FBillNo) FROM t_cc_paycheck pc JOIN t_cc_fundbill pf ON pf.FInterID = pc.FFundInterID "
           "WHERE pc.FBillInterID = b.FInterID AND pc.FDate < ?2), '') AS Fcheckbillno, b.FAllAmount AS Fbillamt, "
           "IFNULL(k.a, 0) AS Fbillcheckamt, b.FAllAmount - IFNULL(k.a, 0) AS Fbillyueamt, k.d AS Fcheckdate "
           "FROM t_cc_stockbill b JOIN t_cc_BillType bt ON bt.FClassTypeID = b.FClassTypeID JOIN t_Supplier sup "
           "ON sup.FItemID = b.FSupplyID LEFT JOIN (SELECT FBillInterID, SUM(FAmount + FDisAmt) AS a, MAX(FDate) AS d "
           "FROM t_cc_paycheck WHERE FDate < ?2 GROUP BY 1) k ON k.FBillInterID = b.FInterID "
           "WHERE b.FClassTypeID = 1020002 AND b.FDate >= ?1 AND b.FDate < ?2 ORDER BY 2, 1, 5";
}

}  // namespace

// Built on the first call and kept for the rest of the run, so the reference returned stays valid.
// A row holds the case's name, the object and report number, a function for the filter and one for
// the statement; as they are functions, both are made when called and not when the table is built.
const std::vector<Case>& Cases() {
    // The two functions of a row have to describe the same rows, so a changed option in the filter
    // usually needs another statement. Report 10809 shows this: it stands here twice, with SumOnly
    // 0 and 1, each with its own statement and its own name. Two filters depart from the shared
    // ranges: 10901 passes today's full date as Year beside the month number, and 10902 ends with
    // tomorrow's date value.
    static const std::vector<Case> cases = {
        {"10818_Collections", kRetail, 10818, Days, Collections10818},
        {"10304_SalesRanking", kSales, 10304, [] { return With(Picked(), {{"Rank", 0}, {"Level", 1}, {"Source", 0}}); }, Ranking10304},
        {"10803_RetailSummary", kRetail, 10803,
         [] { return With(Picked(), {{"GroupBy", 0}, {"ClassLevel", 1}, {"SumOnly", 0}}); }, RetailSummary10803},
        {"10211_PurchaseOrders", kPurchase, 10211, [] { return With(Picked(), {{"MultiLevel", 0}}); }, PurchaseOrders10211},
        {"10303_GrossProfit", kSales, 10303,
         [] { return With(Days(), {{"LevelBase", 1}, {"DisLevel", 1}, {"InCludeData", 0}}); }, GrossProfit10303},
        {"10801_RetailFlow", kRetail, 10801, Minutes, RetailFlow10801},
        {"10802_CashierFlow", kRetail, 10802, Minutes, CashierFlow10802},
        {"10804_CashierSummary", kRetail, 10804, [] { return With(Picked(), {{"GroupBy", 0}, {"ShowByDay", 0}}); }, CashierSummary10804},
        {"10805_Commission", kRetail, 10805, [] { return With(Days(), {{"DisSumOnly", 0}, {"GroupBy", 0}}); }, Commission10805},
        {"10808_Promotions", kRetail, 10808,
         [] { return With(Picked(), {{"ByLevel", 1}, {"Groupby", 1}, {"SumOnly", 0}}); }, Promotions10808},
        {"10809_CashierDiscounts", kRetail, 10809, [] { return With(Picked(), {{"SumOnly", 0}}); }, Discounts10809},
        {"10809_CashierDiscountSums", kRetail, 10809, [] { return With(Picked(), {{"SumOnly", 1}}); }, DiscountSums10809},
        {"10601_Transfers", kRetail, 10601, [] { return With(Picked(), {{"disstatus", 0}}); }, Transfers10601},
        {"10301_SaleOrders", kSales, 10301, [] { return With(Picked(), {{"MultiLevel", 0}}); }, SaleOrders10301},
        {"10302_SaleBills", kSales, 10302, [] { return With(Picked(), {{"MultiLevel", 0}}); }, SaleBills10302},
        {"10503_Receivables", kSales, 10503, [] { return With(Days(), {{"ByLevel", 0}}); }, Receivables10503},
        {"10504_ReceivableBalance", kSales, 10504, [] { return With(Days(), {{"IncludeCheckbill", 1}}); }, ReceivableBalance10504},
        {"10505_AccountFlow", kSales, 10505, Picked, AccountFlow10505},
        {"10507_FundFlow", kSales, 10507, Picked, MethodFlow10507},
        {"10901_CardChanges", kMember, 10901, [] { return Entries{{"Year", Day(0)}, {"Month", vb::Month(Variant(Today()))}}; }, CardChanges10901},
        {"10902_MemberSpending", kMember, 10902,
         [] { return Entries{{"BDate", Day(1 - kDays) + " 00:00:00"}, {"EDate", PickedDay(1)}, {"GroupBy", 0}}; }, MemberSpending10902},
        {"10903_MemberLines", kMember, 10903, Minutes, MemberLines10903},
        {"10904_Gifts", kMember, 10904, [] { return With(Minutes(), {{"GroupBy", 0}}); }, Gifts10904},
        {"10905_TopUps", kMember, 10905, [] { return With(Minutes(), {{"GroupBy", 0}}); }, TopUps10905},
        {"10212_PurchaseBills", kPurchase, 10212, [] { return With(Picked(), {{"MultiLevel", 0}}); }, PurchaseBills10212},
        {"10501_Payables", kPurchase, 10501, [] { return With(Days(), {{"ByLevel", 0}}); }, Payables10501},
        {"10506_PayableBalance", kPurchase, 10506, Days, PayableBalance10506},
    };
    return cases;
}

}  // namespace rdbench
