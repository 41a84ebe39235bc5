// An account set in a database of the suite's PostgreSQL cluster, made,
// checked and listed by the acctset tool as an administrator would, and
// compared with a file made for the same scale and day.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "accountset/accountset.h"
#include "cmake/testenv/eventwait.h"
#include "cmake/testenv/pgtest.h"
#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/tsql/tsql.h"
#include "platform/tsql/pg/server.h"
#include "platform/vb/error.h"

namespace {

struct Outcome { int code; std::string out, err; };

Outcome Acctset(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(ACCTSET, args);
    EXPECT_TRUE(p.waitForFinished(-1));
    return {p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

// A day well before any day the suite runs on: the demo's "now" is then
// that day's evening, the same for both creations.
// Read once: a run that passes midnight keeps one day.
std::string Day() {
    static const std::string day = QDate::currentDate().addDays(-400).toString("yyyy-MM-dd").toStdString();
    return day;
}

com::Ptr<ado::Connection> Open(const std::string& text) {
    auto c = com::New<ado::Connection>();
    c->Open(text);
    return c;
}

std::vector<std::string> TableNames(ado::Connection& c) {
    std::vector<std::string> names = c.Session().TableNames();
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
    });
    return names;
}

// A table's rows as their values' types and texts, in a fixed order.
struct Table {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
};

Table Read(ado::Connection& c, const std::string& table, const std::vector<std::string>& leaveOut = {}) {
    Table t;
    auto rs = c.Execute("SELECT * FROM " + ado::QuoteName(table));
    std::vector<int> kept;
    for (int i = 0; i < rs->FieldCount(); ++i) {
        const std::string name = rs->Fields()->Item(i)->Name();
        if (std::find(leaveOut.begin(), leaveOut.end(), name) != leaveOut.end()) continue;
        t.columns.push_back(name);
        kept.push_back(i);
    }
    for (; !rs->Eof(); rs->MoveNext()) {
        std::vector<std::string> row;
        for (int i : kept) {
            const vb::Variant& v = rs->Value(i);
            row.push_back(std::to_string(int(v.Type())) + ":" + (v.IsNull() ? "NULL" : v.ToString()));
        }
        t.rows.push_back(std::move(row));
    }
    std::sort(t.rows.begin(), t.rows.end());
    return t;
}

// The first value of a query on a connection, as text.
std::string First(ado::Connection& c, const std::string& sql) {
    com::Ptr<ado::Recordset> rs = c.Execute(sql);
    return rs->Eof() || rs->Value(0).IsNull() ? std::string() : rs->Value(0).ToString();
}

class ServerSet : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string File(const char* name) { return (dir.path() + "/" + name).toStdString(); }
};

TEST_F(ServerSet, HoldsTheRowsOfAFileOfTheSameScaleAndDay) {
    QEL_PG_DATABASE_OR_SKIP(db, "acct");
    const std::string file = File("file.db");
    Outcome r = Acctset({"create", "--server", QString::fromStdString(db.ConnectionText()), "--scale", "1", "--today",
                         QString::fromStdString(Day())});
    ASSERT_EQ(r.code, 0) << r.err;
    r = Acctset({"create", QString::fromStdString(file), "--scale", "1", "--today", QString::fromStdString(Day())});
    ASSERT_EQ(r.code, 0) << r.err;

    auto onFile = Open(accountset::ConnectionText(file));
    auto onServer = Open(db.ConnectionText());
    const std::vector<std::string> tables = TableNames(*onFile);
    ASSERT_GT(tables.size(), 50u);
    std::vector<std::string> serverTables = TableNames(*onServer);
    ASSERT_EQ(serverTables.size(), tables.size());
    size_t rows = 0;
    for (const std::string& table : tables) {
        SCOPED_TRACE(table);
        // A password's hash is salted anew for each set: it is checked below.
        const std::vector<std::string> salted = {"FPwdHash"};
        const Table a = Read(*onFile, table, salted), b = Read(*onServer, table, salted);
        ASSERT_EQ(a.columns, b.columns);
        ASSERT_EQ(a.rows.size(), b.rows.size());
        for (size_t i = 0; i < a.rows.size(); ++i) ASSERT_EQ(a.rows[i], b.rows[i]) << "row " << i;
        rows += a.rows.size();
    }
    EXPECT_GT(rows, 10000u);
    // The demo users log in with their documented passwords on the server too.
    for (const auto& [user, password] : {std::pair{"administrator", "admin123"}, {"收银员01", "123456"}}) {
        auto rs = ado::Query(*onServer, "SELECT FPwdHash FROM t_User WHERE FName = ?", {vb::Variant(user)});
        ASSERT_FALSE(rs->Eof()) << user;
        EXPECT_TRUE(accountset::VerifyPasswordHash(rs->Value(0).ToString(), password)) << user;
        EXPECT_FALSE(accountset::VerifyPasswordHash(rs->Value(0).ToString(), "wrong")) << user;
    }

    // Sound: checked, and listed for the login without a password.
    r = Acctset({"check", QString::fromStdString(db.ConnectionText())});
    EXPECT_EQ(r.code, 0) << r.err;
    r = Acctset({"register", QString::fromStdString(db.ConnectionText() + ";Password=not-stored")});
    ASSERT_EQ(r.code, 0) << r.err;
    int listed = 0;
    for (const auto& e : accountset::RegisteredAccountSets()) {
        if (e.connectionString.find("Database=" + db.Name()) == std::string::npos) continue;
        ++listed;
        EXPECT_EQ(e.file, "");
        EXPECT_EQ(e.type, "PostgreSQL");
        EXPECT_EQ(e.connectionString.find("not-stored"), std::string::npos);
        EXPECT_EQ(QString::fromStdString(e.connectionString).indexOf("password", 0, Qt::CaseInsensitive), -1);
    }
    EXPECT_EQ(listed, 1);
}

// A table's rows as a count and a digest of their sorted texts.
std::pair<size_t, QByteArray> Summed(ado::Connection& c, const std::string& table) {
    const Table t = Read(c, table, {"FPwdHash"});
    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (const std::string& column : t.columns) digest.addData(QByteArrayView(column.data(), qsizetype(column.size() + 1)));
    for (const auto& row : t.rows)
        for (const std::string& value : row) digest.addData(QByteArrayView(value.data(), qsizetype(value.size() + 1)));
    return {t.rows.size(), digest.result().toHex()};
}

TEST_F(ServerSet, ALargerSetGoesInBatchesWithTheFilesRowsAndLeavesNoTemporaryFile) {
    QEL_PG_DATABASE_OR_SKIP(db, "acct");
    // At this scale the largest tables' rows go to the server in several
    // batches. The rows are made in a file of the temporary folder, which
    // goes with the creation.
    QTemporaryDir temporary;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SQLITE_TMPDIR", temporary.path());
    const QString scale = "3";
    Outcome r = Acctset({"create", "--server", QString::fromStdString(db.ConnectionText()), "--scale", scale,
                         "--today", QString::fromStdString(Day())},
                        env);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(QDir(temporary.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    const std::string file = File("file.db");
    r = Acctset({"create", QString::fromStdString(file), "--scale", scale, "--today", QString::fromStdString(Day())});
    ASSERT_EQ(r.code, 0) << r.err;

    auto onFile = Open(accountset::ConnectionText(file));
    auto onServer = Open(db.ConnectionText());
    const std::vector<std::string> tables = TableNames(*onFile);
    ASSERT_EQ(TableNames(*onServer).size(), tables.size());
    for (const std::string& table : tables) {
        SCOPED_TRACE(table);
        EXPECT_EQ(Summed(*onServer, table), Summed(*onFile, table));
    }
    // (more than a batch of a megabyte of text)
    EXPECT_GT(std::stoi(First(*onServer, "SELECT COUNT(*) FROM t_POS_Salelist")), 15000);
}

TEST_F(ServerSet, RefusesADatabaseThatHoldsTablesAndLeavesIt) {
    QEL_PG_DATABASE_OR_SKIP(db, "acct");
    ASSERT_EQ(db.Exec("CREATE TABLE their_own (a int); INSERT INTO their_own VALUES (7)"), "");
    const Outcome r = Acctset({"create", "--server", QString::fromStdString(db.ConnectionText())});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("已有表"), std::string::npos) << r.err;
    EXPECT_EQ(db.Value("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"), "1");
    EXPECT_EQ(db.Value("SELECT a FROM their_own"), "7");
}

TEST_F(ServerSet, AFailedCreationLeavesTheDatabaseEmpty) {
    QEL_PG_DATABASE_OR_SKIP(db, "acct");
    // A view where the last script makes a table: the creation fails late.
    ASSERT_EQ(db.Exec("CREATE VIEW t_cc_paycheck AS SELECT 1 AS a"), "");
    const Outcome r = Acctset({"create", "--server", QString::fromStdString(db.ConnectionText())});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("44_purchase.sql"), std::string::npos) << r.err;
    EXPECT_EQ(db.Value("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"), "0");
}

TEST_F(ServerSet, ASetAnotherProgramHoldsPastTheWaitIsInUse) {
    QEL_PG_DATABASE_OR_SKIP(db, "acct");
    ASSERT_EQ(db.Exec("CREATE TABLE \"t_User\" (\"FUserID\" int PRIMARY KEY, \"FName\" varchar(50), "
                      "\"FPwdHash\" varchar(255), \"FForbidden\" smallint)"),
              "");
    // Another program changes the set's form: it holds the users' table alone.
    QProcess holder;
    holder.start("psql", {"-X", "-q", "-h", QString::fromStdString(db.Server().host), "-p",
                          QString::fromStdString(db.Server().port), "-U", QString::fromStdString(db.Server().user),
                          "-d", QString::fromStdString(db.Name()), "-c",
                          "BEGIN; LOCK TABLE \"t_User\" IN ACCESS EXCLUSIVE MODE; SELECT pg_sleep(600); COMMIT;"});
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(qel::test::WaitUntil(
        [&] {
            return db.Value("SELECT count(*) FROM pg_locks WHERE mode = 'AccessExclusiveLock' AND granted AND "
                            "relation = '\"t_User\"'::regclass") == "1";
        },
        [] { QThread::msleep(50); }));
    const Outcome r = Acctset({"check", QString::fromStdString(db.ConnectionText())});
    holder.kill();
    holder.waitForFinished();
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_NE(r.err.find("正被其他程序使用"), std::string::npos) << r.err;
}

TEST_F(ServerSet, CheckNamesWhatIsWrong) {
    QEL_PG_DATABASE_OR_SKIP(db, "acct");
    const QString text = QString::fromStdString(db.ConnectionText());
    ASSERT_EQ(Acctset({"create", "--server", text}).code, 0);

    // A role of its own that logs in with a password.
    const std::string role = "clerk_" + db.Name();
    ASSERT_EQ(qel::test::PgAdminExec(db.Server(), "CREATE ROLE " + role + " LOGIN PASSWORD 'Right-Pass-1'"), "");
    // Given what a clerk who reads the set needs: its tables, and the schema
    // of the adapter's own objects in the database.
    ASSERT_EQ(db.Exec("GRANT SELECT ON ALL TABLES IN SCHEMA public TO " + role + "; GRANT USAGE ON SCHEMA tsql TO " +
                      role + "; GRANT SELECT ON ALL TABLES IN SCHEMA tsql TO " + role),
              "");
    const QString asRole = QString::fromStdString("Provider=PostgreSQL;Server=" + db.Server().host + "," +
                                                  db.Server().port + ";Database=" + db.Name() + ";User ID=" + role);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PGPASSWORD", "Right-Pass-1");
    Outcome r = Acctset({"check", asRole}, env);
    EXPECT_EQ(r.code, 0) << r.err;
    // A wrong password, from the environment or in the text: said, not shown.
    env.insert("PGPASSWORD", "Wrong-Pass-2");
    for (const QString& t : {asRole, asRole + ";Password=Wrong-Pass-3"}) {
        r = Acctset({"check", t}, env);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("password"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Wrong-Pass"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("Wrong-Pass"), std::string::npos) << r.out;
    }

    // A unique key broken behind the system's back: a user twice, put in
    // while the key's index was not kept.
    ASSERT_EQ(db.Exec("DO $$ DECLARE t regclass := (SELECT oid FROM pg_class WHERE lower(relname) = 't_user' "
                      "AND relkind = 'r'); BEGIN UPDATE pg_index SET indisready = false WHERE indrelid = t AND indisunique; "
                      "END $$"),
              "");
    ASSERT_EQ(db.Exec("DO $$ DECLARE t regclass := (SELECT oid FROM pg_class WHERE lower(relname) = 't_user' "
                      "AND relkind = 'r'); BEGIN EXECUTE format('INSERT INTO %s SELECT * FROM %s LIMIT 1', t, t); "
                      "UPDATE pg_index SET indisready = true WHERE indrelid = t AND indisunique; END $$"),
              "");
    r = Acctset({"check", text});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("t_User"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("重复"), std::string::npos) << r.err;

    // Not an account set.
    QEL_PG_DATABASE_OR_SKIP(other, "other");
    ASSERT_EQ(other.Exec("CREATE TABLE orders (id int PRIMARY KEY)"), "");
    r = Acctset({"check", QString::fromStdString(other.ConnectionText())});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("不是账套"), std::string::npos) << r.err;
    EXPECT_EQ(db.Exec("DROP OWNED BY " + role), "");
    EXPECT_EQ(qel::test::PgAdminExec(db.Server(), "DROP ROLE " + role), "");
}

}  // namespace

namespace {

TEST_F(ServerSet, AConsolesRoleNeedsOnlyTheRightsOnTheTables) {
    QEL_PG_DATABASE_OR_SKIP(db, "acct");
    const QString text = QString::fromStdString(db.ConnectionText());
    ASSERT_EQ(Acctset({"create", "--server", text}).code, 0);
    // The console's role: its tables' rows and their numbering, nothing of
    // the adapter's own objects, no right to make or own anything.
    const std::string role = "console_" + db.Name();
    ASSERT_EQ(qel::test::PgAdminExec(db.Server(), "CREATE ROLE " + role + " LOGIN PASSWORD 'Console-Pass-1'"), "");
    ASSERT_EQ(db.Exec("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO " + role +
                      "; GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO " + role),
              "");
    const std::string asRole = "Provider=PostgreSQL;Server=" + db.Server().host + "," + db.Server().port +
                               ";Database=" + db.Name() + ";User ID=" + role;
    // An account set made by an earlier version of the program: its library
    // is older than this one's.
    ASSERT_EQ(db.Exec("UPDATE tsql.library SET version = version - 1"), "");
    const std::string older = db.Value("SELECT version FROM tsql.library");

    setenv("PGPASSWORD", "Console-Pass-1", 1);
    {
        com::Ptr<ado::Connection> c = Open(asRole);
        // Reads that use the library (LIKE under the text rule, the rule's
        // order), a write that numbers a row, and the catalog views.
        EXPECT_EQ(First(*c, "SELECT COUNT(*) FROM t_User WHERE FName LIKE N'ADMIN%'"), "1");
        EXPECT_EQ(First(*c, "SELECT TOP 1 FName FROM t_User ORDER BY FName"), "administrator");
        const std::string before = First(*c, "SELECT COUNT(*) FROM t_Log");
        c->Execute("INSERT INTO t_Log (FUserID, FFunctionID, FStatement, FDescription) VALUES (1, 'bench', 0, N'登录')");
        EXPECT_EQ(First(*c, "SELECT COUNT(*) FROM t_Log"), std::to_string(std::stoi(before) + 1));
        EXPECT_EQ(First(*c, "SELECT COUNT(*) FROM sysobjects WHERE name = 't_user'"), "1");
    }
    unsetenv("PGPASSWORD");
    // The role left the library as it was; the owner's next connection
    // brings it up to date.
    EXPECT_EQ(db.Value("SELECT version FROM tsql.library"), older);
    const Outcome upgraded = Acctset({"check", text});
    EXPECT_EQ(upgraded.code, 0);
    // (Quietly: the objects it finds already there are no news.)
    EXPECT_EQ(upgraded.err.find("NOTICE"), std::string::npos) << upgraded.err;
    EXPECT_EQ(db.Value("SELECT version FROM tsql.library"), std::to_string(ado::tsql::kServerLibraryVersion));
    EXPECT_EQ(db.Exec("DROP OWNED BY " + role), "");
    EXPECT_EQ(qel::test::PgAdminExec(db.Server(), "DROP ROLE " + role), "");
}

// A role given only some rights: what the server refuses is said as T-SQL
// says it, with its number, the right and the object (the tool and the
// check an administrator runs); a read within its rights is answered.
TEST_F(ServerSet, ARightTheServerRefusesIsNamed) {
    QEL_PG_DATABASE_OR_SKIP(db, "acct");
    const QString text = QString::fromStdString(db.ConnectionText());
    ASSERT_EQ(Acctset({"create", "--server", text}).code, 0);
    const std::string role = "shop_" + db.Name();
    ASSERT_EQ(qel::test::PgAdminExec(db.Server(), "CREATE ROLE " + role + " LOGIN PASSWORD 'Shop-Pass-1'"), "");
    // Reads every table but the system's profile, reads one column of the
    // log and writes it; makes, changes and drops nothing.
    ASSERT_EQ(db.Exec("GRANT SELECT ON ALL TABLES IN SCHEMA public TO " + role + "; REVOKE SELECT ON \"t_SystemProfile\", "
                      "\"t_Log\" FROM " + role + "; GRANT SELECT (\"FUserID\"), INSERT ON \"t_Log\" TO " + role +
                      "; GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO " + role),
              "");
    const std::string asRole = "Provider=PostgreSQL;Server=" + db.Server().host + "," + db.Server().port +
                               ";Database=" + db.Name() + ";User ID=" + role;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PGPASSWORD", "Shop-Pass-1");
    auto tsql = [&](const std::string& statement) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(TSQL, {QString::fromStdString(asRole), "-q", QString::fromStdString(statement)});
        EXPECT_TRUE(p.waitForFinished(-1));
        return Outcome{p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
    };
    const std::string where = "(数据库 '" + db.Name() + "'，架构 'dbo')";
    const struct {
        const char* statement;
        std::string says;
    } refused[] = {
        {"SELECT COUNT(*) FROM t_SystemProfile", "Msg 229: 拒绝了对对象 't_SystemProfile' " + where + "的 SELECT 权限。"},
        {"select FDescription from T_LOG where FUserID = 1",
         "Msg 230: 拒绝了对对象 't_Log' " + where + "的列 'FDescription' 的 SELECT 权限。"},
        {"INSERT INTO dbo.t_User (FUserID, FName) VALUES (99, 'x')", "Msg 229: 拒绝了对对象 't_User' " + where + "的 INSERT 权限。"},
        {"UPDATE [t_User] SET FForbidden = 1 WHERE FUserID = -1", "Msg 229: 拒绝了对对象 't_User' " + where + "的 UPDATE 权限。"},
        {"DELETE t_User WHERE FUserID = -1", "Msg 229: 拒绝了对对象 't_User' " + where + "的 DELETE 权限。"},
        // Its right to write the log, not to read what it writes from.
        {"INSERT INTO t_Log (FUserID, FDescription) SELECT 1, FKey FROM t_SystemProfile",
         "Msg 229: 拒绝了对对象 't_SystemProfile' " + where + "的 SELECT 权限。"},
        {"CREATE TABLE T_Mine (FID int)", "Msg 262: 在数据库 '" + db.Name() + "' 中拒绝了 CREATE TABLE 权限。"},
        {"DROP TABLE t_Log", "Msg 3701: 无法对 表 't_Log' 执行 删除，因为它不存在，或者您没有所需的权限。"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.statement);
        const Outcome r = tsql(c.statement);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("数据库无法执行该语句"), std::string::npos) << r.err;
    }
    // Within its rights: the log's one column, and a line written to it.
    Outcome r = tsql("INSERT INTO t_Log (FUserID, FDescription) VALUES (16394, N'门店') SELECT COUNT(FUserID) AS n FROM t_Log WHERE FUserID = 16394");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\n1"), std::string::npos) << r.out;
    EXPECT_EQ(db.Value("SELECT count(*) FROM pg_class WHERE relname ILIKE 't_mine'"), "0");

    // Without the users' table's rows the set cannot be opened: the check
    // and the tool say why.
    ASSERT_EQ(db.Exec("REVOKE SELECT ON \"t_User\" FROM " + role), "");
    const std::string noUsers = "拒绝了对对象 't_User' " + where + "的 SELECT 权限。";
    const Outcome check = Acctset({"check", QString::fromStdString(asRole)}, env);
    EXPECT_EQ(check.code, 1);
    EXPECT_NE(check.err.find(noUsers), std::string::npos) << check.err;
    r = tsql("SELECT 1 AS one");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(noUsers), std::string::npos) << r.err;
    EXPECT_EQ(db.Exec("DROP OWNED BY " + role), "");
    EXPECT_EQ(qel::test::PgAdminExec(db.Server(), "DROP ROLE " + role), "");
}

}  // namespace
