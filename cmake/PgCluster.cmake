# The test suite's throwaway PostgreSQL clusters: ctest starts one (the test
# pg_cluster_start) before the first test that needs it and stops and removes
# it (pg_cluster_stop) after the last, also when a test fails, and also for
# `ctest -R <one test>`. Each ctest run has a cluster of its own, so two runs
# of one build folder at once (a developer's and an editor's) never meet: its
# folder, under /tmp so that the unprivileged user a root run hands it to can
# reach it and the socket's path stays short, is named after the build folder
# and the ctest process of the run (<prefix>-<pid of ctest>), which starts
# both the fixture's scripts and the tests. A cluster whose ctest run is gone
# (killed outright) is removed by the next run's start and by ./test when it
# is interrupted (the prefix is in pgcluster.dir in the build folder).
#
# qel_needs_pg_cluster(<test>) gives a test program the cluster: the prefix
# in QEL_TEST_PG_RUN (cmake/testenv/pgtest.cpp finds the run's folder, the
# socket's, and sets QEL_TEST_PG_HOST to it) and QEL_TEST_PG_USER (a
# superuser, trusted on that socket; tests make and drop databases of their
# own). It also listens on 127.0.0.1, for tests of several machines, on a port
# that it finds free when it starts (several clusters run at once on one
# machine) and writes to the file "port" in its folder; the socket has the
# same number. Without PostgreSQL's server programs the test gets
# QEL_TEST_PG_MISSING, the reason it skips.
set(QEL_PG_PORT tcp)
set(QEL_PG_USER qel)
set(QEL_PG_DIR "")
if(NOT TARGET PkgConfig::LIBPQ)
  pkg_check_modules(LIBPQ IMPORTED_TARGET libpq)
endif()
file(GLOB QEL_PG_INITDBS /usr/lib/postgresql/*/bin/initdb)
if(QEL_PG_INITDBS)
  list(SORT QEL_PG_INITDBS COMPARE NATURAL)
  list(GET QEL_PG_INITDBS -1 QEL_PG_INITDB)
  get_filename_component(QEL_PG_BINDIR ${QEL_PG_INITDB} DIRECTORY)
  string(SHA1 QEL_PG_HASH "${CMAKE_BINARY_DIR}")
  string(SUBSTRING "${QEL_PG_HASH}" 0 12 QEL_PG_HASH)
  set(QEL_PG_DIR /tmp/qel-pg-${QEL_PG_HASH})
endif()
file(WRITE ${CMAKE_BINARY_DIR}/pgcluster.dir "${QEL_PG_DIR}\n")

if(QEL_BUILD_TESTS AND QEL_PG_DIR)
  add_test(NAME pg_cluster_start
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/pgcluster.sh start-run ${QEL_PG_DIR} ${QEL_PG_PORT} ${QEL_PG_USER}
                   ${QEL_PG_BINDIR})
  add_test(NAME pg_cluster_stop COMMAND ${PROJECT_SOURCE_DIR}/scripts/pgcluster.sh stop-run ${QEL_PG_DIR} ${QEL_PG_BINDIR})
  # Ten minutes: a bound only for a cluster that hangs. A busy machine's
  # initdb and start take more than a minute.
  set_tests_properties(pg_cluster_start PROPERTIES FIXTURES_SETUP pg_cluster TIMEOUT 600)
  set_tests_properties(pg_cluster_stop PROPERTIES FIXTURES_CLEANUP pg_cluster TIMEOUT 600)
endif()

# A test's own database on the suite's cluster (cmake/testenv/pgtest.h).
if(QEL_BUILD_TESTS AND TARGET PkgConfig::LIBPQ AND NOT TARGET qel_pg_testenv)
  add_library(qel_pg_testenv STATIC ${PROJECT_SOURCE_DIR}/cmake/testenv/pgtest.cpp)
  target_include_directories(qel_pg_testenv PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(qel_pg_testenv PUBLIC PkgConfig::LIBPQ GTest::gtest)
endif()

function(qel_needs_pg_cluster name)
  if(NOT QEL_BUILD_TESTS)
    return()
  endif()
  qel_test_entries(entries ${name})
  if(NOT entries)
    set(entries ${name})
  endif()
  if(QEL_PG_DIR)
    set_property(TEST ${entries} APPEND PROPERTY FIXTURES_REQUIRED pg_cluster)
    set_property(TEST ${entries} APPEND PROPERTY ENVIRONMENT
                 QEL_TEST_PG_RUN=${QEL_PG_DIR} QEL_TEST_PG_USER=${QEL_PG_USER})
  else()
    set_property(TEST ${entries} APPEND PROPERTY ENVIRONMENT
                 "QEL_TEST_PG_MISSING=PostgreSQL's server programs (package postgresql) are not installed")
  endif()
endfunction()

# qel_server_set_test(<name> SOURCES ... LIBS ... DEPENDS ...): a test program
# over an account set in a database of the suite's cluster; built with
# QEL_TEST_SERVER_SET, the fixtures that read it make their demo account set
# there instead of in a file. Nothing without the test cluster's support.
function(qel_server_set_test name)
  if(NOT TARGET qel_pg_testenv)
    return()
  endif()
  qel_test(${name} ${ARGN})
  if(TARGET ${name})
    target_link_libraries(${name} PRIVATE qel_pg_testenv)
    target_compile_definitions(${name} PRIVATE QEL_TEST_SERVER_SET)
    qel_needs_pg_cluster(${name})
  endif()
endfunction()
