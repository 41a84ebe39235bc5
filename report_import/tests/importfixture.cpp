#include "report_import/tests/importfixture.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include <sqlite3.h>

#include <QProcess>
#include <QProcessEnvironment>

#include "accountset/accountset.h"
#include "platform/tsql/tsql.h"
#include "report_import/modbasic.h"
#include "report_import/tests/pkgfixture.h"

namespace importtest {

namespace fs = std::filesystem;

namespace {

fs::path Dir() {
    // Kept for the whole run: the clean-up at exit still needs it.
    static const fs::path* d = [] {
        auto* p = new fs::path(fs::temp_directory_path() / ("qel-import-" + std::to_string(::getpid())));
        fs::remove_all(*p);
        fs::create_directories(*p);
        std::atexit([] { fs::remove_all(Dir()); });
        return p;
    }();
    return *d;
}

const std::string& BareTemplate() {
    static const std::string bare = [] {
        std::string f = (Dir() / "bare.db").string();
        sqlite3* db = nullptr;
        sqlite3_open(f.c_str(), &db);
        accountset::RunScripts(db);
        sqlite3_close(db);
        return f;
    }();
    return bare;
}

}  // namespace

const std::string& DemoTemplate() {
    static const std::string full = [] {
        std::string f = (Dir() / "demo.db").string();
        accountset::Create(f);
        return f;
    }();
    return full;
}

std::string TempFile(const std::string& stem) {
    static std::atomic<int> n{0};
    return (Dir() / (stem + std::to_string(++n) + ".db")).string();
}

namespace {

std::string CopyOf(const std::string& from, const std::string& stem) {
    const std::string file = TempFile(stem);
    fs::copy_file(from, file);
    return file;
}

}  // namespace

std::string CopyOfDemo(const std::string& stem) { return CopyOf(DemoTemplate(), stem); }

std::string ConnText(const std::string& file) {
    return "ConnectString={" + accountset::ConnectionText(file) + "};UserName=administrator;UserID=16394;DBMS Name=SQLite";
}

std::vector<std::string> ImportArgs(const std::string& file, const std::string& zip, const std::string& appCode) {
    std::vector<std::string> args{file, "administrator", "2", "--package", zip};
    if (!appCode.empty()) args.insert(args.end(), {appCode, "R7R008R001"});
    return args;
}

namespace {

std::unique_ptr<QProcess> StartChild(const std::string& program, const std::vector<std::string>& args,
                                     const std::string& input,
                                     const std::vector<std::pair<std::string, std::string>>& env) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : env) {
        if (value.empty())
            e.remove(QString::fromStdString(name));
        else
            e.insert(QString::fromStdString(name), QString::fromStdString(value));
    }
    p->setProcessEnvironment(e);
    QStringList list;
    for (const std::string& a : args) list << QString::fromStdString(a);
    p->start(QString::fromStdString(program), list);
    if (!p->waitForStarted(-1)) return nullptr;
    p->write(input.data(), qint64(input.size()));
    p->closeWriteChannel();
    return p;
}

ChildRun Ended(QProcess& p) {
    ChildRun r;
    r.killed = p.exitStatus() == QProcess::CrashExit;
    r.finished = !r.killed;
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

// Waits for each started child (nullptr: one that did not start), however long it takes.
std::vector<ChildRun> AllEnded(std::vector<std::unique_ptr<QProcess>>& started) {
    std::vector<ChildRun> out;
    for (auto& p : started) {
        if (!p) {
            out.emplace_back();
            continue;
        }
        // What they print is a few lines, well within a pipe's room.
        p->waitForFinished(-1);
        out.push_back(Ended(*p));
    }
    return out;
}

}  // namespace

ChildRun RunChild(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                  const std::vector<std::pair<std::string, std::string>>& env) {
    auto p = StartChild(program, args, input, env);
    if (!p) return {};
    if (!p->waitForFinished(-1)) {
        p->kill();
        p->waitForFinished();
        return {};
    }
    return Ended(*p);
}

std::vector<ChildRun> RunAtOnce(const std::string& program, const std::vector<std::vector<std::string>>& runs,
                                const std::string& input,
                                const std::vector<std::pair<std::string, std::string>>& env) {
    std::vector<std::unique_ptr<QProcess>> started;
    for (const auto& args : runs) started.push_back(StartChild(program, args, input, env));
    return AllEnded(started);
}

bool Stopped(int64_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'T';
}

std::vector<ChildRun> ImportWhileAnotherHolds(const std::string& program, const std::vector<std::string>& args,
                                              const std::string& programFiles, const std::function<bool()>& waiting) {
    const std::vector<std::pair<std::string, std::string>> env{{"ProgramFiles", programFiles}, {"QT_QPA_PLATFORM", ""}};
    auto held = env;
    held.emplace_back("QEL_TEST_IMPORT_STOP_AT", "copied");
    auto first = StartChild(program, args, "admin123\n", held);
    if (!first) return {};
    while (!Stopped(first->processId()) && !first->waitForFinished(20)) {}
    auto second = StartChild(program, args, "admin123\n", env);
    while (second && !waiting() && !second->waitForFinished(20)) {}
    ::kill(pid_t(first->processId()), SIGCONT);
    std::vector<std::unique_ptr<QProcess>> both;
    both.push_back(std::move(first));
    both.push_back(std::move(second));
    return AllEnded(both);
}

const std::vector<TwinPackage>& TwinPackages() {
    static const std::vector<TwinPackage> packages = [] {
        auto make = [](std::string what, std::vector<PkgReport> reports) {
            TwinPackage t{std::move(what), Package({{"twin.sys", PackageDatabase(reports)}}), {}, "已导入报表："};
            for (size_t i = 0; i < reports.size(); ++i) {
                t.keys.push_back(reports[i].key);
                t.line += (i ? "、" : "") + reports[i].name + "[" + reports[i].key + "]";
            }
            t.line += "\n";
            return t;
        };
        std::vector<PkgReport> fresh, other;
        for (int i = 10; i < 30; ++i) fresh.push_back({"QEL_TWIN" + std::to_string(i), "同时导入" + std::to_string(i)});
        for (int i = 10; i < 15; ++i) other.push_back({"QEL_TWOTHER" + std::to_string(i), "另一包" + std::to_string(i)});
        return std::vector<TwinPackage>{
            make("new reports", fresh),
            make("a report the set has", {{"QEL_GOODSMOVE", "新进销存"}, {"QEL_TWKNOWN1", "已有报表旁一"},
                                          {"QEL_TWKNOWN2", "已有报表旁二"}}),
            make("other new reports", other),
        };
    }();
    return packages;
}

OtherUsersSave::OtherUsersSave(const std::string& file) {
    sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    ado::tsql::UseTextRule(db_);   // a till of this system: it knows the account set's text rule
    held_ = sqlite3_exec(db_,
                         "BEGIN IMMEDIATE; insert into t_SystemProfile(FCategory,FKey,FReadonly) "
                         "values('QEL_TEST','SavedMeanwhile',0)",
                         nullptr, nullptr, nullptr) == SQLITE_OK;
}

OtherUsersSave::~OtherUsersSave() {
    End("ROLLBACK");
    sqlite3_close(db_);
}

bool OtherUsersSave::End(const char* how) {
    if (!held_) return false;
    held_ = false;
    return sqlite3_exec(db_, how, nullptr, nullptr, nullptr) == SQLITE_OK;
}

AcctSet::AcctSet(bool demo) {
    file_ = CopyOf(demo ? DemoTemplate() : BareTemplate(), "set");
    auto& s = report_import::State();
    s = report_import::ImportState();
    s.connText = ConnText(file_);
    s.cn = report_import::modBasic::OpenAccountConnection();
}

AcctSet::~AcctSet() {
    auto& s = report_import::State();
    report_import::modBasic::CloseConnection(s.cn);
    s = report_import::ImportState();
    fs::remove(file_);
}

ado::Connection& AcctSet::Cn() { return report_import::modBasic::Cn(); }

vb::Variant AcctSet::Value(const std::string& sql) {
    auto rs = Cn().Execute(sql);
    if (rs->State() != 1 || rs->Eof()) return vb::Variant();
    return rs->Value(0);
}

int AcctSet::Count(const std::string& sql) { return Value("select count(*) from (" + sql + ") q").Lng(); }

}  // namespace importtest
