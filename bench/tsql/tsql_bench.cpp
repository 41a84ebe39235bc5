// Cost of the T-SQL dialect adapter: translating a statement with and without
// the session's cache, reading rows through it against raw sqlite3_step
// (the anchor: a hand-written reader of the same rows by their declared
// types, on the same database file opened the same way), and a statement the
// session has cached, run through Connection::Execute, against the same
// statement prepared once and run again and again. And a loop of variables
// alone on a server set against the same loop on a file.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/paired.h"
#include "bench/pgcluster.h"
#include "platform/ado/ado.h"
#include "platform/tsql/tsql.h"
#include "platform/tsql/pg/server.h"

namespace {

using namespace ado::tsql;

// The menu query of the main window: joins, qualified names, typed columns.
const char* const kMenuQuery =
    "select a.FCanRunInInit,a.FDetailFuncID,b.FIndex,a.FCaption,a.FDetailFuncID,a.FClassParam,a.FFuncName,"
    "b.FModuleID,a.FClassParam,a.FClassName,a.FHelpTitle,b.FBeginGroup  from t_MF_FuncInfo a inner join "
    "t_MF_ModuleFunc b on a.FFuncID=b.FFuncID where b.FAppType=2 and b.FModuleID= 2 and a.FDetailFuncType=1 "
    "and b.FShowarea=1 and a.FFuncID Not In(23) order by Findex";

// A statement with T-SQL's own functions and string +.
const char* const kFunctionQuery =
    "select top 10 [t].[FNumber] + '-' + t.FName as FTitle, isnull(t.FName, N'') as FName, "
    "convert(varchar(10), getdate(), 120) as FDay, charindex('a', t.FNumber) as FPos "
    "from dbo.t_Stock t where left(t.FNumber, 2) = '01' and t.FParentID in (0, 1) order by t.FNumber";

struct Db {
    sqlite3* db = nullptr;
    Db() {
        sqlite3_open(":memory:", &db);
        Session s(db);
        std::vector<Param> none;
        s.Execute("create table t_MF_FuncInfo (FFuncID int not null, FCanRunInInit int null, FDetailFuncID int null, "
                  "FCaption nvarchar(80) null, FClassParam varchar(255) null, FFuncName varchar(80) null, "
                  "FClassName varchar(255) null, FHelpTitle varchar(80) null, FDetailFuncType int null)",
                  none);
        s.Execute("create table t_MF_ModuleFunc (FFuncID int not null, FIndex int null, FModuleID int null, "
                  "FAppType int null, FShowArea int null, FBeginGroup bit null)",
                  none);
        s.Execute("create table t_Stock (FItemID int not null, FNumber varchar(20) not null, FName nvarchar(80) null, "
                  "FParentID int not null default 0)",
                  none);
    }
    ~Db() { sqlite3_close_v2(db); }
};

// Translation alone has no anchor: its times are read against each other.
void BM_TranslateUncached(benchmark::State& state, const char* text) {
    for (auto _ : state) benchmark::DoNotOptimize(TranslateStatement(text));
    state.SetLabel("no anchor");
}
BENCHMARK_CAPTURE(BM_TranslateUncached, menu_query, kMenuQuery);
BENCHMARK_CAPTURE(BM_TranslateUncached, function_query, kFunctionQuery);

void BM_TranslateCached(benchmark::State& state, const char* text) {
    Db d;
    Session s(d.db);
    s.Translate(text);
    for (auto _ : state) benchmark::DoNotOptimize(s.Translate(text));
    state.SetLabel("no anchor");
}
BENCHMARK_CAPTURE(BM_TranslateCached, menu_query, kMenuQuery);
BENCHMARK_CAPTURE(BM_TranslateCached, function_query, kFunctionQuery);

// The first run of a text in a session: parse, look up column types, translate.
void BM_TranslateFirstInSession(benchmark::State& state, const char* text) {
    Db d;
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<Session>(d.db);
        state.ResumeTiming();
        benchmark::DoNotOptimize(s->Translate(text));
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
    state.SetLabel("no anchor");
}
BENCHMARK_CAPTURE(BM_TranslateFirstInSession, menu_query, kMenuQuery);

// Reading rows: a table of int, text, money and date columns in a database
// file, opened as the data objects open an account set (read-write, one
// thread per connection, no mutex).
struct Rows {
    std::string file;
    sqlite3* db = nullptr;
    explicit Rows(int n) {
        file = (std::filesystem::temp_directory_path() / ("tsql_bench_" + std::to_string(::getpid()) + ".db")).string();
        std::filesystem::remove(file);
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        Session s(db);
        std::vector<Param> none;
        s.Execute("create table t_Sale (FID int not null, FName varchar(40) null, FAmount money null, "
                  "FDate datetime null)",
                  none);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "insert into t_Sale values (?1, ?2, ?3, ?4)", -1, &st, nullptr);
        for (int i = 0; i < n; ++i) {
            std::string name = "goods " + std::to_string(i % 1000);
            sqlite3_bind_int(st, 1, i);
            sqlite3_bind_text(st, 2, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(st, 3, (i % 997) * 1.25);
            sqlite3_bind_text(st, 4, "2024-03-05 10:20:30", -1, SQLITE_STATIC);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    ~Rows() {
        sqlite3_close_v2(db);
        std::filesystem::remove(file);
    }
};

const char* const kReadQuery = "select FID, FName, FAmount, FDate from t_Sale";

// The anchor: prepared, stepped, each column read by its declared type
// (int, text, money as a double, the date's stored text), finalized.
void RawRead(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, kReadQuery, -1, &st, nullptr);
    int64_t sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        sum += sqlite3_column_int(st, 0);
        const unsigned char* name = sqlite3_column_text(st, 1);
        sum += sqlite3_column_bytes(st, 1) + (name ? name[0] : 0);
        sum += int64_t(sqlite3_column_double(st, 2));
        const unsigned char* date = sqlite3_column_text(st, 3);
        sum += sqlite3_column_bytes(st, 3) + (date ? date[0] : 0);
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum);
}

// The adapter's read of the same rows, its result released on the clock as
// the anchor's statement is finalized on it.
void AdapterRead(Session& s) {
    std::vector<Param> none;
    BatchResult r = s.Execute(kReadQuery, none);
    benchmark::DoNotOptimize(r.sets[0].rows.size());
}

// Both in turn in each iteration (bench/paired.h). Counter ratio: adapter
// time over raw time; the anchor is the raw reader above.
void BM_ReadThroughAdapter_Paired(benchmark::State& state) {
    Rows rows(int(state.range(0)));
    Session s(rows.db);
    bench::RunPaired(state, "raw", [&] { RawRead(rows.db); }, "adapter", [&] { AdapterRead(s); });
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadThroughAdapter_Paired)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(5);

// ---------------------------------------------------------------- a cached statement

// A statement in the system's own dialect as a report issues it again and
// again: a few rows by an index, T-SQL's functions and string +.
const char* const kCachedStatement =
    "SELECT TOP 10 [FItemID], ISNULL(FName, '') + N'-' + CONVERT(varchar(10), FStockID) AS FLabel "
    "FROM dbo.T_StockBill WHERE FItemID = 7 AND FStockID = 3";

// 200,000 rows (200 items in 10 stocks, 100 rows each pair), made through
// the adapter as the account set's tables are, with the index the statement reads by.
struct StockBill {
    std::string file;
    explicit StockBill() {
        file = (std::filesystem::temp_directory_path() / ("tsql_bench_cache_" + std::to_string(::getpid()) + ".db"))
                   .string();
        std::filesystem::remove(file);
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        {
            Session s(db);
            std::vector<Param> none;
            s.Execute("CREATE TABLE T_StockBill (FItemID int NOT NULL, FStockID int NOT NULL, FName nvarchar(40) NULL, "
                      "FQty float NULL)",
                      none);
            s.Execute("CREATE INDEX IX_StockBill ON T_StockBill (FItemID, FStockID)", none);
        }
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO T_StockBill VALUES (?1, ?2, ?3, ?4)", -1, &st, nullptr);
        for (int i = 0; i < 200000; ++i) {
            const std::string name = "商品" + std::to_string(i % 200);
            sqlite3_bind_int(st, 1, i % 200);
            sqlite3_bind_int(st, 2, (i / 200) % 10);
            sqlite3_bind_text(st, 3, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(st, 4, (i % 7) * 1.5);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    ~StockBill() { std::filesystem::remove(file); }
};

// The anchor: the statement's translated text prepared once on a handle
// opened as Connection opens its file, then reset, stepped and each row's
// values read by their types, every time. The subject: Connection::Execute
// of the T-SQL text (translated once, then taken from the session's cache),
// every value of the record set read. Counter extra_us: the subject's median
// time less the anchor's, in microseconds of processor time per run.
void BM_ExecuteCached_Paired(benchmark::State& state) {
    StockBill bill;
    auto cn = com::New<ado::Connection>();
    cn->Open("Provider=SQLite;Data Source=" + bill.file);
    sqlite3* db = nullptr;
    sqlite3_open_v2(bill.file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    auto session = std::make_unique<Session>(db);   // the SQL functions the translation calls
    const std::string sql = session->Translate(kCachedStatement);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        return;
    }
    int64_t anchorRows = 0, subjectRows = 0;
    auto anchor = [&] {
        int64_t sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            sum += sqlite3_column_int(st, 0);
            const unsigned char* label = sqlite3_column_text(st, 1);
            sum += sqlite3_column_bytes(st, 1) + (label ? label[0] : 0);
            ++anchorRows;
        }
        sqlite3_reset(st);
        benchmark::DoNotOptimize(sum);
    };
    auto subject = [&] {
        int64_t sum = 0;
        auto rs = cn->Execute(kCachedStatement);
        for (; !rs->Eof(); rs->MoveNext()) {
            sum += rs->Value(0).RawLong();
            const vb::Variant& label = rs->Value(1);
            sum += int64_t(label.RawString().size()) + label.RawString()[0];
            ++subjectRows;
        }
        benchmark::DoNotOptimize(sum);
    };
    subject();   // translated and cached before the clock runs
    anchor();
    anchorRows = subjectRows = 0;
    // Each piece of work is a few microseconds: a batch of runs per side
    // and iteration, so the clock's own cost stays out of the figures. The
    // clock is this thread's processor time: all the work is on this thread,
    // and on a machine shared with other work a wall clock mostly measures
    // the waits for a processor.
    constexpr int kBatch = 200;
    auto cpuNow = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
    };
    auto timedBatch = [&](auto& work) {
        const double t0 = cpuNow();
        for (int i = 0; i < kBatch; ++i) work();
        return (cpuNow() - t0) / kBatch;
    };
    bench::RunPairedMeasured(state, "prepared", [&] { return timedBatch(anchor); }, "cached",
                             [&] { return timedBatch(subject); });
    if (anchorRows != subjectRows || anchorRows == 0) state.SkipWithError("the two read different rows");
    // The counters hold microseconds per run here (the helper names them _ms).
    state.counters["extra_us"] = state.counters["cached_ms"] - state.counters["prepared_ms"];
    state.counters["prepared_us"] = state.counters["prepared_ms"];
    state.counters["cached_us"] = state.counters["cached_ms"];
    state.counters.erase("prepared_ms");
    state.counters.erase("cached_ms");
    state.counters["rows"] = double(anchorRows) / double(state.iterations() * kBatch);
    sqlite3_finalize(st);
    session.reset();
    sqlite3_close(db);
}
BENCHMARK(BM_ExecuteCached_Paired)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

// ---------------------------------------------------------------- long decimals

// SUM of a product of two decimal(38,10) columns by group over 1,000,000
// rows, whose values pass 15 significant digits, against the same over
// values of up to 15 (which SQLite holds as doubles): the anchor.
struct Amounts {
    std::string file;
    sqlite3* db = nullptr;
    Amounts() {
        file = (std::filesystem::temp_directory_path() / ("tsql_bench_dec_" + std::to_string(::getpid()) + ".db")).string();
        std::filesystem::remove(file);
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        Session s(db);
        std::vector<Param> none;
        for (const char* t : {"t_Short", "t_Long"})
            s.Execute(std::string("create table ") + t + " (FGroup int not null, FQty decimal(38,10), FPrice decimal(38,10))",
                      none);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* shortRow = nullptr;
        sqlite3_stmt* longRow = nullptr;
        sqlite3_prepare_v2(db, "insert into t_Short values (?1, ?2, ?3)", -1, &shortRow, nullptr);
        sqlite3_prepare_v2(db, "insert into t_Long values (?1, ?2, ?3)", -1, &longRow, nullptr);
        for (int i = 0; i < 1000000; ++i) {
            // Short: 1234.125 and the like; long: 17 and 18 significant digits in their stored form,
            // products of 19 and sums of 23.
            const std::string qty = std::to_string(1000000 + i % 9973) + "." + std::to_string(1234567891 + i % 7919);
            const std::string price = std::to_string(10000000 + i % 89) + ".123456789" + std::to_string(1 + i % 9);
            sqlite3_bind_int(shortRow, 1, i % 100);
            sqlite3_bind_double(shortRow, 2, (1000 + i % 9973) + 0.125);
            sqlite3_bind_double(shortRow, 3, (10 + i % 89) + 0.25);
            sqlite3_step(shortRow);
            sqlite3_reset(shortRow);
            sqlite3_bind_int(longRow, 1, i % 100);
            sqlite3_bind_text(longRow, 2, (qty + "D").c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(longRow, 3, (price + "D").c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(longRow);
            sqlite3_reset(longRow);
        }
        sqlite3_finalize(shortRow);
        sqlite3_finalize(longRow);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    ~Amounts() {
        sqlite3_close_v2(db);
        std::filesystem::remove(file);
    }
};

void SumOfProducts(Session& s, const char* table) {
    std::vector<Param> none;
    BatchResult r = s.Execute(std::string("select FGroup, sum(FQty * FPrice) as FAmount from ") + table + " group by FGroup",
                              none);
    benchmark::DoNotOptimize(r.sets[0].rows.size());
}

void BM_LongDecimalSumByGroup_Paired(benchmark::State& state) {
    Amounts a;
    Session s(a.db);
    bench::RunPaired(state, "short", [&] { SumOfProducts(s, "t_Short"); }, "long", [&] { SumOfProducts(s, "t_Long"); });
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_LongDecimalSumByGroup_Paired)->Unit(benchmark::kMillisecond)->MinTime(3);

// ---------------------------------------------------------------- a loop of variables

// A batch whose WHILE and SET read no table: 20,000 steps of a counter.
// Anchor: the loop on a file (a database in memory); subject: the same
// loop on a server set (a database of the benchmark's cluster). Both are
// the program's own work step by step; a step sent to the server would
// cost a round trip each.
void BM_VariableLoop_Paired(benchmark::State& state) {
    const char* loop = "DECLARE @i int = 0 WHILE @i < 20000 SET @i = @i + 1 SELECT @i AS n";
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    Session file(db);
    qel::test::PgDatabase pg(bench::PgServer(), "bench_loop");
    std::unique_ptr<Target> server = OpenServer(pg.Keywords());
    server->BringToTextRule();
    auto run = [&](Target& t) {
        std::vector<Param> none;
        BatchResult r = t.Execute(loop, none);
        if (r.sets.empty() || r.sets[0].rows.size() != 1 || r.sets[0].rows[0][0].ToLong() != 20000)
            state.SkipWithError("the loop did not count to 20000");
    };
    bench::RunPaired(state, "file", [&] { run(file); }, "server", [&] { run(*server); });
    server.reset();
    sqlite3_close_v2(db);
}
BENCHMARK(BM_VariableLoop_Paired)->Unit(benchmark::kMillisecond)->MinTime(3);

BENCHMARK_MAIN();
