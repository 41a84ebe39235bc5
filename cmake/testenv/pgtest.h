#pragma once
// The test suite's PostgreSQL cluster (cmake/PgCluster.cmake): where it is,
// and databases of a test's own on it.
#include <string>
#include <utility>
#include <vector>

namespace qel::test {

struct PgServer {
    std::string host;  // the socket's folder
    std::string port;
    std::string user;  // a superuser, trusted on that socket
};

// The suite's cluster; false with `why` set when the test runs without one.
bool TestPgServer(PgServer& server, std::string& why);

// A new database on the suite's cluster, empty or a copy of another (a
// test's own, made once), dropped (with whatever is connected to it) when the
// object goes. Tests skip when there is no cluster:
//   QEL_PG_DATABASE_OR_SKIP(db, "acct");
class PgDatabase {
public:
    PgDatabase(const PgServer& server, const std::string& prefix, const std::string& templateName = {});
    ~PgDatabase();
    PgDatabase(const PgDatabase&) = delete;
    PgDatabase& operator=(const PgDatabase&) = delete;

    const std::string& Name() const { return name_; }
    const PgServer& Server() const { return server_; }
    // Provider=PostgreSQL;Server=<socket folder>,<port>;Database=<name>;User ID=<user>
    std::string ConnectionText() const;
    // libpq's keywords for this database.
    std::vector<std::pair<std::string, std::string>> Keywords() const;
    // Runs SQL on the database directly, as the cluster's superuser (to set a
    // test's scene behind the system's back); "" or the server's message.
    std::string Exec(const std::string& sql) const;
    // The first column of the first row of a query ("" for none or NULL).
    std::string Value(const std::string& sql) const;

private:
    PgServer server_;
    std::string name_;
};

// A login of a test's own on the suite's cluster, as the consoles of a head
// office log in: a role with a password (no superuser, no right to make
// databases or roles) that owns the test's database, reached over TCP on
// 127.0.0.1; its password only in libpq's password files. Dropped, with
// what it owns in that database, when the object goes (before the database).
class PgLogin {
public:
    PgLogin(const PgDatabase& db, const std::string& prefix);
    ~PgLogin();
    PgLogin(const PgLogin&) = delete;
    PgLogin& operator=(const PgLogin&) = delete;

    const std::string& Role() const { return role_; }
    // Provider=PostgreSQL;Server=127.0.0.1,<port>;Database=<name>;User ID=<role>
    std::string TcpConnectionText() const;
    // Writes a libpq password file (mode 0600) that holds this login's password.
    void WritePassFile(const std::string& path) const;

private:
    const PgDatabase& db_;
    std::string role_, password_;
};

// Runs SQL on the cluster's maintenance database (roles are cluster-wide);
// "" or the server's message.
std::string PgAdminExec(const PgServer& server, const std::string& sql);

}  // namespace qel::test

#define QEL_PG_DATABASE_OR_SKIP(var, prefix)                           \
    ::qel::test::PgServer var##_server;                                \
    {                                                                  \
        std::string var##_why;                                         \
        if (!::qel::test::TestPgServer(var##_server, var##_why))       \
            GTEST_SKIP() << var##_why;                                 \
    }                                                                  \
    ::qel::test::PgDatabase var(var##_server, prefix)
