// acctset from the command line, and the account set it makes queried by
// the tsql tool as an administrator would.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include "accountset/accountset.h"
#include "accountset/tests/demo_fixture.h"
#include "cmake/testenv/eventwait.h"

namespace accountset::testing {
namespace {

struct Outcome { int code; std::string out, err; };

Outcome Start(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(-1));
    return {p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

TEST(AcctsetTool, CreatesRegistersAndRefusesToOverwrite) {
    const QString file = QString::fromStdString(TempDir()) + "/tool/账套.db";
    Outcome r = Start(ACCTSET, {"create", file});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("账套已创建"), std::string::npos);
    EXPECT_TRUE(QFile::exists(file));
    bool listed = false;
    for (const auto& e : RegisteredAccountSets()) listed |= e.file == file.toStdString();
    EXPECT_TRUE(listed);
    EXPECT_TRUE(VerifyPassword(file.toStdString(), "administrator", "admin123"));
    const qint64 size = QFile(file).size();
    r = Start(ACCTSET, {"create", file});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("已存在"), std::string::npos);
    EXPECT_EQ(QFile(file).size(), size);
}

TEST(AcctsetTool, RegisterListsAnExistingAccountSetAgainOnce) {
    const QString file = QString::fromStdString(TempDir()) + "/tool/再登记.db";
    ASSERT_EQ(Start(ACCTSET, {"create", file}).code, 0);
    auto entriesFor = [&] {
        int n = 0;
        for (const auto& e : RegisteredAccountSets()) n += e.file == file.toStdString();
        return n;
    };
    int id = 0;
    for (const auto& e : RegisteredAccountSets())
        if (e.file == file.toStdString()) id = e.id;
    ASSERT_TRUE(UnregisterAccountSet(id));
    EXPECT_EQ(entriesFor(), 0);

    Outcome r = Start(ACCTSET, {"register", file});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("账套已登记"), std::string::npos);
    EXPECT_EQ(entriesFor(), 1);
    // Registering again keeps the one entry.
    ASSERT_EQ(Start(ACCTSET, {"register", file}).code, 0);
    EXPECT_EQ(entriesFor(), 1);

    r = Start(ACCTSET, {"register", QString::fromStdString(TempDir()) + "/tool/没有.db"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("文件不存在"), std::string::npos);
}

// register lists only an account set, and each once: what is no account set
// is said to be what it is, as check says it, and a file already listed,
// however a link or a relative path names it, is said to be listed.
TEST(AcctsetTool, RegisterSaysWhatIsNoAccountSetAndWhatIsListedAlready) {
    const QString dir = QString::fromStdString(TempDir()) + "/tool/things";
    QDir().mkpath(dir);
    const QString empty = dir + "/empty.db", fifo = dir + "/fifo.db";
    QFile(empty).open(QIODevice::WriteOnly);
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const size_t before = RegisteredAccountSets().size();
    struct Case {
        QString target;
        const char* says;
    } cases[] = {{dir + "/none.db", "账套文件不存在"},
                 {dir, "是一个文件夹"},
                 {fifo, "不是普通文件"},
                 {"/dev/null", "不是普通文件"},
                 {empty, "账套文件是空的（0 字节）"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        const Outcome r = Start(ACCTSET, {"register", c.target});
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    EXPECT_EQ(RegisteredAccountSets().size(), before);

    const QString file = dir + "/listed.db";
    ASSERT_EQ(Start(ACCTSET, {"create", file}).code, 0);
    ASSERT_TRUE(QFile::link(file, dir + "/link.db"));
    const size_t listed = RegisteredAccountSets().size();
    QProcess p;
    p.setWorkingDirectory(dir);
    for (const QString& name : {dir + "/link.db", QString("listed.db"), dir + "/../things/listed.db"}) {
        SCOPED_TRACE(name.toStdString());
        p.start(ACCTSET, {"register", name});
        ASSERT_TRUE(p.waitForFinished(qel::test::kHangLimitMs));
        EXPECT_EQ(p.exitCode(), 0);
        const std::string out = p.readAllStandardOutput().toStdString();
        EXPECT_NE(out.find("账套已在登录列表中"), std::string::npos) << out;
        EXPECT_NE(out.find("未重复登记"), std::string::npos) << out;
    }
    EXPECT_EQ(RegisteredAccountSets().size(), listed);
    for (const auto& e : RegisteredAccountSets())
        if (e.file == file.toStdString()) UnregisterAccountSet(e.id);
}

// A scaled account set is listed under the name the tool announces, and
// keeps it when it is registered again: the login never shows two sets alike.
TEST(AcctsetTool, AScaledSetIsListedUnderTheNameItWasAnnouncedBy) {
    const QString file = QString::fromStdString(TempDir()) + "/tool/两倍.db";
    auto nameOf = [&] {
        std::vector<std::string> names;
        for (const auto& e : RegisteredAccountSets())
            if (e.file == file.toStdString()) names.push_back(e.name);
        return names;
    };
    const std::string scaled = "惠民连锁演示账套(2倍)";
    Outcome r = Start(ACCTSET, {"create", file, "--scale", "2"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find(scaled), std::string::npos) << r.out;
    EXPECT_EQ(nameOf(), std::vector<std::string>{scaled});
    r = Start(ACCTSET, {"register", file});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find(scaled), std::string::npos) << r.out;
    EXPECT_EQ(nameOf(), std::vector<std::string>{scaled});
}

// Temporary files of creations left in a folder.
QStringList Leftovers(const QString& dir) { return QDir(dir).entryList({".*.creating-*"}, QDir::Files | QDir::Hidden); }

TEST(AcctsetTool, TwoCreatesOfOneFileLeaveOneValidAccountSet) {
    const QString dir = QString::fromStdString(TempDir()) + "/race";
    const QString file = dir + "/同名.db";
    QProcess a, b;
    a.start(ACCTSET, {"create", file});
    b.start(ACCTSET, {"create", file});
    ASSERT_TRUE(a.waitForFinished(-1));
    ASSERT_TRUE(b.waitForFinished(-1));
    const std::string errs = a.readAllStandardError().toStdString() + b.readAllStandardError().toStdString();
    EXPECT_EQ(a.exitCode() + b.exitCode(), 1) << errs;
    EXPECT_NE(errs.find("已存在"), std::string::npos) << errs;
    EXPECT_EQ(CheckAccountSet(file.toStdString()), "");
    EXPECT_TRUE(VerifyPassword(file.toStdString(), "administrator", "admin123"));
    EXPECT_EQ(Leftovers(dir), QStringList());
}

// A creation of file that halts itself half made ("stop" or "kill").
void StartHalting(QProcess& p, const QString& file, const char* how) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QEL_TEST_CREATE_HALT", how);
    p.setProcessEnvironment(env);
    p.start(ACCTSET, {"create", file});
    ASSERT_TRUE(p.waitForStarted());
}

bool IsStopped(qint64 pid) {
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = stat.readAll();
    const int close = text.lastIndexOf(')');
    return close >= 0 && text.size() > close + 2 && text[close + 2] == 'T';
}

TEST(AcctsetTool, ACreateKilledMidWayLeavesNothingTheNextCannotClear) {
    const QString dir = QString::fromStdString(TempDir()) + "/killed";
    const QString file = dir + "/中断.db";
    QProcess p;
    StartHalting(p, file, "kill");
    ASSERT_TRUE(p.waitForFinished(-1));
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
    EXPECT_FALSE(QFile::exists(file));
    ASSERT_EQ(Leftovers(dir).size(), 1);
    Outcome again = Start(ACCTSET, {"create", file});
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(CheckAccountSet(file.toStdString()), "");
    EXPECT_EQ(Leftovers(dir), QStringList());
}

TEST(AcctsetTool, OnlyTheLeftoversOfCreatesNoLongerRunningAreRemoved) {
    const QString dir = QString::fromStdString(TempDir()) + "/leftovers";
    const QString file = dir + "/残留.db";
    QProcess halted;
    StartHalting(halted, file, "stop");
    ASSERT_TRUE(qel::test::WaitUntil([&] { return IsStopped(halted.processId()); }, [] { QThread::msleep(10); }));
    const QStringList own = Leftovers(dir);
    ASSERT_EQ(own.size(), 1);
    // Another file's leftover of the same folder is not this file's to clear.
    QFile other(dir + "/.其他.db.creating-abcdef");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    // A creation still at work keeps its file through another create and a check.
    Outcome r = Start(ACCTSET, {"create", file});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(CheckAccountSet(file.toStdString()), "");
    EXPECT_EQ(Start(ACCTSET, {"check", file}).code, 0);
    QStringList both = own + QStringList{".其他.db.creating-abcdef"}, now = Leftovers(dir);
    both.sort();
    now.sort();
    EXPECT_EQ(now, both);

    // Once it is gone, the check (as ./run makes it) clears what it left.
    halted.kill();
    ASSERT_TRUE(halted.waitForFinished(-1));
    EXPECT_EQ(Leftovers(dir).size(), 2);
    EXPECT_EQ(Start(ACCTSET, {"check", file}).code, 0);
    EXPECT_EQ(Leftovers(dir), QStringList{".其他.db.creating-abcdef"});
    EXPECT_EQ(CheckAccountSet(file.toStdString()), "");
}

TEST(AcctsetTool, CheckTellsAValidAccountSetFromADamagedFile) {
    EXPECT_EQ(Start(ACCTSET, {"check", QString::fromStdString(DemoFile())}).code, 0);
    const QString dir = QString::fromStdString(TempDir()) + "/check";
    QDir().mkpath(dir);
    QFile::copy(QString::fromStdString(DemoFile()), dir + "/cut.db");
    QFile(dir + "/cut.db").resize(QFile(dir + "/cut.db").size() / 2);
    QFile empty(dir + "/empty.db");
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    QFile text(dir + "/text.db");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a database at all, just some text that is long enough to have a header");
    text.close();
    for (const char* name : {"cut.db", "empty.db", "text.db"}) {
        Outcome r = Start(ACCTSET, {"check", dir + "/" + name});
        EXPECT_EQ(r.code, 1) << name;
        EXPECT_FALSE(r.err.empty()) << name;
        EXPECT_NE(CheckAccountSet((dir + "/" + name).toStdString()), "") << name;
    }
}

TEST(AcctsetTool, RefusesBadArguments) {
    for (const QStringList& args : {QStringList{}, QStringList{"create"}, QStringList{"make", "x.db"},
                                    QStringList{"create", "x.db", "--scale", "0"},
                                    QStringList{"create", "x.db", "--scale", "abc"},
                                    QStringList{"create", "x.db", "--colour"}}) {
        Outcome r = Start(ACCTSET, args);
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString();
        EXPECT_NE(r.err.find("用法"), std::string::npos);
    }
}

TEST(AcctsetTool, TsqlQueriesTheAccountSet) {
#ifdef TSQL
    Outcome r = Start(TSQL, {"--csv", QString::fromStdString(DemoFile()), "-q",
                         "select FNumber, FName from t_Stock where FParentID=0 order by FNumber"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("01,总部配送中心"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("04,新华路店"), std::string::npos) << r.out;
    r = Start(TSQL, {QString::fromStdString(DemoFile()), "-q", "select count(*) from t_ICItem"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("52"), std::string::npos) << r.out;
#else
    GTEST_SKIP() << "the tsql tool is not part of this build";
#endif
}


// The sqlite3 program, where it is installed: a plain SQLite tool with none
// of this system's rules.
bool HaveSqlite3() { return !QStandardPaths::findExecutable("sqlite3").isEmpty(); }

Outcome Sqlite3(const QString& file, const QString& sql) { return Start("sqlite3", {file, sql}); }

// A copy of the demo account set of the test's own, named `name`.
QString DemoCopy(const QString& name) {
    const QString dir = QString::fromStdString(TempDir()) + "/" + name;
    QDir().mkpath(dir);
    const QString file = dir + "/" + name + ".db";
    QFile::remove(file);
    EXPECT_TRUE(QFile::copy(QString::fromStdString(DemoFile()), file));
    return file;
}

// A new account set says by which rule its text is filed: the sqlite3
// program, which lacks the rule, refuses to check or write what depends on
// it, rather than calling the set damaged or filing a row by its own NOCASE.
TEST(AcctsetTool, ANewSetNamesItsRuleToOtherSqlitePrograms) {
    if (!HaveSqlite3()) GTEST_SKIP() << "the sqlite3 program is not installed";
    const QString file = DemoCopy("named");
    Outcome r = Sqlite3(file, "PRAGMA integrity_check");
    const std::string said = r.out + r.err;
    EXPECT_EQ(said.find("missing from index"), std::string::npos) << said;
    EXPECT_EQ(said.find("non-unique entry"), std::string::npos) << said;
    EXPECT_NE(said.find("no such collation sequence: Chinese_PRC_CI_AS"), std::string::npos) << said;
    r = Sqlite3(file, "UPDATE t_User SET FName = '阿' WHERE FUserID = 16394");
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.err.find("no such collation sequence"), std::string::npos) << r.err;
    // Reading rows without comparing texts is open to it.
    r = Sqlite3(file, "SELECT count(*) FROM t_User");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Start(ACCTSET, {"check", file}).code, 0);
}

// An account set of the older form (text columns naming NOCASE, filed by
// the rule) changed through the sqlite3 program: its index of user names is
// filed by SQLite's NOCASE, and the check finds it.
TEST(AcctsetTool, CheckFindsAnIndexFiledByAnotherRule) {
    if (!HaveSqlite3()) GTEST_SKIP() << "the sqlite3 program is not installed";
    const QString file = DemoCopy("filed");
    Outcome r = Sqlite3(file,
                        "PRAGMA writable_schema = ON; "
                        "UPDATE sqlite_schema SET sql = replace(sql, 'COLLATE Chinese_PRC_CI_AS', 'COLLATE NOCASE'); "
                        "PRAGMA user_version = 1363495986;");
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(Start(ACCTSET, {"check", file}).code, 0);
    // Under SQLite's NOCASE '收' comes before '阿'; under the rule, by pinyin, after.
    r = Sqlite3(file, "UPDATE t_User SET FName = '阿' WHERE FUserID = 16394");
    ASSERT_EQ(r.code, 0) << r.err;
    r = Start(ACCTSET, {"check", file});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("损坏"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace accountset::testing
