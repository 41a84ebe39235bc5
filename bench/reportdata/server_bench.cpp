// Every area report's data server on a scale-100 account set on a PostgreSQL
// server, called as the report calls it (its filter, the login's property
// string, the rows read through the record set it returns), against one
// statement written by hand for the server that gives the same rows, run on
// the same server through raw libpq (kept prepared and planned as the
// program's link keeps and plans its own, its rows kept in libpq's result,
// each value read), three times: with the planner's prices as the server
// has them, and as the program's link sets them for a query planned in
// parallel and for any other, the fastest of the three compared;
// beside them the same report on a file account set made for the same day
// and scale. The statement and the report are timed in turn in each
// iteration; then, in a pass of their own, the report on the server and on
// the file (see Measure). The server's processes for the report and the
// statement are held to one processor and the benchmark to another (see
// HoldToProcessors).
// Before timing, the report on the server must give the statement's columns,
// the same number of rows and the same sum of every numeric column, and the
// same rows and sums as on the file.
//
// Both sets are made by the benchmark (`acctset create --server ... --scale
// 100` and `acctset create <file> --scale 100`) for yesterday, so that both
// hold the same rows (a set made for today holds the till sales up to the
// moment it was made); the reports ask for the last 30 days. The server set
// lives on the cluster of bench/pgcluster.h; the file is kept in
// $QEL_BENCH_DATA (else the build folder's bench_data).
//
// The console keeps one connection to its account set: the server's reports
// run on the application context's connection. The file's report opens its
// file for each call (the context holds the server), as a report does on a
// set other than the login's.
//
// QEL_BENCH_ROAD=1 times the reports as the console opens them instead (a
// new component and connection for every call, on both sets: see Road);
// QEL_BENCH_SQL=<case> prints that case's statement instead;
// QEL_BENCH_ITERATIONS=<n> times each case n times (5 unless given);
// QEL_BENCH_EACH=1 prints each iteration's times (the hand statement at the
// server's prices and at the link's two, the report on the server; after "|" the
// report on the server and on the file in the second pass) when the case
// ends, to tell a slow run of one side from a slow machine.
//
// Counters: ratio (server over the faster statement, the median of the
// iterations), file_ratio (server over file, from the second pass), each
// side's median time, rows, and the load average over the last minute when
// the case ended.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "accountset/accountset.h"
#include "bench/accountsetfile.h"
#include "bench/pgcluster.h"
#include "bench/reportdata/anchors.h"
#include "bench/reportdata/anchors_pg.h"
#include "bench/reportdata/sets.h"
#include "bench/reportdata/tally.h"
#include "outside/common/appcontext.h"
#include "outside/common/props.h"
#include "platform/ado/ado.h"
#include "platform/com/factory.h"
#include "platform/com/names.h"
#include "platform/trellis/dictionary.h"
#include "platform/tsql/pg/server.h"
#include "platform/vb/error.h"

namespace {

using rdbench::Case;
using rdbench::Props;
using rdbench::ReadReport;
using rdbench::Tally;
using vb::Variant;

constexpr int kScale = 100;

// The prices the hand statement runs at (see Sets::hands).
constexpr int kHands = 3;

// A connection the hand statements run on, and what it keeps of them.
struct Hand {
    PGconn* conn = nullptr;   // the hands' one connection
    std::string name;         // its prepared statements' names begin so
    std::string price;        // sets the planner's prices it runs with (an operator's, starting workers)
    std::set<std::string> seen;   // the statements run before
    std::map<std::string, std::string> prepared;   // each statement prepared on its second run, by its text
    std::map<std::string, int> slowRuns;   // by its text: its runs after the first that took kSlowRun or more
};

struct Sets {
    std::string file;   // the file set
    std::string fileProps, serverProps;
    std::unique_ptr<qel::test::PgDatabase> db;
    // The hand statement runs three times an iteration: with the planner's
    // prices as the server has them, and as the program's link sets them
    // for a query planned in parallel and for any other (see
    // SetSessionDefaults and PgSession::Plan); the fastest of the three is
    // the one compared. All run on one connection, so on one server
    // process: the server's processes do not all run equally fast on a
    // shared machine, and the fastest would otherwise be chosen for its
    // process as much as for its price.
    Hand hands[kHands];
    std::string priceNow;   // the price the hands' connection runs with
    std::set<Oid> numericTypes;   // the result types whose values are numbers (domains too)
};

Sets& TheSets() {
    static Sets s = [] {
        Sets s;
        s.file = rdbench::FileSet(kScale);
        s.fileProps = Props(accountset::ConnectionText(s.file) + ";Mode=Read");
        s.db = rdbench::ServerSet(kScale, "bench_reports");
        s.serverProps = Props(s.db->ConnectionText());
        PGconn* conn = PQconnectdb(rdbench::ConnInfo(*s.db).c_str());
        if (PQstatus(conn) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn));
        // The settings the program's own link runs with where they make a
        // statement faster (no compiling of expressions, a sort's room).
        PQclear(PQexec(conn, "SET jit = off"));
        PQclear(PQexec(conn, (std::string("SELECT set_config('work_mem', '") + ado::tsql::kLinkWorkMem +
                              "', false) FROM pg_settings WHERE name = 'work_mem' AND source = 'default'")
                                 .c_str()));
        // (The link's prices only where the server's are its built-in ones:
        // the operator's and the workers' start, then the workers' start
        // alone.)
        const std::string link = std::string("CASE WHEN w.source = 'default' THEN '") +
                                 ado::tsql::kLinkParallelSetupCost + "' ELSE w.setting END";
        PGresult* price = PQexec(conn, (std::string("SELECT o.setting, w.setting, CASE WHEN o.source = 'default' "
                                                    "THEN '") +
                                        ado::tsql::kLinkOperatorCost + "' ELSE o.setting END, " + link +
                                        ", o.setting, " + link +
                                        " FROM pg_settings o, pg_settings w WHERE o.name = 'cpu_operator_cost' "
                                        "AND w.name = 'parallel_setup_cost'")
                                           .c_str());
        if (PQresultStatus(price) != PGRES_TUPLES_OK || PQntuples(price) != 1)
            throw std::runtime_error(PQresultErrorMessage(price));
        for (int i = 0; i < kHands; ++i) {
            s.hands[i].conn = conn;
            s.hands[i].name = "hand" + std::to_string(i) + "_";
            s.hands[i].price = std::string("SET cpu_operator_cost = ") + PQgetvalue(price, 0, 2 * i) +
                               "; SET parallel_setup_cost = " + PQgetvalue(price, 0, 2 * i + 1);
        }
        s.priceNow = s.hands[0].price;
        PQclear(price);
        PGresult* r = PQexec(s.hands[0].conn,
                             "SELECT oid FROM pg_type WHERE oid IN (20, 21, 23, 700, 701, 1700) OR "
                             "typbasetype IN (20, 21, 23, 700, 701, 1700)");
        for (int i = 0; i < PQntuples(r); ++i) s.numericTypes.insert(Oid(std::strtoul(PQgetvalue(r, i, 0), nullptr, 10)));
        PQclear(r);
        // The console's login: its connection serves the server's reports.
        outside::AppContextHolder::Instance()->NewContext(s.serverProps);
        return s;
    }();
    return s;
}

// The server processes serving the set's connections (the hands' and the
// report's) held to one processor, and this process to another (where there
// is another: the server then works on while this process reads, as it does
// for a console on another machine). The processors of a shared machine do
// not all run equally fast, and a process keeps to the one it started on: a
// report and its statement served on two of them were found to differ by up
// to 1.6 times for a whole run. (The server's helpers for a query planned in
// parallel are started by its main process and run where it runs.) Once per
// case: a case may open a connection of its own.
void HoldToProcessors() {
    static int mine = -1, server = -1;
    if (mine < 0) {
        cpu_set_t allowed;
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || (mine = sched_getcpu()) < 0) return;
        server = mine;
        for (int k = 1; k < CPU_SETSIZE; ++k)
            if (CPU_ISSET((mine + k) % CPU_SETSIZE, &allowed)) {
                server = (mine + k) % CPU_SETSIZE;
                break;
            }
    }
    auto only = [](int cpu) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        return one;
    };
    const cpu_set_t self = only(mine), served = only(server);
    std::string refused;
    if (sched_setaffinity(0, sizeof self, &self) != 0) refused = "this process";
    PGresult* r = PQexec(TheSets().hands[0].conn,
                         "SELECT pid FROM pg_stat_activity WHERE datname = current_database() "
                         "AND backend_type = 'client backend'");
    for (int i = 0; PQresultStatus(r) == PGRES_TUPLES_OK && i < PQntuples(r); ++i)
        if (sched_setaffinity(pid_t(std::atoi(PQgetvalue(r, i, 0))), sizeof served, &served) != 0)
            refused = "the server's process " + std::string(PQgetvalue(r, i, 0));
    PQclear(r);
    static bool told = false;
    if (!refused.empty() && !told) std::fprintf(stderr, "%s could not be held to its processor\n", refused.c_str());
    told = told || !refused.empty();
}

// The load average over the last minute when the case ended.
void CountLoad(benchmark::State& state) {
    double load[1] = {0};
    if (getloadavg(load, 1) == 1) state.counters["load"] = load[0];
}

// The hands' connection set to run with h's price (before h's run is timed).
void Ready(const Hand& h) {
    std::string& now = TheSets().priceNow;
    if (now == h.price) return;
    PQclear(PQexec(h.conn, h.price.c_str()));
    now = h.price;
}

// The statement through libpq: $1 the range's first moment, $2 the first
// moment after it; every value of every row read. It is kept and planned as
// the program's link keeps and plans its own statements: its first run
// unprepared, then prepared once and planned as the server chooses (for its
// values or once for any) until enough of its runs after the first have
// taken long (ado::tsql::kSlowRun), then for its values on every run. So the
// statement and the report are planned alike at every iteration.
Tally ReadStatement(Hand& s, const std::string& sql, std::string& error, const std::string& from = rdbench::From(),
                    const std::string& until = rdbench::Until()) {
    Tally t;
    Ready(s);
    const char* values[2] = {from.c_str(), until.c_str()};
    const int params = sql.find("$2") != std::string::npos ? 2 : sql.find("$1") != std::string::npos ? 1 : 0;
    auto kept = s.prepared.find(sql);
    const bool ranBefore = !s.seen.insert(sql).second;
    if (ranBefore && kept == s.prepared.end()) {
        const std::string name = s.name + std::to_string(s.prepared.size());
        PGresult* p = PQprepare(s.conn, name.c_str(), sql.c_str(), params, nullptr);
        const bool ok = PQresultStatus(p) == PGRES_COMMAND_OK;
        if (!ok) error = PQresultErrorMessage(p);
        PQclear(p);
        if (!ok) return t;
        kept = s.prepared.emplace(sql, name).first;
    }
    int& slow = s.slowRuns[sql];
    const auto t0 = std::chrono::steady_clock::now();
    PGresult* r = !ranBefore || slow >= ado::tsql::kSlowRunsToPlanEachTime
                      ? PQexecParams(s.conn, sql.c_str(), params, nullptr, values, nullptr, nullptr, 0)
                      : PQexecPrepared(s.conn, kept->second.c_str(), params, values, nullptr, nullptr, 0);
    if (ranBefore && std::chrono::steady_clock::now() - t0 >= ado::tsql::kSlowRun) ++slow;
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        error = PQresultErrorMessage(r);
        PQclear(r);
        return t;
    }
    const int n = PQnfields(r), rows = PQntuples(r);
    std::vector<bool> numeric(size_t(n), false);
    for (int col = 0; col < n; ++col) {
        t.columns.push_back(com::FoldName(PQfname(r, col)));
        numeric[size_t(col)] = TheSets().numericTypes.count(PQftype(r, col)) > 0;
    }
    t.sums.assign(size_t(n), 0);
    double touched = 0;
    for (int i = 0; i < rows; ++i) {
        for (int col = 0; col < n; ++col) {
            if (PQgetisnull(r, i, col)) continue;
            if (numeric[size_t(col)]) t.sums[size_t(col)] += std::strtod(PQgetvalue(r, i, col), nullptr);
            else touched += double(PQgetlength(r, i, col));
        }
    }
    t.rows = rows;
    PQclear(r);
    benchmark::DoNotOptimize(touched);
    return t;
}

// Where two reads differ in columns, rows or sums ("" when they agree).
std::string Differ(const Tally& a, const Tally& b, const char* what) {
    if (a.rows != b.rows) return std::string("rows differ from the ") + what + ": " + std::to_string(a.rows) +
                                 " against " + std::to_string(b.rows);
    if (a.columns.size() != b.columns.size())
        return std::string("the ") + what + " has " + std::to_string(b.columns.size()) + " columns, the report " +
               std::to_string(a.columns.size());
    for (size_t col = 0; col < a.columns.size(); ++col) {
        const auto at = std::find(b.columns.begin(), b.columns.end(), a.columns[col]);
        if (at == b.columns.end()) return std::string("the ") + what + " has no column " + a.columns[col];
        const double x = a.sums[col], y = b.sums[size_t(at - b.columns.begin())];
        if (std::fabs(x - y) > 1e-9 * std::max(std::fabs(x), std::fabs(y)) + 2e-4 * double(a.rows) + 1e-4)
            return a.columns[col] + " sums differ from the " + what + ": " + std::to_string(x) + " against " +
                   std::to_string(y);
    }
    return {};
}

// The report on the server against the statement and against the file,
// checked once per case before any is timed.
std::string Disagreement(const Case& c, const std::string& sql, int64_t& rows) {
    Sets& s = TheSets();
    std::string error;
    Tally server, file;
    try {
        server = ReadReport(c, s.serverProps);
    } catch (const vb::Error& e) {
        return "server: " + e.Description();
    }
    try {
        file = ReadReport(c, s.fileProps);
    } catch (const vb::Error& e) {
        return "file: " + e.Description();
    }
    rows = server.rows;
    error = Differ(server, file, "file");
    if (error.empty() && !sql.empty()) {
        for (Hand& h : s.hands) {
            const Tally stmt = ReadStatement(h, sql, error);
            if (error.empty()) error = Differ(server, stmt, "statement");
            else error = "statement: " + error;
            if (!error.empty()) break;
        }
    }
    std::fprintf(stderr, "%s: %lld rows%s%s\n", c.name, (long long)server.rows, error.empty() ? "" : ": ",
                 error.c_str());
    return error;
}

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// An iteration's times, with QEL_BENCH_EACH set: each hand's (0 for a case
// without a statement), the report's on the server beside them, and the
// report's on the server and on the file in the file's pass.
void TellIteration(const char* name, const std::vector<double> hands[kHands], size_t i, double server,
                   double besideFile, double file) {
    static const bool each = std::getenv("QEL_BENCH_EACH") != nullptr;
    const auto at = [i](const std::vector<double>& v) { return i < v.size() ? v[i] : 0.0; };
    if (!each) return;
    std::fprintf(stderr, "  %s", name);
    for (int h = 0; h < kHands; ++h) std::fprintf(stderr, " %.2f", at(hands[h]));
    std::fprintf(stderr, " %.2f | %.2f %.2f\n", server, besideFile, file);
}

// The hand statement at each price, each one's time added to its own.
void TimeHands(const std::string& sql, std::string& error, std::vector<double> times[kHands],
               const std::string& from = rdbench::From(), const std::string& until = rdbench::Until()) {
    for (int i = 0; i < kHands; ++i) {
        Ready(TheSets().hands[i]);
        const auto t0 = std::chrono::steady_clock::now();
        ReadStatement(TheSets().hands[i], sql, error, from, until);
        times[i].push_back(Ms(std::chrono::steady_clock::now() - t0));
    }
}

// The times of the hand whose median is the lowest (a faster iteration of
// another is not taken: the fastest at each iteration would favour the
// statement by the machine's noise alone).
std::vector<double> FastestHand(const std::vector<double> times[kHands]) {
    if (times[0].empty()) return {};
    int fastest = 0;
    for (int i = 1; i < kHands; ++i)
        if (Median(times[i]) < Median(times[fastest])) fastest = i;
    return times[fastest];
}

// A case's counters: each ratio the median of each iteration's ratio of
// one side's time to the other's, each time the median of its iterations
// (a ratio or a time without iterations is left out), its rows, the label
// and the load.
struct Ratio {
    const char* name;
    const std::vector<double>& over;
    const std::vector<double>& under;
};
void CountCase(benchmark::State& state, std::initializer_list<Ratio> ratios,
               std::initializer_list<std::pair<const char*, const std::vector<double>*>> times, int64_t rows,
               const char* label) {
    for (const Ratio& r : ratios) {
        if (r.under.empty() || r.over.empty()) continue;
        std::vector<double> each;
        for (size_t i = 0; i < r.over.size() && i < r.under.size(); ++i) each.push_back(r.over[i] / r.under[i]);
        state.counters[r.name] = Median(each);
    }
    for (const auto& [name, t] : times)
        if (!t->empty()) state.counters[name] = Median(*t);
    state.counters["rows"] = double(rows);
    state.SetLabel(label);
    CountLoad(state);
}

// The counters of a case from each iteration's times (hand empty: no
// statement): the ratio of the report's times on the server to the hand's
// from the first pass, to the file's from the second.
void Count(benchmark::State& state, const std::vector<double>& hand, const std::vector<double>& server,
           const std::vector<double>& besideFile, const std::vector<double>& file, int64_t rows) {
    if (server.empty()) return;
    CountCase(state, {{"ratio", server, hand}, {"file_ratio", besideFile, file}},
              {{"hand_ms", &hand}, {"server_ms", &server}, {"file_ms", &file}}, rows,
              "ratio = server / hand statement on the server; file_ratio = server / file");
}

// A case's timed runs, in two passes of the case's iterations. In the
// first, each iteration runs the hand statement on both connections, then
// the report on the server; in the second, the report on the server, then
// on the file. The file's run is kept out of the first pass: it reads far
// more than the server's report or the hand, and what it pushed out of the
// processor's caches was then read back by whichever of the three came
// next at their every iteration (measured: the report's own work after it
// 0.16 to 0.3 ms, 0.065 ms after the hands; the first hand's twice the
// second's), which on the smallest reports weighed more than the difference
// being measured.
void Measure(benchmark::State& state, const char* name, const std::string& sql, const std::string& from,
             const std::string& until, const std::function<void()>& onServer, const std::function<void()>& onFile,
             int64_t rows) {
    std::vector<double> hands[kHands], server, besideFile, file;
    std::string error;
    const auto timed = [](const std::function<void()>& run) {
        const auto t0 = std::chrono::steady_clock::now();
        run();
        return Ms(std::chrono::steady_clock::now() - t0);
    };
    for (auto _ : state) {
        if (!sql.empty()) TimeHands(sql, error, hands, from, until);
        server.push_back(timed(onServer));
    }
    for (size_t i = 0; i < server.size(); ++i) {
        besideFile.push_back(timed(onServer));
        file.push_back(timed(onFile));
        TellIteration(name, hands, i, server[i], besideFile[i], file[i]);
    }
    Count(state, FastestHand(hands), server, besideFile, file, rows);
}

void Reports(benchmark::State& state, const Case* c) {
    Sets& s = TheSets();
    const std::string sql = rdbench::PgAnchor(c->name, s.hands[0].conn);
    int64_t rows = 0;
    if (std::string e = Disagreement(*c, sql, rows); !e.empty()) return state.SkipWithError(e.c_str());
    HoldToProcessors();
    // (The form holds its filter before it calls, as the hands hold their
    // values.)
    const rdbench::Entries filter = c->filter();
    Measure(state, c->name, sql, rdbench::From(), rdbench::Until(),
            [&] { ReadReport(*c, s.serverProps, filter); }, [&] { ReadReport(*c, s.fileProps, filter); }, rows);
}

// ---------------------------------------------------------------- stock reports
// The stock query procedures as the stock report data component runs them,
// on a connection to each set kept for the whole run (bench/accountset/
// stock_bench.cpp has the same cases on a file). The statement and the
// procedure give the same rows and the same sum of one column; the server's
// procedure gives the file's rows and sums.
struct StockCase {
    const char* name;
    const char* proc;
    std::string (*para)();
    const char* sumColumn;
    bool period;   // $1 and $2: the period's first day and the day after its last
};

std::string Period(const char* report) {
    return "$BDate$" + rdbench::Day(-30) + "|$EDate$" + rdbench::Day(0) + "|$RptID$" + report + "|";
}

const StockCase kStock[] = {
    {"Stock302", "pr_GetReportData302", [] { return std::string("$Stock$1|$RptID$302|"); }, "fqty", false},
    {"ShelfLife304", "pr_GetReportData304", [] { return std::string("$RptID$304|"); }, "fqty", false},
    {"MoveSummary10412", "pr_GetReportData10412", [] { return Period("10412"); }, "fendamt", true},
    {"MoveDetail10413", "pr_GetReportData10413", [] { return Period("10413"); }, "fendqty", true},
};

com::Ptr<ado::Connection> Connect(const std::string& props) {
    accountset::RegisterProcedures();
    auto cn = com::New<ado::Connection>();
    cn->Open(outside::ConnectionText(props));
    return cn;
}

Tally ReadProcedure(ado::Connection& cn, const StockCase& c) {
    auto cmd = com::New<ado::Command>();
    cmd->SetActiveConnection(Variant(com::Ptr<ado::Connection>(&cn)));
    cmd->commandText = c.proc;
    cmd->commandType = ado::adCmdStoredProc;
    cmd->commandTimeout = 0;
    cmd->Parameters()->Append(cmd->CreateParameter("@ReturnMsg", ado::adVarWChar, ado::adParamOutput, 255));
    cmd->Parameters()->Append(
        cmd->CreateParameter("@ParaString", ado::adVarWChar, ado::adParamInput, 4000, Variant(c.para())));
    return rdbench::TallyOf(*cmd->Execute());
}

// One column's sum, or NaN when the read has no such column.
double SumOf(const Tally& t, const std::string& column) {
    const auto at = std::find(t.columns.begin(), t.columns.end(), column);
    return at == t.columns.end() ? std::nan("") : t.sums[size_t(at - t.columns.begin())];
}

void Stock(benchmark::State& state, const StockCase* c) {
    Sets& s = TheSets();
    const std::string sql = rdbench::PgAnchor(c->name, s.hands[0].conn);
    const std::string from = c->period ? rdbench::Day(-30) + " 00:00:00" : "",
                      until = c->period ? rdbench::Day(1) + " 00:00:00" : "";
    auto server = Connect(s.serverProps), file = Connect(s.fileProps);
    HoldToProcessors();
    std::string error;
    Tally onServer, onFile, stmt;
    try {
        onServer = ReadProcedure(*server, *c);
        onFile = ReadProcedure(*file, *c);
    } catch (const vb::Error& e) {
        return state.SkipWithError(e.Description().c_str());
    }
    error = Differ(onServer, onFile, "file");
    if (error.empty()) {
        stmt = ReadStatement(s.hands[0], sql, error, from, until);
        // (the other hands' first runs, unprepared and untimed as the first's)
        for (int i = 1; error.empty() && i < kHands; ++i) ReadStatement(s.hands[i], sql, error, from, until);
        const double a = SumOf(onServer, c->sumColumn), b = SumOf(stmt, c->sumColumn);
        if (!error.empty()) error = "statement: " + error;
        else if (onServer.rows != stmt.rows)
            error = "rows differ from the statement: " + std::to_string(onServer.rows) + " against " + std::to_string(stmt.rows);
        else if (!(std::fabs(a - b) <= 1e-9 * std::fabs(a) + 0.01 * double(onServer.rows)))
            error = std::string(c->sumColumn) + " sums differ from the statement: " + std::to_string(a) + " against " +
                    std::to_string(b);
    }
    std::fprintf(stderr, "%s: %lld rows%s%s\n", c->name, (long long)onServer.rows, error.empty() ? "" : ": ", error.c_str());
    if (!error.empty()) return state.SkipWithError(error.c_str());
    Measure(state, c->name, sql, from, until, [&] { ReadProcedure(*server, *c); }, [&] { ReadProcedure(*file, *c); },
            onServer.rows);
}

// ---------------------------------------------------------------- the console's road
// With QEL_BENCH_ROAD set, each report as the console opens it: a new data
// server component for every call, given the login's property string, with
// no application context holding a connection, so that each call opens the
// login's connection text (the stock procedures: a new connection on that
// text for each call, as the stock data component opens one where the
// context holds another set). On the server set and on the file set (opened
// by the login's own text), each against its hand statement on a kept
// connection (the server's at its three prices, the fastest compared; the
// file's through raw SQLite on a handle opened as the connection opens the
// file; for the stock procedures on the file, the procedure on a kept
// connection, there being no hand statement for the file's there), all four
// timed in turn in each of 9 iterations after one untimed warm-up call.
// Counters: ratio (the server's road over its hand), file_ratio (the
// file's road over its hand), each side's median time, rows.
struct Road {
    std::string serverProps, fileProps;
    sqlite3* fileHand = nullptr;
};

Road& TheRoad() {
    static Road r = [] {
        Sets& s = TheSets();
        Road r;
        r.serverProps = s.serverProps;
        r.fileProps = Props(accountset::ConnectionText(s.file));
        r.fileHand = bench::OpenRaw(s.file, true);
        return r;
    }();
    // No connection of a login's context: each call opens the text.
    outside::AppContextHolder::Instance()->ReleaseContext();
    return r;
}

void CountRoad(benchmark::State& state, const std::vector<double>& serverHand, const std::vector<double>& server,
               const std::vector<double>& fileHand, const std::vector<double>& file, int64_t rows) {
    CountCase(state, {{"ratio", server, serverHand}, {"file_ratio", file, fileHand}},
              {{"hand_ms", &serverHand}, {"server_ms", &server}, {"file_hand_ms", &fileHand}, {"file_ms", &file}},
              rows, "ratio = server road / hand on the server; file_ratio = file road / hand on the file");
}

// The four in turn, each iteration; the first call of each untimed.
void MeasureRoad(benchmark::State& state, const std::string& sql, const std::string& from, const std::string& until,
                 const std::function<void()>& serverRoad, const std::function<void()>& fileHand,
                 const std::function<void()>& fileRoad, int64_t rows) {
    std::vector<double> hands[kHands], server, fileHands, file;
    std::string error;
    const auto timed = [](const std::function<void()>& run) {
        const auto t0 = std::chrono::steady_clock::now();
        run();
        return Ms(std::chrono::steady_clock::now() - t0);
    };
    {
        std::vector<double> warm[kHands];
        TimeHands(sql, error, warm, from, until);
        serverRoad();
        fileHand();
        fileRoad();
    }
    for (auto _ : state) {
        TimeHands(sql, error, hands, from, until);
        server.push_back(timed(serverRoad));
        fileHands.push_back(timed(fileHand));
        file.push_back(timed(fileRoad));
    }
    if (!error.empty()) return state.SkipWithError(error.c_str());
    CountRoad(state, FastestHand(hands), server, fileHands, file, rows);
}

void ReportRoad(benchmark::State& state, const Case* c) {
    Road& r = TheRoad();
    Sets& s = TheSets();
    const std::string sql = rdbench::PgAnchor(c->name, s.hands[0].conn);
    int64_t rows = 0;
    std::string error;
    try {
        const Tally server = ReadReport(*c, r.serverProps), file = ReadReport(*c, r.fileProps);
        const Tally hand = rdbench::ReadFileStatement(r.fileHand, *c, error);
        rows = server.rows;
        if (error.empty()) error = Differ(server, file, "file");
        if (error.empty()) error = Differ(file, hand, "file's statement");
    } catch (const vb::Error& e) {
        error = e.Description();
    }
    if (!error.empty()) return state.SkipWithError(error.c_str());
    HoldToProcessors();
    const rdbench::Entries filter = c->filter();
    MeasureRoad(
        state, sql, rdbench::From(), rdbench::Until(), [&] { ReadReport(*c, r.serverProps, filter); },
        [&] { rdbench::ReadFileStatement(r.fileHand, *c, error); }, [&] { ReadReport(*c, r.fileProps, filter); },
        rows);
}

// A stock procedure on a connection opened for the call and closed after it.
Tally StockCall(const std::string& props, const StockCase& c) {
    auto cn = Connect(props);
    cn->SetCursorLocation(ado::adUseClient);
    Tally t = ReadProcedure(*cn, c);
    cn->Close();
    return t;
}

void StockRoad(benchmark::State& state, const StockCase* c) {
    Road& r = TheRoad();
    Sets& s = TheSets();
    const std::string sql = rdbench::PgAnchor(c->name, s.hands[0].conn);
    const std::string from = c->period ? rdbench::Day(-30) + " 00:00:00" : "",
                      until = c->period ? rdbench::Day(1) + " 00:00:00" : "";
    auto kept = Connect(r.fileProps);
    kept->SetCursorLocation(ado::adUseClient);
    int64_t rows = 0;
    std::string error;
    try {
        const Tally server = StockCall(r.serverProps, *c), file = StockCall(r.fileProps, *c);
        rows = server.rows;
        error = Differ(server, file, "file");
    } catch (const vb::Error& e) {
        error = e.Description();
    }
    if (!error.empty()) return state.SkipWithError(error.c_str());
    HoldToProcessors();
    MeasureRoad(
        state, sql, from, until, [&] { StockCall(r.serverProps, *c); }, [&] { ReadProcedure(*kept, *c); },
        [&] { StockCall(r.fileProps, *c); }, rows);
}

}  // namespace

int main(int argc, char** argv) {
    // With QEL_BENCH_SQL naming a case, nothing is timed: its statement, as
    // written for the server set, is printed (to study its plan).
    if (const char* name = std::getenv("QEL_BENCH_SQL")) {
        std::printf("%s\n", rdbench::PgAnchor(name, TheSets().hands[0].conn).c_str());
        return 0;
    }
    const char* given = std::getenv("QEL_BENCH_ITERATIONS");
    const int iterations = given && std::atoi(given) > 0 ? std::atoi(given) : 5;
    if (std::getenv("QEL_BENCH_ROAD")) {
        // The console's road: 9 calls each after one warm-up (see Road).
        for (const Case& c : rdbench::Cases())
            benchmark::RegisterBenchmark(("BM_Road_" + std::string(c.name) + "/scale:" + std::to_string(kScale)).c_str(),
                                         ReportRoad, &c)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(given ? iterations : 9);
        for (const StockCase& c : kStock)
            benchmark::RegisterBenchmark(("BM_Road_" + std::string(c.name) + "/scale:" + std::to_string(kScale)).c_str(),
                                         StockRoad, &c)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(given ? iterations : 9);
    } else {
        for (const Case& c : rdbench::Cases())
            benchmark::RegisterBenchmark(("BM_" + std::string(c.name) + "/scale:" + std::to_string(kScale)).c_str(), Reports,
                                         &c)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(iterations);
        for (const StockCase& c : kStock)
            benchmark::RegisterBenchmark(("BM_" + std::string(c.name) + "/scale:" + std::to_string(kScale)).c_str(), Stock,
                                         &c)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(iterations);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
