// Reading a large query through the Recordset against raw sqlite3_step, a
// grouped stock-balance query both ways, and the cost of translating a
// statement with and without the adapter's cache. The raw sides open their
// handle as Connection opens it (no mutex), so both do the same work; the
// paired benchmark runs the two reads in turn for a ratio under one load.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/paired.h"
#include "platform/ado/ado.h"
#include "platform/ado/tsql.h"

namespace {

constexpr int kRows = 1000000;
constexpr int kItems = 5000;
constexpr int kStocks = 10;

const char* kReadAll = "SELECT FItemID, FStockID, FName, FQty, FAmount FROM T_StockBill";
const char* kBalance =
    "SELECT FStockID, FItemID, SUM(FQty) AS FQty, SUM(FAmount) AS FAmount FROM T_StockBill "
    "GROUP BY FStockID, FItemID";

// The database, made once per run: the table through the adapter (as the
// account set's tables are), the rows in bulk.
const std::string& Database() {
    static const std::string file = [] {
        const std::string f =
            (std::filesystem::temp_directory_path() / ("ado_bench_" + std::to_string(::getpid()) + ".db")).string();
        std::filesystem::remove(f);
        sqlite3* db = nullptr;
        sqlite3_open_v2(f.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_close(db);
        {
            auto cn = com::New<ado::Connection>();
            cn->Open("Provider=SQLite;Data Source=" + f);
            cn->Execute("CREATE TABLE T_StockBill (FItemID int NOT NULL, FStockID int NOT NULL, "
                        "FName nvarchar(40) NULL, FQty float NULL, FAmount money NULL)");
        }
        sqlite3_open_v2(f.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO T_StockBill VALUES (?, ?, ?, ?, ?)", -1, &st, nullptr);
        for (int i = 0; i < kRows; ++i) {
            const std::string name = "商品" + std::to_string(i % kItems);
            sqlite3_bind_int(st, 1, i % kItems);
            sqlite3_bind_int(st, 2, (i / kItems) % kStocks);
            sqlite3_bind_text(st, 3, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(st, 4, (i % 7) * 1.5);
            sqlite3_bind_double(st, 5, (i % 13) * 2.25);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        // For the single-row statement of the translation benchmarks.
        sqlite3_exec(db, "CREATE INDEX IX_StockBill ON T_StockBill (FItemID, FStockID)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        std::atexit([] { std::filesystem::remove(Database()); });
        return f;
    }();
    return file;
}

// A handle opened the way Connection opens its file.
sqlite3* OpenRaw() {
    sqlite3* db = nullptr;
    sqlite3_open_v2(Database().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    return db;
}

// Freed buffers the adapter keeps for reuse are not held by any set.
size_t HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd - ado::tsql::LargeBytesKept();
}

// One read of every row and value of sql on a raw handle; the rows read.
int64_t RawPass(sqlite3* db, const char* sql) {
    int64_t rows = 0;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    const int n = sqlite3_column_count(st);
    double sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: sum += double(sqlite3_column_int64(st, c)); break;
            case SQLITE_FLOAT: sum += sqlite3_column_double(st, c); break;
            case SQLITE_TEXT: sum += double(sqlite3_column_bytes(st, c)) + sqlite3_column_text(st, c)[0]; break;
            default: break;
            }
        }
        ++rows;
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum);
    return rows;
}

// The same through a Recordset: opened, every value read, closed.
struct SetPass {
    int64_t rows = 0;
    double held = 0;         // heap the open set held
    double valueBytes = 0;   // 8 a number, the length of a text
};
SetPass RecordsetPass(ado::Connection& cn, const char* sql) {
    SetPass p;
    const size_t before = HeapInUse();
    auto rs = cn.Execute(sql);
    p.held = double(HeapInUse() - before);
    const int n = rs->FieldCount();
    double sum = 0;
    while (!rs->Eof()) {
        for (int c = 0; c < n; ++c) {
            const vb::Variant& v = rs->Value(c);
            p.valueBytes += v.IsString() ? double(v.RawString().size()) : 8.0;
            switch (v.Type()) {
            case vb::vbLong: sum += v.RawLong(); break;
            case vb::vbDouble: sum += v.RawDouble(); break;
            case vb::vbCurrency: sum += double(v.RawCurrency()); break;
            case vb::vbString: sum += double(v.RawString().size()) + v.RawString()[0]; break;
            default: sum += v.Dbl(); break;
            }
        }
        rs->MoveNext();
        ++p.rows;
    }
    benchmark::DoNotOptimize(sum);
    return p;
}

com::Ptr<ado::Connection> OpenConnection() {
    auto cn = com::New<ado::Connection>();
    cn->Open("Provider=SQLite;Data Source=" + Database());
    return cn;
}

void RawRead(benchmark::State& state, const char* sql) {
    sqlite3* db = OpenRaw();
    int64_t rows = 0;
    for (auto _ : state) rows += RawPass(db, sql);
    sqlite3_close(db);
    state.counters["rows"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
}

void RecordsetRead(benchmark::State& state, const char* sql) {
    auto cn = OpenConnection();
    int64_t rows = 0;
    double heldPerRow = 0, valueBytesPerRow = 0;
    for (auto _ : state) {
        const SetPass p = RecordsetPass(*cn, sql);
        rows += p.rows;
        if (p.rows) {
            heldPerRow = p.held / double(p.rows);
            valueBytesPerRow = p.valueBytes / double(p.rows);
        }
    }
    state.counters["rows"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
    // The heap the open set holds per row, against the bytes of its values.
    state.counters["held_per_row"] = heldPerRow;
    state.counters["value_bytes_per_row"] = valueBytesPerRow;
    if (valueBytesPerRow > 0) state.counters["held_over_values"] = heldPerRow / valueBytesPerRow;
}

// Both reads in turn, each iteration a raw read and a Recordset read of the
// same rows. Counter ratio: the median of Recordset time over raw time.
void PairedRead(benchmark::State& state, const char* sql) {
    sqlite3* db = OpenRaw();
    auto cn = OpenConnection();
    bench::RunPaired(state, "raw", [&] { RawPass(db, sql); }, "recordset", [&] { RecordsetPass(*cn, sql); });
    sqlite3_close(db);
}

// The adapter's own result, without a Recordset over it: how much of the
// Recordset's time is the adapter's reading of the rows.
void BM_ReadAll_AdapterResult(benchmark::State& state) {
    auto cn = com::New<ado::Connection>();
    cn->Open("Provider=SQLite;Data Source=" + Database());
    for (auto _ : state) {
        std::vector<ado::tsql::Param> none;
        ado::tsql::BatchResult r = cn->Session().Execute(kReadAll, none);
        double sum = 0;
        for (const auto& row : r.sets[0].rows)
            for (const vb::Variant& v : row) sum += int(v.Type());
        benchmark::DoNotOptimize(sum);
    }
}

void BM_ReadAll_RawStep(benchmark::State& state) { RawRead(state, kReadAll); }
void BM_ReadAll_Recordset(benchmark::State& state) { RecordsetRead(state, kReadAll); }
void BM_StockBalance_RawStep(benchmark::State& state) { RawRead(state, kBalance); }
void BM_StockBalance_Recordset(benchmark::State& state) { RecordsetRead(state, kBalance); }
void BM_ReadAll_Paired(benchmark::State& state) { PairedRead(state, kReadAll); }

BENCHMARK(BM_ReadAll_RawStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAll_Recordset)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAll_Paired)->Unit(benchmark::kMillisecond)->MinTime(10);
BENCHMARK(BM_ReadAll_AdapterResult)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StockBalance_RawStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StockBalance_Recordset)->Unit(benchmark::kMillisecond);

// A statement in the system's own dialect, as a report issues it.
const char* kStatement =
    "SELECT TOP 10 [FItemID], ISNULL(FName, '') + N'-' + CONVERT(varchar(10), FStockID) AS FLabel "
    "FROM dbo.T_StockBill WHERE FItemID = 7 AND FStockID = 3";

void BM_Translate_Uncached(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ado::tsql::TranslateStatement(kStatement));
}
BENCHMARK(BM_Translate_Uncached)->Unit(benchmark::kMicrosecond);

// The same statement run again and again: translated once, then taken from the cache.
void BM_Execute_Cached(benchmark::State& state) {
    auto cn = com::New<ado::Connection>();
    cn->Open("Provider=SQLite;Data Source=" + Database());
    for (auto _ : state) {
        std::vector<ado::tsql::Param> none;
        benchmark::DoNotOptimize(cn->Session().Execute(kStatement, none));
    }
}
BENCHMARK(BM_Execute_Cached)->Unit(benchmark::kMicrosecond);

// The translated text through raw SQLite on one prepared statement, reset
// and run again, each row's values read: what the cached run is read against.
void BM_Execute_RawPrepared(benchmark::State& state) {
    const std::string sql = ado::tsql::TranslateStatement(kStatement);
    sqlite3* db = OpenRaw();
    // The session registers the SQL functions the translation calls.
    auto session = std::make_unique<ado::tsql::Session>(db);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        return;
    }
    for (auto _ : state) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c) benchmark::DoNotOptimize(sqlite3_column_value(st, c));
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    session.reset();
    sqlite3_close(db);
}
BENCHMARK(BM_Execute_RawPrepared)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
