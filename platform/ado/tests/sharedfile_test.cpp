// One database file, several programs: the data layer and the tsql tool
// beside another program that reads, writes or prepares the same file.
#include <sqlite3.h>
#include <grp.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "cmake/testenv/eventwait.h"
#include "platform/ado/tests/ado_fixture.h"
#include "platform/ado/tests/heldconversion.h"
#include "platform/ado/tests/otherprogram.h"
#include "platform/ado/tests/toolrun.h"
#include "platform/tsql/tsql.h"

namespace {

namespace fs = std::filesystem;
using adotest::ErrorOf;
using adotest::OtherProgram;
using adotest::ReadAll;
using adotest::Tsql;
using adotest::ToolRun;

constexpr const char* kRuleName = "Chinese_PRC_CI_AS";
constexpr int kRuleMark = 0x51454C33;         // text columns name the collation
constexpr int kOlderRuleMark = 0x51454C32;    // they name NOCASE, indexed by the rule

void Exec(sqlite3* db, const std::string& sql) {
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "") << "\n" << sql;
}

std::string One(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    std::string v;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return std::string("error: ") + sqlite3_errmsg(db);
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW && sqlite3_column_text(st, 0)) v = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    else if (rc != SQLITE_ROW && rc != SQLITE_DONE) v = std::string("error: ") + sqlite3_errmsg(db);
    sqlite3_finalize(st);
    return v;
}

// What a plain SQLite program reads of the file (no rules of this system).
std::string Plain(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::string v = One(db, sql);
    sqlite3_close(db);
    return v;
}

// An account set as the adapter made them before its collation had a name:
// NOCASE text columns and indexes, a rollback journal, the mark given
// (0: indexes built by SQLite's own NOCASE).
void MakeOlderAccountSet(const std::string& file, int mark = 0) {
    fs::remove(file);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    Exec(db, "PRAGMA user_version = " + std::to_string(mark));
    // Indexes of a set that says it follows the rule are built by it.
    if (mark) ado::tsql::UseTextRule(db);
    Exec(db, "BEGIN");
    Exec(db, "CREATE TABLE t_User (FUserID int NOT NULL PRIMARY KEY, FName nvarchar(80) NOT NULL COLLATE NOCASE, "
             "FPwdHash nvarchar(200) NULL COLLATE NOCASE, FForbidden int NOT NULL DEFAULT (0))");
    Exec(db, "INSERT INTO t_User VALUES (16394, 'administrator', '', 0)");
    Exec(db, "CREATE TABLE ICReportKeywords (FID integer PRIMARY KEY, FKey nvarchar(80) NOT NULL COLLATE NOCASE, "
             "CONSTRAINT UQ_ICReportKeywords UNIQUE (FKey))");
    Exec(db, "CREATE TABLE t_x (FName nvarchar(80) NULL COLLATE NOCASE)");
    Exec(db, "CREATE INDEX IX_t_x_Name ON t_x (FName)");
    int id = 0;
    for (const char* k : {"#zz#", "阿里", "中国", "Ωmega", "#abd#", "八宝", "t恤", "ÅB", "ab", "Ｂ"})
        Exec(db, "INSERT INTO ICReportKeywords VALUES (" + std::to_string(++id) + ", '" + k + "')");
    for (int i = 0; i < 200; ++i) Exec(db, "INSERT INTO t_x VALUES ('x" + std::to_string(i % 23) + "')");
    Exec(db, "COMMIT");
    ASSERT_EQ(One(db, "PRAGMA integrity_check"), "ok");
    sqlite3_close(db);
}

std::string TextOf(const std::string& file) { return "Provider=SQLite;Data Source=" + file; }

com::Ptr<ado::Connection> Open(const std::string& file, int wait) {
    auto cn = com::New<ado::Connection>();
    cn->SetConnectionTimeout(wait);
    cn->Open(TextOf(file));
    return cn;
}

// Under the rule, the file's indexes hold what their tables hold.
std::string CheckUnderRule(const std::string& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    ado::tsql::UseTextRule(db);
    std::string v = One(db, "PRAGMA integrity_check");
    sqlite3_close(db);
    return v;
}

bool HasAsciiLetterWords(const std::string& s) {
    for (const char* english : {"database", "readonly", "locked", "attempt", "disk", "error"})
        if (s.find(english) != std::string::npos) return true;
    return false;
}

// ---------------------------------------------------------------- a write is kept, or said undone

// A reader holds the older set (a rollback journal: its lock keeps every
// writer from committing). The first write would prepare the set; it cannot,
// and says so, with no transaction left open that would swallow the writes
// after it. Once the reader is gone, the write is done and kept.
TEST(SharedFile, AWriteBesideAReaderIsSaidUndoneThenKept) {
    const std::string file = adotest::NewDatabaseFile("beside-reader");
    MakeOlderAccountSet(file);
    OtherProgram reader(file);
    ASSERT_EQ(reader.Run("BEGIN; SELECT count(*) FROM t_x;"), "");
    auto cn = Open(file, 1);
    const vb::Error e = ErrorOf([&] { cn->Execute("insert into t_x values (N'café')"); });
    EXPECT_NE(e.Number(), 0);
    EXPECT_FALSE(HasAsciiLetterWords(e.Description())) << e.Description();
    EXPECT_GT(cn->Errors()->Count(), 0);
    EXPECT_FALSE(cn->InTransaction());
    EXPECT_NE(sqlite3_get_autocommit(cn->Db()), 0) << "a transaction the data layer does not know of";
    // Another user's write is not held up by it.
    {
        OtherProgram other(file);
        reader.End();
        EXPECT_EQ(other.Run("INSERT INTO t_x VALUES ('other')"), "");
    }
    cn->Execute("insert into t_x values (N'café')");
    cn->Close();
    EXPECT_EQ(Plain(file, "SELECT count(*) FROM t_x WHERE FName = 'café' COLLATE BINARY"), "1");
    EXPECT_EQ(Plain(file, "SELECT count(*) FROM t_x WHERE FName = 'other' COLLATE BINARY"), "1");
    EXPECT_EQ(Plain(file, "PRAGMA user_version"), std::to_string(kRuleMark));
    EXPECT_EQ(CheckUnderRule(file), "ok");
}

// The same through the tool: it waits as the login waits, then fails and
// says why; nothing is reported done that is not in the file.
TEST(SharedFile, TsqlWriteBesideAReaderFailsAndSaysWhy) {
    const std::string file = adotest::NewDatabaseFile("tsql-beside-reader");
    MakeOlderAccountSet(file);
    {
        OtherProgram reader(file);
        ASSERT_EQ(reader.Run("BEGIN; SELECT count(*) FROM t_x;"), "");
        const ToolRun r = Tsql({file, "-q", "insert into t_x values (N'café')"});
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.err.find("占用"), std::string::npos) << r.err;
        EXPECT_EQ(Plain(file, "SELECT count(*) FROM t_x WHERE FName = 'café' COLLATE BINARY"), "0");
    }
    const ToolRun r = Tsql({file, "-q", "insert into t_x values (N'café')"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Plain(file, "SELECT count(*) FROM t_x WHERE FName = 'café' COLLATE BINARY"), "1");
    EXPECT_EQ(Plain(file, "PRAGMA user_version"), std::to_string(kRuleMark));
}

// ---------------------------------------------------------------- one rule per file

// A connection opens the older set while another program holds its write
// lock (a till saving). Another program then prepares the set. What the
// first connection writes afterwards follows the one rule the file names:
// texts the rule makes equal meet in the unique index, and every row is
// found by its key.
TEST(SharedFile, AConnectionOpenedBesideAWriterWritesByTheFilesRule) {
    const std::string file = adotest::NewDatabaseFile("beside-writer");
    MakeOlderAccountSet(file);
    auto cn = [&] {
        OtherProgram till(file);
        EXPECT_EQ(till.Run("BEGIN IMMEDIATE; INSERT INTO t_x VALUES ('till');"), "");
        auto c = Open(file, 1);
        EXPECT_EQ(till.Run("COMMIT"), "");
        return c;
    }();
    const ToolRun prepared = Tsql({file, "-q", "insert ICReportKeywords (FID, FKey) values (100, N'#abc#')"});
    ASSERT_EQ(prepared.exitCode, 0) << prepared.err;
    ASSERT_EQ(Plain(file, "PRAGMA user_version"), std::to_string(kRuleMark));

    struct Case { int id; const char* key; };
    for (const Case& c : {Case{101, "#ＡＢＣ#"}, Case{102, "#ABC#  "}}) {
        const vb::Error e = ErrorOf([&] {
            cn->Execute("insert ICReportKeywords (FID, FKey) values (" + std::to_string(c.id) + ", N'" + c.key + "')");
        });
        EXPECT_NE(e.Number(), 0) << c.key << " was filed beside #abc#";
    }
    cn->Execute("insert ICReportKeywords (FID, FKey) values (103, N'#CAFÉ#')");
    EXPECT_NE(ErrorOf([&] { cn->Execute("insert ICReportKeywords (FID, FKey) values (104, N'#café#')"); }).Number(), 0);
    for (const char* key : {"#abc#", "#ＡＢＣ#", "#café#", "阿里", "ab", "ÅB"})
        EXPECT_EQ(cn->Execute(std::string("select count(*) as n from ICReportKeywords where FKey = N'") + key + "'")
                      ->Value("n")
                      .Lng(),
                  1)
            << key;
    cn->Close();
    EXPECT_EQ(CheckUnderRule(file), "ok");
}

// The prepared file names its rule: a plain SQLite program refuses to
// compare or write its text columns rather than file them by its own NOCASE.
TEST(SharedFile, APreparedSetNamesItsRule) {
    const std::string file = adotest::NewDatabaseFile("prepared");
    MakeOlderAccountSet(file, kOlderRuleMark);
    auto cn = Open(file, 1);
    // Reading prepares nothing.
    cn->Execute("select count(*) from t_x where FName = N'X1'");
    EXPECT_EQ(Plain(file, "PRAGMA user_version"), std::to_string(kOlderRuleMark));
    cn->Execute("insert t_x values (N'ｘ1')");
    EXPECT_EQ(cn->Execute("select count(*) as n from t_x where FName = N'X1'")->Value("n").Lng(), 10);
    cn->Close();
    EXPECT_EQ(Plain(file, "SELECT count(*) FROM sqlite_schema WHERE sql LIKE '%NOCASE%'"), "0");
    EXPECT_EQ(Plain(file, "SELECT count(*) FROM sqlite_schema WHERE sql LIKE '%COLLATE " + std::string(kRuleName) + "%'"),
              "3");
    OtherProgram plain(file);
    EXPECT_NE(plain.Run("INSERT INTO ICReportKeywords VALUES (500, 'plain')").find("no such collation sequence"),
              std::string::npos);
    EXPECT_NE(plain.Run("PRAGMA integrity_check").find("no such collation sequence"), std::string::npos);
    plain.End();
    EXPECT_EQ(CheckUnderRule(file), "ok");
}

// ---------------------------------------------------------------- other files untouched

// Another program's database (its own mark, its own NOCASE index holding
// texts the rule orders otherwise) and an empty file: read through the
// tool, they are the same byte for byte; written, the other program's file
// keeps its mark, its schema and its index order.
TEST(SharedFile, OtherProgramsFilesAreNeverChanged) {
    const std::string foreign = adotest::NewDatabaseFile("foreign");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(foreign.c_str(), &db), SQLITE_OK);
        Exec(db, "PRAGMA user_version = 3");
        Exec(db, "CREATE TABLE names (n TEXT COLLATE NOCASE PRIMARY KEY, v int)");
        Exec(db, "CREATE INDEX names_v ON names (n, v)");
        int v = 0;
        for (const char* n : {"zeta", "Ärger", "阿", "ab", "中", "ABC ", "ｔ", "t"})
            Exec(db, std::string("INSERT INTO names VALUES ('") + n + "', " + std::to_string(++v) + ")");
        sqlite3_close(db);
    }
    const std::string before = ReadAll(foreign);
    const std::string schema = Plain(foreign, "SELECT group_concat(sql, ';') FROM sqlite_schema");
    ToolRun r = Tsql({foreign, "-q", "select count(*) as n from names where n = 'ab'"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadAll(foreign), before);
    r = Tsql({foreign, "-q", "insert names (n, v) values ('new', 9)"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Plain(foreign, "PRAGMA user_version"), "3");
    EXPECT_EQ(Plain(foreign, "SELECT group_concat(sql, ';') FROM sqlite_schema"), schema);
    EXPECT_EQ(Plain(foreign, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(Plain(foreign, "SELECT v FROM names WHERE n = 'T'"), "8");

    const std::string empty = adotest::NewDatabaseFile("empty");
    ASSERT_EQ(fs::file_size(empty), 0u);
    Tsql({empty, "-q", "select 1 as one"});
    EXPECT_EQ(fs::file_size(empty), 0u);
}

// A read of an older account set leaves it as it was, byte for byte.
TEST(SharedFile, AReadOfAnOlderSetChangesNothing) {
    const std::string file = adotest::NewDatabaseFile("older-read");
    MakeOlderAccountSet(file);
    const std::string before = ReadAll(file);
    const ToolRun r = Tsql({file, "-q", "select count(*) as n from ICReportKeywords where FKey like N'#%'"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("2"), std::string::npos) << r.out;
    EXPECT_EQ(ReadAll(file), before);
}

// An older set whose unique keys the new rule would make equal keeps its
// rule, and every connection of this system compares it by that rule: the
// data layer, and the tsql tool, find one row by a unique key.
TEST(SharedFile, ASetThatKeepsItsRuleIsComparedByItEverywhere) {
    const std::string file = adotest::NewDatabaseFile("kept-rule");
    MakeOlderAccountSet(file);
    {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        Exec(db, "INSERT INTO ICReportKeywords VALUES (101, '#CAFÉ#'), (102, '#café#'), (103, '#ＡＢＣ#'), "
                 "(104, '#abc#')");
        sqlite3_close(db);
    }
    std::string note;
    {
        // The first write brings the set to the rule, or keeps its own.
        auto cn = Open(file, 5);
        ASSERT_TRUE(cn->NeedsPreparing());
        cn->Prepare();
        note = cn->Session().TextRuleKeptNote();
        for (const char* key : {"#café#", "#CAFÉ#", "#abc#", "#ABC#"}) {
            SCOPED_TRACE(key);
            auto rs = cn->Execute(std::string("select count(*) as n from ICReportKeywords where FKey = N'") + key + "'");
            EXPECT_EQ(rs->Value("n").Lng(), 1);
        }
        cn->Execute("update ICReportKeywords set FID = FID where FKey = N'#zz#'");
    }
    EXPECT_NE(note.find("ICReportKeywords.FKey：“#CAFÉ#”与“#café#”"), std::string::npos) << note;
    EXPECT_NE(note.find("“#ＡＢＣ#”与“#abc#”"), std::string::npos) << note;
    EXPECT_EQ(Plain(file, "PRAGMA user_version"), std::to_string(0x51454C30));
    const ToolRun r = Tsql({file, "-q", "select FID from ICReportKeywords where FKey = N'#café#'"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("102"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("101"), std::string::npos) << r.out;
    EXPECT_EQ(CheckUnderRule(file), "ok");
}

// Another program brings an older set (a rollback journal) to the rule and
// is held in the middle of it by the test: the tool reads the set meanwhile,
// as it was; a write says why it waits, and is done once the change is.
TEST(SharedFile, ReadersReadAndAWriterWaitsWhileASetIsBroughtToTheRule) {
    const std::string file = adotest::NewDatabaseFile("converting");
    MakeOlderAccountSet(file);
    adotest::HeldConversion converter(file);
    ASSERT_TRUE(converter.Held()) << "the change never began";
    // Read while the change is held half done.
    ToolRun r = Tsql({file, "-q", "select count(*) as n from t_x"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("200"), std::string::npos) << r.out;
    // A write waits, and says why.
    const std::string errFile = adotest::NewDatabaseFile("converting-stderr") + ".txt";
    std::thread writer([&] {
        const std::string cmd = adotest::ShellQuoted(TSQL_TOOL) + " " + adotest::ShellQuoted(file) +
                                " -q \"insert t_x values (N'new')\" 2>" + adotest::ShellQuoted(errFile);
        r.exitCode = WEXITSTATUS(std::system(cmd.c_str()));
    });
    const std::string said = "另一个程序正在将账套改用新的文本比较规则";
    qel::test::WaitUntil([&] { return ReadAll(errFile).find(said) != std::string::npos; },
                         [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); });
    EXPECT_NE(ReadAll(errFile).find(said), std::string::npos);
    converter.Release();
    writer.join();
    EXPECT_TRUE(converter.Finished());
    EXPECT_EQ(r.exitCode, 0) << ReadAll(errFile);
    EXPECT_EQ(Plain(file, "PRAGMA user_version"), std::to_string(kRuleMark));
    EXPECT_EQ(Plain(file, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(CheckUnderRule(file), "ok");
    r = Tsql({file, "-q", "select count(*) as n from t_x"});
    EXPECT_NE(r.out.find("201"), std::string::npos) << r.out;
}

// The tool that brings such a set over says which keys keep it on its rule.
TEST(SharedFile, TheToolSaysWhichKeysKeepASetOnItsRule) {
    const std::string file = adotest::NewDatabaseFile("kept-rule-tool");
    MakeOlderAccountSet(file);
    {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        Exec(db, "INSERT INTO ICReportKeywords VALUES (101, '#CAFÉ#'), (102, '#café#')");
        sqlite3_close(db);
    }
    const ToolRun r = Tsql({file, "-q", "insert t_x values (N'new')"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("ICReportKeywords.FKey：“#CAFÉ#”与“#café#”"), std::string::npos) << r.err;
    EXPECT_EQ(Plain(file, "PRAGMA user_version"), std::to_string(0x51454C30));
}

// ---------------------------------------------------------------- no internal error escapes

// One connection runs the same query again and again while another creates
// and drops a table: every call either answers or raises an error of the
// data layer; none ends the program.
TEST(SharedFile, ASchemaRaceNeverEscapesTheDataLayer) {
    const std::string file = adotest::NewDatabaseFile("schema-race");
    MakeOlderAccountSet(file, kRuleMark);
    std::atomic<bool> stop{false};
    std::atomic<int> changes{0};
    std::vector<std::thread> others;
    for (int t = 0; t < 3; ++t)
        others.emplace_back([&, t] {
            sqlite3* db = nullptr;
            sqlite3_open(file.c_str(), &db);
            sqlite3_busy_timeout(db, 5000);
            const std::string table = "race" + std::to_string(t);
            const std::string sql = "CREATE TABLE " + table + " (a int); DROP TABLE " + table + ";";
            while (!stop) {
                sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
                ++changes;
            }
            sqlite3_close(db);
        });
    auto cn = Open(file, 15);
    cn->SetCursorLocation(ado::adUseClient);
    int answered = 0, raised = 0, escaped = 0;
    // The race ends after 15 seconds, the call then running with it.
    std::thread timer([&] {
        std::this_thread::sleep_for(std::chrono::seconds(15));
        stop = true;
    });
    while (!stop) {
        try {
            auto rs = cn->Execute("select k.FKey, count(*) as n from ICReportKeywords k join t_x x on x.FName <> k.FKey "
                                  "where k.FID > 0 group by k.FKey order by k.FKey");
            EXPECT_EQ(rs->RecordCount(), 10);
            ++answered;
        } catch (const vb::Error& e) {
            ++raised;
            EXPECT_GT(cn->Errors()->Count(), 0);
        } catch (...) {
            ++escaped;
        }
    }
    timer.join();
    for (auto& t : others) t.join();
    EXPECT_EQ(escaped, 0);
    EXPECT_GT(answered, 0);
    EXPECT_GT(changes.load(), 0);
    RecordProperty("answered", answered);
    RecordProperty("raised", raised);
}

// DDL is translated against the schema as it is now: a column that another
// connection's re-made table lacks can be added.
TEST(SharedFile, AlterAfterAnotherConnectionRemadeTheTable) {
    const std::string file = adotest::NewDatabaseFile("alter-remade");
    auto first = Open(file, 5);
    first->Execute("create table t_Remade (FID int, FNote nvarchar(20))");
    first->Execute("select FID, FNote from t_Remade");
    {
        auto second = Open(file, 5);
        second->Execute("drop table t_Remade");
        second->Execute("create table t_Remade (FID int)");
    }
    first->Execute("alter table t_Remade add FNote nvarchar(20) null");
    first->Execute("insert t_Remade (FID, FNote) values (1, N'备注')");
    EXPECT_EQ(first->Execute("select FNote from t_Remade")->Value("FNote").Str(), "备注");
}

// ---------------------------------------------------------------- a file that can be read is read

bool Root() { return ::geteuid() == 0; }

// An account set of the named rule whose journal is the write-ahead log.
void MakeWalAccountSet(const std::string& file) {
    MakeOlderAccountSet(file, kRuleMark);
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    Exec(db, "PRAGMA journal_mode = WAL");
    sqlite3_close(db);
}

// A set in the write-ahead log's mode in a folder of its own that the user
// 65534 may not write (the folders above let that user through).
std::string WalSetInAReadOnlyFolder(const std::string& stem) {
    const fs::path dir = fs::path(adotest::NewDatabaseFile(stem) + ".d");
    fs::create_directories(dir);
    const std::string file = (dir / "set.db").string();
    MakeWalAccountSet(file);
    // The user may write the file; only the folder stops it.
    ::chmod(file.c_str(), 0666);
    ::chmod(dir.c_str(), 0555);
    for (fs::path p = dir.parent_path(); p != p.root_path(); p = p.parent_path()) {
        struct stat st {};
        if (::stat(p.c_str(), &st) == 0 && !(st.st_mode & S_IXOTH)) ::chmod(p.c_str(), (st.st_mode & 07777) | S_IXOTH);
    }
    return file;
}

// A set in the write-ahead log's mode, in a folder the user may not write:
// read, said read only once, and a write says why it is not done.
TEST(SharedFile, AWalSetInAReadOnlyFolderIsRead) {
    if (!Root()) GTEST_SKIP() << "needs root to run the tool as another user in a folder that user may not write";
    const std::string file = WalSetInAReadOnlyFolder("ro-folder");
    const fs::path dir = fs::path(file).parent_path();
    const std::string before = ReadAll(file);
    ToolRun r = Tsql({file, "-q", "select count(*) as n from t_x"}, "65534");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("200"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("文件夹只读"), std::string::npos) << r.err;
    r = Tsql({file, "-q", "insert t_x values (N'new')"}, "65534");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("文件夹只读"), std::string::npos) << r.err;
    EXPECT_FALSE(HasAsciiLetterWords(r.err.substr(0, r.err.find("SQL:")))) << r.err;
    EXPECT_EQ(ReadAll(file), before);
    ::chmod(dir.c_str(), 0755);
}

// What the writer and the reader of the next test share across their processes.
struct Beside {
    std::atomic<int64_t> committed{0};   // rows the writer has committed so far
    std::atomic<int> readerOpen{0};
    std::atomic<int> writerDone{0};
    std::atomic<int> statements{0};
    std::atomic<int> behind{0};          // counts below what was committed before them
    int64_t firstSeen = 0, firstCommitted = 0, last = -1;
    char failure[512] = {};
    char readOnly[256] = {};
};

// The writer: one row a commit, each after the reader has counted again
// since the one before (however busy the machine); now and then an import
// of 5000 rows (more than the log holds before it is folded into the file);
// half way it closes (folding the log back) and opens again.
void Write(const std::string& file, Beside& b) {
    while (!b.readerOpen.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    sqlite3* db = nullptr;
    auto open = [&] {
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(db, 10000);
    };
    auto commit = [&](int rows) {
        std::string sql = "BEGIN IMMEDIATE; ";
        sql += "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows) +
               ") INSERT INTO t_load (FPad) SELECT randomblob(900) FROM n; COMMIT;";
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) ::_exit(2);
        b.committed.fetch_add(rows);
    };
    open();
    for (int i = 1; i <= 60; ++i) {
        commit(i % 15 == 0 ? 5000 : 1);
        if (i == 30) {
            sqlite3_close(db);
            open();
        }
        const int counted = b.statements.load();
        while (b.statements.load() == counted && !b.failure[0]) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sqlite3_close(db);
    b.writerDone.store(1);
}

// The reader, as the user 65534: one connection kept open from before the
// first write to after the last, counting the rows again and again.
void Read(const std::string& file, Beside& b) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
        std::snprintf(b.failure, sizeof b.failure, "cannot become the user 65534");
        return;
    }
    const vb::Error e = vb::TryRun([&] {
        auto cn = Open(file, 15);
        std::snprintf(b.readOnly, sizeof b.readOnly, "%s", cn->ReadOnlyReason().c_str());
        b.readerOpen.store(1);
        for (;;) {
            const bool done = b.writerDone.load();
            const int64_t before = b.committed.load();
            const int64_t n = cn->Execute("select count(*) as n from t_load")->Value("n").Lng();
            b.statements.fetch_add(1);
            if (n < before && b.behind.fetch_add(1) == 0) {
                b.firstSeen = n;
                b.firstCommitted = before;
            }
            b.last = n;
            if (done) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    b.readerOpen.store(1);
    if (e.Number() != 0) std::snprintf(b.failure, sizeof b.failure, "%s", e.Description().c_str());
}

// A reader in a folder it may not write opened the set while its log was
// empty; the owner then writes beside it. Every count the reader makes holds
// at least what was committed before its statement began.
TEST(SharedFile, AReaderInAFolderItMayNotWriteSeesWhatWasCommittedBeforeEachStatement) {
    if (!Root()) GTEST_SKIP() << "needs root to read as another user in a folder that user may not write";
    const std::string file = WalSetInAReadOnlyFolder("ro-reader");
    {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        Exec(db, "CREATE TABLE t_load (FID INTEGER PRIMARY KEY, FPad BLOB)");
        sqlite3_close(db);
    }
    ASSERT_FALSE(fs::exists(file + "-wal"));
    void* shared = ::mmap(nullptr, sizeof(Beside), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    Beside& b = *new (shared) Beside;
    const pid_t reader = ::fork();
    if (reader == 0) {
        Read(file, b);
        ::_exit(0);
    }
    const pid_t writer = ::fork();
    if (writer == 0) {
        Write(file, b);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(writer, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer failed";
    ::waitpid(reader, &status, 0);
    EXPECT_STREQ(b.failure, "");
    EXPECT_NE(std::string(b.readOnly).find("文件夹只读"), std::string::npos) << b.readOnly;
    EXPECT_EQ(b.behind.load(), 0) << "first: " << b.firstSeen << " rows seen where " << b.firstCommitted
                                  << " were committed before the statement";
    EXPECT_EQ(b.last, 4 * 5000 + 56);
    EXPECT_GT(b.statements.load(), 60);
    ::munmap(shared, sizeof(Beside));
    ::chmod(fs::path(file).parent_path().c_str(), 0755);
}

// A set no one may write, in a folder the user may write: read, and the
// folder left as it was (no -wal or -shm beside the file afterwards).
TEST(SharedFile, AReadOnlySetInAWritableFolderLeavesNoSideFiles) {
    const fs::path dir = fs::path(adotest::NewDatabaseFile("ro-file") + ".d");
    fs::create_directories(dir);
    const std::string file = (dir / "set.db").string();
    MakeWalAccountSet(file);
    ::chmod(file.c_str(), 0444);
    const std::string before = ReadAll(file);
    {
        auto cn = Open(file, 1);
        EXPECT_NE(cn->ReadOnlyReason().find("账套文件只读"), std::string::npos) << cn->ReadOnlyReason();
        EXPECT_EQ(cn->Execute("select count(*) as n from t_x")->Value("n").Lng(), 200);
    }
    const ToolRun r = Tsql({file, "-q", "select count(*) as n from t_x"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("200"), std::string::npos) << r.out;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"set.db"});
    EXPECT_EQ(ReadAll(file), before);
}

// A fifo (or a device) named as the database is refused at once, by the
// data layer and the tool, with a word of why; nothing waits for a writer
// of the fifo.
TEST(SharedFile, AFifoIsRefusedAtOnce) {
    const std::string fifo = adotest::NewDatabaseFile("fifo") + ".fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    for (const std::string& name : {fifo, std::string("/dev/null")}) {
        const vb::Error e = ErrorOf([&] { Open(name, 1); });
        EXPECT_NE(e.Number(), 0) << name;
        EXPECT_NE(e.Description().find("不是普通文件"), std::string::npos) << e.Description();
        const ToolRun r = Tsql({name, "-q", "select 1"});
        EXPECT_NE(r.exitCode, 0) << name;
        EXPECT_NE(r.err.find("不是普通文件"), std::string::npos) << r.err;
    }
    fs::remove(fifo);
}

// A scratch mount for the test's lifetime (root only): a read-only view of
// a folder, or a small file system to fill.
class Mount {
public:
    Mount(const fs::path& at) : at_(at) { fs::create_directories(at); }
    ~Mount() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool BindReadOnly(const fs::path& from) {
        if (::mount(from.c_str(), at_.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
        mounted_ = true;
        return ::mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    bool Small(const char* size) {
        const std::string options = std::string("size=") + size;
        mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", 0, options.c_str()) == 0;
        return mounted_;
    }
    const fs::path& At() const { return at_; }

private:
    fs::path at_;
    bool mounted_ = false;
};

TEST(SharedFile, AWalSetOnAReadOnlyMountIsRead) {
    if (!Root()) GTEST_SKIP() << "needs root to make a read-only bind mount";
    const fs::path dir = fs::path(adotest::NewDatabaseFile("ro-mount-src") + ".d");
    fs::create_directories(dir);
    const std::string file = (dir / "set.db").string();
    MakeWalAccountSet(file);
    Mount ro(fs::path(adotest::NewDatabaseFile("ro-mount") + ".d"));
    if (!ro.BindReadOnly(dir)) GTEST_SKIP() << "this machine does not allow a read-only bind mount here";
    const std::string seen = (ro.At() / "set.db").string();
    auto cn = Open(seen, 1);
    EXPECT_NE(cn->ReadOnlyReason().find("磁盘只读"), std::string::npos) << cn->ReadOnlyReason();
    EXPECT_EQ(cn->Execute("select count(*) as n from t_x")->Value("n").Lng(), 200);
    const vb::Error e = ErrorOf([&] { cn->Execute("insert t_x values (N'new')"); });
    EXPECT_NE(e.Number(), 0);
    EXPECT_NE(e.Description().find("磁盘只读"), std::string::npos) << e.Description();
    cn->Close();
    // As another user too.
    const ToolRun r = Tsql({seen, "-q", "select count(*) as n from t_x"}, "65534");
    if (::access(ro.At().c_str(), X_OK) == 0) {
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find("200"), std::string::npos) << r.out;
    }
}

// On a full disk the log's side files cannot be made: the set is read, and
// said read only because the disk is full.
TEST(SharedFile, AWalSetOnAFullDiskIsRead) {
    if (!Root()) GTEST_SKIP() << "needs root to mount a small file system to fill";
    Mount small(fs::path(adotest::NewDatabaseFile("full-disk") + ".d"));
    if (!small.Small("2m")) GTEST_SKIP() << "this machine does not allow mounting a small file system here";
    const std::string file = (small.At() / "set.db").string();
    MakeWalAccountSet(file);
    {
        std::ofstream fill((small.At() / "fill").string(), std::ios::binary);
        const std::string block(64 * 1024, 'x');
        while (fill.write(block.data(), std::streamsize(block.size()))) {
        }
    }
    auto cn = Open(file, 1);
    EXPECT_NE(cn->ReadOnlyReason().find("磁盘空间已满"), std::string::npos) << cn->ReadOnlyReason();
    EXPECT_EQ(cn->Execute("select count(*) as n from t_x")->Value("n").Lng(), 200);
    const vb::Error e = ErrorOf([&] { cn->Execute("insert t_x values (N'new')"); });
    EXPECT_NE(e.Number(), 0);
    EXPECT_NE(e.Description().find("磁盘空间已满"), std::string::npos) << e.Description();
}

}  // namespace
