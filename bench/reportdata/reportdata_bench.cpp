// Every area report's data server, called as the report calls it (its
// filter, the login's property string, the rows read through the record set
// it returns), against one SQLite statement that gives the same rows, read
// through raw SQLite on a handle opened as the connection opens the account
// set (read-only). Both are timed in turn in each iteration, on the scale-100
// and scale-1000 account sets. Before timing, both sides must give the same
// columns, the same number of rows and the same sum of every numeric column.
//
// The account sets are read from $QEL_BENCH_DATA (else the build folder's
// bench_data), made there when missing. Counters: ratio (server time over
// statement time, the median), each side's mean time, rows, and the load
// average over the last minute when the case ended.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "accountset/accountset.h"
#include "bench/accountsetfile.h"
#include "bench/paired.h"
#include "bench/rowdump.h"
#include "bench/reportdata/anchors.h"
#include "bench/reportdata/tally.h"
#include "outside/common/appcontext.h"
#include "outside/common/props.h"
#include "platform/ado/ado.h"
#include "platform/com/factory.h"
#include "platform/com/names.h"
#include "platform/trellis/dictionary.h"
#include "platform/tsql/tsql_collation.h"
#include "platform/vb/error.h"

namespace {

using rdbench::Case;
using rdbench::Tally;
using vb::Variant;

std::string DataFile(int scale) {
    const char* dir = std::getenv("QEL_BENCH_DATA");
    return bench::AccountSetFile(dir && *dir ? dir : QEL_BENCH_DATA_DIR, scale);
}

std::string ConnectionText(int scale) { return accountset::ConnectionText(DataFile(scale)) + ";Mode=Read"; }

// The login on the account set: the application context holds its
// connection, as in the console.
const std::string& Login(int scale) {
    static std::map<int, std::string> props;
    auto found = props.find(scale);
    if (found != props.end()) {
        outside::AppContextHolder::Instance()->NewContext(found->second);
        return found->second;
    }
    outside::LoginProps p;
    p.connection = ConnectionText(scale);
    p.userName = "administrator";
    p.userID = accountset::kAdminUserId;
    std::string& text = props[scale] = outside::BuildPropsString(p);
    outside::AppContextHolder::Instance()->NewContext(text);
    return text;
}

// As the login's connection opens the account set: "Mode=Read". Its text
// columns are filed by the account set's rule, which the statements compare
// and sort by as the server does.
sqlite3* OpenRaw(int scale) {
    sqlite3* db = bench::OpenRaw(DataFile(scale), true);
    sqlite3_create_collation_v2(
        db, ado::tsql::detail::kTextRuleName, SQLITE_UTF8, nullptr,
        [](void*, int na, const void* a, int nb, const void* b) {
            return ado::tsql::detail::CompareText(std::string_view(static_cast<const char*>(a), size_t(na)),
                                                  std::string_view(static_cast<const char*>(b), size_t(nb)));
        },
        nullptr);
    return db;
}

// The load average over the last minute when the case ended.
void CountLoad(benchmark::State& state) {
    double load[1] = {0};
    if (getloadavg(load, 1) == 1) state.counters["load"] = load[0];
}

// Both sides give the same columns, rows and sums, or the pair measures
// nothing: checked once per case and account set, before either is timed.
std::string Disagreement(const Case& c, int scale) {
    static std::map<std::string, std::string> checked;
    const std::string key = std::string(c.name) + "/" + std::to_string(scale);
    auto found = checked.find(key);
    if (found != checked.end()) return found->second;
    std::string error;
    Tally server;
    try {
        server = rdbench::ReadReport(c, Login(scale));
    } catch (const vb::Error& e) {
        error = "server: " + e.Description();
    }
    sqlite3* db = OpenRaw(scale);
    const Tally stmt = rdbench::ReadFileStatement(db, c, error);
    sqlite3_close(db);
    if (error.empty() && server.rows != stmt.rows)
        error = "rows differ: " + std::to_string(server.rows) + " against " + std::to_string(stmt.rows);
    for (size_t col = 0; error.empty() && col < server.columns.size(); ++col) {
        size_t other = 0;
        while (other < stmt.columns.size() && stmt.columns[other] != server.columns[col]) ++other;
        if (other == stmt.columns.size()) {
            error = "the statement has no column " + server.columns[col];
            break;
        }
        const double a = server.sums[col], b = stmt.sums[other];
        // A rounded column may differ in its last place on a few rows: the
        // server's ROUND is T-SQL's, decimal, the statement's SQLite's.
        if (std::fabs(a - b) > 1e-9 * std::max(std::fabs(a), std::fabs(b)) + 2e-4 * double(server.rows) + 1e-4)
            error = server.columns[col] + " sums differ: " + std::to_string(a) + " against " + std::to_string(b);
    }
    if (error.empty() && server.columns.size() != stmt.columns.size())
        error = "the statement has " + std::to_string(stmt.columns.size()) + " columns, the server " +
                std::to_string(server.columns.size());
    std::fprintf(stderr, "%s scale %d: %lld rows; statement %lld rows%s%s\n", c.name, scale, (long long)server.rows,
                 (long long)stmt.rows, error.empty() ? "" : ": ", error.c_str());
    return checked[key] = error;
}

// With QEL_BENCH_SERVER_ONLY set, the server alone is timed, unchecked: the
// time and rows of a report, for builders whose rows the statements no longer
// match (a table of times before a change).
void ServerOnly(benchmark::State& state, const Case* c, int scale) {
    const std::string& props = Login(scale);
    int64_t rows = 0;
    try {
        for (auto _ : state) rows = rdbench::ReadReport(*c, props).rows;
    } catch (const vb::Error& e) {
        return state.SkipWithError(e.Description().c_str());
    }
    state.counters["rows"] = double(rows);
    CountLoad(state);
}

void Paired(benchmark::State& state, const Case* c, int scale) {
    if (std::string e = Disagreement(*c, scale); !e.empty()) return state.SkipWithError(e.c_str());
    const std::string& props = Login(scale);
    sqlite3* db = OpenRaw(scale);
    std::string error;
    int64_t rows = 0;
    bench::RunPaired(
        state, "statement", [&] { rows = rdbench::ReadFileStatement(db, *c, error).rows; }, "server",
        [&] { rows = rdbench::ReadReport(*c, props).rows; });
    sqlite3_close(db);
    state.counters["rows"] = double(rows);
    CountLoad(state);
}

// With QEL_BENCH_DUMP naming a folder, nothing is timed: every report's rows
// on the demo (scale 1), scale-100 and scale-1000 sets are written there, one
// file per report and set ("<case>_<scale>.txt", a line per row, cells as
// text between tabs), to compare the rows of two builds.
int Dump(const char* folder) {
    int failed = 0;
    for (int scale : {1, 100, 1000}) {
        for (const Case& c : rdbench::Cases()) {
            const std::string file = std::string(folder) + "/" + c.name + "_" + std::to_string(scale) + ".txt";
            FILE* out = std::fopen(file.c_str(), "w");
            if (!out) return 1;
            try {
                Variant server = Variant(com::CreateObject(c.progID));
                com::Let(server, "RptID", c.rptID);
                auto dict = trellis::Dictionary::New();
                for (const auto& [k, v] : c.filter()) dict->Set(k, v);
                Variant filter = Variant(dict);
                const Variant result = com::Call(server, "GetRptData", Login(scale), com::ByRef(filter));
                com::Ptr<ado::Recordset> rs = com::QueryInterface<ado::Recordset>(result);
                bench::WriteRows(out, *rs, true);
            } catch (const vb::Error& e) {
                std::fprintf(out, "ERROR %s\n", e.Description().c_str());
                ++failed;
            }
            std::fclose(out);
        }
    }
    return failed ? 2 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* dump = std::getenv("QEL_BENCH_DUMP")) return Dump(dump);
    for (int scale : {100, 1000})
        for (const Case& c : rdbench::Cases())
            benchmark::RegisterBenchmark(("BM_" + std::string(c.name) + "/scale:" + std::to_string(scale)).c_str(),
                                         std::getenv("QEL_BENCH_SERVER_ONLY") ? ServerOnly : Paired, &c, scale)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(5);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
