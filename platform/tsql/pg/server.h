#pragma once
// The adapter's PostgreSQL target: an account set in a server's database,
// reached through libpq. The T-SQL texts are read by the one front (lexer,
// parser, T-SQL's type rules) and written as PostgreSQL's SQL; values are
// always bound, never spliced.
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/tsql/tsql.h"

namespace ado::tsql {

// The server could not be reached or refused the login. The message is
// libpq's (it never holds a password: none is handed to libpq but from its
// own places).
struct ServerOpenError : std::runtime_error {
    ServerOpenError(const std::string& message, std::string state)
        : std::runtime_error(message), sqlState(std::move(state)) {}
    std::string sqlState;
};

// Opens a session on the database libpq's keywords name (host, port,
// dbname, user, sslmode, service, connect_timeout).
std::unique_ptr<Target> OpenServer(const std::vector<std::pair<std::string, std::string>>& keywords);

// The version of the adapter's own objects in a server database (the
// schema "tsql": the text rule's collation, the types T-SQL has and
// PostgreSQL lacks, the functions the writer calls). A session whose
// database holds an older version, or none, says TextRulePending() and
// makes them on BringToTextRule().
inline constexpr int kServerLibraryVersion = 11;

// A query a session keeps prepared is sent unprepared, to be planned for its
// values on every run, once this many of its runs after the first have each
// taken kSlowRun or more (planning it is then a few per cent of a run).
inline constexpr auto kSlowRun = std::chrono::milliseconds(10);
inline constexpr int kSlowRunsToPlanEachTime = 2;

// The planner's settings a link takes where the server runs with its
// built-in ones: a sort's room and a parallel worker's start (see
// SetSessionDefaults), and an operator's price for a query the server plans
// in parallel (see PgSession::Plan).
inline constexpr const char* kLinkWorkMem = "16MB";
inline constexpr const char* kLinkOperatorCost = "0.01";
// Four times the built-in price (1000), as the link's operators are for a
// parallel query: starting workers weighs against the work as it does at
// the server's own prices.
inline constexpr const char* kLinkParallelSetupCost = "4000";
// The parallel workers running on the whole server past which a link's query
// starts none of its own (its process runs the plan alone): one query's
// worth. Where consoles run reports side by side, workers beside their
// processes do the work of a plan's parts again (each builds the tables it
// hashes) for no gain in time; 8 consoles on 8 processors answered 21 to
// 22 reports a second with workers for every query, 34 so held.
inline constexpr const char* kLinkParallelWorkers = "2";
// The other sessions' queries running on the set's database from which a
// link's query that its plan would run with workers is planned without them:
// a worker ran its share of a report's rows at a quarter to two thirds of
// the speed of one process alone (its index scan shared, measured on an idle
// server), and where consoles run reports side by side the processors it
// takes are theirs (8 consoles answered 28.8 reports a second with workers
// while fewer than kLinkParallelWorkers ran, 34.0 so held).
inline constexpr int kLinkBusyQueries = 2;

}  // namespace ado::tsql
