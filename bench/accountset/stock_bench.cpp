// The stock query procedure on a large account set (scale 1000: about a
// million stock rows), through a Connection and its Recordset, against one
// SQL statement that gives the same lines, read through raw SQLite on a
// handle opened as Connection opens it. The account set is made once in the
// build folder and kept for later runs.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDate>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "accountset/accountset.h"
#include "platform/ado/ado.h"

namespace {

constexpr int kScale = 1000;

const std::string& AccountSet() {
    static const std::string file = [] {
        const std::filesystem::path dir = std::filesystem::path(QEL_BENCH_DATA_DIR);
        const std::string f = (dir / ("scale" + std::to_string(kScale) + ".db")).string();
        if (!std::filesystem::exists(f)) {
            // Made under another name first, so a broken run leaves no half set behind.
            const std::string part = f + ".making";
            std::filesystem::remove(part);
            accountset::Create(part, kScale);
            std::filesystem::rename(part, f);
        }
        return f;
    }();
    return file;
}

std::string Day(int offset) { return QDate::currentDate().addDays(offset).toString("yyyy-MM-dd").toStdString(); }

double ReadAll(ado::Recordset& rs, int64_t& rows) {
    double sum = 0;
    const int n = rs.FieldCount();
    while (!rs.Eof()) {
        for (int c = 0; c < n; ++c) {
            const vb::Variant& v = rs.Value(c);
            sum += v.IsString() ? double(v.RawString().size()) : double(v.Type());
        }
        rs.MoveNext();
        ++rows;
    }
    return sum;
}

void Procedure(benchmark::State& state, const std::string& para) {
    accountset::RegisterProcedures();
    auto cn = com::New<ado::Connection>();
    cn->Open(accountset::ConnectionText(AccountSet()));
    int64_t rows = 0;
    for (auto _ : state) {
        auto cmd = com::New<ado::Command>();
        cmd->SetActiveConnection(vb::Variant(cn));
        cmd->commandText = "pr_GetReportData302";
        cmd->commandType = ado::adCmdStoredProc;
        cmd->commandTimeout = 0;
        cmd->Parameters()->Append(cmd->CreateParameter("@ReturnMsg", ado::adVarWChar, ado::adParamOutput, 255));
        cmd->Parameters()->Append(
            cmd->CreateParameter("@ParaString", ado::adVarWChar, ado::adParamInput, 4000, vb::Variant(para)));
        auto rs = cmd->Execute();
        rows = 0;
        benchmark::DoNotOptimize(ReadAll(*rs, rows));
    }
    state.counters["rows"] = double(rows);
}

void Statement(benchmark::State& state, const std::string& sql, const std::string& bind = {}) {
    AccountSet();
    sqlite3* db = nullptr;
    sqlite3_open_v2(AccountSet().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    int64_t rows = 0;
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
        if (!bind.empty()) sqlite3_bind_text(st, 1, bind.c_str(), -1, SQLITE_TRANSIENT);
        const int n = sqlite3_column_count(st);
        double sum = 0;
        rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < n; ++c) {
                sqlite3_value* v = sqlite3_column_value(st, c);
                sum += sqlite3_value_type(v) == SQLITE_TEXT ? double(sqlite3_value_bytes(v)) : sqlite3_value_double(v);
            }
            ++rows;
        }
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_close(db);
    state.counters["rows"] = double(rows);
}

// The goods columns of a line, joined as the procedure shows them.
const char* kGoodsJoins =
    " JOIN t_ICItem i ON i.FItemID = p.FItemID LEFT JOIN t_MeasureUnit u ON u.FMeasureUnitID = i.FUnitID "
    "LEFT JOIN t_MeasureUnit su ON su.FMeasureUnitID = i.FSecUnitID "
    "LEFT JOIN t_Supplier sp ON sp.FItemID = i.FSupplyID LEFT JOIN t_Brand br ON br.FItemID = i.FBrandID ";
const char* kGoodsColumns =
    "'' AS FItemLevelName, i.FNumber AS FNumber, i.FBarcode, i.FName, i.FModel, u.FName AS FUnitName, "
    "su.FName AS FShowUnitName, sp.FNumber AS FSupNumber, sp.FName AS FSupName, br.FName AS FBrandName, "
    "i.FSaleFlag, i.FItemID";

// Goods that are not retired, as the report shows by default.
const std::string kShown = "i.FSaleFlag <> 3 AND ifnull(i.FSaleWay, '') <> 'D'";

// Every branch's warehouses, now, one line per goods.
const std::string kCurrent = "$Stock$1|$RptID$302|";
std::string CurrentStatement() {
    return std::string("SELECT ") + kGoodsColumns +
           ", round(p.q, 4) AS FQty, round(p.q / CASE WHEN i.FSecCoefficient = 0 THEN 1 ELSE i.FSecCoefficient END, "
           "4) AS FShowQty, round(CASE WHEN p.q <> 0 THEN p.a / p.q ELSE i.FPurchPrice END, 4) AS FPrice, "
           "round(p.a, 2) AS FAmount, 0 AS FSumSort FROM (SELECT FItemID, SUM(FQty) AS q, SUM(FAmount) AS a "
           "FROM t_cc_stock WHERE FStockID IN (SELECT FItemID FROM t_Stock WHERE FParentID <> 0) GROUP BY FItemID) p" +
           kGoodsJoins +
           "WHERE p.q <> 0 AND " + kShown + " UNION ALL SELECT '', '合计', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
           "round(SUM(FQty), 4), NULL, NULL, round(SUM(FAmount), 2), 102 FROM t_cc_stock "
           "WHERE FStockID IN (SELECT FItemID FROM t_Stock WHERE FParentID <> 0) ORDER BY FSumSort, FNumber";
}

// By warehouse, as of seven days ago: the stock less the entries dated after it.
const std::string kByWarehouse = "$Stock$0|$BDate$" + Day(-7) + "|$ByStock$1|$DisZeroStock$1|$RptID$302|";
std::string ByWarehouseStatement() {
    return std::string("SELECT ") + kGoodsColumns +
           ", w.FNumber AS FStockNumber, w.FName AS FStockName, round(p.q, 4) AS FQty, round(p.a, 2) AS FAmount, "
           "0 AS FSumSort FROM (SELECT FItemID, FStockID, SUM(q) AS q, SUM(a) AS a FROM ("
           "SELECT FItemID, FStockID, FQty AS q, FAmount AS a FROM t_cc_stock "
           "WHERE FStockID IN (SELECT FItemID FROM t_Stock WHERE FParentID <> 0) UNION ALL "
           "SELECT e.FItemID, e.FStockID, -e.FDirection * e.FQty, -e.FDirection * e.FCostAmt "
           "FROM t_cc_stockbillentry e JOIN t_cc_stockbill b ON b.FInterID = e.FInterID "
           "WHERE b.FDate >= ?1 AND e.FDirection <> 0) GROUP BY FItemID, FStockID) p "
           "JOIN t_Stock w ON w.FItemID = p.FStockID" +
           kGoodsJoins + "WHERE " + kShown + " ORDER BY i.FNumber, w.FNumber";
}

void BM_Stock302_Procedure(benchmark::State& state) { Procedure(state, kCurrent); }
void BM_Stock302_OneStatement(benchmark::State& state) { Statement(state, CurrentStatement()); }
void BM_Stock302ByWarehouse_Procedure(benchmark::State& state) { Procedure(state, kByWarehouse); }
void BM_Stock302ByWarehouse_OneStatement(benchmark::State& state) {
    Statement(state, ByWarehouseStatement(), Day(-6) + " 00:00:00");
}

BENCHMARK(BM_Stock302_Procedure)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stock302_OneStatement)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stock302ByWarehouse_Procedure)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stock302ByWarehouse_OneStatement)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
