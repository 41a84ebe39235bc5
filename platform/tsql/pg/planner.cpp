// The PostgreSQL target: the settings a link takes for the planner, the
// statements a session keeps prepared, and what a query needs of the
// planner (its operators' price, groups found by sorting).
#include "platform/tsql/pg/internal.h"

namespace ado::tsql::pg {

// Dates and numbers as the adapter reads them, whatever the server's
// defaults: set on every link to the server, the first and any made again.
PlannerOwned SetSessionDefaults(PGconn* c) {
    // The planner's compiling of expressions costs more than the adapter's
    // statements of a report gain from it. A report's rows are sorted with
    // the text rule's keys beside them: where the server still runs with its
    // built-in 4 MB for a sort, a link takes 16 MB, so that a month's lines
    // are sorted in memory. Starting a parallel worker is priced at
    // kLinkParallelSetupCost, four times the built-in price, as the link's
    // operators are for a query it plans in parallel (see PgSession::Plan):
    // at the built-in price a query of a few milliseconds went parallel, and
    // its workers' start (20 to 30 ms each, measured on a virtual machine)
    // cost more than they saved. A query starts workers only while fewer than
    // kLinkParallelWorkers run on the server. A value the administrator has
    // set (in the configuration, for the database or the role) is kept. (One
    // round trip.)
    const std::string sql = std::string("SET DateStyle = 'ISO, YMD'; SET TimeZone = 'UTC'; SET extra_float_digits = 3; "
                                        "SET standard_conforming_strings = on; SET jit = off; "
                                        "SELECT (SELECT set_config(name, '") +
                            kLinkWorkMem +
                            "', false) FROM pg_settings WHERE name = 'work_mem' AND source = 'default'), "
                            "(SELECT source = 'default' FROM pg_settings WHERE name = 'cpu_operator_cost'), "
                            "(SELECT source = 'default' FROM pg_settings WHERE name = 'enable_hashagg'), "
                            "(SELECT set_config(name, '" +
                            kLinkParallelSetupCost +
                            "', false) FROM pg_settings WHERE name = 'parallel_setup_cost' AND source = 'default'), "
                            "(SELECT set_config(name, '" +
                            kLinkParallelWorkers +
                            "', false) FROM pg_settings WHERE name = 'max_parallel_workers' AND source = 'default'), "
                            "(SELECT source = 'default' FROM pg_settings WHERE name = 'max_parallel_workers_per_gather')";
    PGresult* r = PQexec(c, sql.c_str());
    PlannerOwned owned;
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) {
        owned.price = std::strcmp(PQgetvalue(r, 0, 1), "t") == 0;
        owned.hashing = std::strcmp(PQgetvalue(r, 0, 2), "t") == 0;
        owned.workers = std::strcmp(PQgetvalue(r, 0, 5), "t") == 0;
    }
    PQclear(r);
    return owned;
}

// Whether a statement begins (past the spaces and parentheses before its
// first word) with one of words.
bool BeginsWith(const std::string& sql, std::initializer_list<std::string_view> words) {
    size_t at = 0;
    while (at < sql.size() && (sql[at] == ' ' || sql[at] == '(' || sql[at] == '\n')) ++at;
    const std::string_view head = std::string_view(sql).substr(at);
    for (std::string_view word : words)
        if (head.substr(0, word.size()) == word) return true;
    return false;
}

// Whether a statement is a query or a change of rows (not a definition or a
// setting).
bool IsQueryOrChange(const std::string& sql) {
    return BeginsWith(sql, {"SELECT ", "INSERT ", "UPDATE ", "DELETE ", "WITH "});
}

// Whether the server may plan a statement in parallel: a query, or one
// that makes a table of its rows; nothing else that changes rows.
static bool PlannedRead(const std::string& sql) {
    return BeginsWith(sql, {"SELECT ", "WITH "}) ||
           (BeginsWith(sql, {"CREATE TEMP TABLE ", "CREATE TABLE "}) && sql.find(" AS SELECT ") != std::string::npos);
}

bool PgSession::GoesAsItIs(const std::string& sql, size_t hash) const {
    // (As Plan and Prepared would find it.)
    if ((owned_.price || owned_.hashing) && PlannedRead(sql)) {
        const std::optional<Planning> known = learnt_->PlanOf(hash);
        // (A query planned with workers asks first how busy the server is.)
        if (!known || known->priceUp != planning_.priceUp || known->sortGroups != planning_.sortGroups ||
            (known->parallel && owned_.workers))
            return false;
    }
    if (!IsQueryOrChange(sql) || prepared_.count(sql)) return true;
    if (auto slow = slowRuns_.find(hash); slow != slowRuns_.end() && slow->second >= kSlowRunsToPlanEachTime) return true;
    return seen_.count(hash) == 0;
}

// Only queries and changes of rows are kept, from their second run: a
// definition or a setting is run once, and a text the server refuses is
// not kept.
std::string PgSession::Prepared(const std::string& sql, size_t hash, int params, bool guard) {
    if (!IsQueryOrChange(sql)) return {};
    if (auto slow = slowRuns_.find(hash); slow != slowRuns_.end() && slow->second >= kSlowRunsToPlanEachTime) return {};
    if (auto it = prepared_.find(sql); it != prepared_.end()) return it->second;
    constexpr size_t kSeen = 4096;
    if (seen_.size() >= kSeen) seen_.clear();
    if (seen_.insert(hash).second) return {};
    // A session keeps a bounded number (a report's statement and its plan
    // take the server's memory); the oldest are let go together.
    constexpr size_t kKept = 64;
    if (prepared_.size() >= kKept) {
        PQclear(PQexec(conn_, "DEALLOCATE ALL"));
        prepared_.clear();
        stampPrepared_ = false;
        looks_.clear();
    }
    const std::string name = "tsql_" + std::to_string(++preparedSerial_);
    if (!PQsendPrepare(conn_, name.c_str(), sql.c_str(), params, nullptr)) return {};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit_);
    bool cancelled = false, ok = Await(deadline, cancelled);
    while (PGresult* r = PQgetResult(conn_)) {
        ok = ok && PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
    }
    if (ok) return prepared_[sql] = name;
    // Refused: run as it stands, so that the failure is read as any other's
    // (a transaction's statement from its savepoint, untouched).
    if (guard && PQstatus(conn_) == CONNECTION_OK) PQclear(PQexec(conn_, "ROLLBACK TO SAVEPOINT tsql_statement"));
    return {};
}

// The adapter writes T-SQL's rules as expressions (a text's key, a
// decimal's steps), each dearer than the operator the planner prices at its
// built-in 0.0025. Priced at kLinkOperatorCost, a query over many rows is
// planned in parallel, its workers sorting, and the plan works out the
// sort's keys once, where the workers sort, rather than once more for every
// row after them. Its workers are priced alike (kLinkParallelSetupCost, set
// for the session), so that a query goes parallel only where its work
// outweighs their start. A query that is not planned in parallel at that price
// keeps the server's, at which a report over a few bills finds them by their
// keys. And the server hashes a text under the rule by the whole of its
// collation key, several times the cost of comparing two: a query whose plan
// hashes its groups by two or more texts under the rule finds them by
// sorting instead. What a query needs is read once for its text (from its
// plan for the first values given); the settings are changed only outside a
// transaction (where a rollback would undo them), as a query needs them,
// and only those the server runs with as built in.
void PgSession::Plan(const std::string& sql, size_t hash, const std::vector<const char*>& values) {
    if (!(owned_.price || owned_.hashing) || !PlannedRead(sql)) return;
    const auto apply = [&](Planning want) {
        std::string sets;
        if (want.priceUp != planning_.priceUp) {
            sets += want.priceUp ? std::string("SET cpu_operator_cost = ") + kLinkOperatorCost + "; "
                                 : "RESET cpu_operator_cost; ";
        }
        if (want.sortGroups != planning_.sortGroups)
            sets += want.sortGroups ? "SET enable_hashagg = off; " : "RESET enable_hashagg; ";
        // A query planned with workers starts them only while the set's
        // server is not busy with other sessions' queries to it (see
        // kLinkBusyQueries); else it is planned without (the count read in
        // the same round trip as the settings).
        const bool askBusy = want.parallel && owned_.workers;
        if (askBusy) {
            sets += std::string("SELECT set_config(name, CASE WHEN (SELECT count(*) FROM pg_stat_activity WHERE "
                                "datname = current_database() AND state = 'active' AND backend_type = 'client backend' "
                                "AND pid <> pg_backend_pid()) "
                                ">= ") +
                    std::to_string(kLinkBusyQueries) +
                    " THEN '0' ELSE reset_val END, false) FROM pg_settings WHERE name = "
                    "'max_parallel_workers_per_gather'";
        } else {
            want.alone = false;
            if (planning_.alone) sets += "RESET max_parallel_workers_per_gather; ";
        }
        if (!sets.empty()) {
            PGresult* r = PQexec(conn_, sets.c_str());
            if (askBusy)
                want.alone = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 &&
                             std::strcmp(PQgetvalue(r, 0, 0), "0") == 0;
            PQclear(r);
        }
        planning_ = want;
    };
    std::optional<Planning> known = learnt_->PlanOf(hash);
    if (!known) {
        // Planned at the link's price and with hashing in a transaction of
        // its own, which does not wait for another's lock on a table (the
        // query waits, as any does, when it runs).
        std::string begin = "BEGIN; SET LOCAL lock_timeout = 100; ";
        if (owned_.price) begin += std::string("SET LOCAL cpu_operator_cost = ") + kLinkOperatorCost + "; ";
        if (owned_.hashing) begin += "SET LOCAL enable_hashagg = on; ";
        if (planning_.alone) begin += "SET LOCAL max_parallel_workers_per_gather = DEFAULT; ";
        PQclear(PQexec(conn_, begin.c_str()));
        PGresult* plan = PQexecParams(conn_, ("EXPLAIN " + sql).c_str(), int(values.size()), nullptr, values.data(),
                                      nullptr, nullptr, 0);
        const bool planned = PQresultStatus(plan) == PGRES_TUPLES_OK;
        Planning want;
        for (int row = 0; planned && row < PQntuples(plan); ++row) {
            const std::string_view line = PQgetvalue(plan, row, 0);
            // (A node's name is followed by its costs.)
            if (line.find("Gather  (") != std::string_view::npos || line.find("Gather Merge  (") != std::string_view::npos) {
                want.priceUp = owned_.price;
                want.parallel = true;
            }
            // (A text's key under the rule is worked out from its length in bytes.)
            if (line.find("HashAggregate  (") != std::string_view::npos && row + 1 < PQntuples(plan)) {
                const std::string_view keys = PQgetvalue(plan, row + 1, 0);
                size_t texts = 0;
                for (size_t k = keys.find("octet_length("); k != std::string_view::npos;
                     k = keys.find("octet_length(", k + 1))
                    ++texts;
                if (keys.find("Group Key:") != std::string_view::npos && texts >= 2) want.sortGroups = owned_.hashing;
            }
        }
        PQclear(plan);
        PQclear(PQexec(conn_, planned ? "COMMIT" : "ROLLBACK"));
        // (A query the server refuses says why when it runs; one that met a
        // lock is read again on its next run.)
        if (!planned) return apply(Planning{});
        learnt_->KeepPlan(hash, want);
        known = want;
    }
    apply(*known);
}

}  // namespace ado::tsql::pg
