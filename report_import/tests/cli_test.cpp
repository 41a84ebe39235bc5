// rptimport --yes --package as a script or the app store's automation runs
// it, headless: a hostile package exits non-zero and leaves the account set
// byte for byte as it was (sqlite3's .dump) and still valid (acctset check);
// a good one exits 0, installs its rows and names them on one line.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <QProcess>
#include <sys/syscall.h>
#include <unistd.h>

#include "accountset/accountset.h"
#include "platform/ado/ado.h"
#include "platform/tsql/tsql.h"
#include "report_import/tests/importfixture.h"
#include "report_import/tests/pkgfixture.h"

namespace {

namespace fs = std::filesystem;
using importtest::Package;
using importtest::PackageDatabase;
using importtest::ChildRun;
using importtest::OtherUsersSave;
using importtest::RunChild;
using importtest::ZipItem;

// The account set as sqlite3 writes it out.
std::string Dump(const std::string& file) { return RunChild("sqlite3", {file, ".dump"}).out; }

bool PassesCheck(const std::string& file) {
    const ChildRun r = RunChild(ACCTSET_EXE, {"check", file});
    return r.finished && r.exitCode == 0;
}

// rptimport as a script starts it, the administrator's password on its
// input; with --yes it needs no display of any kind.
ChildRun Import(const std::string& file, const std::string& zip, const std::string& appCode,
                const std::string& programFiles, bool yes = true,
                std::vector<std::pair<std::string, std::string>> env = {}) {
    std::vector<std::string> args = importtest::ImportArgs(file, zip, appCode);
    if (yes) args.push_back("--yes");
    env.emplace_back("ProgramFiles", programFiles);
    if (yes) env.emplace_back("QT_QPA_PLATFORM", "");
    return RunChild(RPTIMPORT_EXE, args, "admin123\n", env);
}

// Whether the import program this test started sleeps in the data layer's
// wait for another connection's lock: one of its threads is in a timed
// sleep (its other threads wait on events, never on the clock).
bool ImportWaitsForALock() {
    const std::string self = std::to_string(::getpid());
    std::error_code ec;
    for (const auto& proc : fs::directory_iterator("/proc", ec)) {
        std::ifstream stat(proc.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const size_t close = line.rfind(')');
        if (close == std::string::npos || line.find("(rptimport)") == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state, parent;
        rest >> state >> parent;
        if (parent != self) continue;
        for (const auto& task : fs::directory_iterator(proc.path() / "task", ec)) {
            std::ifstream call(task.path() / "syscall");
            long number = -1;
            if (call >> number && (number == SYS_clock_nanosleep || number == SYS_nanosleep)) return true;
        }
    }
    return false;
}

int Count(const std::string& file, const std::string& sql) {
    auto cn = com::New<ado::Connection>();
    cn->Open(accountset::ConnectionText(file));
    return cn->Execute(sql)->Value(0).Lng();
}

struct Hostile {
    const char* what;
    std::vector<ZipItem> items;
    const char* says;   // part of what it writes to standard error
    const char* cap = nullptr;   // a cap lowered for the case
    uint32_t capValue = 0;
};

TEST(RptImportUnattended, HostilePackagesExitNonZeroAndLeaveTheAccountSetByteForByte) {
    const std::string db = PackageDatabase({{"QEL_CLI", "命令行报表"}});
    const ZipItem first{"1.sql", "create table T_CliFirst (FID int NULL)\r\nGO\r\ninsert into T_CliFirst values (1)\r\n"};
    std::vector<ZipItem> manyEntries{{"a.sys", db}};
    for (int i = 0; i < 100000; ++i) manyEntries.push_back({"e" + std::to_string(i), ""});
    const std::string symlinkTarget = "/etc/passwd";

    const Hostile cases[] = {
        // Ways a script can end or replace the import's transaction that no
        // search of its text finds.
        {"ROLLBACK built by EXEC", {{"a.sys", db}, first, {"2.sql", "exec('ROLL'+'BACK')\r\nbegin tran\r\n"}},
         "执行脚本[2.sql]的第1批语句失败：脚本结束了导入的事务"},
        {"ROLLBACK in dynamic SQL",
         {{"a.sys", db}, first,
          {"2.sql", "declare @s nvarchar(20)\r\nset @s = N'ROLL' + N'BACK'\r\nexec(@s)\r\nGO\r\nbegin tran\r\n"}},
         "执行脚本[2.sql]的第1批语句失败：脚本结束了导入的事务"},
        {"COMMIT built by EXEC", {{"a.sys", db}, first, {"2.sql", "exec('COMM'+'IT')\r\nbegin tran\r\n"}},
         "脚本结束了导入的事务"},
        {"COMMIT in dynamic SQL",
         {{"a.sys", db}, first,
          {"2.sql", "declare @c nvarchar(20)\r\nset @c = N'COM' + N'MIT'\r\nexec(@c)\r\nbegin tran\r\n"}},
         "脚本结束了导入的事务"},
        {"work after a hidden ROLLBACK, outside any transaction",
         {{"a.sys", db}, first,
          {"2.sql", "exec('ROLL'+'BACK')\r\ninsert into t_SystemProfile(FCategory,FKey,FReadonly) values('X','Y',0)\r\n"}},
         "脚本结束了导入的事务"},
        // Scripts that would leave an account set nobody can log in to.
        {"DROP TABLE t_User", {{"a.sys", db}, first, {"2.sql", "drop table t_User"}},
         "脚本[2.sql]使账套无法使用（系统表[t_User]已被删除）"},
        {"DELETE FROM t_User", {{"a.sys", db}, first, {"2.sql", "delete from t_User"}},
         "脚本[2.sql]使账套无法使用（导入报表的用户[administrator]将无法再登录）"},
        {"UPDATE of t_User's passwords", {{"a.sys", db}, {"1.sql", "update t_User set FPwdHash = ''"}},
         "脚本[1.sql]使账套无法使用（导入报表的用户[administrator]将无法再登录）"},
        {"UPDATE forbidding the administrator",
         {{"a.sys", db}, {"1.sql", "update t_User set FForbidden = 1 where FName = 'administrator'"}},
         "将无法再登录"},
        {"dropping a table the console reads", {{"a.sys", db}, {"1.sql", "drop table t_UserMainIsShow"}},
         "脚本[1.sql]使账套无法使用（系统表[t_UserMainIsShow]已被删除）"},
        // Report databases that compute what they hand over.
        {"a recursive view as T_RepSql",
         {{"a.sys", PackageDatabase({{"QEL_CLI", "命令行报表"}}, "",
                                    "DROP TABLE T_RepSql; CREATE VIEW T_RepSql AS WITH RECURSIVE c(n) AS "
                                    "(SELECT 1 UNION ALL SELECT n+1 FROM c LIMIT 3000000) "
                                    "SELECT n AS id, 'QEL_CLI' AS FRepKey, n AS FIndex, 'select 1' AS FRepSql FROM c")}},
         "报表数据库中的[T_RepSql]不是普通的表，拒绝导入！"},
        {"a computed column in T_RepFilter",
         {{"a.sys", PackageDatabase({{"QEL_CLI", "命令行报表"}}, "",
                                    "DROP TABLE T_RepFilter; CREATE TABLE T_RepFilter (id INTEGER PRIMARY KEY, "
                                    "FRepKey TEXT, FCaption TEXT GENERATED ALWAYS AS "
                                    "(printf('%.*c', 100000000, 'x')) VIRTUAL)")}},
         "报表数据库中的[T_RepFilter]不是普通的表，拒绝导入！"},
        {"more rows than the cap",
         {{"a.sys", PackageDatabase({{"QEL_CLI", "命令行报表"}}, "",
                                    "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM c LIMIT 60) "
                                    "INSERT INTO T_RepFilter(FRepKey, FCaption) SELECT 'QEL_CLI', 'f' || n FROM c")}},
         "报表数据库读到表[T_RepFilter]时超过行数的上限（50行），拒绝导入！", "MaxDatabaseRows", 50},
        {"more bytes than the cap",
         {{"a.sys", PackageDatabase({{"QEL_CLI", "命令行报表"}}, "",
                                    "UPDATE T_RepSql SET FRepSql = 'select ' || printf('%.*c', 5000, '1')")}},
         "报表数据库读到表[T_RepSql]时超过数据量的上限（4 KB），拒绝导入！", "MaxDatabaseBytes", 4096},
        {"100,000 entries", manyEntries, "压缩包含有100001个文件，超过文件个数的上限（1000个），拒绝导入！"},
        // The earlier refusals.
        {"a path out of the folder", {{"a.sys", db}, {"../x.sql", "create table T_CliOut (FID int NULL)"}},
         "的路径含有“..”，拒绝导入！"},
        {"an absolute path", {{"a.sys", db}, {"/x.sql", "create table T_CliOut (FID int NULL)"}},
         "使用了绝对路径，拒绝导入！"},
        {"a symbolic link", {{"a.sys", db}, {"x.sql", symlinkTarget, true}}, "是符号链接，拒绝导入！"},
        {"an entry past its cap", {{"a.sys", db}, {"x.sql", std::string(70000, ' ')}},
         "压缩包中的文件[x.sql]解压后超过单个文件的大小上限（64 KB），拒绝导入！", "MaxEntryBytes", 65536},
        {"ROLLBACK in a script's text", {{"a.sys", db}, first, {"2.sql", "begin tran\r\nrollback tran\r\n"}},
         "脚本[2.sql]中含有ROLLBACK语句"},
        {"a failing script", {{"a.sys", db}, first, {"2.sql", "insert into T_CliNoSuch values (1)"}},
         "执行脚本[2.sql]的第1批语句失败："},
        {"a script with a syntax error", {{"a.sys", db}, first, {"2.sql", "update t_SystemProfile set = 1"}},
         "执行脚本[2.sql]的第1批语句失败：'=' 附近有语法错误。"},
        {"no report database", {first}, "装载报表信息失败！报表包中没有报表数据库（*.SYS 文件）。"},
        {"two reports for one app", {{"a.sys", PackageDatabase({{"QEL_CLI1", "一"}, {"QEL_CLI2", "二"}})}},
         "应用中心的报表包只能含有一张报表"},
    };
    const std::string programFiles = importtest::TempFile("clipf");
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = importtest::CopyOfDemo("cli");
        const std::string before = Dump(file);
        ASSERT_GT(before.size(), 100000u);
        const importtest::LoweredCap cap(c.cap, c.capValue);
        // Under the code of an app the account set has: its four deletions
        // are part of what must be undone.
        const ChildRun r = Import(file, Package(c.items), "QEL_STORESALES", programFiles);
        EXPECT_TRUE(r.finished);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(Dump(file) == before);
        EXPECT_TRUE(PassesCheck(file));
        EXPECT_TRUE(importtest::UnpackLeftovers(programFiles, false).empty());
        fs::remove(file);
    }
    // A text file named .zip is no package.
    const std::string text = importtest::TempFile("text") + ".zip";
    std::ofstream(text) << "create table T_CliText (FID int NULL)\r\n";
    const std::string file = importtest::CopyOfDemo("cli");
    const std::string before = Dump(file);
    const ChildRun r = Import(file, text, "", programFiles);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("所选的压缩文件格式不正确！"), std::string::npos) << r.err;
    EXPECT_TRUE(Dump(file) == before);
}

TEST(RptImportUnattended, AGoodPackageExitsZeroInstallsItsRowsAndSaysWhat) {
    const std::string programFiles = importtest::TempFile("clipf");
    const std::string zip = Package({
        {"app.sys", PackageDatabase({{"QEL_CLIGOOD", "命令行报表"}})},
        {"1.sql", "create table T_CliGood (FID int NULL)\r\nGO\r\ninsert into T_CliGood values (1)\r\n"},
        {"plug.dll", "MZ"},
    });
    const std::string file = importtest::CopyOfDemo("cli");
    const ChildRun r = Import(file, zip, "APPCLI", programFiles);
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "已导入报表：命令行报表[APPCLI]，应用代码：APPCLI\n");
    EXPECT_NE(r.err.find("已跳过：plug.dll"), std::string::npos) << r.err;   // the message, on standard error
    EXPECT_EQ(Count(file, "select count(*) from T_RepList where FRepKey='APPCLI' and FRepName='命令行报表'"), 1);
    EXPECT_EQ(Count(file, "select count(*) from T_RepSql where FRepKey='APPCLI'"), 1);
    EXPECT_EQ(Count(file, "select count(*) from T_CliGood"), 1);
    EXPECT_EQ(Count(file, "select count(*) from t_MF_FuncInfo where FClassParam='VOSKReportLyr.Rpt/APPCLI'"), 1);
    EXPECT_TRUE(PassesCheck(file));
    EXPECT_TRUE(importtest::UnpackLeftovers(programFiles, false).empty());

    // The maintenance road's package: the question about an existing report
    // is answered yes, and both reports are named.
    const std::string both = Package({{"rpt.sys", PackageDatabase({{"QEL_GOODSMOVE", "新进销存"}, {"QEL_CLINEW", "命令行新报表"}})}});
    const ChildRun r2 = Import(file, both, "", programFiles);
    EXPECT_EQ(r2.exitCode, 0) << r2.err;
    EXPECT_NE(r2.err.find("原报表数据库中已存在[新进销存]报表，是否覆盖?"), std::string::npos) << r2.err;
    EXPECT_EQ(r2.out, "已导入报表：命令行新报表[QEL_CLINEW]、新进销存[QEL_GOODSMOVE]\n");
    EXPECT_EQ(Count(file, "select count(*) from T_RepList where FRepKey='QEL_GOODSMOVE' and FRepName='新进销存'"), 1);

    // A refused login is told on standard error too, and ends the run.
    std::vector<std::string> args = importtest::ImportArgs(file, zip);
    args.push_back("--yes");
    const ChildRun wrong =
        RunChild(RPTIMPORT_EXE, args, "wrong\n", {{"ProgramFiles", programFiles}, {"QT_QPA_PLATFORM", ""}});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_NE(wrong.err.find("用户名或密码错误，请重新输入。"), std::string::npos) << wrong.err;
    EXPECT_EQ(wrong.out, "");
    // --yes is for the package road only: the window would have no one to use it.
    EXPECT_EQ(RunChild(RPTIMPORT_EXE, {file, "--yes"}, "admin123\n").exitCode, 2);

    // Without --yes as before: the same exit status, nothing on standard
    // output (a package that asks and tells nothing: no one would answer).
    const std::string quiet = Package({
        {"app.sys", PackageDatabase({{"QEL_CLIGOOD", "命令行报表"}})},
        {"1.sql", "create table T_CliGood (FID int NULL)\r\nGO\r\ninsert into T_CliGood values (1)\r\n"},
    });
    const std::string other = importtest::CopyOfDemo("cli");
    const ChildRun plain = Import(other, quiet, "APPCLI", programFiles, false);
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.out, "");
    EXPECT_EQ(Count(other, "select count(*) from T_CliGood"), 1);
}

constexpr const char* kScriptEndedText = "脚本结束了导入的事务";

TEST(RptImportUnattended, AnImportRunDuringAnotherUsersSaveWaitsForItAndInstalls) {
    const std::string zip = Package({
        {"held.sys", PackageDatabase({{"QEL_CLIHELD", "等待中的报表"}})},
        // The script reads before it writes.
        {"1.sql", "select count(*) from t_User\r\nGO\r\ncreate table T_CliHeld (FID int NULL)\r\n"
                  "GO\r\ninsert into T_CliHeld values (1)\r\n"},
    });
    struct Road {
        const char* what;
        const char* appCode;
        const char* key;   // under which the report is installed
    } roads[] = {{"app store", "APPHELD", "APPHELD"}, {"maintenance", "", "QEL_CLIHELD"}};
    for (const Road& road : roads) {
        SCOPED_TRACE(road.what);
        const std::string programFiles = importtest::TempFile("heldpf");
        const std::string file = importtest::CopyOfDemo("cli");
        OtherUsersSave save(file);
        ASSERT_TRUE(save.Held());
        // The save ends once the import sleeps waiting for its lock.
        std::atomic<bool> ended{false}, committed{false}, waited{false};
        std::thread other([&] {
            while (!ended && !(waited = ImportWaitsForALock()))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            committed = save.End("COMMIT");
        });
        const ChildRun r = Import(file, zip, road.appCode, programFiles);
        ended = true;
        other.join();
        EXPECT_TRUE(waited);
        EXPECT_TRUE(committed);
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err.find(kScriptEndedText), std::string::npos) << r.err;
        EXPECT_NE(r.out.find(std::string("等待中的报表[") + road.key + "]"), std::string::npos) << r.out;
        EXPECT_EQ(Count(file, std::string("select count(*) from T_RepSql where FRepKey='") + road.key + "'"), 1);
        EXPECT_EQ(Count(file, "select count(*) from T_CliHeld"), 1);
        // The other user's save stays as it was committed.
        EXPECT_EQ(Count(file, "select count(*) from t_SystemProfile where FCategory='QEL_TEST'"), 1);
        EXPECT_TRUE(PassesCheck(file));
        EXPECT_TRUE(importtest::UnpackLeftovers(programFiles, false).empty());
        fs::remove(file);
    }
}

TEST(RptImportUnattended, ASaveHoldingTheAccountSetPastTheWaitLeavesItAsItWasAndSaysSo) {
    const std::string zip = Package({
        {"held.sys", PackageDatabase({{"QEL_CLIHELD", "等待中的报表"}})},
        {"1.sql", "select count(*) from t_User\r\nGO\r\ncreate table T_CliHeld (FID int NULL)\r\n"},
    });
    const std::string programFiles = importtest::TempFile("heldpf");
    const std::string file = importtest::CopyOfDemo("cli");
    const std::string before = Dump(file);
    ChildRun r;
    {
        OtherUsersSave save(file);
        ASSERT_TRUE(save.Held());
        // The import waits its time-out (two seconds here) for the lock.
        r = Import(file, zip, "QEL_STORESALES", programFiles, true, {{"QEL_TEST_IMPORT_LOCK_WAIT", "2"}});
        EXPECT_TRUE(save.End("ROLLBACK"));
    }
    EXPECT_TRUE(r.finished);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("账套正被其他用户写入，等待2秒后仍未结束"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(kScriptEndedText), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(Dump(file) == before);
    EXPECT_TRUE(PassesCheck(file));
    EXPECT_TRUE(importtest::UnpackLeftovers(programFiles, false).empty());
}

}  // namespace

namespace {

// A copy of the demo account set in the rollback-journal mode of older
// files, held by another program's exclusive write transaction until the
// object goes: every other connection then waits for it.
class ExclusiveHolder {
public:
    explicit ExclusiveHolder(const std::string& file) {
        sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        ado::tsql::UseTextRule(db_);   // a program of this system: it knows the account set's text rule
        held_ = sqlite3_exec(db_, "PRAGMA journal_mode = DELETE; BEGIN EXCLUSIVE; "
                                  "insert into t_SystemProfile(FCategory,FKey,FReadonly) values('QEL_TEST','Held',0)",
                             nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~ExclusiveHolder() { Release(); }
    bool Held() const { return held_; }
    void Release() {
        if (db_) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db_);
        }
        db_ = nullptr;
        held_ = false;
    }

private:
    sqlite3* db_ = nullptr;
    bool held_ = false;
};

// rptimport's login on files one cannot log in to: each says what is wrong
// with the file; a wrong password alone is told as one.
TEST(RptImportLogin, SaysWhatIsWrongWithTheFile) {
    const std::string zip = Package({{"app.sys", PackageDatabase({{"QEL_CLILOGIN", "登录报表"}})}});
    const std::string dir = importtest::TempFile("logins");
    fs::create_directories(dir);
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
        return dir + "/" + name;
    };
    auto sqlite = [&](const std::string& name, const char* sql) {
        const std::string f = dir + "/" + name;
        sqlite3* db = nullptr;
        sqlite3_open(f.c_str(), &db);
        sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return f;
    };
    std::string demo;
    {
        std::ifstream in(importtest::DemoTemplate(), std::ios::binary);
        demo.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(demo.size(), 65536u);
    std::string damaged = demo;
    // The first page's b-tree header and the users' pages overwritten.
    for (size_t i = 100; i < 4096; ++i) damaged[i] = char(0xA5);
    fs::create_directories(dir + "/folder.db");
    struct Case { std::string what, file, says; } cases[] = {
        {"no such file", dir + "/missing.db", "账套文件不存在"},
        {"a folder", dir + "/folder.db", "是一个文件夹，不是账套文件"},
        {"an empty file", write("empty.db", ""), "账套文件是空的（0 字节）"},
        {"a text file", write("text.db", std::string(2000, 'x')), "文件不是账套数据库"},
        {"cut short", write("cut.db", demo.substr(0, demo.size() / 2)), "账套文件已损坏"},
        {"only its header", write("header.db", demo.substr(0, 100)), "账套文件已损坏"},
        {"damaged pages", write("damaged.db", damaged), "账套文件已损坏"},
        {"a broken header", write("badheader.db", "SQLite format 2\0" + demo.substr(16)), "文件不是账套数据库"},
        {"an empty database", sqlite("blank.db", "create table t(x); drop table t"), "其中没有账套的用户表 t_User"},
        {"another program's database", sqlite("other.db", "create table moz_places(id integer primary key, url text)"),
         "其中没有账套的用户表 t_User"},
        {"users without passwords", sqlite("users.db", "create table t_User(FUserID int, FName text)"),
         "用户表 t_User 缺少登录所需的列"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = importtest::ImportArgs(c.file, zip);
        args.push_back("--yes");
        const ChildRun r = RunChild(RPTIMPORT_EXE, args, "admin123\n", {{"QT_QPA_PLATFORM", ""}});
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("用户名或密码错误"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // A good account set: a wrong password and an unknown user are the
    // password's fault, and said so.
    const std::string good = importtest::CopyOfDemo("login");
    for (const auto& [user, password] : {std::pair<std::string, std::string>{"administrator", "wrong"},
                                         {"nobody", "admin123"}}) {
        std::vector<std::string> args = importtest::ImportArgs(good, zip);
        args[1] = user;
        args.push_back("--yes");
        const ChildRun r = RunChild(RPTIMPORT_EXE, args, password + "\n", {{"QT_QPA_PLATFORM", ""}});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("用户名或密码错误，请重新输入。"), std::string::npos) << r.err;
    }
}

// A file another program holds for writing: the login waits for it as the
// console's login does, and logs in once it is free; `acctset check` waits
// too and, held past the wait, says the account set is in use.
TEST(RptImportLogin, WaitsForAHeldFileAndSaysWhenItStaysInUse) {
    const std::string zip = Package({{"app.sys", PackageDatabase({{"QEL_CLIWAIT", "等待登录的报表"}})}});
    const std::string programFiles = importtest::TempFile("waitpf");
    {
        const std::string file = importtest::CopyOfDemo("wait");
        ExclusiveHolder holder(file);
        ASSERT_TRUE(holder.Held());
        // The file is let go once the import is seen waiting for it.
        std::atomic<bool> ended{false}, waited{false};
        std::thread release([&] {
            while (!ended && !(waited = ImportWaitsForALock()))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            holder.Release();
        });
        const ChildRun r = Import(file, zip, "", programFiles);
        ended = true;
        release.join();
        EXPECT_TRUE(waited);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "已导入报表：等待登录的报表[QEL_CLIWAIT]\n");
    }
    const std::string file = importtest::CopyOfDemo("inuse");
    ExclusiveHolder holder(file);
    ASSERT_TRUE(holder.Held());
    ChildRun login, check;
    std::thread t([&] { check = RunChild(ACCTSET_EXE, {"check", file}); });
    login = Import(file, zip, "", programFiles);
    t.join();
    EXPECT_EQ(login.exitCode, 1);
    EXPECT_NE(login.err.find("账套正被其他程序使用（正在写入），等待 15 秒后仍未结束"), std::string::npos) << login.err;
    EXPECT_EQ(login.err.find("用户名或密码错误"), std::string::npos) << login.err;
    EXPECT_EQ(check.exitCode, 3);
    EXPECT_NE(check.err.find("账套正被其他程序使用"), std::string::npos) << check.err;
    EXPECT_EQ(check.err.find("不是有效的账套"), std::string::npos) << check.err;
    holder.Release();
    EXPECT_TRUE(PassesCheck(file));
}

// Two imports started at once, of one package or of two: each report is
// there once in every table (the later import overwrote the earlier's), and
// each import's line names only its own package's reports.
TEST(RptImportConcurrency, ImportsAtOnceLeaveEachReportOnceAndNameTheirOwn) {
    const auto& twins = importtest::TwinPackages();
    struct Case {
        const importtest::TwinPackage* first;
        const importtest::TwinPackage* second;
    } cases[] = {{&twins[0], &twins[0]}, {&twins[1], &twins[1]}, {&twins[0], &twins[2]}};
    const std::string programFiles = importtest::TempFile("twinpf");
    for (const Case& c : cases) {
        for (int attempt = 1; attempt <= 3; ++attempt) {
            SCOPED_TRACE(c.first->what + " and " + c.second->what + ", attempt " + std::to_string(attempt));
            const std::string file = importtest::CopyOfDemo("twin");
            std::vector<std::string> a = importtest::ImportArgs(file, c.first->zip),
                                     b = importtest::ImportArgs(file, c.second->zip);
            a.push_back("--yes");
            b.push_back("--yes");
            const auto runs = importtest::RunAtOnce(RPTIMPORT_EXE, {a, b}, "admin123\n",
                                                    {{"ProgramFiles", programFiles}, {"QT_QPA_PLATFORM", ""}});
            const importtest::TwinPackage* packages[] = {c.first, c.second};
            for (size_t i = 0; i < 2; ++i) {
                EXPECT_EQ(runs[i].exitCode, 0) << runs[i].err;
                EXPECT_EQ(runs[i].out, packages[i]->line);
                for (const std::string& key : packages[i]->keys)
                    for (const char* table : {"T_RepList", "T_RepSql", "T_RepHeadCaption", "T_RepFilter"})
                        EXPECT_EQ(Count(file, std::string("select count(*) from ") + table + " where FRepKey='" + key + "'"), 1)
                            << table << " " << key;
            }
            EXPECT_EQ(Count(file, "select count(*) from t_TaskLock"), 0);
            EXPECT_TRUE(PassesCheck(file));
            fs::remove(file);
        }
    }
    EXPECT_TRUE(importtest::UnpackLeftovers(programFiles, false).empty());
}

using importtest::Stopped;

// An import that starts while another holds the account set (stopped
// inside its transaction, its reports copied but not committed) asks about
// the reports before the first commits, then waits for it: it overwrites
// what the first put in, so each report is there once.
TEST(RptImportConcurrency, AnImportThatWaitedForAnotherOverwritesItsReports) {
    const auto& twins = importtest::TwinPackages();
    const std::string programFiles = importtest::TempFile("heldtwinpf");
    for (const importtest::TwinPackage* package : {&twins[0], &twins[1]}) {
        SCOPED_TRACE(package->what);
        const std::string file = importtest::CopyOfDemo("heldtwin");
        std::vector<std::string> args = importtest::ImportArgs(file, package->zip);
        args.push_back("--yes");
        // The second waits in the data layer's wait for the first's write lock.
        const auto runs = importtest::ImportWhileAnotherHolds(RPTIMPORT_EXE, args, programFiles, ImportWaitsForALock);
        ASSERT_EQ(runs.size(), 2u);
        for (const ChildRun& r : runs) {
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(r.out, package->line);
        }
        for (const std::string& key : package->keys)
            for (const char* table : {"T_RepList", "T_RepSql", "T_RepHeadCaption", "T_RepFilter"})
                EXPECT_EQ(Count(file, std::string("select count(*) from ") + table + " where FRepKey='" + key + "'"), 1)
                    << table << " " << key;
        EXPECT_TRUE(PassesCheck(file));
    }
}

// While an import holds the account set (stopped after its copy, before its
// commit), another process's read answers with what was committed before,
// and another process's write waits for the import and then succeeds.
TEST(RptImportConcurrency, AReaderAnswersAndAWriterWaitsForTheImport) {
    // Enough rows that the copy cannot stay in the page cache.
    const int rows = 60000;
    const std::string zip = Package({{"big.sys", PackageDatabase({{"QEL_CLIBIG", "大报表"}},
        "",
        "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM c LIMIT " + std::to_string(rows) +
            ") INSERT INTO T_Select(FSelSvr, FSelName) SELECT 'BIGSVR' || n, '名称' || n FROM c")}});
    const std::string programFiles = importtest::TempFile("concpf");
    const std::string file = importtest::CopyOfDemo("conc");
    // An account set made before it kept a write-ahead log: the import gives it one.
    auto journal = [&] { return RunChild("sqlite3", {file, "PRAGMA journal_mode"}).out; };
    RunChild("sqlite3", {file, "PRAGMA journal_mode = DELETE"});
    ASSERT_EQ(journal(), "delete\n");
    const int before = Count(file, "select count(*) from T_Select");

    QProcess imp;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ProgramFiles", QString::fromStdString(programFiles));
    env.insert("QEL_TEST_IMPORT_STOP_AT", "copied");
    env.remove("QT_QPA_PLATFORM");
    imp.setProcessEnvironment(env);
    QStringList args;
    for (const std::string& a : importtest::ImportArgs(file, zip)) args << QString::fromStdString(a);
    args << "--yes";
    imp.start(RPTIMPORT_EXE, args);
    ASSERT_TRUE(imp.waitForStarted(-1));
    imp.write("admin123\n");
    imp.waitForBytesWritten(-1);
    imp.closeWriteChannel();
    // Until it stops at its copy or ends, however busy the machine.
    while (!Stopped(imp.processId()) && !imp.waitForFinished(20)) {
    }
    if (!Stopped(imp.processId())) {
        imp.kill();
        imp.waitForFinished();
        FAIL() << "the import never reached its copy: " << imp.readAllStandardError().toStdString();
    }

    // The read: the rows committed before the import, not the import's.
    const ChildRun read = RunChild(TSQL_EXE, {"--csv", file, "-q", "select count(*) as n from T_Select"});
    EXPECT_EQ(read.exitCode, 0) << read.err;
    EXPECT_NE(read.out.find(std::to_string(before)), std::string::npos) << read.out;
    EXPECT_EQ(read.out.find(std::to_string(before + rows)), std::string::npos) << read.out;

    // The write waits for the import's transaction.
    QProcess write;
    write.start(TSQL_EXE, {QString::fromStdString(file), "-q",
                           "insert into t_SystemProfile(FCategory,FKey,FReadonly) values('QEL_TEST','WrittenMeanwhile',0)"});
    ASSERT_TRUE(write.waitForStarted(-1));
    EXPECT_FALSE(write.waitForFinished(1500)) << "the write did not wait for the import";

    ::kill(pid_t(imp.processId()), SIGCONT);
    ASSERT_TRUE(imp.waitForFinished(-1));
    EXPECT_EQ(imp.exitCode(), 0) << imp.readAllStandardError().toStdString();
    ASSERT_TRUE(write.waitForFinished(-1));
    EXPECT_EQ(write.exitCode(), 0) << write.readAllStandardError().toStdString();
    EXPECT_EQ(Count(file, "select count(*) from T_Select"), before + rows);
    EXPECT_EQ(Count(file, "select count(*) from t_SystemProfile where FKey='WrittenMeanwhile'"), 1);
    EXPECT_TRUE(PassesCheck(file));
    EXPECT_EQ(journal(), "wal\n");
}

// A disk that fills while a script runs: the message says so, and nothing
// of the import stays. The account set lives on a small file system of its
// own (mounting one needs the right to; without it the test is skipped).
TEST(RptImportUnattended, ADiskThatFillsDuringAScriptIsToldAsSuch) {
    const std::string mount = importtest::TempFile("smalldisk");
    fs::create_directories(mount);
    const std::string demoSize = std::to_string(fs::file_size(importtest::DemoTemplate()) / 1024 + 600) + "k";
    if (RunChild("mount", {"-t", "tmpfs", "-o", "size=" + demoSize, "tmpfs", mount}).exitCode != 0)
        GTEST_SKIP() << "no small file system could be mounted here";
    struct Unmount {
        std::string at;
        ~Unmount() { RunChild("umount", {at}); }
    } unmount{mount};
    const std::string file = mount + "/acct.db";
    fs::copy_file(importtest::DemoTemplate(), file);
    const std::string before = Dump(file);
    // Rows of 4,000 characters, doubled twenty times: far more than the disk holds.
    std::string doubling = "create table T_CliFull (FID int NULL, FText nvarchar(4000) NULL)\r\nGO\r\n"
                           "insert into T_CliFull values (1, replicate(N'x', 4000))\r\nGO\r\n";
    for (int i = 0; i < 20; ++i) doubling += "insert into T_CliFull select FID, FText from T_CliFull\r\nGO\r\n";
    const std::string zip = Package({
        {"a.sys", PackageDatabase({{"QEL_CLIFULL", "满盘报表"}})},
        {"1.sql", doubling},
    });
    const std::string programFiles = importtest::TempFile("fullpf");
    const ChildRun r = Import(file, zip, "", programFiles);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("磁盘空间已满，账套无法写入：导入已全部撤销，账套未作任何改动。"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(kScriptEndedText), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("disk is full"), std::string::npos) << r.err;
    EXPECT_TRUE(Dump(file) == before);
    EXPECT_TRUE(PassesCheck(file));
}

// Packages whose fault is in their files: two entries of one name, and an
// empty ZIP.
TEST(RptImportUnattended, PackagesWithTwinOrNoFilesSayWhatIsWrong) {
    const std::string programFiles = importtest::TempFile("twinpf");
    const std::string file = importtest::CopyOfDemo("twin");
    // Two entries named alike: written under two names, then one renamed in
    // the archive's bytes (libzip itself refuses to write such a package).
    const std::string twin = Package({{"a.sys", PackageDatabase({{"QEL_CLITWIN", "双胞胎"}})},
                                      {"TWIN1.sql", "create table T_CliTwin1 (FID int NULL)\r\n"},
                                      {"TWIN2.sql", "create table T_CliTwin2 (FID int NULL)\r\n"}});
    {
        std::ifstream in(twin, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        for (size_t p = bytes.find("TWIN2.sql"); p != std::string::npos; p = bytes.find("TWIN2.sql", p))
            bytes.replace(p, 9, "TWIN1.sql");
        std::ofstream(twin, std::ios::binary | std::ios::trunc) << bytes;
    }
    const std::string empty = Package({});
    struct Case { const char* what; std::string zip; const char* says; } cases[] = {
        {"two entries of one name", twin, "压缩包中有两个同名的文件[TWIN1.sql]，拒绝导入！"},
        {"an empty ZIP", empty, "压缩包是空的，其中没有报表数据库（*.SYS 文件）"},
    };
    const std::string before = Dump(file);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ChildRun r = Import(file, c.zip, "", programFiles);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("File exists"), std::string::npos) << r.err;
        EXPECT_TRUE(Dump(file) == before);
        EXPECT_TRUE(importtest::UnpackLeftovers(programFiles, false).empty());
    }
}

}  // namespace
