#pragma once
// The PostgreSQL cluster a benchmark's server account sets live on: the
// suite's when QEL_TEST_PG_HOST names one (taken as it is), else a throwaway
// one of the benchmark's own (scripts/pgcluster.sh, QEL_PGCLUSTER), removed
// at exit.
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "cmake/testenv/pgtest.h"

namespace bench {

namespace detail {

struct OwnCluster {
    std::string dir;
    OwnCluster() {
        if (const char* host = std::getenv("QEL_TEST_PG_HOST"); host && *host) return;
        dir = "/tmp/qel-pg-bench-" + std::to_string(::getpid());
        // The server's processes keep the memory they free. By default a
        // process gives freed memory back to the system and takes it again
        // page by page, and whether it does so for a statement depends on
        // what the process ran before (a process that once ran a vacuum
        // keeps its memory): measured on 10211, a thousand new pages a run
        // in one process and none in another for the same statement, which
        // on a virtual machine made the one 1.7 times the other. Kept,
        // every process runs a statement as it would after the first time.
        const std::string start = std::string("MALLOC_MMAP_THRESHOLD_=33554432 MALLOC_TRIM_THRESHOLD_=268435456 '") +
                                  QEL_PGCLUSTER + "' start " + dir + " 5432 qel >/dev/null";
        if (std::system(start.c_str()) != 0) throw std::runtime_error("the PostgreSQL cluster did not start");
        setenv("QEL_TEST_PG_HOST", dir.c_str(), 1);
        setenv("QEL_TEST_PG_PORT", "5432", 1);
        setenv("QEL_TEST_PG_USER", "qel", 1);
    }
    ~OwnCluster() {
        if (!dir.empty()) std::system((std::string("'") + QEL_PGCLUSTER + "' stop " + dir).c_str());
    }
};

}  // namespace detail

inline qel::test::PgServer& PgServer() {
    static detail::OwnCluster cluster;
    static qel::test::PgServer server = [] {
        qel::test::PgServer s;
        std::string why;
        if (!qel::test::TestPgServer(s, why)) throw std::runtime_error(why);
        return s;
    }();
    return server;
}

}  // namespace bench
