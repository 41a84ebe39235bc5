// Databases of a test's own on the suite's PostgreSQL cluster. This is the
// suite's scaffolding, beside the system: it talks to the cluster directly.
#include "cmake/testenv/pgtest.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace qel::test {

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

PGconn* Connect(const PgServer& s, const std::string& db) {
    const char* keys[] = {"host", "port", "user", "dbname", "connect_timeout", nullptr};
    const char* values[] = {s.host.c_str(), s.port.c_str(), s.user.c_str(), db.c_str(), "30", nullptr};
    PGconn* c = PQconnectdbParams(keys, values, 0);
    if (PQstatus(c) != CONNECTION_OK) {
        const std::string why = PQerrorMessage(c);
        PQfinish(c);
        throw std::runtime_error("cannot connect to the test cluster: " + why);
    }
    return c;
}

std::string Run(PGconn* c, const std::string& sql, std::string* value) {
    PGresult* r = PQexec(c, sql.c_str());
    std::string why;
    const ExecStatusType st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) why = PQresultErrorMessage(r);
    if (value && why.empty() && st == PGRES_TUPLES_OK && PQntuples(r) > 0 && PQnfields(r) > 0 &&
        !PQgetisnull(r, 0, 0))
        *value = PQgetvalue(r, 0, 0);
    PQclear(r);
    return why;
}

std::string RunOn(const PgServer& s, const std::string& db, const std::string& sql, std::string* value) {
    PGconn* c = Connect(s, db);
    const std::string why = Run(c, sql, value);
    PQfinish(c);
    return why;
}

}  // namespace

bool TestPgServer(PgServer& server, std::string& why) {
    server = {Env("QEL_TEST_PG_HOST"), Env("QEL_TEST_PG_PORT"), Env("QEL_TEST_PG_USER")};
    // ctest gives the prefix of its runs' clusters: this run's is named after
    // the ctest process, which started the cluster's script and this test.
    // Kept in QEL_TEST_PG_HOST for the programs the test starts.
    if (server.host.empty() && !Env("QEL_TEST_PG_RUN").empty()) {
        server.host = Env("QEL_TEST_PG_RUN") + "-" + std::to_string(::getppid());
        if (!std::filesystem::exists(server.host + "/port")) {
            why = "no PostgreSQL test cluster of this ctest run in " + server.host +
                  " (pg_cluster_start did not run or failed)";
            return false;
        }
        ::setenv("QEL_TEST_PG_HOST", server.host.c_str(), 1);
    }
    // The suite's cluster writes the port it found free beside its socket.
    std::ifstream portFile(server.host + "/port");
    std::string port;
    if (!server.host.empty() && std::getline(portFile, port) && !port.empty()) server.port = port;
    if (!server.host.empty() && !server.user.empty()) return true;
    why = Env("QEL_TEST_PG_MISSING");
    if (why.empty())
        why = "no PostgreSQL test cluster: run through ctest, which starts one (QEL_TEST_PG_HOST is not set)";
    return false;
}

PgDatabase::PgDatabase(const PgServer& server, const std::string& prefix, const std::string& templateName)
    : server_(server) {
    static std::atomic<int> counter{0};
    name_ = prefix + "_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
    // A copy is made of a database no one is connected to: the links the
    // data layer keeps for it after its connections closed are ended first.
    if (!templateName.empty())
        PgAdminExec(server_, "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + templateName +
                                 "' AND pid <> pg_backend_pid()");
    const std::string why =
        PgAdminExec(server_, "CREATE DATABASE " + name_ +
                                 (templateName.empty() ? " TEMPLATE template0 ENCODING 'UTF8'" : " TEMPLATE " + templateName));
    if (!why.empty()) throw std::runtime_error("cannot make the test database " + name_ + ": " + why);
}

PgDatabase::~PgDatabase() {
    try {
        PgAdminExec(server_, "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    } catch (...) {
    }
}

std::string PgDatabase::ConnectionText() const {
    return "Provider=PostgreSQL;Server=" + server_.host + "," + server_.port + ";Database=" + name_ +
           ";User ID=" + server_.user;
}

std::vector<std::pair<std::string, std::string>> PgDatabase::Keywords() const {
    return {{"host", server_.host}, {"port", server_.port}, {"user", server_.user}, {"dbname", name_}};
}

std::string PgDatabase::Exec(const std::string& sql) const { return RunOn(server_, name_, sql, nullptr); }

std::string PgDatabase::Value(const std::string& sql) const {
    std::string value;
    const std::string why = RunOn(server_, name_, sql, &value);
    if (!why.empty()) throw std::runtime_error(why);
    return value;
}

PgLogin::PgLogin(const PgDatabase& db, const std::string& prefix) : db_(db) {
    static std::atomic<int> counter{0};
    role_ = prefix + "_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
    // A password of the test's own, never written into a connection text.
    std::random_device random;
    for (int i = 0; i < 24; ++i) password_ += "abcdefghijkmnpqrstuvwxyz23456789"[random() % 32];
    std::string why = PgAdminExec(db.Server(), "CREATE ROLE " + role_ +
                                                   " LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE PASSWORD '" +
                                                   password_ + "'");
    if (why.empty()) why = PgAdminExec(db.Server(), "ALTER DATABASE " + db.Name() + " OWNER TO " + role_);
    if (!why.empty()) throw std::runtime_error("cannot make the test login " + role_ + ": " + why);
}

PgLogin::~PgLogin() {
    try {
        db_.Exec("REASSIGN OWNED BY " + role_ + " TO " + db_.Server().user + "; DROP OWNED BY " + role_);
        PgAdminExec(db_.Server(), "DROP ROLE IF EXISTS " + role_);
    } catch (...) {
    }
}

std::string PgLogin::TcpConnectionText() const {
    return "Provider=PostgreSQL;Server=127.0.0.1," + db_.Server().port + ";Database=" + db_.Name() +
           ";User ID=" + role_;
}

void PgLogin::WritePassFile(const std::string& path) const {
    {
        std::ofstream out(path, std::ios::trunc);
        out << "127.0.0.1:" << db_.Server().port << ":" << db_.Name() << ":" << role_ << ":" << password_ << "\n";
    }
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace);
}

std::string PgAdminExec(const PgServer& server, const std::string& sql) {
    return RunOn(server, "postgres", sql, nullptr);
}

}  // namespace qel::test
