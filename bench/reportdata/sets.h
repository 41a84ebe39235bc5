#pragma once
// The account sets the report benchmarks on a server run on: a file set and
// a server set made for the same day and scale, and the login's property
// string that names each, as the console hands it to a report.
#include <libpq-fe.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "accountset/accountset.h"
#include "bench/accountsetfile.h"
#include "bench/pgcluster.h"
#include "bench/reportdata/anchors.h"
#include "cmake/testenv/pgtest.h"
#include "outside/common/props.h"

namespace rdbench {

// The day both sets are made for: yesterday, so that both hold the same
// rows (a set made for today holds the till sales up to the moment it was
// made); the reports ask for the last 30 days.
inline std::string MadeFor() { return Day(-1); }

// The login's property string for a set's connection text.
inline std::string Props(const std::string& connection) {
    outside::LoginProps p;
    p.connection = connection;
    p.userName = "administrator";
    p.userID = accountset::kAdminUserId;
    return outside::BuildPropsString(p);
}

// The file set of the scale made for MadeFor(), made once and kept in
// $QEL_BENCH_DATA (else the build folder's bench_data).
inline std::string FileSet(int scale) {
    accountset::CreateOptions options;
    options.scale = scale;
    options.today = MadeFor();
    const char* dir = std::getenv("QEL_BENCH_DATA");
    const std::filesystem::path folder = dir && *dir ? dir : QEL_BENCH_DATA_DIR;
    return bench::AccountSetFile(folder, options);
}

// libpq's connection keywords of a database of the cluster.
inline std::string ConnInfo(const qel::test::PgDatabase& db) {
    std::string info;
    for (const auto& [k, v] : db.Keywords()) info += k + "='" + v + "' ";
    return info;
}

// A server set of the scale made for MadeFor() in a new database of the
// benchmark's cluster (bench/pgcluster.h), removed with the result.
// A set in use has been through the server's own vacuum; right after the
// bulk load that vacuum would run during the timed work. It runs on a
// connection of its own: the server process that ran it keeps the vacuum's
// memory, and a statement there then takes no new page of memory where the
// same statement in another process (a report's) takes a thousand on every
// run (10211), which on a virtual machine cost as much as the statement's
// own work.
inline std::unique_ptr<qel::test::PgDatabase> ServerSet(int scale, const char* name) {
    accountset::CreateOptions options;
    options.scale = scale;
    options.today = MadeFor();
    auto db = std::make_unique<qel::test::PgDatabase>(bench::PgServer(), name);
    const auto t0 = std::chrono::steady_clock::now();
    accountset::CreateInDatabase(db->ConnectionText(), options);
    std::fprintf(stderr, "server set made in %.1f s\n",
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    const auto v0 = std::chrono::steady_clock::now();
    PGconn* vacuuming = PQconnectdb(ConnInfo(*db).c_str());
    PGresult* vacuum = PQexec(vacuuming, "VACUUM (ANALYZE)");
    const bool vacuumed = PQresultStatus(vacuum) == PGRES_COMMAND_OK;
    const std::string why = PQresultErrorMessage(vacuum);
    PQclear(vacuum);
    PQfinish(vacuuming);
    if (!vacuumed) throw std::runtime_error(why);
    std::fprintf(stderr, "server set vacuumed in %.1f s\n",
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - v0).count());
    return db;
}

}  // namespace rdbench
