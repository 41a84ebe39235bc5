// The links of closed connections, kept for the next Open of the same text:
// on a SQLite file and on the suite's PostgreSQL cluster alike, a kept link
// is handed out as a new one would be (no transaction, no temporary table,
// no option changed), never one that is broken or reads another file, and a
// change of a table's columns made on one link is seen on the next.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>

#include "platform/ado/linkpool.h"
#include "platform/com/names.h"
#include "platform/ado/tests/both_targets.h"

namespace {

using adotest::ErrorOf;

class LinkPool : public adotest::BothTargetsBase {
protected:
    void SetUp() override {
        BothTargetsBase::SetUp();
        if (IsSkipped()) return;
        text = cn->ConnectionString();
        if (cn->Db()) file = sqlite3_db_filename(cn->Db(), "main");
        Exec(*cn, "create table t_Pooled (FID int primary key, FName nvarchar(20))");
        Exec(*cn, "insert t_Pooled values (1, N'一')");
        // Taken again, the link has looked at the catalog since the table
        // was made: what a test finds changed later is the later change.
        cn->Close();
        cn = Open();
    }
    static void Exec(ado::Connection& c, std::string_view sql) {
        c.Execute(sql, nullptr, ado::adCmdText | ado::adExecuteNoRecords);
    }
    static std::string Value(ado::Connection& c, std::string_view sql) {
        auto rs = c.Execute(sql);
        return rs->Eof() ? std::string("<none>") : rs->Value(0).Str("<null>");
    }
    com::Ptr<ado::Connection> Open() {
        auto c = com::New<ado::Connection>();
        c->Open(db ? db->ConnectionText() : text);
        return c;
    }
    // Runs the statements on a connection of a process of its own (another
    // program of this system, with its own links and pool); whether all ran.
    bool ChangeInAnotherProcess(std::initializer_list<std::string_view> statements) {
        const std::string openText = db ? db->ConnectionText() : text;
        const pid_t child = ::fork();
        if (child == 0) {
            int code = 1;
            try {
                auto c = com::New<ado::Connection>();
                c->Open(openText);
                for (std::string_view sql : statements) Exec(*c, sql);
                c->Close();
                code = 0;
            } catch (...) {
            }
            ::_exit(code);
        }
        int status = -1;
        return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // Runs the statements as they stand on the set, outside this system
    // (the server's own SQL, or SQLite's); whether all ran.
    bool ChangeByAnotherProgram(std::initializer_list<const char*> statements) {
        if (GetParam()) {
            for (const char* sql : statements)
                if (db->Exec(sql) != "") return false;
            return true;
        }
        sqlite3* raw = nullptr;
        bool ran = sqlite3_open(file.c_str(), &raw) == SQLITE_OK;
        for (const char* sql : statements) ran = ran && sqlite3_exec(raw, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(raw);
        return ran;
    }
    // The server processes serving the test's database (its links there).
    std::string Backends() const {
        return db->Value("SELECT string_agg(pid::text, ',' ORDER BY pid) FROM pg_stat_activity WHERE datname = '" +
                         db->Name() + "' AND pid <> pg_backend_pid()");
    }

    std::string text, file;
};

// Closed, the link is kept; the next Open of the text takes it.
TEST_P(LinkPool, TheNextOpenTakesTheLinkTheLastCloseKept) {
    const std::string before = GetParam() ? Backends() : "";
    const size_t kept = ado::detail::KeptLinks();
    cn->Close();
    EXPECT_EQ(ado::detail::KeptLinks(), kept + 1);
    auto again = Open();
    EXPECT_EQ(ado::detail::KeptLinks(), kept);
    if (GetParam()) EXPECT_EQ(Backends(), before);
    EXPECT_EQ(Value(*again, "select FName from t_Pooled where FID = 1"), "一");
}

// A link handed out again holds no temporary table, no setting and no
// variable of the connection that closed it.
TEST_P(LinkPool, AKeptLinkComesBackAsNew) {
    Exec(*cn, "create table #t_Mine (FID int)");
    Exec(*cn, "insert #t_Mine values (7)");
    Exec(*cn, "set datefirst 1");
    ASSERT_EQ(Value(*cn, "select @@datefirst"), "1");
    ASSERT_NE(Value(*cn, "select object_id('tempdb..#t_Mine')"), "<null>");
    cn->Close();
    auto again = Open();
    EXPECT_EQ(Value(*again, "select object_id('tempdb..#t_Mine')"), "<null>");
    EXPECT_EQ(Value(*again, "select @@datefirst"), "7");
    // (The name is free for a table of other columns.)
    Exec(*again, "create table #t_Mine (FName nvarchar(10))");
    Exec(*again, "insert #t_Mine values (N'二')");
    EXPECT_EQ(Value(*again, "select FName from #t_Mine"), "二");
}

// A connection closed inside a transaction has its link closed with it: the
// transaction is discarded, never handed to the next connection.
TEST_P(LinkPool, ALinkInsideATransactionIsNotKept) {
    for (const bool byText : {false, true}) {
        SCOPED_TRACE(byText ? "BEGIN TRAN in a text" : "BeginTrans");
        const size_t kept = ado::detail::KeptLinks();
        if (byText) Exec(*cn, "begin tran");
        else cn->BeginTrans();
        Exec(*cn, "insert t_Pooled values (2, N'二')");
        cn->Close();
        EXPECT_EQ(ado::detail::KeptLinks(), kept);
        cn = Open();
        EXPECT_EQ(Value(*cn, "select count(*) from t_Pooled"), "1");
        EXPECT_FALSE(cn->InTransaction());
        // The next close keeps the link: nothing is open on it.
        Exec(*cn, "insert t_Pooled values (3, N'三')");
        Exec(*cn, "delete t_Pooled where FID = 3");
    }
}

// Columns added to a table on one link are seen on another that had read
// the table before, when a connection takes it again.
TEST_P(LinkPool, AChangeOfColumnsIsSeenByTheNextConnection) {
    auto other = Open();   // a second link, which reads the table as it is
    EXPECT_EQ(Value(*other, "select FName from t_Pooled"), "一");
    auto rs = other->Execute("select * from t_Pooled");
    EXPECT_EQ(rs->FieldCount(), 2);
    rs = nullptr;
    Exec(*cn, "alter table t_Pooled add FCode nvarchar(10) null");
    Exec(*cn, "update t_Pooled set FCode = N'甲'");
    cn->Close();
    other->Close();   // kept last: taken first
    auto next = Open();
    rs = next->Execute("select * from t_Pooled");
    EXPECT_EQ(rs->FieldCount(), 3);
    EXPECT_EQ(Value(*next, "select FCode from t_Pooled"), "甲");
}

// The same, the table changed by another program (behind the data layer).
TEST_P(LinkPool, AChangeByAnotherProgramIsSeenByTheNextConnection) {
    EXPECT_EQ(cn->Execute("select * from t_Pooled")->FieldCount(), 2);
    EXPECT_EQ(Value(*cn, "select FName from t_Pooled"), "一");
    cn->Close();
    ASSERT_TRUE(ChangeByAnotherProgram({"ALTER TABLE \"t_Pooled\" RENAME COLUMN \"FName\" TO \"FCaption\""}));
    auto next = Open();
    auto rs = next->Execute("select * from t_Pooled");
    ASSERT_EQ(rs->FieldCount(), 2);
    EXPECT_TRUE(com::SameName(rs->Fields()->Item(1)->Name(), "FCaption")) << rs->Fields()->Item(1)->Name();
    EXPECT_EQ(Value(*next, "select FCaption from t_Pooled"), "一");
}

// A table changed by another program while a connection that had read it
// was open is read anew by the next connection on its link, and so is one
// changed while the link waited in the pool.
TEST_P(LinkPool, AChangeByAnotherProgramWhileInUseIsSeenByTheNextConnection) {
    const auto alter = [&](const char* column, const char* to) {
        const std::string sql =
            std::string("ALTER TABLE \"t_Pooled\" RENAME COLUMN \"") + column + "\" TO \"" + to + "\"";
        return ChangeByAnotherProgram({sql.c_str()}) ? std::string() : std::string("refused");
    };
    for (const auto& [from, to, whileOpen] : {std::tuple{"FName", "FCaption", true}, std::tuple{"FCaption", "FTitle", false}}) {
        SCOPED_TRACE(whileOpen ? "changed while the connection was open" : "changed while the link was kept");
        EXPECT_EQ(cn->Execute("select * from t_Pooled")->FieldCount(), 2);
        EXPECT_EQ(Value(*cn, std::string("select ") + from + " from t_Pooled"), "一");
        if (whileOpen) ASSERT_EQ(alter(from, to), "");
        cn->Close();
        if (!whileOpen) ASSERT_EQ(alter(from, to), "");
        cn = Open();
        auto rs = cn->Execute("select * from t_Pooled");
        ASSERT_EQ(rs->FieldCount(), 2);
        EXPECT_TRUE(com::SameName(rs->Fields()->Item(1)->Name(), to)) << rs->Fields()->Item(1)->Name();
        EXPECT_EQ(Value(*cn, std::string("select ") + to + " from t_Pooled"), "一");
    }
}

// A table changed through the data layer by another process of this
// system (its own links, its own pool) is read anew by the next connection
// here; what this process had learnt of it goes.
TEST_P(LinkPool, AChangeByAnotherProcessIsSeenByTheNextConnection) {
    EXPECT_EQ(cn->Execute("select * from t_Pooled")->FieldCount(), 2);
    EXPECT_EQ(Value(*cn, "select FName from t_Pooled where FID = 1"), "一");
    cn->Close();
    ASSERT_TRUE(ChangeInAnotherProcess({"alter table t_Pooled add FCode nvarchar(10) null",
                                        "update t_Pooled set FCode = N'乙'"}));
    cn = Open();
    EXPECT_EQ(cn->Execute("select * from t_Pooled")->FieldCount(), 3);
    EXPECT_EQ(Value(*cn, "select FCode from t_Pooled where FID = 1"), "乙");
}

// A query run often on a link (kept as written, and prepared on a server)
// is written again when another program changed its table while the link
// was kept: the next connection has the table's rows as they are now.
TEST_P(LinkPool, AQueryRunOftenIsWrittenAgainAfterAChangeByAnotherProgram) {
    for (int run = 0; run < 4; ++run) EXPECT_EQ(cn->Execute("select * from t_Pooled")->FieldCount(), 2);
    cn->Close();
    const char* change = "ALTER TABLE \"t_Pooled\" ADD \"FCode\" varchar(10) NOT NULL DEFAULT 'x'";
    ASSERT_TRUE(ChangeByAnotherProgram({change}));
    cn = Open();
    auto rs = cn->Execute("select * from t_Pooled");
    ASSERT_EQ(rs->FieldCount(), 3);
    EXPECT_TRUE(com::SameName(rs->Fields()->Item(2)->Name(), "FCode")) << rs->Fields()->Item(2)->Name();
    EXPECT_EQ(rs->Value(2).Str("<null>"), "x");
}

// What one connection reads of a table inside its transaction (a column it
// added there) is not what another connection of the process reads of it,
// nor, rolled back, what the connection itself reads after: the column was
// never there.
TEST_P(LinkPool, ATableReadInsideATransactionIsNotSharedWithOtherConnections) {
    auto other = Open();   // a second link, open before the change
    EXPECT_EQ(Value(*other, "select count(*) from t_Pooled"), "1");
    cn->BeginTrans();
    Exec(*cn, "alter table t_Pooled add FCode nvarchar(10) null");
    EXPECT_EQ(cn->Execute("select * from t_Pooled")->FieldCount(), 3);
    cn->RollbackTrans();
    EXPECT_EQ(other->Execute("select * from t_Pooled")->FieldCount(), 2);
    EXPECT_EQ(cn->Execute("select * from t_Pooled")->FieldCount(), 2);
}

// A query that names a table twice reads it once: its columns are the
// table's, for that query and the next.
TEST_P(LinkPool, ATableNamedTwiceInAQueryHasItsColumnsOnce) {
    auto rs = cn->Execute("select a.FID, b.FName from t_Pooled a join T_POOLED b on b.FID = a.FID");
    EXPECT_EQ(rs->Value(1).Str("<null>"), "一");
    EXPECT_EQ(cn->Execute("select * from t_Pooled")->FieldCount(), 2);
}

// Two links of this process that read a table, kept, and a new one: a
// change of the table by another process is seen by each of them.
TEST_P(LinkPool, AChangeByAnotherProcessIsSeenByEveryLinkOfThisOne) {
    auto other = Open();
    EXPECT_EQ(cn->Execute("select * from t_Pooled")->FieldCount(), 2);
    EXPECT_EQ(other->Execute("select * from t_Pooled")->FieldCount(), 2);
    cn->Close();
    other->Close();
    ASSERT_TRUE(ChangeInAnotherProcess({"alter table t_Pooled add FCode nvarchar(10) null"}));
    auto first = Open(), second = Open(), third = Open();   // the two kept links, then a new one
    for (auto* c : {&first, &second, &third}) EXPECT_EQ((*c)->Execute("select * from t_Pooled")->FieldCount(), 3);
}

// A query run often goes at a take with a look at its own table alone;
// another table, changed by another program while the link was kept, is
// read anew when the same connection reads it after that query.
TEST_P(LinkPool, AnotherTableChangedIsSeenAfterAQueryThatLookedAtItsOwn) {
    Exec(*cn, "create table t_Other (FID int primary key)");
    cn->Close();
    cn = Open();
    for (int run = 0; run < 4; ++run) {
        EXPECT_EQ(Value(*cn, "select FName from t_Pooled where FID = 1"), "一");
        EXPECT_EQ(cn->Execute("select * from t_Other")->FieldCount(), 1);
    }
    cn->Close();
    const char* change = "ALTER TABLE \"t_Other\" ADD \"FCode\" varchar(10) NOT NULL DEFAULT 'x'";
    ASSERT_TRUE(ChangeByAnotherProgram({change}));
    cn = Open();
    EXPECT_EQ(Value(*cn, "select FName from t_Pooled where FID = 1"), "一");
    EXPECT_EQ(cn->Execute("select * from t_Other")->FieldCount(), 2);
}

// A table renamed by another program while the link was kept, and a new
// one made under its name with other columns: the next connection reads
// the new table, not what the process had learnt of the old one.
TEST_P(LinkPool, ATableMadeAgainUnderItsNameByAnotherProgramIsReadAnew) {
    EXPECT_EQ(cn->Execute("select * from t_Pooled")->FieldCount(), 2);
    EXPECT_EQ(Value(*cn, "select FName from t_Pooled where FID = 1"), "一");
    cn->Close();
    ASSERT_TRUE(ChangeByAnotherProgram({"ALTER TABLE \"t_Pooled\" RENAME TO \"t_PooledOld\"",
                                        "CREATE TABLE \"t_Pooled\" (\"FID\" int, \"FNote\" varchar(20), \"FQty\" int)",
                                        "INSERT INTO \"t_Pooled\" VALUES (7, 'new', 3)"}));
    cn = Open();
    auto rs = cn->Execute("select * from t_Pooled");
    ASSERT_EQ(rs->FieldCount(), 3);
    EXPECT_TRUE(com::SameName(rs->Fields()->Item(1)->Name(), "FNote")) << rs->Fields()->Item(1)->Name();
    EXPECT_EQ(Value(*cn, "select FNote + '/' + cast(FQty as varchar(5)) from t_Pooled where FID = 7"), "new/3");
}

// On a server, a name that found one of the adapter's own catalog views
// (sysobjects) finds the set's table of that name once another program has
// made one, at the next connection.
TEST_P(LinkPool, ATableMadeUnderTheNameOfACatalogViewIsReadAtTheNextConnection) {
    if (!GetParam()) GTEST_SKIP() << "a file's catalog views and tables share one set of names";
    EXPECT_EQ(Value(*cn, "select count(*) from sysobjects where name = 't_Pooled'"), "1");
    cn->Close();
    ASSERT_EQ(db->Exec("CREATE TABLE \"sysobjects\" (\"name\" varchar(20), \"FMark\" int)"), "");
    ASSERT_EQ(db->Exec("INSERT INTO \"sysobjects\" VALUES ('t_Pooled', 5), ('t_Pooled', 6)"), "");
    cn = Open();
    EXPECT_EQ(Value(*cn, "select count(*) from sysobjects where name = 't_Pooled'"), "2");
    EXPECT_EQ(Value(*cn, "select sum(FMark) from sysobjects where name = 't_Pooled'"), "11");
}

// On a server, a take that finds no table changed keeps what the process
// has read of the tables: the look at the catalog answers as they were read,
// the look of a query written before at its own tables and the look at all
// of them before anything else. (That a column holds Unicode texts is the
// adapter's own note on it, which no statement of the set changes; dropped
// behind its back here, it is gone only where the table is read anew.)
TEST_P(LinkPool, ATakeThatFindsNoTableChangedReadsNoneAnew) {
    if (!GetParam()) GTEST_SKIP() << "a file has no catalog to look at";
    const auto type = [](ado::Connection& c) {
        return c.Execute("select FName from t_Pooled where FID = 1")->Fields()->Item(0)->Type();
    };
    EXPECT_EQ(type(*cn), ado::adVarWChar);
    EXPECT_EQ(type(*cn), ado::adVarWChar);
    cn->Close();
    ASSERT_TRUE(ChangeByAnotherProgram({"COMMENT ON COLUMN \"t_Pooled\".\"FName\" IS NULL"}));
    cn = Open();
    EXPECT_EQ(type(*cn), ado::adVarWChar);   // written before: its own look
    cn->Close();
    cn = Open();
    EXPECT_EQ(Value(*cn, "select count(*) from t_Pooled"), "1");   // the look at all
    EXPECT_EQ(type(*cn), ado::adVarWChar);
    cn->Close();
    // Changed, the table is read anew, the note with it.
    ASSERT_TRUE(ChangeByAnotherProgram({"ALTER TABLE \"t_Pooled\" ADD \"FQty\" int"}));
    cn = Open();
    EXPECT_EQ(type(*cn), ado::adVarChar);
}

// A kept link is closed once it has waited its time: one kept while the
// thread that closes them waits for any, and one kept again after that
// thread planned its look for the same link's earlier keeping.
TEST_P(LinkPool, AKeptLinkIsClosedOnceItHasWaitedItsTime) {
    struct Idle {
        Idle() { ado::detail::SetLinkIdle(std::chrono::milliseconds(100)); }
        ~Idle() { ado::detail::SetLinkIdle(std::chrono::seconds(ado::detail::kLinkIdleSeconds)); }
    } idle;
    // (Waits for the closing, however long the machine takes to come to it.)
    const auto allClosed = [] {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (ado::detail::KeptLinks() > 0 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return ado::detail::KeptLinks() == 0;
    };
    ASSERT_TRUE(allClosed());
    cn->Close();
    EXPECT_TRUE(allClosed());
    cn = Open();
    auto second = Open();
    cn->Close();
    cn = Open();   // takes it back
    cn->Close();
    second->Close();
    EXPECT_TRUE(allClosed());
    cn = Open();
    EXPECT_EQ(Value(*cn, "select FName from t_Pooled where FID = 1"), "一");
}

INSTANTIATE_TEST_SUITE_P(Targets, LinkPool, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Server" : "File"; });

// A kept link whose server process has gone (the server restarted, or an
// administrator ended it) is not handed out: the next Open has a new one.
TEST(LinkPoolServer, ABrokenLinkIsNotHandedOut) {
    qel::test::PgServer server;
    std::string why;
    if (!qel::test::TestPgServer(server, why)) GTEST_SKIP() << why;
    qel::test::PgDatabase db(server, "qel_pool");
    auto cn = com::New<ado::Connection>();
    cn->Open(db.ConnectionText());
    cn->Execute("create table t_Kept (FID int)", nullptr, ado::adCmdText | ado::adExecuteNoRecords);
    cn->Close();
    const std::string gone = db.Value("SELECT string_agg(pid::text, ',') FROM pg_stat_activity WHERE datname = '" +
                                      db.Name() + "' AND pid <> pg_backend_pid()");
    ASSERT_FALSE(gone.empty());
    ASSERT_EQ(db.Value("SELECT bool_and(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE datname = '" +
                       db.Name() + "' AND pid <> pg_backend_pid()"),
              "t");
    cn->Open(db.ConnectionText());
    EXPECT_EQ(cn->Execute("select count(*) from t_Kept")->Value(0).ToString(), "0");
    EXPECT_EQ(db.Value("SELECT count(*) FROM pg_stat_activity WHERE datname = '" + db.Name() + "' AND pid IN (" +
                       gone + ")"),
              "0");
}

// A kept file link serves that file only: a file put in its place is opened
// anew, and so is one this user may no longer write.
TEST(LinkPoolFile, AFileReplacedIsOpenedAnew) {
    namespace fs = std::filesystem;
    const std::string file = adotest::NewDatabaseFile("pool-replaced");
    const std::string other = adotest::NewDatabaseFile("pool-other");
    const std::string text = "Provider=SQLite;Data Source=" + file;
    for (const auto& [path, rows] : {std::pair{file, 1}, std::pair{other, 2}}) {
        auto c = adotest::OpenFile(path);
        c->Execute("create table t_Rows (FID int)", nullptr, ado::adCmdText | ado::adExecuteNoRecords);
        for (int i = 0; i < rows; ++i)
            c->Execute("insert t_Rows values (" + std::to_string(i) + ")", nullptr,
                       ado::adCmdText | ado::adExecuteNoRecords);
    }
    auto cn = com::New<ado::Connection>();
    cn->Open(text);
    EXPECT_EQ(cn->Execute("select count(*) from t_Rows")->Value(0).ToString(), "1");
    cn->Close();
    fs::rename(other, file);
    cn->Open(text);
    EXPECT_EQ(cn->Execute("select count(*) from t_Rows")->Value(0).ToString(), "2");
    cn->Close();
    const size_t kept = ado::detail::KeptLinks();
    fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    cn->Open(text);
    EXPECT_EQ(ado::detail::KeptLinks(), kept - 1);   // taken, found unfit and closed
    EXPECT_FALSE(cn->ReadOnlyReason().empty());
    cn->Close();
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
}

}  // namespace
