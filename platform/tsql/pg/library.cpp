// The PostgreSQL target: the adapter's own objects in a server database
// (the schema "tsql", library.sql), its version, and bringing it up to date.
#include "platform/tsql/pg/internal.h"

namespace ado::tsql::pg {

// library.sql, as the build holds it (library_sql.cpp.in).
extern const char kLibrarySql[];

namespace {

// library.sql's statements in order: each ends at a ";" outside texts,
// quoted names and dollar-quoted bodies; the comments ("--" to the end of
// the line) are left out.
std::vector<std::string> LibraryStatements() {
    std::vector<std::string> out;
    const std::string_view text = kLibrarySql;
    std::string statement;
    const auto done = [&] {
        const size_t first = statement.find_first_not_of(" \n");
        if (first != std::string::npos)
            out.push_back(statement.substr(first, statement.find_last_not_of(" \n") + 1 - first));
        statement.clear();
    };
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        size_t past = i + 1;
        if (c == '-' && text.substr(i, 2) == "--") {
            i = std::min(text.find('\n', i), text.size());
            continue;
        }
        if (c == ';') {
            done();
            ++i;
            continue;
        }
        if (c == '\'' || c == '"') {
            // (A quote doubled inside closes and opens again: the same text.)
            past = std::min(text.find(c, i + 1), text.size() - 1) + 1;
        } else if (c == '$') {
            size_t tagEnd = i + 1;
            while (tagEnd < text.size() && (std::isalpha(static_cast<unsigned char>(text[tagEnd])) || text[tagEnd] == '_'))
                ++tagEnd;
            if (tagEnd < text.size() && text[tagEnd] == '$') {
                const std::string_view tag = text.substr(i, tagEnd + 1 - i);
                const size_t close = text.find(tag, tagEnd + 1);
                past = close == std::string_view::npos ? text.size() : close + tag.size();
            }
        }
        statement.append(text.substr(i, past - i));
        i = past;
    }
    done();
    return out;
}

}  // namespace

void PgSession::ReadLibraryVersion() {
    PGresult* r = PQexec(conn_, "SELECT max(version) FROM tsql.library");
    libraryVersion_ = PQresultStatus(r) == PGRES_TUPLES_OK && !PQgetisnull(r, 0, 0) ? std::atoi(PQgetvalue(r, 0, 0)) : 0;
    PQclear(r);
    if (libraryVersion_ == 0 && PQtransactionStatus(conn_) == PQTRANS_INERROR) {
        PGresult* back = PQexec(conn_, "ROLLBACK");
        PQclear(back);
    }
    // Whether this role may make or change the library: none there yet, or
    // the role is (a member of) the one that owns it.
    r = PQexec(conn_, "SELECT COALESCE((SELECT pg_has_role(nspowner, 'USAGE') FROM pg_namespace WHERE nspname = 'tsql'), true)");
    libraryOwned_ = PQresultStatus(r) != PGRES_TUPLES_OK || PQgetvalue(r, 0, 0)[0] == 't';
    PQclear(r);
}

// The ranges of money and smallmoney as the domains' checks: a value past
// one is T-SQL's overflow.
std::vector<std::string> RangeRules() {
    std::vector<std::string> out;
    for (const bool small : {false, true}) {
        const std::string name = small ? "smallmoney" : "money";
        const Int128 lo = small ? INT32_MIN : INT64_MIN, hi = small ? INT32_MAX : INT64_MAX;
        if (!MoneyFits(lo, small) || !MoneyFits(hi, small) || MoneyFits(hi + 1, small)) throw std::logic_error("money range");
        out.push_back("DO $$ BEGIN IF EXISTS (SELECT 1 FROM pg_constraint WHERE contypid = 'tsql." + name +
                      "'::regtype AND conname = 'in_range') THEN ALTER DOMAIN tsql." + name +
                      " DROP CONSTRAINT in_range; END IF; END $$");
        out.push_back("ALTER DOMAIN tsql." + name + " ADD CONSTRAINT in_range CHECK (VALUE IS NULL OR VALUE BETWEEN " +
                      DecimalText(lo, 4) + " AND " + DecimalText(hi, 4) + " OR tsql.error(8115, " +
                      PgText("Arithmetic overflow error converting expression to data type " + name + ".") +
                      ", false))");
    }
    return out;
}

void PgSession::BringToTextRule() {
    if (!TextRulePending()) return;
    // A role that does not own the library (a console's, given only what its
    // work needs) works with it as it stands: the set's owner brings it up to
    // date at its next connection.
    if (!libraryOwned_) {
        libraryVersion_ = kServerLibraryVersion;
        return;
    }
    AllOrNothing([&] {
        // (Objects already there are kept: the server's notice of each is
        // no news to whoever made the set.)
        Plain("SET LOCAL client_min_messages = warning");
        static const std::vector<std::string> library = LibraryStatements();
        for (const std::string& sql : library) Plain(sql);
        for (const std::string& sql : RangeRules()) Plain(sql);
        Plain("DELETE FROM tsql.library");
        std::vector<Bound> v{{false, std::to_string(kServerLibraryVersion)}};
        Run("INSERT INTO tsql.library (version) VALUES ($1::int)", v, nullptr, nullptr, "");
    });
    libraryVersion_ = kServerLibraryVersion;
}

}  // namespace ado::tsql::pg
