// The area reports' statements for an account set on a PostgreSQL server:
// each report's SQLite statement (anchors.cpp) as the server is written to,
// with the same joins, filters and order. The tables and columns are named
// here as in the scripts; Named() spells them as the server's catalog has
// them (quoted), leaving other words (aliases, keywords) as they stand.
#include "bench/reportdata/anchors_pg.h"

#include <cctype>
#include <functional>
#include <map>
#include <vector>

#include "bench/reportdata/anchors.h"
#include "platform/vb/dates.h"
#include "platform/vb/format.h"

namespace rdbench {

using vb::Variant;

namespace {

// The account set's tables and columns by lower-case name, as the server's
// catalog spells them ("" for a name spelt two ways).
const std::map<std::string, std::string>& CatalogNames(PGconn* db) {
    // Read once, on the first call, through that call's connection, and kept for the rest of the
    // process. A table or column added later is not seen, and later calls use the same map
    // whatever connection they pass.
    static std::map<std::string, std::string> names = [db] {
        std::map<std::string, std::string> n;
        // Table names and column names go into one set, so a word is looked up without knowing
        // which of the two it is. UNION drops exact duplicates, so FItemID, a column of many
        // tables, comes back once. Dropped columns and system columns (attnum of 0 or less) are
        // left out.
        PGresult* r = PQexec(db,
                             "SELECT c.relname FROM pg_class c WHERE c.relnamespace = current_schema()::regnamespace "
                             "AND c.relkind = 'r' UNION SELECT a.attname FROM pg_attribute a JOIN pg_class c "
                             "ON c.oid = a.attrelid WHERE c.relnamespace = current_schema()::regnamespace "
                             "AND c.relkind = 'r' AND a.attnum > 0 AND NOT a.attisdropped");
        // The status stands in the loop condition, so a failed query gives an empty map rather
        // than an error. Named() then leaves unquoted words as written, and the server folds them
        // to lower case.
        for (int i = 0; PQresultStatus(r) == PGRES_TUPLES_OK && i < PQntuples(r); ++i) {
            const std::string name = PQgetvalue(r, i, 0);
            std::string lower = name;
            // tolower takes an unsigned char value or EOF. A plain char may be negative for a byte
            // above 127, hence the cast.
            for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
            // emplace keeps the first spelling that arrives. FTypeID and Ftypeid, for instance,
            // both fall under ftypeid: the second finds the key taken by a different spelling and
            // blanks it. A blank entry stays blank, since a further spelling differs from "" too
            // and clears it again.
            auto [at, added] = n.emplace(lower, name);
            if (!added && at->second != name) at->second.clear();
        }
        PQclear(r);
        return n;
    }();
    return names;
}

// sql with every bare word that names a table or column of the account set
// spelt as the catalog has it; texts, quoted names and parameters as they are.
std::string Named(PGconn* db, const std::string& sql) {
    // A single pass over the text, copying a run at a time: quoted run, number or parameter, word,
    // or one other character. It knows nothing of SQL grammar, so an alias that equals a catalog
    // name is quoted as well. That is harmless as long as the alias is left unquoted wherever it
    // is used, because each use then gets the same spelling.
    const auto& names = CatalogNames(db);
    std::string out;
    size_t i = 0;
    auto word = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; };
    while (i < sql.size()) {
        const char ch = sql[i];
        // A quoted run is copied whole, so '合计' or "Col01" passes through unchanged. A doubled
        // quote inside a text needs no special case: 'a''b' is read as two adjacent runs and comes
        // out the same. Every quote opened in sql must be closed in it.
        if (ch == '\'' || ch == '"') {
            const size_t end = sql.find(ch, i + 1);
            out.append(sql, i, end + 1 - i);
            i = end + 1;
        } else if (ch == '$' || std::isdigit(static_cast<unsigned char>(ch))) {
            // Takes $1, 1030003 or 1.0 as one piece. The dot belongs to the run here only; in a
            // word such as b.FDate it ends the word, so the alias and the column are looked up
            // separately.
            size_t j = i + 1;
            while (j < sql.size() && (word(sql[j]) || sql[j] == '.')) ++j;
            out.append(sql, i, j - i);
            i = j;
        } else if (word(ch)) {
            size_t j = i;
            while (j < sql.size() && word(sql[j])) ++j;
            const std::string w = sql.substr(i, j - i);
            std::string lower = w;
            for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
            const auto at = names.find(lower);
            // An opening bracket straight after the word marks a function, as in SUM( or round(,
            // which must not be quoted even if a column has that name. A table or column followed
            // by a bracket therefore needs a space before it, as the IN ( of these statements has.
            const bool call = j < sql.size() && sql[j] == '(';
            // (A name spelt two ways stays bare: an alias, or quoted by hand
            // where it names a column, else the server refuses it.)
            if (at == names.end() || call || at->second.empty()) {
                out += w;
            } else {
                // Quoted, because PostgreSQL folds a bare name to lower case: FItemID would be
                // sought as fitemid and not found when the catalog holds it in mixed case. A word
                // may be written in any case in the statements, since the lookup goes by its
                // lower-case form.
                out += "\"" + at->second + "\"";
            }
            i = j;
        } else {
            out += ch;
            ++i;
        }
    }
    return out;
}

// (Quantities and amounts are numeric on the server: they divide exactly.)
// The first column of a statement's rows over the range.
std::vector<std::string> Texts(PGconn* db, const std::string& sql) {
    // Runs a small query while a report's statement is being built, to learn which columns that
    // statement needs. The query goes through Named() as the reports do, so it is written with the
    // same bare names. A failed query gives an empty list, and the report then simply has no such
    // columns.
    std::vector<std::string> out;
    // from and until must stay alive until the query has run, as values holds only pointers into
    // them.
    const std::string from = From(), until = Until(), named = Named(db, sql);
    const char* values[2] = {from.c_str(), until.c_str()};
    // The server refuses a statement given a different number of parameters than it uses, so the
    // count is taken from the text. A query naming $2 gets both values, one naming only $1 gets
    // one, and the pay way query of CashierSummary10804, which names neither, gets none.
    const int params = named.find("$2") != std::string::npos ? 2 : named.find("$1") != std::string::npos ? 1 : 0;
    // With no parameter types given, the server infers them from what $1 and $2 are compared with.
    // The values go over as text, and the final 0 asks for the results as text too, which is what
    // PQgetvalue hands on below.
    PGresult* r = PQexecParams(db, named.c_str(), params, nullptr, values, nullptr, nullptr, 0);
    for (int i = 0; PQresultStatus(r) == PGRES_TUPLES_OK && i < PQntuples(r); ++i) out.emplace_back(PQgetvalue(r, i, 0));
    PQclear(r);
    return out;
}

// Pivots the day sums into one column per pay way found in the range, so the number of columns
// depends on the data and the statement must be built for each run. The day sums (d) drive the
// rows: a shop and day with top-ups or payments but no day sum does not appear.
std::string Collections10818(PGconn* db) {
    std::string sums, cols;
    for (const std::string& w : Texts(db, "SELECT DISTINCT FPayWay FROM t_pos_casherdaysum WHERE FOperDate >= $1 "
                                          "AND FOperDate < $2 ORDER BY FPayWay")) {
        // For a pay way 01 this adds SUM(CASE WHEN FPayWay = '01' THEN FAmount ELSE 0 END) AS
        // "Col01". The alias is quoted so that it keeps its case and Named() passes it by; cols
        // must quote it the same way to find it. Both lists end in a comma because a fixed column
        // follows each.
        sums += "SUM(CASE WHEN FPayWay = '" + w + "' THEN FAmount ELSE 0 END) AS \"Col" + w + "\", ";
        cols += "d.\"Col" + w + "\", ";
    }
    // Top-ups (card log rows of FType 1) and payments are summed per shop and day before they are
    // joined. Joined row by row they would multiply each other: 3 top-ups and 4 payments on one
    // day would make 12 rows. A day without either shows 0 through COALESCE.
    return "WITH d AS (SELECT CAST(FOperDate AS date) AS FDay, FBranchShopID, " + sums +
           "SUM(FAmount) AS FRmbTotal FROM t_pos_casherdaysum WHERE FOperDate >= $1 AND FOperDate < $2 GROUP BY 1, 2) "
           "SELECT bs.FNumber AS FBranchShop, bs.FName AS FBranchName, d.FDay AS FOperDate, COALESCE(tu.a, 0) AS FHtczAmt, "
           "COALESCE(pa.a, 0) AS FSaleAmt, " + cols + "d.FRmbTotal, 0 AS FSumSort "
           "FROM d JOIN t_ls_branchshop bs ON bs.FItemID = d.FBranchShopID "
           "LEFT JOIN (SELECT FBranchShopID, CAST(FDate AS date) AS FDay, SUM(FAmount) AS a FROM t_Vip_CardLog "
           "WHERE FType = 1 AND FDate >= $1 AND FDate < $2 GROUP BY 1, 2) tu "
           "ON tu.FBranchShopID = d.FBranchShopID AND tu.FDay = d.FDay "
           "LEFT JOIN (SELECT FBranchShopID, CAST(FOperDate AS date) AS FDay, SUM(FAmount) AS a FROM t_POS_Paylist "
           "WHERE FOperDate >= $1 AND FOperDate < $2 GROUP BY 1, 2) pa "
           "ON pa.FBranchShopID = d.FBranchShopID AND pa.FDay = d.FDay ORDER BY bs.FNumber, d.FDay";
}

// The wholesale (1) and till (2) sale lines of the range summed per goods,
// auxiliary property and (branch true) the branch's warehouse key: a
// wholesale bill's branch, a till's shop.
std::string SummedSales(bool branch) {
    // When branch is false both halves give the constant 0 as br, so grouping by it splits nothing
    // and the goods are summed across branches. When true, br holds different keys in the two
    // halves (see src), and the caller has to resolve them by src.
    const std::string wb = branch ? "b.FBranchID" : "0", tb = branch ? "FBranchShopID" : "0";
    // Bills of class 1030003 count negatively through sg, so quantity, amount, tax and cost all
    // net off. Tax is worked out per line from a tax-inclusive amount: 113 at a rate of 0.13 gives
    // 113 - round(113 / 1.13, 2) = 13. Till lines carry tax 0.0. Goods sold both ways come out as
    // two rows, one for each src, so the callers sum again.
    return "SELECT 1 AS src, e.FItemID, e.FAuxPropID, " + wb +
           " AS br, (SUM(b.sg * e.FQty)) AS q, (SUM(b.sg * e.FAmount)) AS amt, "
           "(SUM(b.sg * (e.FAmount - round(e.FAmount / (1 + e.FTaxRate), 2)))) AS tax, "
           "(SUM(b.sg * e.FCostAmt)) AS cost "
           "FROM (SELECT FInterID, FBranchID, CASE WHEN FClassTypeID = 1030003 THEN -1 ELSE 1 END AS sg FROM t_cc_stockbill "
           "WHERE FClassTypeID IN (1030002, 1030003) AND FDate >= $1 AND FDate < $2) b "
           "JOIN t_cc_stockbillentry e ON e.FInterID = b.FInterID GROUP BY 2, 3, 4 "
           "UNION ALL SELECT 2, FItemID, FAuxPropID, " + tb + ", (SUM(FQty)), (SUM(FAmount)), 0.0, "
           "(SUM(FCostAmt)) "
           "FROM t_POS_Salelist WHERE FOperDate >= $1 AND FOperDate < $2 GROUP BY 2, 3, 4";
}

// Expects the rows to be aliased a, with FItemID and FAuxPropID, and supplies i, ax, br, u and
// sup. Only the goods join is an inner one: a row whose goods are missing drops out, while a
// missing brand, unit or supplier leaves NULL. The text ends without a space, so whatever follows
// must begin with one.
constexpr const char* kGoodsJoins =
    " JOIN t_ICItem i ON i.FItemID = a.FItemID LEFT JOIN t_AuxItem ax ON ax.FItemID = a.FAuxPropID "
    "LEFT JOIN t_Brand br ON br.FItemID = i.FBrandID LEFT JOIN t_MeasureUnit u ON u.FMeasureUnitID = i.FUnitID "
    "LEFT JOIN t_Supplier sup ON sup.FItemID = i.FSupplyID";

// Ranks the goods by amount, with their share of the total. g is read twice, for the rows and for
// the total t, and is held so that the sales are summed once. Joining t to r adds the totals to
// each row without multiplying it, as t has exactly one row.
std::string Ranking10304(PGconn*) {
    const std::string days = std::to_string(kDays);
    // Example: goods with q 30, amt 113, tax 13 and cost 80, where the total q is 120, get
    // FQtyRate 0.25, FGrossProfit 20, FProfitRate 20 / 100 = 0.2 and, over the 30 days of kDays,
    // FAvgVolume 1. These rates are fractions, not percentages. The CASE tests give 0 where a
    // divisor is 0 or NULL. FTotalRow sorts the total row last whatever its amount.
    return "WITH a AS (" + SummedSales(false) +
           "), g AS MATERIALIZED (SELECT i.FNumber AS FItemNum, i.FName AS FItemName, COALESCE(sup.FName, '') AS FSupName, "
           "COALESCE(br.FName, '') AS FBrandName, COALESCE(i.FModel, '') AS FModel, COALESCE(ax.FName, '') AS FAuxProp, "
           "COALESCE(u.FName, '') AS FUnit, SUM(a.q) AS q, SUM(a.amt) AS amt, SUM(a.tax) AS tax, SUM(a.cost) AS cost FROM a" +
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

// Gross profit per warehouse and goods, at the same tax-exclusive base as Ranking10304 but with
// the rates as percentages: a profit of 20 on 100 gives 20.00 here and 0.2 there.
std::string GrossProfit10303(PGconn*) {
    // The key in br is a warehouse for src 1 but a shop for src 2, so the shop is joined only for
    // src 2 and its FStockID leads to the warehouse. Without the src test a wholesale key equal to
    // some shop's key would pick up that shop. GROUP BY and ORDER BY count output columns (1 is
    // FStock, 11 FNumber, 12 FName), so a column added before the twelfth shifts them.
    return "WITH a AS (" + SummedSales(true) +
           ") SELECT COALESCE(st.FName, '') AS FStock, '' AS FLevelName, '' AS FCustName, COALESCE(i.FModel, '') AS FModel, "
           "COALESCE(ax.FName, '') AS FAuxPropName, COALESCE(br.FName, '') AS FBrandName, COALESCE(u.FName, '') AS FUnitName, "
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

std::string RetailSummary10803(PGconn*) {
    const std::string days = std::to_string(kDays);
    // Writes the figure columns once for both halves of the union, so their number and order
    // cannot drift apart. With "" a figure reads (sq), the goods' own value; with "SUM" it reads
    // SUM(sq), the total over the goods. Prices and daily averages are thus worked out again from
    // the summed values rather than added up.
    auto figures = [&](const char* sum) {
        const std::string S = sum;
        return S + "(sq) AS FSaleQty, CASE WHEN " + S + "(sq) = 0 THEN 0 ELSE round(" + S + "(sa) * 1.0 / " + S +
               "(sq), 2) END AS FSalePrice, " + S + "(sa) AS FSaleAmt, " + S + "(rq) AS FRetQty, " + S +
               "(ra) AS FRetAmt, " + S + "(gq) AS FGivQty, " + S + "(tq) AS FTotalQty, " + S + "(ta) AS FTotalAmt, " +
               days + " AS FTotalDay, round(" + S + "(tq) * 1.0 / " + days + ", 2) AS FAvgDaySaleQty, round(" + S + "(ta) * 1.0 / " +
               days + ", 2) AS FAvgDaySaleAmt";
    };
    // Returns are stored negative and shown positive. A sale of 10 and a return of -2 give
    // FSaleQty 10, FRetQty 2 and FTotalQty 8, and FAvgDaySaleQty is round(8 / 30, 2) = 0.27. Lines
    // at price 0 count as given away in addition to their sale type. With no lines in the range
    // the total's SUM is NULL, and the filter on FTotalQty removes that row, so the result is
    // empty.
    return "WITH a AS MATERIALIZED (SELECT i.FNumber, i.FName, i.FModel, ax.FName AS FAuxPropName, i.FBarcode AS FBrNo, "
           "u.FName AS FUnitName, br.FName AS FBrandName, sup.FName AS FSupplyName, SUM(sq) AS sq, SUM(sa) AS sa, "
           "SUM(rq) AS rq, SUM(ra) AS ra, SUM(gq) AS gq, SUM(tq) AS tq, SUM(ta) AS ta FROM (SELECT FItemID, FAuxPropID, "
           "SUM(CASE WHEN FSaleType = 1 THEN FQty ELSE 0 END) AS sq, SUM(CASE WHEN FSaleType = 1 THEN FAmount ELSE 0 END) "
           "AS sa, SUM(CASE WHEN FSaleType = -1 THEN -FQty ELSE 0 END) AS rq, "
           "SUM(CASE WHEN FSaleType = -1 THEN -FAmount ELSE 0 END) AS ra, SUM(CASE WHEN FPrice = 0 THEN FQty ELSE 0 END) "
           "AS gq, SUM(FQty) AS tq, SUM(FAmount) AS ta FROM t_POS_Salelist WHERE FOperDate >= $1 AND FOperDate < $2 "
           "AND FBranchShopID IN (SELECT FItemID FROM t_ls_branchshop) GROUP BY 1, 2) a" + std::string(kGoodsJoins) +
           " GROUP BY 1, 2, 3, 4, 5, 6, 7, 8) SELECT * FROM (SELECT '' AS FNo, '' AS FID, '' AS FParentName, FNumber, "
           "FName, FModel, FAuxPropName, FBrNo, FUnitName, FBrandName, FSupplyName, " + figures("") +
           ", 0 AS FSumSort FROM a UNION ALL SELECT '合计', '', '', '', '', '', NULL, '', '', '', '', " + figures("SUM") +
           ", 102 FROM a) q WHERE FTotalQty IS NOT NULL ORDER BY CASE WHEN FSumSort = 102 THEN 1 ELSE 0 END, FID, "
           "FParentName, FSumSort, FNumber, FAuxPropName";
}

// Order lines with what the bills naming them delivered (line by line).
std::string OrderLines(const std::string& orderClass, const std::string& deliveryClass, const std::string& party,
                       const std::string& partyJoin, const char* date, const char* in) {
    // in is the middle of the column names: "Send" makes FSendQty for what was delivered and
    // FUnSendQty for what is outstanding. got turns an order line without deliveries into 0
    // instead of NULL.
    const std::string got = "COALESCE(dv.q, 0)", F = std::string("F") + in, FUn = std::string("FUn") + in;
    // dv sums the deliveries per order line first, so an order line delivered in three parts still
    // gives one row. Only the orders are bound to the range; a delivery counts whatever its date.
    // Example: 100 ordered at price 5 with 60 delivered leaves 40 outstanding, worth 200.00.
    // Delivering more than was ordered makes both negative. party may use only aliases that
    // partyJoin or the fixed joins define.
    return "SELECT b.FDate, b.FBillNo, " + party + ", b.FFetchDate AS " + date +
           ", i.FNumber AS FItemNum, i.FName AS FItemName, i.FModel, COALESCE(a.FName, '') AS FAuxProp, u.FName AS FUnit, "
           "u.FName AS FUnitBase, e.FQty AS FShowQty, e.FQty, " + got + " AS " + F + "Qty, " + got + " AS " + F +
           "QtyBase, e.FQty - " + got + " AS " + FUn + "Qty, e.FQty - " + got + " AS " + FUn +
           "QtyBase, emp.FName AS FEmpName, e.FPrice, e.FAmount, CASE WHEN " + got + " <> 0 THEN dv.amt * 1.0 / dv.q ELSE 0 END "
           "AS " + F + "Price, COALESCE(dv.amt, 0) AS " + F + "Amt, e.FPrice AS " + FUn + "Price, round((e.FQty - " + got +
           ") * e.FPrice, 2) AS " + FUn + "Amt FROM t_cc_stockbill b JOIN t_cc_stockbillentry e ON e.FInterID = b.FInterID "
           "JOIN t_ICItem i ON i.FItemID = e.FItemID LEFT JOIN t_MeasureUnit u ON u.FMeasureUnitID = e.FUnitID "
           "LEFT JOIN t_AuxItem a ON a.FItemID = e.FAuxPropID " + partyJoin +
           " LEFT JOIN t_Item emp ON emp.FItemID = b.FEmpID LEFT JOIN (SELECT rb.FSourceInterID, re.FSourceEntryID, "
           "SUM(re.FQty) AS q, SUM(re.FAmount) AS amt FROM t_cc_stockbill rb JOIN t_cc_stockbillentry re "
           "ON re.FInterID = rb.FInterID WHERE rb.FClassTypeID = " + deliveryClass + " AND rb.FSourceInterID IN "
           "(SELECT FInterID FROM t_cc_stockbill WHERE FClassTypeID = " + orderClass + " AND FDate >= $1 AND FDate < $2) "
           "GROUP BY 1, 2) dv ON dv.FSourceInterID = b.FInterID AND dv.FSourceEntryID = e.FEntryID "
           "WHERE b.FClassTypeID = " + orderClass + " AND b.FDate >= $1 AND b.FDate < $2 ORDER BY b.FDate, b.FBillNo, i.FNumber";
}

// Supplier orders, matched with bills of class 1020002 that name them as their source. The order's
// FFetchDate is shown under the name FJHDate.
std::string PurchaseOrders10211(PGconn*) {
    return OrderLines("1020001", "1020002", "sup.FNumber AS FSupplyNum, sup.FName AS FSupplyName",
                      "LEFT JOIN t_Supplier sup ON sup.FItemID = b.FSupplyID", "FJHDate", "StockIn");
}

// The same statement as PurchaseOrders10211 for customer orders: another pair of bill classes,
// t_Organization in place of t_Supplier, and FFetchDate under its own name.
std::string SaleOrders10301(PGconn*) {
    return OrderLines("1030001", "1030002", "o.FNumber AS FCustNum, o.FName AS FCustName",
                      "LEFT JOIN t_Organization o ON o.FItemID = b.FCustID", "FFetchDate", "Send");
}

// Needs a row aliased sl with FDiscountType. A code other than 1, 2 or 3, NULL included, gives an
// empty text. MemberLines10903 has its own shorter list of codes, so a change here does not reach
// it.
constexpr const char* kKind =
    "CASE sl.FDiscountType WHEN 1 THEN '会员折扣' WHEN 2 THEN '促销' WHEN 3 THEN '收银员让利' ELSE '' END";

// One row per till line, without sums. A line needs a known shop and known goods to appear;
// cashier, salesperson, till, card and the rest are left joined and may be missing.
std::string RetailFlow10801(PGconn*) {
    // Two names change meaning on the way out: FSalePrice is the line's FPrice, while the output's
    // FPrice is the line's FRetailPrice. FDiscRate is a percentage, so 8 against a list price of
    // 10 gives 80.00. The std::string around the first literal is what makes the + with kKind
    // legal, as two character pointers cannot be added.
    return std::string(
               "SELECT bs.FName AS FStock, sl.FFlowNo AS FID, sl.FOperDate AS FOperDate, i.FNumber AS FNumber, "
               "i.FName AS FName, i.FModel AS FModel, sl.FBarcode AS FBrNo, COALESCE(ax.FName, '') AS FAuxiName, "
               "u.FName AS FUnitName, sl.FQty AS FQty, sl.FPrice AS FSalePrice, sl.FAmount AS FSaleAmount, "
               "sl.FRetailPrice AS FPrice, round(sl.FQty * sl.FRetailPrice, 2) AS FAmount, "
               "round(100.0 * sl.FPrice / sl.FRetailPrice, 2) AS FDiscRate, sl.FDiscountAmt AS FDiscountAmount, "
               "CASE WHEN sl.FSaleType = -1 THEN '退货' ELSE '销售' END AS FSaleWay, ") +
           kKind +
           " AS FDiscountType, cashier.FNumber AS FCashierID, cashier.FName AS FCashier, w.FNumber AS Fstocknum, "
           "w.FName AS Fstockname, COALESCE(sm.FName, '') AS FSaler, pos.FPosNo AS FPos, sp.FName AS FSupply, "
           "br.FName AS FBrand, sl.FVipCardNo AS FMemCardID, COALESCE(vm.FName, '') AS FMemName, '' AS FMemo, "
           "'' AS FVoucherNo, 0 AS FSumSort FROM t_POS_Salelist sl JOIN t_ls_branchshop bs ON bs.FItemID = sl.FBranchShopID "
           "LEFT JOIN t_Stock w ON w.FItemID = sl.FStockID LEFT JOIN t_Pos_RegPos pos ON pos.FPosID = sl.FPosID "
           "LEFT JOIN t_ls_cashier cashier ON cashier.FItemID = sl.FCashierID "
           "LEFT JOIN t_ls_salesman sm ON sm.FItemID = sl.FSalesmanID JOIN t_ICItem i ON i.FItemID = sl.FItemID "
           "LEFT JOIN t_MeasureUnit u ON u.FMeasureUnitID = i.FUnitID LEFT JOIN t_AuxItem ax ON ax.FItemID = sl.FAuxPropID "
           "LEFT JOIN t_Brand br ON br.FItemID = i.FBrandID LEFT JOIN t_Supplier sp ON sp.FItemID = i.FSupplyID "
           "LEFT JOIN t_Vip_Card vc ON vc.FCardNo = sl.FVipCardNo LEFT JOIN t_Vip_Member vm ON vm.FMemberID = vc.FMemberID "
           "WHERE sl.FOperDate >= $1 AND sl.FOperDate < $2 ORDER BY sl.FOperDate, sl.FFlowNo, sl.FLineNo";
}

// One row per payment, not per receipt. A receipt paid in two ways gives two rows, and both show
// the full receipt amount in FSaleAmount, so that column must not be summed over the rows.
std::string CashierFlow10802(PGconn*) {
    // bill sums the lines of those receipts that have a payment in the range, and its sign decides
    // between sale and return. A payment without sale lines shows 0 and counts as a sale, since
    // NULL < 0 is not true. The pay way's code stands in where it has no name.
    return "SELECT bs.FName AS FStockName, p.FFlowNo AS FID, p.FOperDate AS FOperDate, "
           "CASE WHEN bill.a < 0 THEN '退货' ELSE '销售' END AS FSaleWay, COALESCE(bill.a, 0) AS FSaleAmount, "
           "COALESCE(pt.FPayName, p.FPayWay) AS FPayWay, 1 AS FExchangeRate, p.FAmount AS FPayAmount, "
           "p.FAmount AS FPayRmbAmount, p.FCardNo AS FPayCardNo, p.FVipCardNo AS FMemCardID, COALESCE(vm.FName, '') AS FMemName, "
           "cashier.FNumber AS FCashierID, cashier.FName AS FCashier, pos.FPosNo AS FPosID, pos.FName AS FPos, '' AS FMemo, "
           "'' AS FVoucherNo, 0 AS FSumSort FROM t_POS_Paylist p JOIN t_ls_branchshop bs ON bs.FItemID = p.FBranchShopID "
           "LEFT JOIN (SELECT FFlowNo, SUM(FAmount) AS a FROM t_POS_Salelist WHERE FFlowNo IN (SELECT FFlowNo FROM "
           "t_POS_Paylist WHERE FOperDate >= $1 AND FOperDate < $2) GROUP BY FFlowNo) bill ON bill.FFlowNo = p.FFlowNo "
           "LEFT JOIN t_pos_paymenttype pt ON pt.FPayWay = p.FPayWay LEFT JOIN t_Pos_RegPos pos ON pos.FPosID = p.FPosID "
           "LEFT JOIN t_ls_cashier cashier ON cashier.FItemID = p.FCashierID "
           "LEFT JOIN t_Vip_Card vc ON vc.FCardNo = p.FVipCardNo LEFT JOIN t_Vip_Member vm ON vm.FMemberID = vc.FMemberID "
           "WHERE p.FOperDate >= $1 AND p.FOperDate < $2 ORDER BY p.FOperDate, p.FFlowNo, p.FID";
}

// Payments per cashier and shop with one column for each pay way. The pay ways come from the day
// sums of all time, not of the range, so a way not used in the range still gets its column, filled
// with 0.
std::string CashierSummary10804(PGconn* db) {
    std::string sums, cols, totals;
    for (const std::string& w : Texts(db, "SELECT DISTINCT FPayWay FROM t_pos_casherdaysum ORDER BY FPayWay")) {
        // Three lists over the same pay ways: sums builds the columns in g, cols adds them up per
        // cashier and shop, and totals adds them up for the last row. They must be filled in the
        // same order, because UNION ALL matches columns by position and not by name.
        sums += "SUM(CASE WHEN FPayWay = '" + w + "' THEN FAmount ELSE 0 END) AS \"Col" + w + "\", ";
        cols += "SUM(g.\"Col" + w + "\") AS \"Col" + w + "\", ";
        totals += "SUM(\"Col" + w + "\"), ";
    }
    // g leaves out payments of unknown shops itself, because the total row reads g without the
    // join to the shops; otherwise the total could exceed the rows above it. Over an empty g the
    // total's SUM is NULL, and the test on FRmbTotal removes the row. FSumSort, 0 for the rows and
    // 102 for the total, keeps the total last.
    return "WITH g AS MATERIALIZED (SELECT FCashierID, FBranchShopID, " + sums +
           "SUM(FAmount) AS FRmbTotal, MIN(FOperDate) AS FBDate, MAX(FOperDate) AS FEDate FROM t_POS_Paylist "
           "WHERE FOperDate >= $1 AND FOperDate < $2 AND FBranchShopID IN (SELECT FItemID FROM t_ls_branchshop) "
           "GROUP BY FCashierID, FBranchShopID) SELECT * FROM (SELECT c.FNumber AS FID, c.FName AS FCashierName, "
           "c.FNumber AS FCashierNumber, bs.FNumber AS FBranchShop, bs.FName AS FBranchName, '' AS FOperDate, " + cols +
           "SUM(g.FRmbTotal) AS FRmbTotal, MIN(g.FBDate) AS FBDate, MAX(g.FEDate) AS FEDate, 0 AS FSumSort FROM g "
           "JOIN t_ls_branchshop bs ON bs.FItemID = g.FBranchShopID LEFT JOIN t_ls_cashier c ON c.FItemID = g.FCashierID "
           "GROUP BY c.FNumber, c.FName, bs.FNumber, bs.FName UNION ALL SELECT '', '', '', '', '', '', " + totals +
           "SUM(FRmbTotal), MIN(FBDate), MAX(FEDate), 102 FROM g) t WHERE t.FRmbTotal IS NOT NULL "
           "ORDER BY FSumSort, FBranchShop, FID, FOperDate";
}

// One row per till line that has a salesperson on file; the inner join drops the others. The
// commission is rounded per line: an amount of 200 at a rate of 0.03 gives 6.00. A return with a
// negative amount gives a negative commission.
std::string Commission10805(PGconn*) {
    return "SELECT '' AS FEmpNo, '' AS FEmpName, sm.FNumber AS Fsalemanno, sm.FName AS Fsalemanname, i.FNumber AS Fitemno, "
           "i.FName AS Fitemname, i.FBarcode AS Fbarcode, u.FName AS FunitName, '按销售金额' AS FdivideType, "
           "sm.FCommissionRate AS FreturnRate, bs.FNumber AS Fbranchno, bs.FName AS Fbranchname, sl.FFlowNo AS Fbillno, "
           "sl.FQty AS FQty, sl.FAmount AS FSalemoney, round(sl.FAmount * sm.FCommissionRate, 2) AS FdivideAmt, "
           "'' AS FcustomerNo, '' AS FcustomerName, sl.FVipCardNo AS FVipNo, COALESCE(vm.FName, '') AS FVipName, "
           "'' AS FbusinessmanNo, '' AS FbusinessmanName, i.FSalePrice AS Fretailprice, i.FRetailPrice AS Fsaleprice, "
           "i.FVipPrice AS FVipprice, 0 AS FSumSort FROM t_POS_Salelist sl JOIN t_ls_salesman sm ON sm.FItemID = sl.FSalesmanID "
           "JOIN t_ls_branchshop bs ON bs.FItemID = sl.FBranchShopID JOIN t_ICItem i ON i.FItemID = sl.FItemID "
           "LEFT JOIN t_MeasureUnit u ON u.FMeasureUnitID = i.FUnitID LEFT JOIN t_Vip_Card vc ON vc.FCardNo = sl.FVipCardNo "
           "LEFT JOIN t_Vip_Member vm ON vm.FMemberID = vc.FMemberID WHERE sl.FOperDate >= $1 AND sl.FOperDate < $2 "
           "ORDER BY sm.FNumber, sl.FOperDate, sl.FFlowNo, sl.FLineNo";
}

// Promotion sales per goods and auxiliary property. Lines count only if their promotion and their
// shop are both on file, and the columns about single receipts stay empty as the rows are sums.
std::string Promotions10808(PGconn*) {
    // Summed by key first and joined to the names afterwards, so the joins handle one row per
    // goods instead of one per line. The list amount is rounded on each line before it is summed.
    // Three pieces listed at 10 and sold for 24 give FAmount 30 and FSalePrice 8.00. The numbers 6
    // to 11 in GROUP BY and ORDER BY are the columns FNumber to FUnitName and must follow any
    // change of the column list.
    return "SELECT '' AS FBillNo, '' AS FDiscType, '' AS FStock, '' AS FFlowNo, '' AS FOperDate, i.FNumber AS FNumber, "
           "i.FName AS FName, i.FModel AS FModel, COALESCE(ax.FName, '') AS FAuxiName, i.FBarcode AS FBarcode, "
           "u.FName AS FUnitName, SUM(q) AS FQty, CASE WHEN SUM(q) = 0 THEN 0 ELSE round(SUM(a) * 1.0 / SUM(q), 2) END "
           "AS FSalePrice, SUM(a) AS FSaleAmount, NULL AS FOldPrice, SUM(r) AS FAmount, SUM(d) AS FDiscAmt, '' AS FSaleWay, "
           "'' AS FCashier, '' AS FSaleman, '' AS FPosNo, '' AS FVipNo, '' AS FVipName, '' AS FSupply, "
           "COALESCE(br.FName, '') AS FBrand, 0 AS FSumSort FROM (SELECT FItemID, FAuxPropID, SUM(FQty) AS q, "
           "SUM(FAmount) AS a, SUM(round(FQty * FRetailPrice, 2)) AS r, SUM(FDiscountAmt) AS d FROM t_POS_Salelist "
           "WHERE FOperDate >= $1 AND FOperDate < $2 AND FPromotionID <> 0 AND FPromotionID IN "
           "(SELECT FPromotionID FROM t_ls_Promotion) AND FBranchShopID IN (SELECT FItemID FROM t_ls_branchshop) "
           "GROUP BY 1, 2) a JOIN t_ICItem i ON i.FItemID = a.FItemID LEFT JOIN t_MeasureUnit u ON u.FMeasureUnitID = i.FUnitID "
           "LEFT JOIN t_AuxItem ax ON ax.FItemID = a.FAuxPropID LEFT JOIN t_Brand br ON br.FItemID = i.FBrandID "
           "GROUP BY FBrand, 6, 7, 8, 9, 10, 11 ORDER BY FBrand, 6, 7, 8, 9, 10, 11";
}

// The discounted lines of the range with their shop's and goods' names and
// their list-price amount (k, once), joined to the other names for the line
// rows and summed per cashier key before the cashiers' names are joined for
// the subtotals and the total.
std::string Discounts10809(PGconn*) {
    // FSumSort is 0 for lines, 101 for a cashier's subtotal and 102 for the total. The first sort
    // key sends 102 to the end; after that the cashier number groups the rows, and FSumSort puts
    // each subtotal below its lines. FOperDate is NULL in the summary rows because an empty text
    // cannot stand in a date column of the union. HAVING drops the total when there are no lines.
    return std::string(
               "WITH k AS MATERIALIZED (SELECT sl.FCashierID, S.FName AS FStock, sl.FPosID, sl.FSalesmanID, "
               "i.FNumber, i.FName, i.FModel, i.FUnitID, sl.FAuxPropID, sl.FFlowNo, sl.FDiscountType, sl.FOperDate, "
               "sl.FBarcode, sl.FQty, sl.FPrice, sl.FAmount, sl.FRetailPrice, round(sl.FQty * sl.FRetailPrice, 2) AS r, "
               "sl.FDiscountAmt FROM t_POS_Salelist sl JOIN t_ls_branchshop S ON S.FItemID = sl.FBranchShopID "
               "JOIN t_ICItem i ON i.FItemID = sl.FItemID WHERE sl.FOperDate >= $1 AND sl.FOperDate < $2 "
               "AND sl.FDiscountType = 3), g AS (SELECT c.FNumber AS FCashierNo, c.FName AS FCashierName, "
               "SUM(x.q) AS q, SUM(x.a) AS a, SUM(x.r) AS r, SUM(x.d) AS d FROM (SELECT FCashierID, "
               "SUM(FQty) AS q, SUM(FAmount) AS a, SUM(r) AS r, SUM(FDiscountAmt) AS d FROM k GROUP BY FCashierID) x "
               "LEFT JOIN t_ls_cashier c ON c.FItemID = x.FCashierID GROUP BY 1, 2) "
               "SELECT * FROM (SELECT cashier.FNumber AS FCashierNo, cashier.FName AS FCashierName, sl.FStock, "
               "sl.FFlowNo AS FFlowNo, ") +
           kKind +
           " AS FDiscType, sl.FOperDate AS FOperDate, sl.FNumber, sl.FName, sl.FModel, COALESCE(ax.FName, '') AS FAuxiName, "
           "sl.FBarcode AS FBarcode, u.FName AS FUnitName, sl.FQty AS FQty, sl.FPrice AS FSalePrice, "
           "sl.FAmount AS FSaleAmount, sl.FRetailPrice AS FOldPrice, sl.r AS FAmount, sl.FDiscountAmt AS FDiscAmt, "
           "round(1.0 * sl.FPrice / sl.FRetailPrice, 4) AS FDiscRate, cashier.FMinDiscount AS FCashRate, "
           "COALESCE(sm.FName, '') AS FSaleman, pos.FPosNo AS FPosNo, 0 AS FSumSort FROM k sl "
           "LEFT JOIN t_Pos_RegPos pos ON pos.FPosID = sl.FPosID LEFT JOIN t_ls_cashier cashier ON cashier.FItemID = sl.FCashierID "
           "LEFT JOIN t_ls_salesman sm ON sm.FItemID = sl.FSalesmanID LEFT JOIN t_MeasureUnit u ON u.FMeasureUnitID = sl.FUnitID "
           "LEFT JOIN t_AuxItem ax ON ax.FItemID = sl.FAuxPropID "
           "UNION ALL SELECT FCashierNo, FCashierName, '', '', '', NULL, '', '小计', '', '', '', '', q, NULL, a, NULL, r, d, "
           "NULL, NULL, '', '', 101 FROM g UNION ALL SELECT '', '', '', '', '', NULL, '', '合计', '', '', '', '', SUM(q), "
           "NULL, SUM(a), NULL, SUM(r), SUM(d), NULL, NULL, '', '', 102 FROM g HAVING COUNT(*) > 0) q "
           "ORDER BY CASE WHEN FSumSort = 102 THEN 1 ELSE 0 END, FCashierNo, FSumSort, FOperDate, FFlowNo";
}

// Summary rows only: the discounted lines summed per cashier key before the
// cashiers' names are joined, the sums per cashier number and name, then
// the total of them (none without lines).
std::string DiscountSums10809(PGconn*) {
    // The two IN filters stand for the inner joins to shop and goods in Discounts10809, so the
    // sums cover the same lines as there. FOperDate can be an empty text here, since none of the
    // rows carries a date. Without line rows, sorting by FSumSort and then cashier number is
    // enough.
    return "WITH g AS MATERIALIZED (SELECT c.FNumber AS FCashierNo, c.FName AS FCashierName, SUM(x.q) AS q, "
           "SUM(x.a) AS a, SUM(x.r) AS r, SUM(x.d) AS d FROM (SELECT FCashierID, SUM(FQty) AS q, "
           "SUM(FAmount) AS a, SUM(round(FQty * FRetailPrice, 2)) AS r, SUM(FDiscountAmt) AS d "
           "FROM t_POS_Salelist WHERE FOperDate >= $1 AND FOperDate < $2 AND FDiscountType = 3 "
           "AND FBranchShopID IN (SELECT FItemID FROM t_ls_branchshop) AND FItemID IN (SELECT FItemID FROM t_ICItem) "
           "GROUP BY FCashierID) x LEFT JOIN t_ls_cashier c ON c.FItemID = x.FCashierID GROUP BY 1, 2) "
           "SELECT * FROM (SELECT FCashierNo, FCashierName, '' AS FStock, '' AS FFlowNo, '' AS FDiscType, "
           "'' AS FOperDate, '' AS FNumber, '小计' AS FName, '' AS FModel, '' AS FAuxiName, '' AS FBarcode, "
           "'' AS FUnitName, q AS FQty, NULL AS FSalePrice, a AS FSaleAmount, NULL AS FOldPrice, r AS FAmount, "
           "d AS FDiscAmt, NULL AS FDiscRate, NULL AS FCashRate, '' AS FSaleman, '' AS FPosNo, 101 AS FSumSort FROM g "
           "UNION ALL SELECT '', '', '', '', '', '', '', '合计', '', '', '', '', SUM(q), NULL, SUM(a), NULL, SUM(r), "
           "SUM(d), NULL, NULL, '', '', 102 FROM g HAVING COUNT(*) > 0) q ORDER BY FSumSort, FCashierNo";
}

// Goods moved between shops, one row per entry with FDirection 1. The bill's FStockID is the
// warehouse the goods leave, the entry's FStockID the one they reach.
std::string Transfers10601(PGconn*) {
    // A shop is found through the parent of the warehouse: the shop's FStockID is compared with
    // FParentID. Those joins are inner, so a transfer appears only if both warehouses lie under a
    // shop. An entry without a check row shows a checked quantity of 0 and 未传输, because a NULL
    // status is not equal to 1.
    return "SELECT b.FDate AS Fdate, b.FBillNo AS Fbillno, os.FName AS FoutBranch, wo.FName AS Foutstock, "
           "bs.FName AS FinBranch, wi.FName AS Finstock, i.FNumber AS FitemNum, i.FName AS Fitemname, i.FModel AS Fmodel, "
           "COALESCE(ax.FName, '') AS Faux, i.FBarcode AS Fbarcode, u.FName AS FunitName, e.FQty AS Foutqty, "
           "COALESCE(tc.FCheckQty, 0) AS Fcheckqty, CASE WHEN tc.FStatus = 1 THEN '已传输' ELSE '未传输' END AS Fstatus, "
           "tc.FCheckDate AS Fcheckdate, cashier.FName AS Fchecker, 0 AS FSumSort FROM t_cc_stockbill b "
           "JOIN t_cc_stockbillentry e ON e.FInterID = b.FInterID AND e.FDirection = 1 "
           "JOIN t_Stock wo ON wo.FItemID = b.FStockID JOIN t_ls_branchshop os ON os.FStockID = wo.FParentID "
           "JOIN t_Stock wi ON wi.FItemID = e.FStockID JOIN t_ls_branchshop bs ON bs.FStockID = wi.FParentID "
           "JOIN t_ICItem i ON i.FItemID = e.FItemID LEFT JOIN t_MeasureUnit u ON u.FMeasureUnitID = i.FUnitID "
           "LEFT JOIN t_AuxItem ax ON ax.FItemID = e.FAuxPropID "
           "LEFT JOIN t_ls_TransferCheck tc ON tc.FInterID = e.FInterID AND tc.FEntryID = e.FEntryID "
           "LEFT JOIN t_ls_cashier cashier ON cashier.FItemID = tc.FCheckerID "
           "WHERE b.FClassTypeID = 1040003 AND b.FDate >= $1 AND b.FDate < $2 ORDER BY b.FDate, b.FBillNo, e.FEntryID";
}

// A card with its member, type and customer (c, m, t, o) and the branch of
// a log or till row (bs, st).
std::string Card(const std::string& card, const std::string& shop) {
    // The caller supplies the row's alias and may not reuse c, m, t, o, bs or st. Card and member
    // are inner joins, so a row whose card is not on file drops out; type, customer and shop may
    // be missing. The two type columns differ only in case, which leaves them blank in
    // CatalogNames(), so they are quoted by hand.
    return " JOIN t_Vip_Card c ON c.FCardNo = " + card + " JOIN t_Vip_Member m ON m.FMemberID = c.FMemberID "
           "LEFT JOIN T_Pos_VipType t ON t.\"Ftypeid\" = c.\"FTypeID\" LEFT JOIN t_Organization o ON o.FItemID = c.FCustID "
           "LEFT JOIN t_ls_branchshop bs ON bs.FItemID = " + shop + " LEFT JOIN t_Stock st ON st.FItemID = bs.FStockID";
}

// The log's values are decimals of two places: they and their differences
// are taken as SQLite works them out (to a double's precision; the bench
// checks the sums to the cent), with no rounding per value.
std::string CardChanges10901(PGconn*) {
    // The change in the card's money. Rows of FType 3 count as 0 whatever their FAmount holds. The
    // brackets around the CASE matter, since the expression is also used with a minus sign in
    // front.
    const std::string v = "(CASE WHEN l.FType = 3 THEN 0.0 ELSE l.FAmount END)";
    // The log holds the balance after each change, so the one before it is worked back. A top-up
    // of 100 that leaves 150 shows 50 before, 100 added and 0 taken; a following -30 that leaves
    // 120 shows 150 before, 0 added and 30 taken. The range is the current month, written into the
    // text from MonthStart(), so this statement has neither $1 nor $2.
    return "SELECT l.FDate, st.FName AS FBranchName, c.FCardNo AS FCardId, t.type_name AS FCardType, m.FName AS FVipName, "
           "COALESCE(o.FNumber, '') AS Fcustnum, COALESCE(o.FName, '') AS Fcustname, CASE l.FType WHEN 1 THEN '充值' "
           "WHEN 2 THEN '消费' WHEN 3 THEN '积分' WHEN 4 THEN '礼品兑换' ELSE '调整' END AS DoType, "
           "CASE WHEN COALESCE(l.FBillNo, '') <> '' THEN l.FBillNo ELSE COALESCE(l.FFlowNo, '') END AS FBillNo, "
           "l.FBalance - " + v + " AS FCardAmount, l.FPointBalance - l.FPoints AS FVipNum, "
           "GREATEST(" + v + ", 0.0) AS FAdjustCardAmountAdd, GREATEST(-" + v + ", 0.0) AS FAdjustCardAmountDec, "
           "l.FPoints AS FAdjustVipNum, l.FBalance AS FResidualCardAmount, l.FPointBalance AS FResidualVipNum, "
           "COALESCE(ca.FName, u.FName) AS FCashierName, l.FID AS FSeq FROM t_Vip_CardLog l" + Card("l.FCardNo", "l.FBranchShopID") +
           " LEFT JOIN t_ls_cashier ca ON ca.FItemID = l.FOperatorID LEFT JOIN t_User u ON u.FUserID = l.FOperatorID "
           "WHERE l.FDate >= '" + MonthStart(0) + "' AND l.FDate < '" + MonthStart(1) + "' AND (" + v +
           " <> 0 OR l.FPoints <> 0) ORDER BY c.FCardNo, l.FID";
}

// The member lines of the range summed per card in one pass, each line
// joined only to what is taken at its level (its branch and salesperson);
// the card, member and type joined to the card's sums.
std::string MemberSpending10902(PGconn*) {
    // ftimes counts distinct receipts, so three lines on two receipts give 2. FAmount is the paid
    // amount plus the discount. For a card used in several shops or with several salespeople, MAX
    // picks the name that sorts last, which keeps one row per card. Cards not on file fall out at
    // the join to t_Vip_Card.
    return "SELECT c.FCardNo AS FNo, c.FCardNo AS FVipNo, m.FName AS FVipName, t.type_name AS Ftype_name, "
           "g.b AS FBranchName, g.a + g.d AS FAmount, g.a AS FpayAmount, g.d AS FDiscountAmount, g.n AS ftimes, "
           "m.FBirthday AS vip_birthday, m.FMobile AS vip_mobile, m.FTel AS FVipTel, m.FAddress AS FVipAdd, "
           "g.e AS FEmpName FROM (SELECT s.FVipCardNo AS card, SUM(s.FAmount) AS a, SUM(s.FDiscountAmt) AS d, "
           "COUNT(DISTINCT s.FFlowNo) AS n, MAX(st.FName) AS b, MAX(sm.FName) AS e FROM t_POS_Salelist s "
           "LEFT JOIN t_ls_branchshop bs ON bs.FItemID = s.FBranchShopID LEFT JOIN t_Stock st ON st.FItemID = bs.FStockID "
           "LEFT JOIN t_ls_salesman sm ON sm.FItemID = s.FSalesmanID WHERE s.FOperDate >= $1 AND s.FOperDate < $2 "
           "AND s.FVipCardNo <> '' AND s.FItemID IN (SELECT FItemID FROM t_ICItem) GROUP BY s.FVipCardNo) g "
           "JOIN t_Vip_Card c ON c.FCardNo = g.card JOIN t_Vip_Member m ON m.FMemberID = c.FMemberID "
           "LEFT JOIN T_Pos_VipType t ON t.\"Ftypeid\" = c.\"FTypeID\" ORDER BY c.FCardNo";
}

// The till lines that carry a card number, one row each.
std::string MemberLines10903(PGconn*) {
    // FAmount is the paid amount plus the discount, where RetailFlow10801 takes quantity times
    // list price. The discount names cover codes 1 and 2 only, so code 3 shows as empty here.
    // Since Card() already takes the aliases t, o, st and others, the unit is un, the till p and
    // the supplier su.
    return "SELECT c.FCardNo AS FMemCardID, m.FName AS FMemName, s.FOperDate, st.FName AS FStock, s.FFlowNo AS FID, "
           "i.FNumber, i.FName, i.FModel, s.FBarcode AS FBrNo, COALESCE(a.FName, '') AS FAuxiName, un.FName AS FUnitName, "
           "s.FQty, s.FPrice AS FSalePrice, s.FAmount AS FSaleAmount, s.FRetailPrice AS FPrice, "
           "s.FAmount + s.FDiscountAmt AS FAmount, s.FDiscountAmt AS FDiscountAmount, "
           "CASE WHEN s.FSaleType = -1 THEN '退货' ELSE '销售' END AS FSaleWay, COALESCE(o.FNumber, '') AS Fcustnum, "
           "COALESCE(o.FName, '') AS Fcustname, CASE s.FDiscountType WHEN 1 THEN '会员折扣' WHEN 2 THEN '促销' ELSE '' END "
           "AS FDiscountType, ca.FName AS FCashier, COALESCE(sm.FName, '') AS FSaler, p.FPosNo AS FPos, "
           "COALESCE(su.FName, '') AS FSupply, COALESCE(br.FName, '') AS FBrand FROM t_POS_Salelist s" +
           Card("s.FVipCardNo", "s.FBranchShopID") +
           " JOIN t_ICItem i ON i.FItemID = s.FItemID LEFT JOIN t_MeasureUnit un ON un.FMeasureUnitID = i.FUnitID "
           "LEFT JOIN t_AuxItem a ON a.FItemID = s.FAuxPropID LEFT JOIN t_ls_cashier ca ON ca.FItemID = s.FCashierID "
           "LEFT JOIN t_ls_salesman sm ON sm.FItemID = s.FSalesmanID LEFT JOIN t_Pos_RegPos p ON p.FPosID = s.FPosID "
           "LEFT JOIN t_Supplier su ON su.FItemID = i.FSupplyID LEFT JOIN t_Brand br ON br.FItemID = i.FBrandID "
           "WHERE s.FVipCardNo <> '' AND s.FOperDate >= $1 AND s.FOperDate < $2 "
           "ORDER BY c.FCardNo, s.FOperDate, s.FFlowNo, s.FLineNo";
}

// Gift rows of the card log (FType 4). Points are negated on the way out, so a log value of -500
// shows as 500. A gift without a goods record is kept: its name comes from the log's FGiftName,
// its number is empty, and sorting by the NULL i.FNumber puts it at the end.
std::string Gifts10904(PGconn*) {
    return "SELECT COALESCE(i.FNumber, '') AS FNumber, COALESCE(i.FName, l.FGiftName) AS FName, COALESCE(i.FModel, '') AS FModel, "
           "'' AS FAuxiName, COALESCE(un.FName, '') AS FUnitName, l.FQty, -l.FPoints AS FVipNum, l.FDate AS FOperDate, "
           "c.FCardNo AS FCardID, m.FName AS FVipName, t.type_name AS FTypeName, st.FNumber AS FStockNo, "
           "st.FName AS FStockName FROM t_Vip_CardLog l" + Card("l.FCardNo", "l.FBranchShopID") +
           " LEFT JOIN t_ICItem i ON i.FItemID = l.FItemID LEFT JOIN t_MeasureUnit un ON un.FMeasureUnitID = i.FUnitID "
           "WHERE l.FType = 4 AND l.FDate >= $1 AND l.FDate < $2 ORDER BY i.FNumber, l.FDate";
}

// Top-up rows of the card log (FType 1). The operator's key is looked up among the cashiers and
// among the users, and the cashier's name wins if both have it, as in CardChanges10901.
std::string TopUps10905(PGconn*) {
    return "SELECT c.FCardNo AS FCardID, m.FName AS FVipName, t.type_name AS FTypeName, l.FAmount AS FPlusAmt, "
           "l.FRealAmount AS FPlusRealAmt, l.FDate AS FOperDate, COALESCE(ca.FName, u.FName) AS FOperman, "
           "st.FNumber AS FStockNo, st.FName AS FStockName FROM t_Vip_CardLog l" + Card("l.FCardNo", "l.FBranchShopID") +
           " LEFT JOIN t_User u ON u.FUserID = l.FOperatorID LEFT JOIN t_ls_cashier ca ON ca.FItemID = l.FOperatorID "
           "WHERE l.FType = 1 AND l.FDate >= $1 AND l.FDate < $2 ORDER BY c.FCardNo, l.FDate";
}

std::string SaleBills10302(PGconn*) {
    // The tax-exclusive amount of a line, rounded to the cent. Tax is then taken as the difference
    // from the full amount rather than worked out itself, so the two parts always add up to
    // FAmount.
    const std::string net = "round(e.FAmount / (1 + e.FTaxRate), 2)", q = "e.FQty";
    // Example: 226 at a rate of 0.13 for 8 pieces gives FAmount 200.00, FTaxAmount 26.00 and a
    // price of 25.0000. A quantity goes into either the free or the non-free column by FIsFree,
    // with 0 in the other. Bills of class 1030003 keep their stored sign here, whereas
    // SummedSales() turns them negative.
    return "SELECT b.FDate, i.FNumber AS FItemNum, i.FName AS FItemName, i.FModel, COALESCE(a.FName, '') AS FAuxProp, "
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
           "LEFT JOIN t_Stock s ON s.FItemID = e.FStockID WHERE b.FClassTypeID IN (1030002, 1030003) AND b.FDate >= $1 "
           "AND b.FDate < $2 ORDER BY b.FDate, b.FBillNo, i.FNumber";
}

// A customer ledger: an opening row for every customer, even one without any movement, then the
// movements of the range with the balance after each.
std::string Receivables10503(PGconn*) {
    // mv holds movements of all dates, because those before $1 go into the opening balance. An
    // opening of 500, a sale of 200 and a receipt of 300 run 500, 700, 400. The opening row enters
    // the window through FChange and comes first by FSort 0. FSrc separates stock bills from fund
    // bills, whose FInterID come from different tables and may be equal. The window and the final
    // ORDER BY must use the same order, or the balances no longer follow from row to row.
    return "WITH mv AS MATERIALIZED (SELECT b.FCustID, b.FDate, b.FInterID, bt.FName AS FClassTypeName, b.FBillNo, "
           "(CASE WHEN b.FClassTypeID = 1030003 THEN -1 ELSE 1 END) * COALESCE((SELECT SUM(e.FAmount) FROM t_cc_stockbillentry e "
           "WHERE e.FInterID = b.FInterID), 0) AS FRec, 0 AS FNet, 0 AS FAd, b.FDeptID, b.FEmpID, COALESCE(b.FNote, '') AS FNote, 0 AS FSrc "
           "FROM t_cc_stockbill b JOIN t_cc_BillType bt ON bt.FClassTypeID = b.FClassTypeID "
           "WHERE b.FClassTypeID IN (1030002, 1030003) AND b.FCustID > 0 UNION ALL SELECT f.FCustID, f.FDate, f.FInterID, "
           "bt.FName, f.FBillNo, CASE WHEN f.FClassTypeID = 2010005 THEN f.FAmount ELSE 0 END, "
           "CASE WHEN f.FClassTypeID = 2010001 THEN f.FAmount ELSE 0 END, CASE WHEN f.FClassTypeID = 2010004 THEN f.FAmount "
           "ELSE 0 END, f.FDeptID, f.FEmpID, COALESCE(f.FNote, ''), 1 FROM t_cc_fundbill f JOIN t_cc_BillType bt "
           "ON bt.FClassTypeID = f.FClassTypeID WHERE f.FCustID > 0 AND f.FClassTypeID IN (2010001, 2010004, 2010005)) "
           "SELECT r.FDate, r.FCustNumber, r.FCustName, r.FClassTypeName, r.FID, r.FBegAmt, r.FadAmt, r.FRecAmt, "
           "r.FNetAmt, SUM(r.FChange) OVER (PARTITION BY r.FCustID ORDER BY r.FSort, r.FDate, r.FInterID, r.FSrc "
           "ROWS UNBOUNDED PRECEDING) AS FEndAmt, r.FDeptName, r.FEmpName, r.FNote, r.FSort, r.FInterID "
           "FROM (SELECT CAST($1 AS timestamp) AS FDate, o.FItemID AS FCustID, o.FNumber AS FCustNumber, o.FName AS FCustName, "
           "'期初余额' AS FClassTypeName, '' AS FID, o.FBegBalance + COALESCE(SUM(CASE WHEN m.FDate < $1 THEN m.FRec - m.FNet "
           "- m.FAd ELSE 0 END), 0) AS FBegAmt, 0 AS FadAmt, 0 AS FRecAmt, 0 AS FNetAmt, o.FBegBalance + "
           "COALESCE(SUM(CASE WHEN m.FDate < $1 THEN m.FRec - m.FNet - m.FAd ELSE 0 END), 0) AS FChange, '' AS FDeptName, "
           "'' AS FEmpName, '' AS FNote, 0 AS FSort, 0 AS FInterID, 0 AS FSrc FROM t_Organization o LEFT JOIN mv m "
           "ON m.FCustID = o.FItemID GROUP BY o.FItemID, o.FNumber, o.FName, o.FBegBalance UNION ALL SELECT m.FDate, "
           "o.FItemID, o.FNumber, o.FName, m.FClassTypeName, m.FBillNo, 0, m.FAd, m.FRec, m.FNet, m.FRec - m.FNet - m.FAd, "
           "COALESCE(dept.FName, ''), COALESCE(emp.FName, ''), m.FNote, 1, m.FInterID, m.FSrc FROM mv m JOIN t_Organization o "
           "ON o.FItemID = m.FCustID LEFT JOIN t_Item emp ON emp.FItemID = m.FEmpID LEFT JOIN t_Item dept "
           "ON dept.FItemID = m.FDeptID WHERE m.FDate >= $1 AND m.FDate < $2) r "
           "ORDER BY r.FCustNumber, r.FCustID, r.FSort, r.FDate, r.FInterID, r.FSrc";
}

// Sale bills and receipts of the range in one list, each with what has been set off against it and
// what is left.
std::string ReceivableBalance10504(PGconn*) {
    // The set-offs are summed per bill in k before the join, so a bill settled in parts stays one
    // row: 1000 with 400 and 100 set off shows 500 settled and 500 open. Fcheckbillno names a
    // single counterpart, the one with the greatest number. Set-offs count whatever their date,
    // unlike PayableBalance10506, which stops at $2.
    return "SELECT * FROM (SELECT b.FDate, o.FNumber AS Fsupno, o.FName AS Fsupname, bt.FName AS Fbilltypename, "
           "b.FBillNo AS Fbillno, COALESCE((SELECT MAX(f.FBillNo) FROM t_cc_fundcheck k JOIN t_cc_fundbill f "
           "ON f.FInterID = k.FFundInterID WHERE k.FBillInterID = b.FInterID), '') AS Fcheckbillno, b.FAllAmount AS Fbillamt, "
           "COALESCE(k.a, 0) AS Fbillcheckamt, b.FAllAmount - COALESCE(k.a, 0) AS Fbillyueamt, k.d AS Fcheckdate "
           "FROM t_cc_stockbill b JOIN t_Organization o ON o.FItemID = b.FCustID JOIN t_cc_BillType bt "
           "ON bt.FClassTypeID = b.FClassTypeID LEFT JOIN (SELECT FBillInterID, SUM(FAmount) AS a, MAX(FDate) AS d "
           "FROM t_cc_fundcheck GROUP BY 1) k ON k.FBillInterID = b.FInterID WHERE b.FClassTypeID = 1030002 "
           "AND b.FDate >= $1 AND b.FDate < $2 UNION ALL SELECT f.FDate, o.FNumber, o.FName, bt.FName, f.FBillNo, "
           "COALESCE((SELECT MAX(b.FBillNo) FROM t_cc_fundcheck k JOIN t_cc_stockbill b ON b.FInterID = k.FBillInterID "
           "WHERE k.FFundInterID = f.FInterID), ''), f.FAmount, COALESCE(k.a, 0), f.FAmount - COALESCE(k.a, 0), k.d "
           "FROM t_cc_fundbill f JOIN t_Organization o ON o.FItemID = f.FCustID JOIN t_cc_BillType bt "
           "ON bt.FClassTypeID = f.FClassTypeID LEFT JOIN (SELECT FFundInterID, SUM(FAmount) AS a, MAX(FDate) AS d "
           "FROM t_cc_fundcheck GROUP BY 1) k ON k.FFundInterID = f.FInterID WHERE f.FClassTypeID = 2010001 "
           "AND f.FDate >= $1 AND f.FDate < $2) r ORDER BY r.FDate, r.Fbillno";
}

// Income and expenditure by a key of the fund bills: its opening balance,
// then each bill of the range with the balance after it.
std::string FundFlow(const char* nameField, const char* keys, const char* billKey) {
    // keys is a bracketed subselect giving FKey, FNumber, FName and FBegin; billKey is the fund
    // bill column that holds FKey; nameField only names the output column. All three are pasted
    // into the SQL, so they must be fixed texts of this program.
    const std::string k = billKey;
    // Classes 2010001 and 2010004 add to the balance, 2010002 and 2010003 take from it, and this
    // split is repeated in the opening, the two amount columns and the running sum, so a new class
    // must go into each. The opening is FBegin plus the net of the bills before $1. From 100, an
    // income of 50 and an expense of 30 run to 150 and 120. FInterID in the window keeps bills of
    // the same moment apart; tied rows would share one balance.
    return "WITH g AS MATERIALIZED (SELECT g.FKey, g.FNumber, g.FName, g.FBegin + COALESCE((SELECT SUM(CASE WHEN "
           "p.FClassTypeID IN (2010001, 2010004) THEN p.FAmount ELSE -p.FAmount END) FROM t_cc_fundbill p WHERE p." + k +
           " = g.FKey AND p.FClassTypeID IN (2010001, 2010002, 2010003, 2010004) AND p.FDate < $1), 0) AS o FROM " + keys +
           " g) SELECT * FROM (SELECT g.FNumber AS FKeyNumber, g.FName AS " + nameField + ", CAST($1 AS timestamp) AS Fdate, '' AS FBillNo, "
           "'期初余额' AS FClassType, g.o AS FInitAmt, 0 AS FInCome, 0 AS FExpenditure, g.o AS FBalAmt, '' AS Fbranchname, "
           "'' AS FNote, '' AS FArApName, '' AS FDptName, '' AS FEmpName, 0 AS FSort, 0 AS FInterID FROM g "
           "UNION ALL SELECT g.FNumber, g.FName, f.FDate, f.FBillNo, bt.FName, 0, CASE WHEN f.FClassTypeID IN "
           "(2010001, 2010004) THEN f.FAmount ELSE 0 END, CASE WHEN f.FClassTypeID IN (2010002, 2010003) THEN f.FAmount "
           "ELSE 0 END, g.o + SUM(CASE WHEN f.FClassTypeID IN (2010001, 2010004) THEN f.FAmount ELSE -f.FAmount END) "
           "OVER (PARTITION BY g.FKey ORDER BY f.FDate, f.FInterID), COALESCE(st.FName, ''), COALESCE(f.FNote, ''), "
           "COALESCE(o.FName, COALESCE(sp.FName, '')), COALESCE(d.FName, ''), COALESCE(emp.FName, ''), 1, f.FInterID "
           "FROM t_cc_fundbill f JOIN g ON g.FKey = f." + k + " JOIN t_cc_BillType bt ON bt.FClassTypeID = f.FClassTypeID "
           "LEFT JOIN t_Stock st ON st.FItemID = f.FBranchID LEFT JOIN t_Organization o ON o.FItemID = f.FCustID "
           "LEFT JOIN t_Supplier sp ON sp.FItemID = f.FSupplyID LEFT JOIN t_Item d ON d.FItemID = f.FDeptID "
           "LEFT JOIN t_Item emp ON emp.FItemID = f.FEmpID WHERE f.FClassTypeID IN (2010001, 2010002, 2010003, 2010004) "
           "AND f.FDate >= $1 AND f.FDate < $2) r ORDER BY r.FKeyNumber, r.FSort, r.Fdate, r.FInterID";
}

// Per account; the opening starts from the account's own FBegBalance.
std::string AccountFlow10505(PGconn*) {
    return FundFlow("FAcctName", "(SELECT FAccountID AS FKey, FNumber, FName, FBegBalance AS FBegin FROM t_cc_Account)",
                    "FAccountID");
}

// Per item of class 13, matched with the bills' FStyleID. These items have no starting balance, so
// the opening is just the net of the earlier bills.
std::string MethodFlow10507(PGconn*) {
    return FundFlow("FStyleName", "(SELECT FItemID AS FKey, FNumber, FName, 0 AS FBegin FROM t_Item WHERE FItemClassID = 13)",
                    "FStyleID");
}

std::string PurchaseBills10212(PGconn*) {
    // The same split into net and tax as in SaleBills10302, with the tax taken as the difference
    // so that both parts add up to the line's amount.
    const std::string net = "round(e.FAmount / (1 + e.FTaxRate), 2)";
    // Unlike in the sales reports, br here is a row of t_Stock, reached through the bill's
    // FBranchID, and not a brand. The discount sits in a table of its own, matched by bill and
    // entry, and is 0 where there is none.
    return "SELECT b.FDate, i.FNumber AS FItemNum, i.FName AS FItemName, i.FModel, COALESCE(a.FName, '') AS FAuxProp, "
           "sup.FNumber AS FSupplyNum, sup.FName AS FSupplyName, bt.FName AS FClassTypeName, b.FBillNo, u.FName AS FUnit, "
           "e.FQty AS FShowQty, u.FName AS FUnitBase, e.FQty, s.FName AS FStockName, br.FName AS FBranchName, b.FNote, "
           "CASE WHEN e.FQty <> 0 THEN round(" + net + " / e.FQty, 4) ELSE 0 END AS FDiscountPrice, "
           "CASE WHEN e.FQty <> 0 THEN round(" + net + " / e.FQty, 4) ELSE 0 END AS FDiscountPriceBase, "
           "COALESCE(d.FDiscountAmt, 0) AS FDiscountAmount, " + net + " AS FAmount, e.FAmount - " + net + " AS FTaxAmount, "
           "e.FAmount AS FInTaxAmount FROM t_cc_stockbill b JOIN t_cc_stockbillentry e ON e.FInterID = b.FInterID "
           "JOIN t_ICItem i ON i.FItemID = e.FItemID LEFT JOIN t_MeasureUnit u ON u.FMeasureUnitID = e.FUnitID "
           "LEFT JOIN t_AuxItem a ON a.FItemID = e.FAuxPropID LEFT JOIN t_Supplier sup ON sup.FItemID = b.FSupplyID "
           "LEFT JOIN t_Stock br ON br.FItemID = b.FBranchID LEFT JOIN t_cc_BillType bt ON bt.FClassTypeID = b.FClassTypeID "
           "LEFT JOIN t_Stock s ON s.FItemID = e.FStockID LEFT JOIN t_cc_purchasediscount d ON d.FInterID = e.FInterID "
           "AND d.FEntryID = e.FEntryID WHERE b.FClassTypeID IN (1020002, 1020003) AND b.FDate >= $1 AND b.FDate < $2 "
           "ORDER BY b.FDate, b.FBillNo, i.FNumber";
}

// The supplier's counterpart of Receivables10503: an opening row for every supplier, then the
// movements of the range with a running balance.
std::string Payables10501(PGconn*) {
    // m is read for the openings and for the rows. A movement raises the balance by FRec and
    // lowers it by FNet, FOff and FDis: an opening of 1000, a bill of 500 and a payment of 600
    // with a discount of 10 run 1000, 1500, 890. The discounts are summed in a subselect, so a
    // payment spread over several bills stays one row. FSort keeps the opening first, and the
    // window orders the rows as the final ORDER BY does.
    return "WITH m AS MATERIALIZED (SELECT b.FSupplyID, b.FDate, bt.FName AS FClassTypeName, b.FBillNo, b.FBranchID, "
           "b.FEmpID, b.FNote, CASE WHEN b.FClassTypeID = 1020002 THEN b.FAllAmount ELSE 0 END AS FRec, 0 AS FNet, "
           "CASE WHEN b.FClassTypeID = 1020003 THEN b.FAllAmount ELSE 0 END AS FOff, 0 AS FDis, 0 AS FSrc FROM t_cc_stockbill b "
           "JOIN t_cc_BillType bt ON bt.FClassTypeID = b.FClassTypeID WHERE b.FClassTypeID IN (1020002, 1020003) "
           "AND b.FSupplyID > 0 UNION ALL SELECT f.FSupplyID, f.FDate, bt.FName, f.FBillNo, f.FBranchID, "
           "COALESCE(fe.FEmpID, 0), f.FNote, 0, CASE WHEN f.FClassTypeID = 2010002 THEN f.FAmount ELSE 0 END, "
           "CASE WHEN f.FClassTypeID = 2010003 THEN f.FAmount ELSE 0 END, COALESCE((SELECT SUM(pc.FDisAmt) FROM t_cc_paycheck pc "
           "WHERE pc.FFundInterID = f.FInterID), 0), 1 FROM t_cc_fundbill f JOIN t_cc_BillType bt "
           "ON bt.FClassTypeID = f.FClassTypeID LEFT JOIN t_cc_fundbillemp fe ON fe.FInterID = f.FInterID "
           "WHERE f.FSupplyID > 0 AND f.FClassTypeID IN (2010002, 2010003)), x AS (SELECT s.FItemID AS FSupplyID, CAST($1 AS timestamp) AS FDate, "
           "'期初余额' AS FClassTypeName, '' AS FID, 0 AS FSort, '' AS FBranchName, '' AS FEmpName, '' AS FNote, "
           "s.FBegPayable + COALESCE((SELECT SUM(m.FRec - m.FNet - m.FOff - m.FDis) FROM m WHERE m.FSupplyID = s.FItemID "
           "AND m.FDate < $1), 0) AS FBegAmt, 0 AS FRecAmt, 0 AS FNetAmt, 0 AS FOffsetAmt, 0 AS FDisAmt, 0 AS FSrc FROM t_Supplier s "
           "UNION ALL SELECT m.FSupplyID, m.FDate, m.FClassTypeName, m.FBillNo, 1, br.FName, emp.FName, m.FNote, 0, m.FRec, "
           "m.FNet, m.FOff, m.FDis, m.FSrc FROM m LEFT JOIN t_Stock br ON br.FItemID = m.FBranchID LEFT JOIN t_Item emp "
           "ON emp.FItemID = m.FEmpID WHERE m.FDate >= $1 AND m.FDate < $2) SELECT x.FDate, s.FName AS FSupName, "
           "x.FClassTypeName, x.FID, x.FBegAmt, 0 AS FadAmt, x.FRecAmt, x.FNetAmt, x.FOffsetAmt, x.FDisAmt, "
           "SUM(x.FBegAmt + x.FRecAmt - x.FNetAmt - x.FOffsetAmt - x.FDisAmt) OVER (PARTITION BY x.FSupplyID ORDER BY "
           "x.FSort, x.FDate, x.FID, x.FSrc ROWS UNBOUNDED PRECEDING) AS FEndAmt, d.FName AS FDeptName, "
           "x.FBranchName, x.FEmpName, x.FNote FROM x JOIN t_Supplier s ON s.FItemID = x.FSupplyID LEFT JOIN t_Item d "
           "ON d.FItemID = s.FDeptID ORDER BY s.FNumber, x.FSupplyID, x.FSort, x.FDate, x.FID, x.FSrc";
}

// Purchase bills of the range with what was settled before $2. Later payments are left out of the
// amount, of the date and of the payment number alike, so the three agree.
std::string PayableBalance10506(PGconn*) {
    // A discount granted with a payment settles the bill as the payment does: a bill of 1000 with
    // 700 paid and 20 discount shows 720 settled and 280 open. The order 2, 1, 5 is supplier
    // number, date and bill number.
    return "SELECT b.FDate, sup.FNumber AS Fsupno, sup.FName AS Fsupname, bt.FName AS Fbilltypename, b.FBillNo AS Fbillno, "
           "COALESCE((SELECT MAX(pf.FBillNo) FROM t_cc_paycheck pc JOIN t_cc_fundbill pf ON pf.FInterID = pc.FFundInterID "
           "WHERE pc.FBillInterID = b.FInterID AND pc.FDate < $2), '') AS Fcheckbillno, b.FAllAmount AS Fbillamt, "
           "COALESCE(k.a, 0) AS Fbillcheckamt, b.FAllAmount - COALESCE(k.a, 0) AS Fbillyueamt, k.d AS Fcheckdate "
           "FROM t_cc_stockbill b JOIN t_cc_BillType bt ON bt.FClassTypeID = b.FClassTypeID JOIN t_Supplier sup "
           "ON sup.FItemID = b.FSupplyID LEFT JOIN (SELECT FBillInterID, SUM(FAmount + FDisAmt) AS a, MAX(FDate) AS d "
           "FROM t_cc_paycheck WHERE FDate < $2 GROUP BY 1) k ON k.FBillInterID = b.FInterID "
           "WHERE b.FClassTypeID = 1020002 AND b.FDate >= $1 AND b.FDate < $2 ORDER BY 2, 1, 5";
}


// ---------------------------------------------------------------- stock reports
// (As bench/accountset/stock_bench.cpp writes them for a file.)

const std::string kStockWarehouses = "(SELECT FItemID FROM t_Stock WHERE FParentID <> 0)";

// The goods columns of a line, joined as the procedures show them.
const char* kStockGoodsJoins =
    " JOIN t_ICItem i ON i.FItemID = p.FItemID LEFT JOIN t_MeasureUnit u ON u.FMeasureUnitID = i.FUnitID "
    "LEFT JOIN t_MeasureUnit su ON su.FMeasureUnitID = i.FSecUnitID "
    "LEFT JOIN t_Supplier sp ON sp.FItemID = i.FSupplyID LEFT JOIN t_Brand br ON br.FItemID = i.FBrandID ";
// Eleven columns, which use the aliases i, u, su, sp and br of kStockGoodsJoins. The first is
// FNumber, where a total row writes its label.
const char* kStockGoodsColumns =
    "i.FNumber AS FNumber, i.FBarcode, i.FName, i.FModel, u.FName AS FUnitName, su.FName AS FShowUnitName, "
    "sp.FNumber AS FSupNumber, sp.FName AS FSupName, br.FName AS FBrandName, i.FSaleFlag, i.FItemID";
// Ten NULLs: the eleven goods columns less the first, which holds 合计 in the total row. Adding a
// goods column means adding a NULL here, or the halves of the unions no longer match.
const char* kStockNoGoods = "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL";
// How many base units make one shown unit; 0 is read as 1, which avoids a division by zero. With a
// coefficient of 12, 24 pieces show as 2.
const char* kStockCoef = "CASE WHEN i.FSecCoefficient = 0 THEN 1 ELSE i.FSecCoefficient END";

// Goods that are not retired, as the balance reports show by default.
const std::string kStockShown = "i.FSaleFlag <> 3 AND COALESCE(i.\"FSaleWay\", '') <> 'D'";

// Balances by goods over every warehouse, of the goods shown, held once for
// the lines and the total.
std::string ShownBalances(const std::string& extraSums = {}) {
    // Opens the WITH and leaves p ready for a SELECT to follow. The filter on the quantity comes
    // after the sum over the warehouses, so goods with 5 in one and -5 in another are left out.
    // extraSums must begin with a comma; its columns reach p through g.*.
    return "WITH p AS MATERIALIZED (SELECT g.* FROM (SELECT FItemID, SUM(FQty) AS q, SUM(FAmount) AS a" + extraSums +
           " FROM t_cc_stock WHERE FStockID IN " + kStockWarehouses +
           " GROUP BY FItemID) g JOIN t_ICItem i ON i.FItemID = g.FItemID WHERE g.q <> 0 AND " + kStockShown + ") ";
}

std::string Stock302() {
    // The price is the average cost, amount over quantity. Rounding happens only in the output, so
    // the total adds the unrounded balances and may differ by a trifle from the sum of the shown
    // rows. The total leaves the shown quantity and the price NULL, as units and prices of
    // different goods do not add up.
    return ShownBalances() + "SELECT '' AS FItemLevelName, " + kStockGoodsColumns +
           ", round(p.q, 4) AS FQty, round(p.q / " + kStockCoef + ", 4) AS FShowQty, "
           "round(CASE WHEN p.q <> 0 THEN p.a / p.q ELSE i.FPurchPrice END, 4) AS FPrice, round(p.a, 2) AS FAmount, "
           "0 AS FSumSort FROM p" + kStockGoodsJoins + "UNION ALL SELECT '', '合计', " + kStockNoGoods +
           ", round(SUM(q), 4), NULL, NULL, round(SUM(a), 2), 102 FROM p ORDER BY FSumSort, FNumber";
}

// Batches with a shelf life, by expiry, goods and batch.
std::string ShelfLife304() {
    // Expiry is the production date plus the period in days: made on the 1st with 10 days, a batch
    // expires on the 11th. Stock of one batch number with the same expiry is one row across the
    // warehouses. A batch expiring today is not yet expired; it counts as 即将到期, as do those up to
    // six days ahead. current_date is the server's day, not Today(), and FOverDay never goes below
    // 0.
    return std::string("WITH p AS MATERIALIZED (SELECT g.* FROM (SELECT FItemID, FBatchNo, "
                       "CAST(FKFDate + FKFPeriod * interval '1 day' AS date) AS FExpiry, MIN(FKFDate) AS FMade, "
                       "MIN(FKFPeriod) AS FPeriod, SUM(FQty) AS q FROM t_cc_stock "
                       "WHERE FKFPeriod > 0 AND FKFDate IS NOT NULL AND FStockID IN ") +
           kStockWarehouses + " GROUP BY FItemID, FExpiry, FBatchNo) g JOIN t_ICItem i ON i.FItemID = g.FItemID WHERE g.q <> 0 AND " +
           kStockShown + ") SELECT p.FExpiry AS FExpiry, " + kStockGoodsColumns + ", round(p.q, 4) AS FQty, round(p.q / " + kStockCoef +
           ", 4) AS FShowQty, p.FBatchNo AS FBatchNo, CAST(p.FMade AS date) AS FKFdate, p.FPeriod || '天' AS FKFperiod, "
           "p.FExpiry AS Fperioddate, GREATEST(0, current_date - p.FExpiry) "
           "AS FOverDay, CASE WHEN p.FExpiry < current_date THEN '已过期' WHEN p.FExpiry < current_date + 7 "
           "THEN '即将到期' ELSE '' END AS FNote, 0 AS FSumSort FROM p" + kStockGoodsJoins +
           "UNION ALL SELECT NULL, '合计', " + kStockNoGoods + ", round(SUM(q), 4), NULL, NULL, NULL, NULL, NULL, NULL, NULL, 102 "
           "FROM p ORDER BY FSumSort, FExpiry, FNumber, FBatchNo";
}

// Receipts, issues and balances by goods over a period ([$1, $2)), over every
// warehouse: the current balance less the entries dated after each bound.
// The stock is summed per goods first, so the union carries one balance line
// a goods instead of one a warehouse and goods.
std::string Flows() {
    // (On the server the entries are summed per goods before they meet the
    // balances: one row a goods on each side, not one an entry.)
    const std::string moved = "e.FDirection * e.FQty", cost = "e.FDirection * e.FCostAmt";
    // Gives s, m and f without the WITH, and reads entries from $1 on with no upper bound, as
    // those after the range are needed to work back from today's stock. Example: 100 now, +30 and
    // -10 in the range, +5 after it. dq is 25 and dq2 is 5, so the opening is 75 and the closing
    // 95, and 75 + 30 - 10 = 95. The FULL JOIN keeps goods that have only stock or only entries.
    return "s AS (SELECT FItemID, SUM(FQty) AS q, SUM(FAmount) AS a FROM t_cc_stock WHERE FStockID IN " +
           kStockWarehouses + " GROUP BY FItemID), m AS (SELECT e.FItemID, SUM(" + moved + ") AS dq, SUM(" + cost +
           ") AS da, SUM(CASE WHEN b.FDate >= $2 THEN " + moved + " ELSE 0 END) AS dq2, SUM(CASE WHEN b.FDate >= $2 THEN " +
           cost + " ELSE 0 END) AS da2, SUM(CASE WHEN b.FDate < $2 AND e.FDirection = 1 THEN e.FQty ELSE 0 END) AS iq, "
           "SUM(CASE WHEN b.FDate < $2 AND e.FDirection = 1 THEN e.FCostAmt ELSE 0 END) AS ia, "
           "SUM(CASE WHEN b.FDate < $2 AND e.FDirection = -1 THEN e.FQty ELSE 0 END) AS oq, "
           "SUM(CASE WHEN b.FDate < $2 AND e.FDirection = -1 THEN e.FCostAmt ELSE 0 END) AS oa, "
           "COUNT(*) FILTER (WHERE b.FDate < $2) AS n FROM t_cc_stockbill b JOIN t_cc_stockbillentry e "
           "ON e.FInterID = b.FInterID WHERE b.FDate >= $1 AND e.FDirection <> 0 AND e.FStockID IN " + kStockWarehouses +
           " GROUP BY e.FItemID), f AS MATERIALIZED (SELECT i.FItemID AS FItemID, COALESCE(s.q, 0) - COALESCE(m.dq, 0) "
           "AS bq, COALESCE(s.a, 0) - COALESCE(m.da, 0) AS ba, COALESCE(m.iq, 0) AS iq, COALESCE(m.ia, 0) AS ia, "
           "COALESCE(m.oq, 0) AS oq, COALESCE(m.oa, 0) AS oa, COALESCE(s.q, 0) - COALESCE(m.dq2, 0) AS eq, "
           "COALESCE(s.a, 0) - COALESCE(m.da2, 0) AS ea, COALESCE(m.n, 0) AS n FROM s FULL JOIN m ON m.FItemID = s.FItemID "
           "JOIN t_ICItem i ON i.FItemID = COALESCE(s.FItemID, m.FItemID)) ";
}

// The same flows with each entry carried into the sum (the faster of the two
// for the detail, whose entries are read again for their lines).
std::string FlowsEachEntry() {
    // Gives f with the same columns as Flows(), but without s and m. The stock enters as opening
    // and closing alike; then each entry takes its signed quantity off the opening, and off the
    // closing too if it is dated $2 or later. The union matches by position, so its columns must
    // keep the order of the first half. The date test is cast to int so that n can be summed.
    return std::string("f AS MATERIALIZED (SELECT m.FItemID AS FItemID, SUM(bq) AS bq, SUM(ba) AS ba, "
                       "SUM(iq) AS iq, SUM(ia) AS ia, SUM(oq) AS oq, SUM(oa) AS oa, SUM(eq) AS eq, SUM(ea) AS ea, "
                       "SUM(n) AS n FROM (SELECT FItemID, SUM(FQty) AS bq, SUM(FAmount) AS ba, 0 AS iq, 0 AS ia, "
                       "0 AS oq, 0 AS oa, SUM(FQty) AS eq, SUM(FAmount) AS ea, 0 AS n FROM t_cc_stock WHERE FStockID IN ") +
           kStockWarehouses +
           " GROUP BY FItemID UNION ALL SELECT e.FItemID, -e.FDirection * e.FQty, -e.FDirection * e.FCostAmt, "
           "CASE WHEN b.FDate < $2 AND e.FDirection = 1 THEN e.FQty ELSE 0 END, "
           "CASE WHEN b.FDate < $2 AND e.FDirection = 1 THEN e.FCostAmt ELSE 0 END, "
           "CASE WHEN b.FDate < $2 AND e.FDirection = -1 THEN e.FQty ELSE 0 END, "
           "CASE WHEN b.FDate < $2 AND e.FDirection = -1 THEN e.FCostAmt ELSE 0 END, "
           "CASE WHEN b.FDate >= $2 THEN -e.FDirection * e.FQty ELSE 0 END, "
           "CASE WHEN b.FDate >= $2 THEN -e.FDirection * e.FCostAmt ELSE 0 END, CAST(b.FDate < $2 AS int) "
           "FROM t_cc_stockbill b JOIN t_cc_stockbillentry e ON e.FInterID = b.FInterID "
           "WHERE b.FDate >= $1 AND e.FDirection <> 0 AND e.FStockID IN " + kStockWarehouses +
           ") m JOIN t_ICItem i ON i.FItemID = m.FItemID GROUP BY m.FItemID) ";
}

// The four parts of a flow: quantity, price and amount each.
std::string FlowColumns(const std::string& sum) {
    // sum is "" for a row per goods and "SUM" for a total row, giving (p.bq) or SUM(p.bq). The
    // source must be aliased p. Each column starts with a comma, so the text goes straight after
    // another column and needs no separator.
    std::string out;
    for (const char* side : {"Beg", "In", "Out", "End"}) {
        // The string objects make these comparisons go by content; two character pointers would be
        // compared by address. The letter is the prefix used in f: bq and ba for the opening, iq
        // and ia for receipts, oq and oa for issues, eq and ea for the closing.
        const std::string k = side == std::string("Beg") ? "b" : side == std::string("In") ? "i" : side == std::string("Out") ? "o" : "e";
        const std::string q = sum + "(p." + k + "q)", a = sum + "(p." + k + "a)";
        // Price is amount over quantity, so in a total row it is the average over the goods and
        // not a sum of prices. A quantity of 0 gives price 0, even where an amount remains.
        out += ", round(" + q + ", 4) AS F" + side + "Qty, round(CASE WHEN " + q + " <> 0 THEN " + a + " / " + q +
               " ELSE 0 END, 4) AS F" + side + "Price, round(" + a + ", 2) AS F" + side + "Amt";
    }
    return out;
}

// One row for each goods in f, then the total. Goods that neither moved nor have a balance are not
// filtered out here, as they are in Moves10413.
std::string Moves10412() {
    return "WITH " + Flows() + "SELECT '' AS FLevelName, " + kStockGoodsColumns + FlowColumns("") +
           ", 0 AS FSumSort FROM f p" + kStockGoodsJoins + "UNION ALL SELECT '', '合计', " + kStockNoGoods + FlowColumns("SUM") +
           ", 102 FROM f p ORDER BY FSumSort, FNumber";
}

// Per goods: the opening line, the period's entries with the running
// balance, the goods' total line; then the grand total.
std::string Moves10413() {
    const std::string flow = FlowColumns("");
    // FPart orders the rows within a goods: 0 the opening, 1 the entries, 2 its total; FTotal 1
    // sends the grand total to the end. The running balance is the opening plus the sum over w,
    // rounded only after adding, so errors do not build up. w orders by date, bill and entry as
    // the final ORDER BY does; changing one without the other would scramble the balances. The
    // CASEs without ELSE leave the receipt columns NULL on issues, and the reverse.
    return "WITH " + FlowsEachEntry() +
           ", g AS MATERIALIZED (SELECT * FROM f WHERE n > 0 OR bq <> 0 OR eq <> 0 OR ba <> 0 OR ea <> 0), "
           "en AS (SELECT b.FDate, b.FInterID, b.FClassTypeID, b.FBillNo, b.FBranchID, b.FNote, e.FEntryID, "
           "e.FItemID, e.FAuxPropID, e.FDirection, e.FQty, e.FCostPrice, e.FCostAmt "
           "FROM t_cc_stockbill b JOIN t_cc_stockbillentry e ON e.FInterID = b.FInterID "
           "WHERE b.FDate >= $1 AND b.FDate < $2 AND e.FDirection <> 0 AND e.FStockID IN " + kStockWarehouses + ") "
           "SELECT 0 AS FTotal, i.FNumber AS FNumber, 0 AS FPart, NULL AS FDate, 0 AS FInterID, 0 AS FEntryID, "
           "i.FName, '期初余额' AS FClassTypeName, NULL AS FBillNo, NULL AS FBranchName, "
           "round(p.bq, 4) AS FBegQty, round(p.ba, 2) AS FBegAmt, NULL AS FInQty, NULL AS FInAmt, NULL AS FOutQty, "
           "NULL AS FOutAmt, round(p.bq, 4) AS FEndQty, round(p.ba, 2) AS FEndAmt, i.FItemID "
           "FROM g p JOIN t_ICItem i ON i.FItemID = p.FItemID "
           "UNION ALL SELECT 0, i.FNumber, 1, en.FDate, en.FInterID, en.FEntryID, i.FName, bt.FName, en.FBillNo, "
           "br.FName, NULL, NULL, CASE WHEN en.FDirection > 0 THEN round(en.FQty, 4) END, "
           "CASE WHEN en.FDirection > 0 THEN round(en.FCostAmt, 2) END, CASE WHEN en.FDirection < 0 THEN round(en.FQty, 4) END, "
           "CASE WHEN en.FDirection < 0 THEN round(en.FCostAmt, 2) END, "
           "round(p.bq + SUM(en.FDirection * en.FQty) OVER w, 4), round(p.ba + SUM(en.FDirection * en.FCostAmt) OVER w, 2), "
           "i.FItemID FROM en JOIN g p ON p.FItemID = en.FItemID JOIN t_ICItem i ON i.FItemID = en.FItemID "
           "LEFT JOIN t_cc_BillType bt ON bt.FClassTypeID = en.FClassTypeID LEFT JOIN t_Stock br ON br.FItemID = en.FBranchID "
           "WINDOW w AS (PARTITION BY en.FItemID ORDER BY en.FDate, en.FInterID, en.FEntryID) "
           "UNION ALL SELECT 0, i.FNumber, 2, NULL, 0, 0, i.FName, '本期合计', NULL, NULL, round(p.bq, 4), round(p.ba, 2), "
           "round(p.iq, 4), round(p.ia, 2), round(p.oq, 4), round(p.oa, 2), round(p.eq, 4), round(p.ea, 2), i.FItemID "
           "FROM g p JOIN t_ICItem i ON i.FItemID = p.FItemID "
           "UNION ALL SELECT 1, '合计', 3, NULL, 0, 0, NULL, NULL, NULL, NULL, round(SUM(bq), 4), round(SUM(ba), 2), "
           "round(SUM(iq), 4), round(SUM(ia), 2), round(SUM(oq), 4), round(SUM(oa), 2), round(SUM(eq), 4), "
           "round(SUM(ea), 2), NULL FROM g ORDER BY FTotal, FNumber, FPart, FDate, FInterID, FEntryID";
}


}  // namespace

// Builds the statement for one report by its name. The connection must be open: some builders
// query it for their columns, and Named() reads the catalog on first use. The text may hold both
// $1 and $2 or neither, as with Stock302 or 10901_CardChanges, so the number of parameters to pass
// has to be taken from the text.
std::string PgAnchor(const std::string& name, PGconn* c) {
    // Builders that need no lookup still take a PGconn*, so that one function type holds them all.
    // The two 10809 entries are separate reports over the same lines, with and without the line
    // rows.
    static const std::map<std::string, std::function<std::string(PGconn*)>> anchors = {
        {"10818_Collections", Collections10818},
        {"10304_SalesRanking", Ranking10304},
        {"10803_RetailSummary", RetailSummary10803},
        {"10211_PurchaseOrders", PurchaseOrders10211},
        {"10303_GrossProfit", GrossProfit10303},
        {"10801_RetailFlow", RetailFlow10801},
        {"10802_CashierFlow", CashierFlow10802},
        {"10804_CashierSummary", CashierSummary10804},
        {"10805_Commission", Commission10805},
        {"10808_Promotions", Promotions10808},
        {"10809_CashierDiscounts", Discounts10809},
        {"10809_CashierDiscountSums", DiscountSums10809},
        {"10601_Transfers", Transfers10601},
        {"10301_SaleOrders", SaleOrders10301},
        {"10302_SaleBills", SaleBills10302},
        {"10503_Receivables", Receivables10503},
        {"10504_ReceivableBalance", ReceivableBalance10504},
        {"10505_AccountFlow", AccountFlow10505},
        {"10507_FundFlow", MethodFlow10507},
        {"10901_CardChanges", CardChanges10901},
        {"10902_MemberSpending", MemberSpending10902},
        {"10903_MemberLines", MemberLines10903},
        {"10904_Gifts", Gifts10904},
        {"10905_TopUps", TopUps10905},
        {"10212_PurchaseBills", PurchaseBills10212},
        {"10501_Payables", Payables10501},
        {"10506_PayableBalance", PayableBalance10506},
    };
    // These builders need nothing from the server and take no argument, hence a second map.
    static const std::map<std::string, std::function<std::string()>> stock = {
        {"Stock302", Stock302}, {"ShelfLife304", ShelfLife304}, {"MoveSummary10412", Moves10412},
        {"MoveDetail10413", Moves10413}};
    // The builder runs first and gives bare names; quoting comes last, over the finished text, so
    // parts shared between reports are spelt in one place.
    if (const auto at = anchors.find(name); at != anchors.end()) return Named(c, at->second(c));
    if (const auto at = stock.find(name); at != stock.end()) return Named(c, at->second());
    // An unknown name gives an empty text, not an error; the caller can tell a report without a
    // statement by that.
    return {};
}

}  // namespace rdbench
