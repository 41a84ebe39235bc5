// The stock query procedures on a large account set (scale 1000: about a
// million stock rows), through a Connection and its Recordset, against one
// SQL statement that gives the same lines (the anchor: the statement read
// through raw SQLite, every value of every row touched, on a handle opened as
// Connection opens the file). Each case runs the two in turn in every
// iteration (bench/paired.h), several times; the counter ratio is procedure
// over statement.
//
// The account set: the file QEL_BENCH_ACCOUNT_SET names, opened read-only
// on both sides (and never written); else one made once in the build folder
// and kept for later runs.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDate>

#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "accountset/accountset.h"
#include "bench/accountsetfile.h"
#include "bench/paired.h"
#include "bench/rowdump.h"
#include "platform/ado/ado.h"
#include "platform/vb/error.h"

namespace {

constexpr int kScale = 1000;

// A file given by the caller, read only.
const char* Given() { return std::getenv("QEL_BENCH_ACCOUNT_SET"); }

const std::string& AccountSet() {
    static const std::string file = Given() ? Given() : bench::AccountSetFile(QEL_BENCH_DATA_DIR, kScale);
    return file;
}

std::string Day(int offset) { return QDate::currentDate().addDays(offset).toString("yyyy-MM-dd").toStdString(); }



// One report as the procedure gives it and as one SQL statement gives the
// same rows. The statement is made per run: some need the account set (the
// places that name their columns), and the making is part of their work.
struct Case {
    const char* name;
    const char* proc;
    std::function<std::string()> para;
    std::function<std::string(sqlite3*)> sql;
    std::function<std::vector<std::string>()> binds;
    const char* sumColumn;   // summed on both sides to check that they agree
};

// What a read gives: the rows and the sum of one column.
struct Tally {
    int64_t rows = 0;
    double sum = 0;
};

const std::string kWarehouses = "(SELECT FItemID FROM t_Stock WHERE FParentID <> 0)";

// The goods columns of a line, joined as the procedures show them.
const char* kGoodsJoins =
    " JOIN t_ICItem i ON i.FItemID = p.FItemID LEFT JOIN t_MeasureUnit u ON u.FMeasureUnitID = i.FUnitID "
    "LEFT JOIN t_MeasureUnit su ON su.FMeasureUnitID = i.FSecUnitID "
    "LEFT JOIN t_Supplier sp ON sp.FItemID = i.FSupplyID LEFT JOIN t_Brand br ON br.FItemID = i.FBrandID ";
const char* kGoodsColumns =
    "i.FNumber AS FNumber, i.FBarcode, i.FName, i.FModel, u.FName AS FUnitName, su.FName AS FShowUnitName, "
    "sp.FNumber AS FSupNumber, sp.FName AS FSupName, br.FName AS FBrandName, i.FSaleFlag, i.FItemID";
const char* kNoGoods = "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL";
const char* kCoef = "CASE WHEN i.FSecCoefficient = 0 THEN 1 ELSE i.FSecCoefficient END";

// Goods that are not retired, as the balance reports show by default.
const std::string kShown = "i.FSaleFlag <> 3 AND ifnull(i.FSaleWay, '') <> 'D'";

// Balances by goods over every warehouse, of the goods shown, held once for
// the lines and the total.
std::string ShownBalances(const std::string& extraSums = {}) {
    return "WITH p AS MATERIALIZED (SELECT g.* FROM (SELECT FItemID, SUM(FQty) AS q, SUM(FAmount) AS a" + extraSums +
           " FROM t_cc_stock WHERE FStockID IN " + kWarehouses +
           " GROUP BY FItemID) g JOIN t_ICItem i ON i.FItemID = g.FItemID WHERE g.q <> 0 AND " + kShown + ") ";
}

std::string Stock302() {
    return ShownBalances() + "SELECT '' AS FItemLevelName, " + kGoodsColumns +
           ", round(p.q, 4) AS FQty, round(p.q / " + kCoef + ", 4) AS FShowQty, "
           "round(CASE WHEN p.q <> 0 THEN p.a / p.q ELSE i.FPurchPrice END, 4) AS FPrice, round(p.a, 2) AS FAmount, "
           "0 AS FSumSort FROM p" + kGoodsJoins + "UNION ALL SELECT '', '合计', " + kNoGoods +
           ", round(SUM(q), 4), NULL, NULL, round(SUM(a), 2), 102 FROM p ORDER BY FSumSort, FNumber";
}

// By warehouse, as of a day: the stock less the entries dated after it.
std::string Stock302ByWarehouse() {
    return std::string("WITH p AS MATERIALIZED (SELECT g.* FROM (SELECT FItemID, FStockID, SUM(q) AS q, SUM(a) AS a "
                       "FROM (SELECT FItemID, FStockID, FQty AS q, FAmount AS a FROM t_cc_stock WHERE FStockID IN ") +
           kWarehouses +
           " UNION ALL SELECT e.FItemID, e.FStockID, -e.FDirection * e.FQty, -e.FDirection * e.FCostAmt "
           "FROM t_cc_stockbill b CROSS JOIN t_cc_stockbillentry e ON e.FInterID = b.FInterID "
           "WHERE b.FDate >= ?1 AND e.FDirection <> 0 AND e.FStockID IN " + kWarehouses +
           ") GROUP BY FItemID, FStockID) g JOIN t_ICItem i ON i.FItemID = g.FItemID WHERE " + kShown +
           ") SELECT '' AS FItemLevelName, " + kGoodsColumns +
           ", w.FNumber AS FStockNumber, w.FName AS FStockName, round(p.q, 4) AS FQty, round(p.a, 2) AS FAmount, "
           "0 AS FSumSort FROM p JOIN t_Stock w ON w.FItemID = p.FStockID" + kGoodsJoins +
           "UNION ALL SELECT '', '合计', " + kNoGoods + ", NULL, NULL, round(SUM(q), 4), round(SUM(a), 2), 102 FROM p "
           "ORDER BY FSumSort, FNumber, FStockNumber";
}

std::string Stock303() {
    return ShownBalances() + "SELECT '' AS FItemLevelName, " + kGoodsColumns +
           ", round(p.q, 4) AS FQty, round(p.q / " + kCoef + ", 4) AS FShowQty, 0 AS FSumSort FROM p" + kGoodsJoins +
           "UNION ALL SELECT '', '合计', " + kNoGoods + ", round(SUM(q), 4), NULL, 102 FROM p ORDER BY FSumSort, FNumber";
}

// Batches with a shelf life, by expiry, goods and batch.
std::string ShelfLife304() {
    return std::string("WITH p AS MATERIALIZED (SELECT g.* FROM (SELECT FItemID, FBatchNo, "
                       "date(FKFDate, '+' || FKFPeriod || ' days') AS FExpiry, MIN(FKFDate) AS FMade, "
                       "MIN(FKFPeriod) AS FPeriod, SUM(FQty) AS q FROM t_cc_stock "
                       "WHERE FKFPeriod > 0 AND FKFDate IS NOT NULL AND FStockID IN ") +
           kWarehouses + " GROUP BY FItemID, FExpiry, FBatchNo) g JOIN t_ICItem i ON i.FItemID = g.FItemID WHERE g.q <> 0 AND " +
           kShown + ") SELECT p.FExpiry AS FExpiry, " + kGoodsColumns + ", round(p.q, 4) AS FQty, round(p.q / " + kCoef +
           ", 4) AS FShowQty, p.FBatchNo AS FBatchNo, date(p.FMade) AS FKFdate, p.FPeriod || '天' AS FKFperiod, "
           "p.FExpiry AS Fperioddate, max(0, CAST(julianday('now', 'start of day') - julianday(p.FExpiry) AS INTEGER)) "
           "AS FOverDay, CASE WHEN p.FExpiry < date('now') THEN '已过期' WHEN p.FExpiry < date('now', '+7 days') "
           "THEN '即将到期' ELSE '' END AS FNote, 0 AS FSumSort FROM p" + kGoodsJoins +
           "UNION ALL SELECT NULL, '合计', " + kNoGoods + ", round(SUM(q), 4), NULL, NULL, NULL, NULL, NULL, NULL, NULL, 102 "
           "FROM p ORDER BY FSumSort, FExpiry, FNumber, FBatchNo";
}

// One quantity and amount column per warehouse that holds stock rows.
std::string Columns305(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, ("SELECT t.FItemID, t.FNumber FROM t_Stock t INNER JOIN (SELECT DISTINCT FBranchNo FROM "
                            "t_cc_stock) f ON t.FNumber = f.FBranchNo WHERE t.FParentID <> 0 ORDER BY t.FNumber"),
                       -1, &st, nullptr);
    std::string ids, sums, columns, totals;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const std::string id = std::to_string(sqlite3_column_int(st, 0));
        const std::string no = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        ids += (ids.empty() ? "" : ",") + id;
        sums += ", SUM(CASE WHEN FStockID = " + id + " THEN FQty ELSE 0 END) AS q" + id +
                ", SUM(CASE WHEN FStockID = " + id + " THEN FAmount ELSE 0 END) AS a" + id;
        columns += ", round(p.q" + id + ", 4) AS [FQty" + no + "], round(p.a" + id + ", 2) AS [FAmt" + no + "]";
        totals += ", round(SUM(q" + id + "), 4), round(SUM(a" + id + "), 2)";
    }
    sqlite3_finalize(st);
    std::string sql = "WITH p AS MATERIALIZED (SELECT g.* FROM (SELECT FItemID, SUM(FQty) AS q, SUM(FAmount) AS a" +
                      sums + " FROM t_cc_stock WHERE FStockID IN (" + (ids.empty() ? "0" : ids) +
                      ") GROUP BY FItemID) g JOIN t_ICItem i ON i.FItemID = g.FItemID WHERE g.q <> 0 AND " + kShown +
                      ") SELECT " + kGoodsColumns + ", round(p.q, 4) AS FQtyAll, round(p.a, 2) AS FAmtAll" + columns +
                      ", 0 AS FSumSort FROM p" + kGoodsJoins + "UNION ALL SELECT '合计', " + kNoGoods +
                      ", round(SUM(q), 4), round(SUM(a), 2)" + totals + ", 102 FROM p ORDER BY FSumSort, FNumber";
    return sql;
}

// Receipts, issues and balances by goods over a period ([?1, ?2)), over every
// warehouse: the current balance less the entries dated after each bound.
// The stock is summed per goods first, so the union carries one balance line
// a goods instead of one a warehouse and goods.
std::string Flows() {
    return std::string("f AS MATERIALIZED (SELECT m.FItemID AS FItemID, SUM(bq) AS bq, SUM(ba) AS ba, "
                       "SUM(iq) AS iq, SUM(ia) AS ia, SUM(oq) AS oq, SUM(oa) AS oa, SUM(eq) AS eq, SUM(ea) AS ea, "
                       "SUM(n) AS n FROM (SELECT FItemID, SUM(FQty) AS bq, SUM(FAmount) AS ba, 0 AS iq, 0 AS ia, "
                       "0 AS oq, 0 AS oa, SUM(FQty) AS eq, SUM(FAmount) AS ea, 0 AS n FROM t_cc_stock WHERE FStockID IN ") +
           kWarehouses +
           " GROUP BY FItemID UNION ALL SELECT e.FItemID, -e.FDirection * e.FQty, -e.FDirection * e.FCostAmt, "
           "CASE WHEN b.FDate < ?2 AND e.FDirection = 1 THEN e.FQty ELSE 0 END, "
           "CASE WHEN b.FDate < ?2 AND e.FDirection = 1 THEN e.FCostAmt ELSE 0 END, "
           "CASE WHEN b.FDate < ?2 AND e.FDirection = -1 THEN e.FQty ELSE 0 END, "
           "CASE WHEN b.FDate < ?2 AND e.FDirection = -1 THEN e.FCostAmt ELSE 0 END, "
           "CASE WHEN b.FDate >= ?2 THEN -e.FDirection * e.FQty ELSE 0 END, "
           "CASE WHEN b.FDate >= ?2 THEN -e.FDirection * e.FCostAmt ELSE 0 END, b.FDate < ?2 "
           "FROM t_cc_stockbill b CROSS JOIN t_cc_stockbillentry e ON e.FInterID = b.FInterID "
           "WHERE b.FDate >= ?1 AND e.FDirection <> 0 AND e.FStockID IN " + kWarehouses +
           ") m JOIN t_ICItem i ON i.FItemID = m.FItemID GROUP BY m.FItemID) ";
}

// The four parts of a flow: quantity, price and amount each.
std::string FlowColumns(const std::string& sum) {
    std::string out;
    for (const char* side : {"Beg", "In", "Out", "End"}) {
        const std::string k = side == std::string("Beg") ? "b" : side == std::string("In") ? "i" : side == std::string("Out") ? "o" : "e";
        const std::string q = sum + "(p." + k + "q)", a = sum + "(p." + k + "a)";
        out += ", round(" + q + ", 4) AS F" + side + "Qty, round(CASE WHEN " + q + " <> 0 THEN " + a + " / " + q +
               " ELSE 0 END, 4) AS F" + side + "Price, round(" + a + ", 2) AS F" + side + "Amt";
    }
    return out;
}

std::string Moves10412() {
    return "WITH " + Flows() + "SELECT '' AS FLevelName, " + kGoodsColumns + FlowColumns("") +
           ", 0 AS FSumSort FROM f p" + kGoodsJoins + "UNION ALL SELECT '', '合计', " + kNoGoods + FlowColumns("SUM") +
           ", 102 FROM f p ORDER BY FSumSort, FNumber";
}

// Per goods: the opening line, the period's entries with the running
// balance, the goods' total line; then the grand total.
std::string Moves10413() {
    const std::string flow = FlowColumns("");
    return "WITH " + Flows() +
           ", g AS MATERIALIZED (SELECT * FROM f WHERE n > 0 OR bq <> 0 OR eq <> 0 OR ba <> 0 OR ea <> 0), "
           "en AS (SELECT b.FDate, b.FInterID, b.FClassTypeID, b.FBillNo, b.FBranchID, b.FNote, e.FEntryID, "
           "e.FItemID, e.FAuxPropID, e.FDirection, e.FQty, e.FCostPrice, e.FCostAmt "
           "FROM t_cc_stockbill b CROSS JOIN t_cc_stockbillentry e ON e.FInterID = b.FInterID "
           "WHERE b.FDate >= ?1 AND b.FDate < ?2 AND e.FDirection <> 0 AND e.FStockID IN " + kWarehouses + ") "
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

// Each branch's stock of each goods against the goods' limits (four times
// them at the distribution centre).
std::string Overstock10420() {
    return std::string("SELECT b.FNumber AS FBranchNum, b.FName AS FBranchName, i.FNumber AS FItemNum, "
                       "i.FName AS FItemName, i.FModel, u.FName AS FUnitName, round(p.q, 4) AS FQty, "
                       "i.FLowQty * x.f AS FLowQty, i.FHighQty * x.f AS FHighQty, "
                       "CASE WHEN p.q < i.FLowQty * x.f THEN '短缺' WHEN p.q > i.FHighQty * x.f THEN '超储' ELSE '正常' END "
                       "AS FStatus, CASE WHEN p.q < i.FLowQty * x.f THEN round(i.FHighQty * x.f - p.q, 4) ELSE 0 END "
                       "AS FAddQty, CASE WHEN p.q > i.FHighQty * x.f THEN round(p.q - i.FHighQty * x.f, 4) ELSE 0 END "
                       "AS FHandleQty, su.FName AS FShowUnitName, round(p.q / ") + kCoef +
           ", 4) AS FSecQty, sp.FNumber AS FSupNum, sp.FName AS FSupName, br.FName AS FBrandName, i.FItemID, "
           "b.FItemID AS FBranchID, 0 AS FSumSort FROM (SELECT w.FParentID AS FBranchID, s.FItemID AS FItemID, "
           "SUM(s.FQty) AS q FROM t_cc_stock s JOIN t_Stock w ON w.FItemID = s.FStockID WHERE w.FParentID <> 0 "
           "GROUP BY w.FParentID, s.FItemID) p JOIN t_Stock b ON b.FItemID = p.FBranchID "
           "JOIN (SELECT FItemID, CASE WHEN FTypeID = 0 THEN 4 ELSE 1 END AS f FROM t_Stock) x ON x.FItemID = b.FItemID" +
           kGoodsJoins + "ORDER BY b.FNumber, i.FNumber";
}

std::vector<std::string> None() { return {}; }
std::vector<std::string> AfterWeekAgo() { return {Day(-6) + " 00:00:00"}; }
std::vector<std::string> LastMonth() { return {Day(-30) + " 00:00:00", Day(1) + " 00:00:00"}; }
std::string Period(const char* report) {
    return "$BDate$" + Day(-30) + "|$EDate$" + Day(0) + "|$RptID$" + report + "|";
}

const Case kCases[] = {
    {"Stock302", "pr_GetReportData302", [] { return std::string("$Stock$1|$RptID$302|"); },
     [](sqlite3*) { return Stock302(); }, None, "FQty"},
    {"Stock302ByWarehouse", "pr_GetReportData302",
     [] { return "$Stock$0|$BDate$" + Day(-7) + "|$ByStock$1|$DisZeroStock$1|$RptID$302|"; },
     [](sqlite3*) { return Stock302ByWarehouse(); }, AfterWeekAgo, "FQty"},
    {"RetailStock303", "pr_GetReportData303", [] { return std::string("$RptID$303|"); },
     [](sqlite3*) { return Stock303(); }, None, "FQty"},
    {"ShelfLife304", "pr_GetReportData304", [] { return std::string("$RptID$304|"); },
     [](sqlite3*) { return ShelfLife304(); }, None, "FQty"},
    {"ByWarehouseColumns305", "pr_GetReportData305", [] { return std::string("$RptID$305|"); }, Columns305, None,
     "FAmtAll"},
    {"MoveSummary10412", "pr_GetReportData10412", [] { return Period("10412"); },
     [](sqlite3*) { return Moves10412(); }, LastMonth, "FEndAmt"},
    {"MoveDetail10413", "pr_GetReportData10413", [] { return Period("10413"); },
     [](sqlite3*) { return Moves10413(); }, LastMonth, "FEndQty"},
    {"Overstock10420", "pr_GetReportData10420", [] { return std::string("$RptID$10420|"); },
     [](sqlite3*) { return Overstock10420(); }, None, "FQty"},
};

double Number(const vb::Variant& v) { return v.IsNull() || v.IsEmpty() ? 0 : v.ToDouble(); }

// The case's procedure run as the report data component runs it.
com::Ptr<ado::Recordset> ExecProcedure(const com::Ptr<ado::Connection>& cn, const Case& c) {
    auto cmd = com::New<ado::Command>();
    cmd->SetActiveConnection(vb::Variant(cn));
    cmd->commandText = c.proc;
    cmd->commandType = ado::adCmdStoredProc;
    cmd->commandTimeout = 0;
    cmd->Parameters()->Append(cmd->CreateParameter("@ReturnMsg", ado::adVarWChar, ado::adParamOutput, 255));
    cmd->Parameters()->Append(
        cmd->CreateParameter("@ParaString", ado::adVarWChar, ado::adParamInput, 4000, vb::Variant(c.para())));
    return cmd->Execute();
}

Tally RunProcedure(const com::Ptr<ado::Connection>& cn, const Case& c) {
    auto rs = ExecProcedure(cn, c);
    Tally t;
    const int n = rs->FieldCount();
    const int summed = rs->FieldIndex(c.sumColumn);
    double touched = 0;
    while (!rs->Eof()) {
        for (int col = 0; col < n; ++col) {
            const vb::Variant& v = rs->Value(col);
            touched += v.IsString() ? double(v.RawString().size()) : double(v.Type());
        }
        t.sum += Number(rs->Value(summed));
        rs->MoveNext();
        ++t.rows;
    }
    benchmark::DoNotOptimize(touched);
    return t;
}

Tally RunStatement(sqlite3* db, const Case& c, std::string& error) {
    Tally t;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, c.sql(db).c_str(), -1, &st, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return t;
    }
    const std::vector<std::string> binds = c.binds();
    for (size_t i = 0; i < binds.size(); ++i) sqlite3_bind_text(st, int(i) + 1, binds[i].c_str(), -1, SQLITE_TRANSIENT);
    const int n = sqlite3_column_count(st);
    int summed = -1;
    for (int col = 0; col < n; ++col)
        if (std::string(sqlite3_column_name(st, col)) == c.sumColumn) summed = col;
    double touched = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int col = 0; col < n; ++col) {
            sqlite3_value* v = sqlite3_column_value(st, col);
            touched += sqlite3_value_type(v) == SQLITE_TEXT ? double(sqlite3_value_bytes(v)) : sqlite3_value_double(v);
        }
        if (summed >= 0) t.sum += sqlite3_column_double(st, summed);
        ++t.rows;
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(touched);
    return t;
}

com::Ptr<ado::Connection> OpenConnection() {
    accountset::RegisterProcedures();
    auto cn = com::New<ado::Connection>();
    cn->Open(accountset::ConnectionText(AccountSet()) + (Given() ? ";Mode=Read" : ""));
    return cn;
}

// As Connection opens the file (read-only with "Mode=Read").
sqlite3* OpenRaw() { return bench::OpenRaw(AccountSet(), Given() != nullptr); }

// Both sides give the same number of rows and the same sum, or the pair
// measures nothing: checked once per case, before either is timed.
std::string Disagreement(const Case& c) {
    static std::map<std::string, std::string> checked;
    auto found = checked.find(c.name);
    if (found != checked.end()) return found->second;
    std::string error;
    auto cn = OpenConnection();
    const Tally proc = RunProcedure(cn, c);
    sqlite3* db = OpenRaw();
    const Tally stmt = RunStatement(db, c, error);
    sqlite3_close(db);
    if (error.empty() && proc.rows != stmt.rows)
        error = "rows differ: " + std::to_string(proc.rows) + " against " + std::to_string(stmt.rows);
    if (error.empty() && std::fabs(proc.sum - stmt.sum) > 1e-9 * std::fabs(proc.sum) + 0.01 * double(proc.rows))
        error = std::string(c.sumColumn) + " sums differ: " + std::to_string(proc.sum) + " against " +
                std::to_string(stmt.sum);
    std::fprintf(stderr, "%s: %lld rows, %s %.4f; statement %lld rows, %.4f\n", c.name, (long long)proc.rows,
                 c.sumColumn, proc.sum, (long long)stmt.rows, stmt.sum);
    return checked[c.name] = error;
}

// The statement, then the procedure, in every iteration.
void Paired(benchmark::State& state, const Case* c) {
    if (std::string e = Disagreement(*c); !e.empty()) return state.SkipWithError(e.c_str());
    auto cn = OpenConnection();
    sqlite3* db = OpenRaw();
    Tally t;
    std::string error;
    bench::RunPaired(state, "statement", [&] { RunStatement(db, *c, error); }, "procedure",
                     [&] { t = RunProcedure(cn, *c); });
    sqlite3_close(db);
    state.counters["rows"] = double(t.rows);
}

// With QEL_BENCH_DUMP naming a folder, nothing is timed: every procedure's
// rows on the account set are written there, one file per case
// ("<case>.txt", a line per row, cells as text between tabs), to compare the
// rows of two builds.
int Dump(const char* folder) {
    auto cn = OpenConnection();
    int failed = 0;
    for (const Case& c : kCases) {
        FILE* out = std::fopen((std::string(folder) + "/" + c.name + ".txt").c_str(), "w");
        if (!out) return 1;
        try {
            bench::WriteRows(out, *ExecProcedure(cn, c), false);
        } catch (const vb::Error& e) {
            std::fprintf(out, "ERROR %s\n", e.Description().c_str());
            ++failed;
        }
        std::fclose(out);
    }
    return failed ? 2 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* dump = std::getenv("QEL_BENCH_DUMP")) return Dump(dump);
    for (const Case& c : kCases) {
        // 10413 gives three million rows: fewer turns.
        const bool long_ = std::string(c.name).find("10413") != std::string::npos;
        benchmark::RegisterBenchmark((std::string("BM_") + c.name + "_Paired").c_str(), Paired, &c)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(long_ ? 3 : 7);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
