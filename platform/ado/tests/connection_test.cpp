// Connection: connection texts, statements, errors and transactions.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "platform/ado/tests/ado_fixture.h"
#include "platform/ado/tests/lockwaits.h"
#include "platform/tsql/tsql.h"

using adotest::AdoTest;
using adotest::ErrorOf;

namespace {

TEST(ConnectionTextTest, SQLiteAndJetProviderTextsOpenTheFile) {
    const std::string file = adotest::NewDatabaseFile("texts");
    {
        auto cn = adotest::OpenFile(file);
        cn->Execute("CREATE TABLE T_Probe (FID int)");
        cn->Execute("INSERT INTO T_Probe VALUES (7)");
    }
    const std::string texts[] = {
        "Provider=SQLite;Data Source=" + file,
        "provider=sqlite;data source=" + file + ";",
        "PROVIDER=Microsoft.Jet.OLEDB.3.51;Data Source=" + file + ";",
        "PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source=" + file + ";",
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"" + file + "\";Jet OLEDB:Database Password=s3cret",
        " Provider = Microsoft.Jet.OLEDB.4.0 ; Data Source = '" + file + "' ; Persist Security Info=False",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        auto cn = com::New<ado::Connection>();
        cn->Open(text);
        EXPECT_EQ(cn->State(), ado::adStateOpen);
        auto rs = cn->Execute("SELECT FID FROM T_Probe");
        EXPECT_EQ(rs->Value("FID").Lng(), 7);
        // The open connection's text never shows the password.
        EXPECT_EQ(cn->ConnectionString().find("s3cret"), std::string::npos);
        EXPECT_NE(cn->ConnectionString().find(file), std::string::npos);
        cn->Close();
        EXPECT_EQ(cn->State(), ado::adStateClosed);
    }
}

TEST(ConnectionTextTest, ModeReadOpensTheFileReadOnlyAndTrustsNothingInIt) {
    const std::string file = adotest::NewDatabaseFile("readmode");
    {
        auto cn = adotest::OpenFile(file);
        cn->Execute("CREATE TABLE T_Probe (FID int)");
        cn->Execute("INSERT INTO T_Probe VALUES (7)");
    }
    auto cn = com::New<ado::Connection>();
    cn->Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file + ";Mode = Read;Jet OLEDB:Database Password=x");
    EXPECT_EQ(cn->Execute("SELECT FID FROM T_Probe")->Value("FID").Lng(), 7);
    EXPECT_THROW(cn->Execute("INSERT INTO T_Probe VALUES (8)"), vb::Error);
    int on = -1;
    sqlite3_db_config(cn->Db(), SQLITE_DBCONFIG_DEFENSIVE, -1, &on);
    EXPECT_EQ(on, 1);
    sqlite3_db_config(cn->Db(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, -1, &on);
    EXPECT_EQ(on, 0);
    sqlite3_db_config(cn->Db(), SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, -1, &on);
    EXPECT_EQ(on, 0);
    cn->Close();
    // Without it the file is written as before.
    cn = adotest::OpenFile(file);
    cn->Execute("INSERT INTO T_Probe VALUES (8)");
    EXPECT_EQ(cn->Execute("SELECT count(*) FROM T_Probe")->Value(0).Lng(), 2);
}

TEST(ConnectionTextTest, AQuotedValueMayHoldSemicolonsAndQuotes) {
    const auto dir = std::filesystem::path(adotest::NewDatabaseFile("dir")).parent_path();
    const std::string file = (dir / "a;b\"c.db").string();
    {
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_close(db);
    }
    std::string quoted;
    for (char c : file) {
        quoted += c;
        if (c == '"') quoted += '"';
    }
    auto cn = com::New<ado::Connection>();
    cn->Open("Provider=SQLite;Data Source=\"" + quoted + "\"");
    EXPECT_EQ(cn->State(), ado::adStateOpen);
    // The connection text it shows opens the same file again.
    auto again = com::New<ado::Connection>();
    again->Open(cn->ConnectionString());
    EXPECT_EQ(again->State(), ado::adStateOpen);
}

TEST(ConnectionTextTest, SqlServerTextFailsNamingTheServerButNotThePassword) {
    auto cn = com::New<ado::Connection>();
    vb::Error e = ErrorOf([&] {
        cn->Open("Provider=SQLOLEDB.1;User ID=sa;Password=TopSecret9;Data Source=POSSRV01;Initial Catalog=Pos");
    });
    EXPECT_EQ(e.Number(), ado::adErrProviderFailed);
    EXPECT_NE(e.Description().find("POSSRV01"), std::string::npos) << e.Description();
    EXPECT_EQ(e.Description().find("TopSecret9"), std::string::npos);
    EXPECT_EQ(cn->State(), ado::adStateClosed);
    ASSERT_EQ(cn->Errors()->Count(), 1);
    EXPECT_EQ(cn->Errors()->Item(0)->Description().find("TopSecret9"), std::string::npos);
    // Other spellings of the provider and of the server key.
    e = ErrorOf([&] { cn->Open("Provider=sqlncli11;Server=tcp:db.example;Pwd=Hidden77"); });
    EXPECT_EQ(e.Number(), ado::adErrProviderFailed);
    EXPECT_NE(e.Description().find("tcp:db.example"), std::string::npos) << e.Description();
    EXPECT_EQ(e.Description().find("Hidden77"), std::string::npos);
}

TEST(ConnectionTextTest, BadTextsGiveClearErrors) {
    const std::string missing = adotest::NewDatabaseFile("gone");
    std::filesystem::remove(missing);
    const std::string notDb = adotest::NewDatabaseFile("notdb") + ".txt";
    std::ofstream(notDb) << "this is not a database, just some text that is long enough to be read as a header";
    struct Case {
        std::string text;
        int32_t number;
        std::string mentions;
    } cases[] = {
        {"Provider=SQLite;Data Source=" + missing, ado::adErrProviderFailed, missing},
        {"Provider=SQLite;Data Source=" + notDb, ado::adErrProviderFailed, notDb},
        {"Provider=SQLite", ado::adErrProviderFailed, "Data Source"},
        {"Provider=MSDAORA;Data Source=orcl", ado::adErrProviderNotFound, "MSDAORA"},
        {"Data Source=" + missing, ado::adErrProviderNotFound, "Provider"},
        {"Provider=SQLite;Data Source='unterminated", ado::adErrInitString, "initialization string"},
        {"just words", ado::adErrInitString, "initialization string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto cn = com::New<ado::Connection>();
        vb::Error e = ErrorOf([&] { cn->Open(c.text); });
        EXPECT_EQ(e.Number(), c.number);
        EXPECT_NE(e.Description().find(c.mentions), std::string::npos) << e.Description();
        EXPECT_EQ(cn->State(), ado::adStateClosed);
    }
    // A missing file is never created by opening it.
    EXPECT_FALSE(std::filesystem::exists(missing));
}

// Another program writing the account set holds its lock for a moment.
class HeldFile {
public:
    explicit HeldFile(const std::string& file) {
        sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        ok_ = sqlite3_exec(db_, "CREATE TABLE t (a int); BEGIN EXCLUSIVE; INSERT INTO t VALUES (1)", nullptr,
                           nullptr, nullptr) == SQLITE_OK;
    }
    ~HeldFile() {
        Release();
        sqlite3_close(db_);
    }
    bool Held() const { return ok_; }
    void Release() { sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr); }
private:
    sqlite3* db_ = nullptr;
    bool ok_ = false;
};

TEST(ConnectionOpenTest, AFileHeldByAWriterOpensWhenTheWriterIsDone) {
    const std::string file = adotest::NewDatabaseFile("held");
    HeldFile writer(file);
    ASSERT_TRUE(writer.Held());
    // The writer is done once the opening connection waits for it.
    const adotest::LockWaits waits;
    std::thread done([&] {
        waits.WaitForFirst();
        writer.Release();
    });
    auto cn = com::New<ado::Connection>();
    vb::Error e = ErrorOf([&] { cn->Open("Provider=SQLite;Data Source=" + file); });
    done.join();
    EXPECT_GT(waits.Count(), 0);
    EXPECT_EQ(e.Number(), 0) << e.Description();
    EXPECT_EQ(cn->State(), ado::adStateOpen);
}

TEST(ConnectionOpenTest, ALockHeldPastTheWaitGivesAClearMessage) {
    const std::string file = adotest::NewDatabaseFile("held");
    HeldFile writer(file);
    ASSERT_TRUE(writer.Held());
    auto cn = com::New<ado::Connection>();
    cn->SetConnectionTimeout(1);
    vb::Error e = ErrorOf([&] { cn->Open("Provider=SQLite;Data Source=" + file); });
    EXPECT_NE(e.Number(), 0);
    EXPECT_NE(e.Description().find("占用该文件已超过 1 秒"), std::string::npos) << e.Description();
    EXPECT_EQ(cn->State(), ado::adStateClosed);
}

TEST(ConnectionTextTest, OpenUsesConnectionStringAndRefusesASecondOpen) {
    const std::string file = adotest::NewDatabaseFile("cs");
    auto cn = com::New<ado::Connection>();
    cn->SetConnectionString("Provider=SQLite;Data Source=" + file);
    cn->SetCursorLocation(ado::adUseClient);
    cn->Open();
    EXPECT_EQ(cn->State(), ado::adStateOpen);
    EXPECT_EQ(ErrorOf([&] { cn->Open(); }).Number(), ado::adErrObjectOpen);
    cn->Close();
    EXPECT_EQ(ErrorOf([&] { cn->Execute("SELECT 1"); }).Number(), ado::adErrObjectClosed);
    EXPECT_EQ(ErrorOf([&] { cn->Close(); }).Number(), ado::adErrObjectClosed);
}

TEST_F(AdoTest, ExecuteGivesRowsAffectedAndAClosedSetWithoutRows) {
    Exec("CREATE TABLE T_Item (FItemID int, FName nvarchar(40))");
    int64_t affected = -2;
    auto rs = cn->Execute("INSERT INTO T_Item (FItemID, FName) VALUES (1, 'a')", &affected);
    EXPECT_EQ(affected, 1);
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->State(), ado::adStateClosed);
    Exec("INSERT INTO T_Item (FItemID, FName) VALUES (2, 'b')");
    Exec("INSERT INTO T_Item (FItemID, FName) VALUES (3, 'c')");
    cn->Execute("UPDATE T_Item SET FName = 'x' WHERE FItemID >= 2", &affected);
    EXPECT_EQ(affected, 2);
    EXPECT_FALSE(cn->Execute("DELETE FROM T_Item WHERE FItemID = 1", &affected,
                             ado::adCmdText | ado::adExecuteNoRecords));
    EXPECT_EQ(affected, 1);
    rs = cn->Execute("SELECT FItemID, FName FROM T_Item ORDER BY FItemID");
    EXPECT_EQ(rs->State(), ado::adStateOpen);
    EXPECT_EQ(rs->RecordCount(), 2);
    EXPECT_EQ(rs->Value("FName").Str(), "x");
    // A table by name.
    rs = cn->Execute("T_Item", nullptr, ado::adCmdTable);
    EXPECT_EQ(rs->RecordCount(), 2);
}

TEST_F(AdoTest, MalformedStatementGivesErrorWithTheServersMessageWithoutTheStatement) {
    Exec("CREATE TABLE T_Item (FItemID int)");
    const std::string bad = "SELEC FItemID FRM T_Item";
    vb::Error e = ErrorOf([&] { cn->Execute(bad); });
    EXPECT_EQ(e.Number(), ado::adErrCommandFailed);
    EXPECT_NE(e.Description().find("附近有语法错误。"), std::string::npos) << e.Description();
    // The statement goes to the error log, never to the user.
    EXPECT_EQ(e.Description().find(bad), std::string::npos) << e.Description();
    ASSERT_EQ(cn->Errors()->Count(), 1);
    com::Ptr<ado::Error> err = cn->Errors()->Item(0);
    EXPECT_EQ(err->Number(), ado::adErrCommandFailed);
    EXPECT_EQ(err->Description(), e.Description());
    EXPECT_EQ(err->SQLState(), "42000");
    EXPECT_FALSE(err->Source().empty());

    // A missing table comes back the same way, in the server's words, with SQLite's error code.
    vb::Error missing = ErrorOf([&] { cn->Execute("SELECT * FROM T_Nowhere"); });
    EXPECT_EQ(missing.Number(), ado::adErrCommandFailed);
    EXPECT_EQ(missing.Description(), "对象名 'T_Nowhere' 无效。");
    ASSERT_EQ(cn->Errors()->Count(), 1);
    EXPECT_EQ(cn->Errors()->Item(0)->NativeError() & 0xFF, SQLITE_ERROR);
    EXPECT_EQ(cn->Errors()->Item(0)->SQLState(), "42000");

    // The next good statement clears the errors.
    cn->Execute("SELECT FItemID FROM T_Item");
    EXPECT_EQ(cn->Errors()->Count(), 0);
    EXPECT_EQ(cn->State(), ado::adStateOpen);
}

// A batch's result sets come back one after another; an error between two
// of them comes where it happened, in Errors, and the sets after it follow.
TEST_F(AdoTest, EveryResultSetOfABatchComesBackWithItsErrorInPlace) {
    auto check = [&](com::Ptr<ado::Recordset> rs) {
        ASSERT_TRUE(rs);
        EXPECT_EQ(cn->Errors()->Count(), 0);
        EXPECT_EQ(rs->Value("a").Lng(), 1);
        vb::Error e = ErrorOf([&] { rs->NextRecordset(); });
        EXPECT_EQ(e.Number(), ado::adErrCommandFailed);
        EXPECT_EQ(e.Description(), "遇到以零作除数错误。");
        ASSERT_EQ(cn->Errors()->Count(), 1);
        EXPECT_EQ(cn->Errors()->Item(0)->Description(), "遇到以零作除数错误。");
        com::Ptr<ado::Recordset> c = rs->NextRecordset();
        ASSERT_TRUE(c);
        EXPECT_EQ(c->Value("c").Lng(), 2);
        EXPECT_FALSE(c->NextRecordset());
    };
    const std::string batch = "SELECT 1 AS a SELECT 1/0 AS b SELECT 2 AS c";
    check(cn->Execute(batch));
    auto cmd = com::New<ado::Command>();
    cmd->SetActiveConnection(vb::Variant(cn));
    cmd->commandText = batch;
    check(cmd->Execute());
    auto opened = com::New<ado::Recordset>();
    opened->Open(vb::Variant(batch), vb::Variant(cn));
    check(opened);

    // An error before the first set is raised by Execute itself.
    vb::Error first = ErrorOf([&] { cn->Execute("SELECT 1/0 AS b SELECT 2 AS c"); });
    EXPECT_EQ(first.Description(), "遇到以零作除数错误。");
    ASSERT_EQ(cn->Errors()->Count(), 1);
    // One set: NextRecordset gives Nothing.
    EXPECT_FALSE(cn->Execute("SELECT 1 AS a")->NextRecordset());

    // A batch run by EXEC inside the batch: its sets and its error in their places among the outer ones.
    com::Ptr<ado::Recordset> z = cn->Execute("SELECT 0 AS z EXEC('SELECT 1 AS a SELECT 1/0 AS b SELECT 2 AS c')");
    EXPECT_EQ(z->Value("z").Lng(), 0);
    check(z->NextRecordset());
}

TEST_F(AdoTest, ConstraintViolationReportsIntegrityState) {
    Exec("CREATE TABLE T_Key (FID int NOT NULL PRIMARY KEY)");
    Exec("INSERT INTO T_Key (FID) VALUES (1)");
    vb::Error e = ErrorOf([&] { Exec("INSERT INTO T_Key (FID) VALUES (1)"); });
    EXPECT_EQ(e.Number(), ado::adErrCommandFailed);
    ASSERT_EQ(cn->Errors()->Count(), 1);
    EXPECT_EQ(cn->Errors()->Item(0)->SQLState(), "23000");
}

TEST_F(AdoTest, RolledBackTransactionLeavesNothingHalfWritten) {
    Exec("CREATE TABLE T_Bill (FID int NOT NULL PRIMARY KEY, FAmount money)");
    EXPECT_EQ(cn->BeginTrans(), 1);
    EXPECT_TRUE(cn->InTransaction());
    Exec("INSERT INTO T_Bill (FID, FAmount) VALUES (1, 10)");
    Exec("INSERT INTO T_Bill (FID, FAmount) VALUES (2, 20)");
    EXPECT_EQ(ErrorOf([&] { Exec("INSERT INTO T_Bill (FID, FAmount) VALUES (2, 30)"); }).Number(),
              ado::adErrCommandFailed);
    EXPECT_NE(ErrorOf([&] { Exec("INSERT INTO T_Bill (FID FAmount) VALUES (3 40)"); }).Number(), 0);
    cn->RollbackTrans();
    EXPECT_FALSE(cn->InTransaction());
    EXPECT_EQ(cn->Execute("SELECT COUNT(*) AS N FROM T_Bill")->Value("N").Lng(), 0);

    // A second connection sees only what was committed.
    cn->BeginTrans();
    Exec("INSERT INTO T_Bill (FID, FAmount) VALUES (5, 50)");
    cn->CommitTrans();
    auto other = adotest::OpenFile(file);
    EXPECT_EQ(other->Execute("SELECT COUNT(*) AS N FROM T_Bill")->Value("N").Lng(), 1);
}

TEST_F(AdoTest, FailedBatchInsideTransactionIsUndoneWhole) {
    Exec("CREATE TABLE T_Bill (FID int NOT NULL PRIMARY KEY)");
    cn->BeginTrans();
    vb::Error e = ErrorOf([&] {
        Exec("INSERT INTO T_Bill (FID) VALUES (1)\nINSERT INTO T_Bill (FID) VALUES (2)\n"
             "INSERT INTO T_Bill (FID) VALUES (1)");
    });
    EXPECT_EQ(e.Number(), ado::adErrCommandFailed);
    cn->RollbackTrans();
    EXPECT_EQ(cn->Execute("SELECT COUNT(*) AS N FROM T_Bill")->Value("N").Lng(), 0);
}

TEST_F(AdoTest, TransactionCallsOutOfOrderAreRefused) {
    EXPECT_EQ(ErrorOf([&] { cn->CommitTrans(); }).Number(), ado::adErrTransaction);
    EXPECT_EQ(ErrorOf([&] { cn->RollbackTrans(); }).Number(), ado::adErrTransaction);
    cn->BeginTrans();
    EXPECT_EQ(ErrorOf([&] { cn->BeginTrans(); }).Number(), ado::adErrTransaction);
    cn->CommitTrans();
    EXPECT_FALSE(cn->InTransaction());
}

TEST_F(AdoTest, ClosingInsideATransactionDiscardsIt) {
    Exec("CREATE TABLE T_Bill (FID int)");
    cn->BeginTrans();
    Exec("INSERT INTO T_Bill (FID) VALUES (1)");
    cn->Close();
    auto again = adotest::OpenFile(file);
    EXPECT_EQ(again->Execute("SELECT COUNT(*) AS N FROM T_Bill")->Value("N").Lng(), 0);
}

// A statement at work is never cut by the time limit, however long it
// works before its first row: a GROUP BY whose every 1000th input row makes
// the engine pause 10 ms as it reads its input works 2.5 s at least, on any
// machine, before it gives its first row, against a limit of 1 s.
TEST_F(AdoTest, CommandTimeoutLetsAStatementAtWorkAnswer) {
    ado::tsql::RegisterProcedure("pr_TestLongGroupBy", [](ado::tsql::ProcCall& call) {
        sqlite3_create_function_v2(
            call.db, "test_pause", 1, SQLITE_UTF8, nullptr,
            [](sqlite3_context* ctx, int, sqlite3_value** argv) {
                const int64_t x = sqlite3_value_int64(argv[0]);
                if (x % 1000 == 0) sqlite3_sleep(10);
                sqlite3_result_int64(ctx, x);
            },
            nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(call.db,
                           "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 250000) "
                           "SELECT x % 7 AS k, count(*) AS n FROM c WHERE test_pause(x) > 0 GROUP BY x % 7 ORDER BY k",
                           -1, &st, nullptr);
        int rc, groups = 0;
        int64_t rows = 0;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            ++groups;
            rows += sqlite3_column_int64(st, 1);
        }
        const std::string text = sqlite3_errmsg(call.db);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE || groups != 7 || rows != 250000)
            throw vb::Error(ado::adErrCommandFailed, "pr_TestLongGroupBy", text);
    });
    cn->SetCommandTimeout(1);
    const auto t0 = std::chrono::steady_clock::now();
    vb::Error e = ErrorOf([&] { cn->Execute("pr_TestLongGroupBy", nullptr, ado::adCmdStoredProc); });
    EXPECT_EQ(e.Number(), 0) << e.Description();
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(2500));
}

// A statement that waits for another connection's lock for the whole limit
// ends with the time-out; the connection goes on working once the lock is
// let go. The other connection holds the lock until the statement has
// ended, so the wait is the limit's whatever the machine's speed.
TEST_F(AdoTest, CommandTimeoutEndsAWaitForALock) {
    Exec("CREATE TABLE T_Lock (FID int)");
    const adotest::LockWaits waits;
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO T_Lock VALUES (1)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    cn->SetCommandTimeout(1);
    const auto t0 = std::chrono::steady_clock::now();
    vb::Error e = ErrorOf([&] { Exec("INSERT INTO T_Lock (FID) VALUES (2)"); });
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1000));
    EXPECT_EQ(e.Number(), ado::adErrTimeout);
    EXPECT_EQ(e.Description(), "Query timeout expired");
    ASSERT_EQ(cn->Errors()->Count(), 1);
    EXPECT_EQ(cn->Errors()->Item(0)->SQLState(), "HYT00");
    EXPECT_GT(waits.Count(), 0);
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    Exec("INSERT INTO T_Lock (FID) VALUES (2)");
    EXPECT_EQ(cn->Execute("SELECT COUNT(*) AS N FROM T_Lock")->Value("N").Lng(), 2);
}

// A read that gives a row every 0.2 s for 1.6 s in all runs past a 1 s
// time-out: the time-out counts the time without a row, so it is not cut.
TEST_F(AdoTest, CommandTimeoutLetsAStreamingReadFinish) {
    ado::tsql::RegisterProcedure("pr_TestSlowRows", [](ado::tsql::ProcCall& call) {
        // Each row costs some work of its own (the progress check runs
        // during a statement's work) and a pause before it is asked for.
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(call.db,
                           "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 8) "
                           "SELECT x, (WITH RECURSIVE d(y) AS (SELECT c.x UNION ALL SELECT y + 1 FROM d "
                           "WHERE y < 30000 + c.x) SELECT count(*) FROM d) FROM c",
                           -1, &st, nullptr);
        int rc, rows = 0;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            ++rows;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        const std::string text = sqlite3_errmsg(call.db);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE || rows != 8) throw vb::Error(ado::adErrCommandFailed, "pr_TestSlowRows", text);
    });
    cn->SetCommandTimeout(1);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_NO_THROW(cn->Execute("pr_TestSlowRows", nullptr, ado::adCmdStoredProc));
    EXPECT_GT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1500));

    // Without a limit too, the read-progress observer hears how far the read
    // has come, now and then (at most twice a second, however long a busy
    // machine takes over the rows), and not once the observer is taken back.
    cn->SetCommandTimeout(0);
    std::vector<int64_t> told;
    std::vector<std::chrono::steady_clock::time_point> toldAt;
    ado::ReadProgress before = ado::SetReadProgress([&](int64_t rows) {
        told.push_back(rows);
        toldAt.push_back(std::chrono::steady_clock::now());
    });
    EXPECT_NO_THROW(cn->Execute("pr_TestSlowRows", nullptr, ado::adCmdStoredProc));
    ado::SetReadProgress(std::move(before));
    ASSERT_GE(told.size(), 2u);
    for (size_t i = 1; i < toldAt.size(); ++i)
        EXPECT_GE(toldAt[i] - toldAt[i - 1], std::chrono::milliseconds(500)) << "told " << i;
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_GE(told.front(), 1);
    EXPECT_LE(told.back(), 8);
    const size_t heard = told.size();
    EXPECT_NO_THROW(cn->Execute("pr_TestSlowRows", nullptr, ado::adCmdStoredProc));
    EXPECT_EQ(told.size(), heard);

    // An observer hears its own thread's reads only.
    before = ado::SetReadProgress([&](int64_t rows) { told.push_back(rows); });
    std::thread other([&] {
        auto mine = adotest::OpenFile(file);
        mine->SetCommandTimeout(0);
        mine->Execute("pr_TestSlowRows", nullptr, ado::adCmdStoredProc);
    });
    other.join();
    ado::SetReadProgress(std::move(before));
    EXPECT_EQ(told.size(), heard);
}

// Writers on one file, each on its own connection and thread, in many short
// transactions of three shapes: BEGIN TRAN in the text, BEGIN TRAN with a
// read before the writes, and BeginTrans around separate statements. Each
// waits its turn for the write lock: every transaction commits (none runs
// out its wait).
TEST_F(AdoTest, WritersInTransactionsWaitTheirTurn) {
    Exec("CREATE TABLE T_Flow (FWriter int NOT NULL, FNo int NOT NULL, FLine int NOT NULL)");
    constexpr int kWriters = 4, kTransactions = 30, kTimeout = 10;
    std::vector<std::string> failures[kWriters];
    auto writer = [&](int w) {
        auto mine = adotest::OpenFile(file);
        mine->SetCommandTimeout(kTimeout);
        for (int t = 0; t < kTransactions; ++t) {
            const std::string values = "(" + std::to_string(w) + ", " + std::to_string(t) + ", ";
            const std::string insert1 = "insert T_Flow (FWriter, FNo, FLine) values " + values + "1)";
            const std::string insert2 = "insert T_Flow (FWriter, FNo, FLine) values " + values + "2)";
            vb::Error e = ErrorOf([&] {
                auto run = [&](const std::string& sql) {
                    mine->Execute(sql, nullptr, ado::adCmdText | ado::adExecuteNoRecords);
                };
                switch (t % 3) {
                case 0: run("begin tran\n" + insert1 + "\n" + insert2 + "\ncommit"); break;
                case 1:
                    run("begin tran\nselect count(*) from T_Flow where FWriter = " + std::to_string(w) + "\n" +
                        insert1 + "\n" + insert2 + "\ncommit");
                    break;
                default:
                    mine->BeginTrans();
                    mine->Execute("select count(*) as n from T_Flow");
                    run(insert1);
                    run(insert2);
                    mine->CommitTrans();
                }
            });
            if (e.Number() != 0) {
                failures[w].push_back("transaction " + std::to_string(t) + ": " + e.Description());
                if (mine->InTransaction()) mine->RollbackTrans();
            }
        }
    };
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) threads.emplace_back(writer, w);
    for (std::thread& t : threads) t.join();
    for (int w = 0; w < kWriters; ++w) {
        EXPECT_TRUE(failures[w].empty()) << "writer " << w << ": " << failures[w].size() << " failed, first "
                                         << failures[w].front();
    }
    EXPECT_EQ(cn->Execute("select count(*) as n from T_Flow")->Value("n").Lng(), kWriters * kTransactions * 2);
    EXPECT_EQ(cn->Execute("select count(*) as n from (select FWriter, FNo from T_Flow group by FWriter, FNo "
                          "having count(*) = 2) x")->Value("n").Lng(),
              kWriters * kTransactions);
}

TEST_F(AdoTest, OpenSchemaListsTablesAndColumns) {
    Exec("CREATE TABLE T_RepList (id int IDENTITY(1,1) NOT NULL, FRepKey nvarchar(255) NULL, FAmount money)");
    Exec("CREATE TABLE ICReportKeywords (FKeyword nvarchar(50))");
    auto tables = cn->OpenSchema(ado::adSchemaTables);
    std::vector<std::string> names;
    while (!tables->Eof()) {
        EXPECT_EQ(tables->Value("TABLE_TYPE").Str(), "TABLE");
        names.push_back(tables->Value("TABLE_NAME").Str());
        tables->MoveNext();
    }
    EXPECT_NE(std::find(names.begin(), names.end(), "T_RepList"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "ICReportKeywords"), names.end());
    for (const auto& n : names) EXPECT_NE(n.rfind("sqlite_", 0), 0u) << n;

    // As the report import asks whether a table exists.
    tables->MoveFirst();
    tables->Find("TABLE_NAME='icreportkeywords'");
    EXPECT_FALSE(tables->Eof());
    tables->MoveFirst();
    tables->Find("TABLE_NAME='T_Missing'");
    EXPECT_TRUE(tables->Eof());

    auto cols = cn->OpenSchema(ado::adSchemaColumns, vb::Variant(vb::Array(
                                                          {vb::Variant(), vb::Variant(), vb::Variant("T_RepList")})));
    EXPECT_EQ(adotest::Column(*cols, "COLUMN_NAME"), (std::vector<std::string>{"id", "FRepKey", "FAmount"}));
    cols->MoveFirst();
    cols->Find("COLUMN_NAME='FRepKey'");
    EXPECT_EQ(cols->Value("DATA_TYPE").Lng(), ado::adVarWChar);
    EXPECT_EQ(cols->Value("CHARACTER_MAXIMUM_LENGTH").Lng(), 255);
    EXPECT_EQ(cols->Value("TABLE_NAME").Str(), "T_RepList");
}

}  // namespace
