// The definition copy of a package with N new look-up rows (T_Select), as an
// import runs it inside its transaction, against the fastest plain way to
// do the same copy: one SQLite handle on each file, a keyed temporary table
// of the names present under the column's collation and one prepared insert
// per new row. Each side rolls its copy back, so every iteration starts
// from the same account set. The subject's time should grow about linearly
// with N (its ratio to the anchor staying about level).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include <string>
#include <vector>

#include "accountset/accountset.h"
#include "bench/paired.h"
#include "platform/ado/ado.h"
#include "report_import/defcopy.h"
#include "report_import/modbasic.h"

namespace {

QTemporaryDir& Dir() {
    static QTemporaryDir dir;
    return dir;
}

const std::string& Demo() {
    static const std::string file = [] {
        const std::string f = Dir().path().toStdString() + "/demo.db";
        accountset::Create(f, 1);
        return f;
    }();
    return file;
}

void Exec(sqlite3* db, const std::string& sql) {
    char* msg = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
        const std::string text = msg ? msg : "error";
        sqlite3_free(msg);
        throw std::runtime_error(text + " (" + sql + ")");
    }
}

const char* const kSelectColumns[] = {"FSelSvr", "FSelName", "FSelSql", "FSelCaption", "FSelWidth",
                                      "FSelID", "FSelCodeName", "FSelDescName", "FSelSvrName",
                                      "FSelBaseNumber", "FSelMaintainSvr", "FFormHeight", "FFormWidth"};

// A package database with one report and n look-up rows whose names the
// account set does not have; the definition tables as the account set has them.
std::string PackageFile(int n) {
    const std::string file = Dir().path().toStdString() + "/pkg" + std::to_string(n) + ".sys";
    sqlite3* demo = nullptr;
    sqlite3* db = nullptr;
    sqlite3_open_v2(Demo().c_str(), &demo, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_open(file.c_str(), &db);
    Exec(db, "BEGIN");
    for (const char* t : {"T_RepList", "T_RepFilter", "T_RepHeadCaption", "T_RepSql", "T_Select", "ICReportKeywords"}) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(demo, "SELECT sql FROM sqlite_master WHERE type='table' AND name=?1", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, t, -1, SQLITE_STATIC);
        if (sqlite3_step(st) == SQLITE_ROW) Exec(db, reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    Exec(db, "INSERT INTO T_RepList(FRepKey,FRepName,FRepSub) VALUES('BENCH_PKG','基准报表','1')");
    Exec(db, "INSERT INTO T_RepFilter(FRepKey,FCaption) VALUES('BENCH_PKG','条件')");
    Exec(db, "INSERT INTO T_RepHeadCaption(FRepKey,FRepColName,FRepColCaption) VALUES('BENCH_PKG','a','甲')");
    Exec(db, "INSERT INTO T_RepSql(FRepKey,FIndex,FRepSql) VALUES('BENCH_PKG',1,'select 1 as a')");
    Exec(db, "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM c WHERE i<" + std::to_string(n) +
                 ") INSERT INTO T_Select(FSelSvr,FSelName,FSelSql,FSelCaption,FSelWidth,FFormHeight,FFormWidth) "
                 "SELECT printf('BENCHSVR%06d',i), '名称'||i, 'select * from t_Item where FItemID='||i, '标题'||i, "
                 "'1200', 5500, 7000 FROM c");
    Exec(db, "COMMIT");
    sqlite3_close(db);
    sqlite3_close(demo);
    return file;
}

int64_t Count(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    const int64_t n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    return n;
}

// The anchor: the report's four rows and the new look-up rows, skipping
// names present (under NOCASE) or repeated, in one transaction that is
// rolled back.
int64_t PlainCopy(sqlite3* target, sqlite3* pkg) {
    Exec(target, "BEGIN IMMEDIATE");
    for (const char* t : {"T_RepList", "T_RepFilter", "T_RepHeadCaption", "T_RepSql"}) {
        // Four rows: copied column by column as the subject does.
        sqlite3_stmt* src = nullptr;
        sqlite3_prepare_v2(pkg, (std::string("SELECT * FROM ") + t).c_str(), -1, &src, nullptr);
        while (sqlite3_step(src) == SQLITE_ROW) {
            std::string cols, marks;
            for (int i = 1; i < sqlite3_column_count(src); ++i) {
                cols += std::string(i > 1 ? "," : "") + sqlite3_column_name(src, i);
                marks += i > 1 ? ",?" : "?";
            }
            sqlite3_stmt* ins = nullptr;
            sqlite3_prepare_v2(target, (std::string("INSERT INTO ") + t + "(" + cols + ") VALUES(" + marks + ")").c_str(),
                               -1, &ins, nullptr);
            for (int i = 1; i < sqlite3_column_count(src); ++i) sqlite3_bind_value(ins, i, sqlite3_column_value(src, i));
            sqlite3_step(ins);
            sqlite3_finalize(ins);
        }
        sqlite3_finalize(src);
    }
    Exec(target, "CREATE TEMP TABLE anchor_seen (k TEXT COLLATE NOCASE PRIMARY KEY)");
    Exec(target, "INSERT OR IGNORE INTO anchor_seen SELECT FSelSvr FROM main.T_Select WHERE FSelSvr IS NOT NULL");
    std::string cols, marks;
    for (const char* c : kSelectColumns) {
        cols += std::string(cols.empty() ? "" : ",") + c;
        marks += marks.empty() ? "?" : ",?";
    }
    sqlite3_stmt* src = nullptr;
    sqlite3_stmt* seen = nullptr;
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(pkg, ("SELECT " + cols + " FROM T_Select").c_str(), -1, &src, nullptr);
    sqlite3_prepare_v2(target, "INSERT OR IGNORE INTO anchor_seen VALUES(?1)", -1, &seen, nullptr);
    sqlite3_prepare_v2(target, ("INSERT INTO T_Select(" + cols + ") VALUES(" + marks + ")").c_str(), -1, &ins, nullptr);
    while (sqlite3_step(src) == SQLITE_ROW) {
        sqlite3_bind_value(seen, 1, sqlite3_column_value(src, 0));
        sqlite3_step(seen);
        sqlite3_reset(seen);
        if (sqlite3_changes(target) == 0) continue;
        for (int i = 0; i < 13; ++i) sqlite3_bind_value(ins, i + 1, sqlite3_column_value(src, i));
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(src);
    sqlite3_finalize(seen);
    sqlite3_finalize(ins);
    const int64_t rows = Count(target, "SELECT count(*) FROM T_Select");
    Exec(target, "ROLLBACK");
    return rows;
}

void BM_LookUpRowsCopy(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::string pkgFile = PackageFile(n);
    const std::string target = Dir().path().toStdString() + "/target" + std::to_string(n) + ".db";
    std::remove(target.c_str());
    {
        // A copy of the demo account set (closed, so its log is folded in).
        sqlite3* from = nullptr;
        sqlite3* to = nullptr;
        sqlite3_open(Demo().c_str(), &from);
        sqlite3_open(target.c_str(), &to);
        sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
        sqlite3_backup_step(b, -1);
        sqlite3_backup_finish(b);
        sqlite3_close(to);
        sqlite3_close(from);
    }
    auto cn = com::New<ado::Connection>();
    cn->Open(accountset::ConnectionText(target));
    auto pkg = report_import::modBasic::OpenJetConnection(pkgFile);
    sqlite3* rawTarget = nullptr;
    sqlite3* rawPkg = nullptr;
    sqlite3_open_v2(target.c_str(), &rawTarget, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_open_v2(pkgFile.c_str(), &rawPkg, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    const int64_t before = Count(rawTarget, "SELECT count(*) FROM T_Select");
    int64_t anchorRows = 0, subjectRows = 0;
    bench::RunPaired(
        state, "plain_sqlite", [&] { anchorRows = PlainCopy(rawTarget, rawPkg); }, "import_copy",
        [&] {
            report_import::State().appCode.clear();
            cn->BeginTrans();
            std::string failure;
            if (!report_import::modBasic::CopyReportTables(*pkg, *cn, {"BENCH_PKG"}, {"NOEXSIT"}, &failure))
                state.SkipWithError(failure.c_str());
            subjectRows = int64_t(cn->Execute("select count(*) from T_Select")->Value(0).Dbl());
            cn->RollbackTrans();
        });
    if (anchorRows != before + n || subjectRows != before + n) state.SkipWithError("the two sides copied different rows");
    state.counters["rows"] = n;
    sqlite3_close(rawTarget);
    sqlite3_close(rawPkg);
    pkg->Close();
    cn->Close();
}
BENCHMARK(BM_LookUpRowsCopy)->Arg(5000)->Arg(20000)->Arg(99990)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
