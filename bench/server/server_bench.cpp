// An account set on a PostgreSQL server.
//
// BM_ServerRead_*: 1,000,000 rows of five columns (int, int, nvarchar,
// decimal, money) read through the record set: the connection runs the
// query, the set holds every row, every value is read and the set released.
// The anchors are raw libpq on the same server reading the same rows (the
// query as the adapter writes it), keeping every row in libpq's result until
// all are read, each value read as a careful hand-written reader does
// (integers and numbers parsed from their text, texts measured), once with
// text results and once with binary ones. Both sides run in turn in each
// iteration (bench/paired.h).
//
// BM_Create: `acctset create --server ... --scale 100` against `acctset
// create <file> --scale 100`, each in a process of its own, in turn: time
// and peak memory (QEL_BENCH_SCALE=<n> for another scale,
// QEL_BENCH_ITERATIONS=<n> for other than 3 pairs).
//
// The cluster is the suite's when QEL_TEST_PG_HOST names one, else a
// throwaway one of the benchmark's own, removed at exit.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "accountset/accountset.h"
#include "bench/paired.h"
#include "bench/pgcluster.h"
#include "cmake/testenv/pgtest.h"
#include "platform/ado/ado.h"

namespace {

constexpr int kRows = 1000000;
const char* kReadAll = "SELECT FItemID, FStockID, FName, FQty, FAmount FROM T_StockBill";

// The read's database: the table made through the adapter (as an account
// set's tables are), its rows from a cross join of a thousand numbers.
qel::test::PgDatabase& ReadDatabase() {
    static qel::test::PgDatabase& db = []() -> qel::test::PgDatabase& {
        static qel::test::PgDatabase d(bench::PgServer(), "bench_read");
        auto c = com::New<ado::Connection>();
        c->Open(d.ConnectionText());
        c->Execute("CREATE TABLE T_Nums (N int NOT NULL)");
        std::string values;
        for (int i = 0; i < 1000; ++i) values += (i ? ", (" : "(") + std::to_string(i) + ")";
        c->Execute("INSERT INTO T_Nums (N) VALUES " + values);
        c->Execute(
            "CREATE TABLE T_StockBill (FItemID int NOT NULL, FStockID int NOT NULL, FName nvarchar(40) NULL, "
            "FQty decimal(18,4) NULL, FAmount money NULL)");
        c->Execute(
            "INSERT INTO T_StockBill (FItemID, FStockID, FName, FQty, FAmount) "
            "SELECT (a.N * 1000 + b.N) % 5000, (a.N * 1000 + b.N) % 10, N'商品' + CAST((a.N * 1000 + b.N) % 5000 AS "
            "nvarchar(10)), CAST((a.N * 7 + b.N) % 997 AS decimal(18,4)) / 4, CAST((a.N * 13 + b.N) % 9973 AS money) "
            "/ 100 FROM T_Nums AS a CROSS JOIN T_Nums AS b");
        c->Close();
        return d;
    }();
    return db;
}

struct PgConn {
    PGconn* c;
    explicit PgConn(const qel::test::PgDatabase& db) {
        const auto& s = db.Server();
        const std::string info = "host=" + s.host + " port=" + s.port + " user=" + s.user + " dbname=" + db.Name();
        c = PQconnectdb(info.c_str());
        if (PQstatus(c) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(c));
    }
    ~PgConn() { PQfinish(c); }
};

// The read as the server runs it: the table's and columns' names as the
// adapter made them.
std::string NativeReadAll(PGconn* c) {
    PGresult* r = PQexec(c,
                         "SELECT quote_ident(n.nspname) || '.' || quote_ident(t.relname), "
                         "(SELECT string_agg(quote_ident(attname), ', ' ORDER BY attnum) FROM pg_attribute "
                         "WHERE attrelid = t.oid AND attnum > 0 AND NOT attisdropped) "
                         "FROM pg_class t JOIN pg_namespace n ON n.oid = t.relnamespace "
                         "WHERE lower(t.relname) = 't_stockbill' AND t.relkind = 'r'");
    if (PQresultStatus(r) != PGRES_TUPLES_OK || PQntuples(r) != 1) throw std::runtime_error("no T_StockBill");
    const std::string sql = std::string("SELECT ") + PQgetvalue(r, 0, 1) + " FROM " + PQgetvalue(r, 0, 0);
    PQclear(r);
    return sql;
}

double RecordsetRead(ado::Connection& c) {
    double sum = 0;
    com::Ptr<ado::Recordset> rs = c.Execute(kReadAll);
    size_t n = 0;
    for (; !rs->Eof(); rs->MoveNext()) {
        sum += rs->Value(0).ToDouble() + rs->Value(1).ToDouble() + rs->Value(3).ToDouble() + rs->Value(4).ToDouble();
        n += rs->Value(2).ToString().size();
        ++n;
    }
    if (n < size_t(kRows)) throw std::runtime_error("rows missing");
    return sum;
}

double TextRead(PGconn* c, const std::string& sql) {
    PGresult* r = PQexec(c, sql.c_str());
    if (PQresultStatus(r) != PGRES_TUPLES_OK) throw std::runtime_error(PQresultErrorMessage(r));
    const int rows = PQntuples(r);
    double sum = 0;
    size_t n = 0;
    for (int i = 0; i < rows; ++i) {
        sum += std::strtol(PQgetvalue(r, i, 0), nullptr, 10) + std::strtol(PQgetvalue(r, i, 1), nullptr, 10);
        n += PQgetlength(r, i, 2);
        if (!PQgetisnull(r, i, 3)) sum += std::strtod(PQgetvalue(r, i, 3), nullptr);
        if (!PQgetisnull(r, i, 4)) sum += std::strtod(PQgetvalue(r, i, 4), nullptr);
    }
    if (rows < kRows) throw std::runtime_error("rows missing");
    PQclear(r);
    benchmark::DoNotOptimize(n);
    return sum;
}

// Decimals and money come as numeric's binary digits: the reader turns
// them into a double as a careful reader would, base-10000 digit by digit.
double NumericOf(const char* p) {
    auto u16 = [](const char* q) { return int((unsigned char)q[0] << 8 | (unsigned char)q[1]); };
    const int ndigits = u16(p), weight = int16_t(u16(p + 2)), sign = u16(p + 4);
    double v = 0;
    for (int i = 0; i < ndigits; ++i) v = v * 10000 + u16(p + 8 + 2 * i);
    int exp = weight - (ndigits - 1);
    double scale = 1;
    for (int i = 0; i < (exp < 0 ? -exp : exp); ++i) scale *= 10000;
    v = exp < 0 ? v / scale : v * scale;
    return sign == 0x4000 ? -v : v;
}

double BinaryRead(PGconn* c, const std::string& sql) {
    PGresult* r = PQexecParams(c, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 1);
    if (PQresultStatus(r) != PGRES_TUPLES_OK) throw std::runtime_error(PQresultErrorMessage(r));
    const int rows = PQntuples(r);
    double sum = 0;
    size_t n = 0;
    auto i32 = [](const char* q) {
        return int32_t(uint32_t((unsigned char)q[0]) << 24 | uint32_t((unsigned char)q[1]) << 16 |
                       uint32_t((unsigned char)q[2]) << 8 | uint32_t((unsigned char)q[3]));
    };
    for (int i = 0; i < rows; ++i) {
        sum += i32(PQgetvalue(r, i, 0)) + i32(PQgetvalue(r, i, 1));
        n += PQgetlength(r, i, 2);
        if (!PQgetisnull(r, i, 3)) sum += NumericOf(PQgetvalue(r, i, 3));
        if (!PQgetisnull(r, i, 4)) sum += NumericOf(PQgetvalue(r, i, 4));
    }
    if (rows < kRows) throw std::runtime_error("rows missing");
    PQclear(r);
    benchmark::DoNotOptimize(n);
    return sum;
}

// The pair of one anchor: a raw libpq reader against the record set.
void BM_ServerRead(benchmark::State& state, double (*anchor)(PGconn*, const std::string&)) {
    qel::test::PgDatabase& db = ReadDatabase();
    PgConn raw(db);
    const std::string sql = NativeReadAll(raw.c);
    auto c = com::New<ado::Connection>();
    c->Open(db.ConnectionText());
    bench::RunPaired(
        state, "libpq", [&] { benchmark::DoNotOptimize(anchor(raw.c, sql)); }, "recordset",
        [&] { benchmark::DoNotOptimize(RecordsetRead(*c)); });
}
BENCHMARK_CAPTURE(BM_ServerRead, TextLibpq, &TextRead)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK_CAPTURE(BM_ServerRead, BinaryLibpq, &BinaryRead)->Unit(benchmark::kMillisecond)->Iterations(7);

// One `acctset create` in a process of its own: its time (from its start
// to its end) and its peak memory (the largest resident set it had).
struct Creation {
    double ms = 0;
    double peakMB = 0;
};

Creation RunAcctset(const std::vector<std::string>& args, const std::string& home) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(QEL_ACCTSET));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // The set is listed for the login in the run's own settings, not the user's.
        setenv("HOME", home.c_str(), 1);
        setenv("QEL_CONFIG_DIR", (home + "/config").c_str(), 1);
        setenv("QEL_DATA_DIR", (home + "/data").c_str(), 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execv(QEL_ACCTSET, argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("acctset create failed: " + args.back());
    Creation c;
    c.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    c.peakMB = double(usage.ru_maxrss) / 1024;
    return c;
}

// `acctset create --server ... --scale N` against `acctset create <file>
// --scale N` (N from QEL_BENCH_SCALE, 100 unless given), each in a process
// of its own, in turn, the first side alternating from one iteration to the
// next. Counters beside the times: each side's peak memory (the largest of
// the iterations) and the load average when the case ended.
void BM_Create(benchmark::State& state) {
    QTemporaryDir dir;
    const std::string home = dir.path().toStdString();
    const char* given = std::getenv("QEL_BENCH_SCALE");
    const std::string scale = std::to_string(given && std::atoi(given) > 0 ? std::atoi(given) : 100);
    const std::string today = QDate::currentDate().addDays(-1).toString("yyyy-MM-dd").toStdString();
    double filePeak = 0, serverPeak = 0;
    int n = 0;
    bench::RunPairedMeasured(
        state, "file",
        [&] {
            const std::string file = home + "/s" + std::to_string(n++) + ".db";
            const Creation c = RunAcctset({"create", file, "--scale", scale, "--today", today}, home);
            QFile::remove(QString::fromStdString(file));
            filePeak = std::max(filePeak, c.peakMB);
            return c.ms;
        },
        "server",
        [&] {
            qel::test::PgDatabase db(bench::PgServer(), "bench_create");
            const Creation c =
                RunAcctset({"create", "--server", db.ConnectionText(), "--scale", scale, "--today", today}, home);
            serverPeak = std::max(serverPeak, c.peakMB);
            return c.ms;
        },
        true);
    state.counters["file_peak_MB"] = filePeak;
    state.counters["server_peak_MB"] = serverPeak;
    double load[1] = {0};
    if (getloadavg(load, 1) == 1) state.counters["load"] = load[0];
    state.SetLabel("scale " + scale + "; ratio = server / file (anchor: file)");
}

}  // namespace

int main(int argc, char** argv) {
    const char* given = std::getenv("QEL_BENCH_ITERATIONS");
    benchmark::RegisterBenchmark("BM_Create", BM_Create)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(given && std::atoi(given) > 0 ? std::atoi(given) : 3);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
