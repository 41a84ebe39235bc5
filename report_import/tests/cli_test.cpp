// rptimport --yes --package as a script or the app store's automation runs
// it, headless: a hostile package exits non-zero and leaves the account set
// byte for byte as it was (sqlite3's .dump) and still valid (acctset check);
// a good one exits 0, installs its rows and names them on one line.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

#include "accountset/accountset.h"
#include "platform/ado/ado.h"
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
        {"no report database", {first}, "装载报表信息失败！"},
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
