// The suite's PostgreSQL cluster, as the server tests rely on it: reached on
// the socket in its own folder as a trusted superuser, other roles held to
// their passwords, and a test's database its own and gone afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "cmake/testenv/pgtest.h"

namespace {

TEST(PgCluster, ListensOnItsOwnSocketAndOnLoopbackOnly) {
    QEL_PG_DATABASE_OR_SKIP(db, "cluster");
    struct stat st {};
    const std::string socket = db.Server().host + "/.s.PGSQL." + db.Server().port;
    ASSERT_EQ(::stat(socket.c_str(), &st), 0) << socket;
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // TCP only on 127.0.0.1 (the tests of several machines), at the port it
    // found free, where even its superuser gives a password.
    EXPECT_EQ(db.Value("SHOW listen_addresses"), "127.0.0.1");
    EXPECT_EQ(db.Value("SHOW port"), db.Server().port);
    const std::string tcp = "psql -X -q -w -c 'select 1' 'host=127.0.0.1 port=" + db.Server().port +
                            " dbname=" + db.Name() + " user=" + db.Server().user + "' >/dev/null 2>&1";
    EXPECT_NE(std::system(tcp.c_str()), 0);
    EXPECT_EQ(db.Value("SHOW unix_socket_directories"), db.Server().host);
    EXPECT_EQ(db.Value("SELECT current_database()"), db.Name());
    EXPECT_EQ(db.Value("SELECT rolsuper::text FROM pg_roles WHERE rolname = current_user"), "true");
    // The server is never root's: PostgreSQL refuses that, and a throwaway
    // cluster must not need it.
    EXPECT_NE(db.Value("SELECT pg_catalog.pg_get_userbyid(datdba) FROM pg_database WHERE datname = 'template1'"), "");
}

TEST(PgCluster, OtherRolesGiveTheirPassword) {
    QEL_PG_DATABASE_OR_SKIP(db, "cluster");
    const std::string role = "pw_" + db.Name();
    ASSERT_EQ(qel::test::PgAdminExec(db.Server(), "CREATE ROLE " + role + " LOGIN PASSWORD 'right-one'"), "");
    const std::string base = "host=" + db.Server().host + " port=" + db.Server().port + " dbname=" + db.Name() +
                             " user=" + role;
    for (const auto& [password, ok] : {std::pair{"right-one", true}, {"wrong-one", false}, {"", false}}) {
        const std::string cmd = "PGPASSWORD='" + std::string(password) + "' psql -X -q -w -c 'select 1' '" + base +
                                "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()) == 0, ok) << password;
    }
    EXPECT_EQ(qel::test::PgAdminExec(db.Server(), "DROP ROLE " + role), "");
}

TEST(PgCluster, ATestsDatabaseIsDroppedAfterIt) {
    std::string name;
    {
        QEL_PG_DATABASE_OR_SKIP(db, "cluster");
        name = db.Name();
        ASSERT_EQ(db.Exec("CREATE TABLE t (a int)"), "");
    }
    qel::test::PgServer server;
    std::string why;
    ASSERT_TRUE(qel::test::TestPgServer(server, why));
    qel::test::PgDatabase other(server, "cluster");
    EXPECT_EQ(other.Value("SELECT count(*) FROM pg_database WHERE datname = '" + name + "'"), "0");
}

}  // namespace
