// The PostgreSQL target's session, its link: a link taken again (reset,
// revived, readied without waiting), what its statements have learnt and
// share with the process's other links to the set, the catalog of the tables
// it reads, bulk loading, and opening a server. The batches and statements
// the session runs are in session.cpp.
#include "platform/tsql/pg/internal.h"

namespace ado::tsql::pg {

void PgSession::Raise(const std::string& english, const std::string& statement, int number, const std::string& state) {
    lastError_.message = ServerMessage(english);
    lastError_.detail = lastError_.message == english ? std::string() : english;
    lastError_.statement = statement;
    lastError_.nativeError = 0;
    lastError_.number = number;
    lastError_.severity = 0;
    lastError_.number = ErrorNumber(lastError_);
    lastError_.sqlState = state;
    std::string desc = lastError_.message;
    if (!statement.empty()) desc += "\nSQL: " + statement;
    throw vb::Error(kErrCommand, "PostgreSQL", desc);
}

void PgSession::Relink(const std::string& statement) {
    Settle();
    // A server that went away while the session was idle said so on the
    // link before closing it: read, so that the link is known broken before
    // a statement is sent on it (and sent on a new one when the server is back).
    for (int reads = 0; reads < 4 && PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) == PQTRANS_IDLE;
         ++reads) {
        pollfd p{PQsocket(conn_), POLLIN, 0};
        if (poll(&p, 1, 0) <= 0 || !PQconsumeInput(conn_)) break;
    }
    if (PQstatus(conn_) != CONNECTION_BAD) return;
    // A transaction lost with the link is ended by its caller first.
    if (lostTransaction_) Raise(kTransactionLost, statement, 0, "08006");
    if (tranCount_ > 0) LinkLost(statement);
    PQreset(conn_);
    if (PQstatus(conn_) != CONNECTION_OK) Raise(kServerGone, statement, 0, "08001");
    owned_ = SetSessionDefaults(conn_);
    planning_ = Planning{};
    // What the session knew of the old link (its #temporary tables and
    // prepared statements went with it).
    tables_.clear();
    origins_.clear();
    prepared_.clear();
    stampPrepared_ = false;
    looks_.clear();
    written_.clear();
}

// The catalog's look at the tables the process's links have read: each
// one's row of pg_class (it changes when the table is renamed, given a
// column or rewritten, and goes with the table) and its columns (they change
// when a column is dropped, renamed or retyped): the row versions of the
// catalog's rows, summed for each table. (A table made since is not looked
// for: nothing the process knows names a table that was not there when it
// read the name, and a name that found one of the adapter's own catalog
// views is read again at every take; see Reset.) A link owes a look at
// every take (Revive): a query written before goes to the server with a
// look at its own tables alone, in one write (see Run); anything else
// sends the look at all of them first (Settle). Kept prepared on the link:
// the look at all for any tables ($1: their oids), a query's own for its
// tables written out (the server plans a short list written out once, where
// it planned one given as a value anew at every run). The look at all reads
// the catalog's rows for all the oids at once, through the whole of
// pg_class; a query's own fetches each of its tables' rows by its oid, which
// for a report's few tables costs the server two thirds of that.
static constexpr const char* kStampName = "tsql_catalog_stamp";

static std::string StampSql(const std::string& oids) {
    return "SELECT (SELECT coalesce(string_agg(oid::bigint || '=' || xmin::text::bigint, ',' ORDER BY oid), '') "
           "FROM pg_class WHERE oid = ANY (" + oids + "::oid[])) || '|' || (SELECT coalesce(string_agg(attrelid::bigint "
           "|| '=' || v, ',' ORDER BY attrelid), '') FROM (SELECT attrelid, sum(xmin::text::bigint) AS v FROM "
           "pg_attribute WHERE attrelid = ANY (" + oids + "::oid[]) AND attnum > 0 AND NOT attisdropped GROUP BY "
           "attrelid) AS a)";
}

// The same answer, each table's rows fetched by its oid.
static std::string OwnLookSql(const std::string& oids) {
    return "SELECT (SELECT coalesce(string_agg(o::bigint || '=' || (SELECT xmin::text::bigint FROM pg_class WHERE oid "
           "= o), ',' ORDER BY o), '') FROM unnest(" + oids + "::oid[]) AS o) || '|' || (SELECT coalesce(string_agg("
           "o::bigint || '=' || (SELECT sum(xmin::text::bigint) FROM pg_attribute WHERE attrelid = o AND attnum > 0 "
           "AND NOT attisdropped), ',' ORDER BY o), '') FROM unnest(" + oids + "::oid[]) AS o)";
}

bool PgSession::AskStamp() {
    if (!stampPrepared_) {
        PGresult* r = PQprepare(conn_, kStampName, StampSql("$1").c_str(), 1, nullptr);
        stampPrepared_ = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
    }
    // (Not asked, the session's knowledge is forgotten at the next Settle.)
    std::string oids;
    learnt_->Reading(oids, asked_);
    const char* values[1] = {oids.c_str()};
    stampAsked_ = stampPrepared_ && PQsendQueryPrepared(conn_, kStampName, 1, values, nullptr, nullptr, 0);
    stampPending_ = true;
    lookOwed_ = false;
    return true;
}

std::string PgSession::SendOwnLook(const std::vector<unsigned long long>& oids, std::string& expected) {
    if (!learnt_->Expect(oids, expected)) return {};
    std::string list = "'{";
    for (unsigned long long oid : oids) list += (list.size() > 2 ? "," : "") + std::to_string(oid);
    list += "}'";
    lookSent_ = list;
    lookPrepare_ = false;
    auto it = looks_.find(list);
    if (it == looks_.end()) {
        // (A link keeps a bounded number; past it, a query's look is the
        // look at all.)
        constexpr size_t kLooks = 64;
        if (looks_.size() >= kLooks) return {};
        const std::string name = "tsql_look_" + std::to_string(++lookSerial_);
        if (!PQsendPrepare(conn_, name.c_str(), OwnLookSql(list).c_str(), 0, nullptr)) return {};
        it = looks_.emplace(list, name).first;
        lookPrepare_ = true;
    }
    if (!PQsendQueryPrepared(conn_, it->second.c_str(), 0, nullptr, nullptr, nullptr, 0)) return {};
    return it->second;
}

bool PgSession::ReadOwnLook(const std::string& expected) {
    bool answered = true;
    std::string answer;
    // (Its statement made first, where the link had not made it yet.)
    for (int results = lookPrepare_ ? 2 : 1; results > 0; --results) {
        for (;;) {
            PGresult* r = PQgetResult(conn_);
            if (!r) break;
            const ExecStatusType status = PQresultStatus(r);
            if (results == 1 && status == PGRES_TUPLES_OK && PQntuples(r) == 1) answer = PQgetvalue(r, 0, 0);
            else if (!(results == 2 && status == PGRES_COMMAND_OK)) answered = false;
            PQclear(r);
        }
    }
    // (A look that failed is made again next time.)
    if (!answered) looks_.erase(lookSent_);
    lookPrepare_ = false;
    return Looked(answered && !answer.empty(), answer, expected);
}

bool PgSession::Looked(bool answered, const std::string& answer, const std::string& expected) {
    // Tables changed since the process's last look, through another link
    // of this process or by another program: what was read of them is read
    // again (the process's knowledge, and the session's own where the
    // process's has changed since). (A look that failed forgets all; the
    // link itself is looked at before the next statement.)
    const uint64_t generation = learnt_->Look(answered, answer, expected, TablesChanged().load());
    const bool forgot = generation != catalogSeen_;
    if (forgot) {
        Forget();
        origins_.clear();
    }
    catalogSeen_ = generation;
    return forgot;
}

void PgSession::AbandonPipeline() {
    if (PQpipelineStatus(conn_) != PQ_PIPELINE_OFF) PQpipelineSync(conn_);
    EndPipeline();
}

void PgSession::EndPipeline() {
    if (PQpipelineStatus(conn_) == PQ_PIPELINE_OFF) return;
    for (int none = 0; PQstatus(conn_) == CONNECTION_OK && !PQexitPipelineMode(conn_) && none < 8;) {
        PGresult* r = PQgetResult(conn_);
        if (r) PQclear(r);
        else ++none;
    }
}

bool PgSession::Settle() {
    if (!stampPending_) return false;
    // (The look owed at the take goes now.)
    if (lookOwed_) AskStamp();
    stampPending_ = false;
    std::string answer;
    bool answered = stampAsked_;
    while (stampAsked_) {
        PGresult* r = PQgetResult(conn_);
        if (!r) break;
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) {
            answer = PQgetvalue(r, 0, 0);
        } else {
            answered = false;
        }
        PQclear(r);
    }
    stampAsked_ = false;
    return Looked(answered && !answer.empty(), answer, asked_);
}

std::shared_ptr<PgSession::Learnt> PgSession::LearntOf(PGconn* c) {
    static std::mutex lock;
    static auto* sets = new std::map<std::string, std::weak_ptr<Learnt>>;
    const auto text = [](const char* v) { return std::string(v ? v : ""); };
    const std::string key = text(PQhost(c)) + '\x1f' + text(PQport(c)) + '\x1f' + text(PQdb(c)) + '\x1f' + text(PQuser(c));
    std::lock_guard<std::mutex> hold(lock);
    for (auto it = sets->begin(); it != sets->end();) it = it->second.expired() ? sets->erase(it) : std::next(it);
    std::shared_ptr<Learnt> learnt = (*sets)[key].lock();
    if (!learnt) (*sets)[key] = learnt = std::make_shared<Learnt>();
    return learnt;
}

bool PgSession::Reset() {
    // (A look owed and not sent is owed again at the next take.)
    if (lookOwed_) stampPending_ = lookOwed_ = false;
    Settle();
    if (tranCount_ > 0 || lostTransaction_ || guard_ != Guard::Off || PQstatus(conn_) != CONNECTION_OK ||
        PQtransactionStatus(conn_) != PQTRANS_IDLE)
        return false;
    // The link's #temporary tables, its last identity and its first day of
    // the week go: sent, not waited for (the next take of the link reads
    // the answer, by when the server has long done it). What it read of
    // the adapter's own views goes too (see ReadTables).
    if (!PQsendQuery(conn_, dateFirstSet_ ? "DISCARD TEMP; DISCARD SEQUENCES; SET tsql.datefirst = ''"
                                          : "DISCARD TEMP; DISCARD SEQUENCES"))
        return false;
    dateFirstSet_ = false;
    bool temp = false;
    for (auto it = tables_.begin(); it != tables_.end();) {
        if ((!it->first.empty() && it->first[0] == '#') || (it->second && it->second->schema == "tsql")) {
            it = tables_.erase(it);
            temp = true;
        } else {
            ++it;
        }
    }
    if (temp) written_.clear();
    static_cast<ErrorFlow&>(*this) = ErrorFlow{};
    lastError_ = SqlError{};
    vars.clear();
    positional.clear();
    rowCount = 0;
    identity.reset();
    tableVariables_.clear();
    savepoints_.clear();
    observer_ = nullptr;
    return true;
}

bool PgSession::Revive() {
    // A server that went away while the link was kept said so on it.
    for (int reads = 0; reads < 4 && PQstatus(conn_) == CONNECTION_OK; ++reads) {
        pollfd p{PQsocket(conn_), POLLIN, 0};
        if (poll(&p, 1, 0) <= 0 || !PQconsumeInput(conn_)) break;
    }
    if (PQstatus(conn_) != CONNECTION_OK) return false;
    // The reset sent when the link was kept, done.
    bool reset = true;
    while (PGresult* r = PQgetResult(conn_)) {
        reset = reset && PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
    }
    if (!reset || PQstatus(conn_) != CONNECTION_OK || PQtransactionStatus(conn_) != PQTRANS_IDLE) return false;
    // A look at the catalog is owed before the link's first use (see
    // StampSql).
    stampPending_ = lookOwed_ = true;
    stampAsked_ = false;
    return true;
}

// RAISERROR: severity up to 10 is a message only; from 11 an error, its
// text the script's own (not put into the server's words).
void PgSession::Raiserror(const Stmt& st, const std::string& stmtText) {
    const std::vector<Expr>& a = st.values[0];
    std::vector<const Expr*> args{&a[0]};
    for (size_t i = 3; i < a.size(); ++i) args.push_back(&a[i]);
    const std::optional<std::string> message = Evaluate("tsql_raiserror_text", args, "");
    const vb::Variant severity = Scalar(a[1], stmtText);
    const int64_t level = severity.IsNull() ? 16 : int64_t(severity.ToDouble());
    if (level <= 10) return;
    const vb::Variant state = Scalar(a[2], stmtText);
    lastError_ = SqlError{};
    lastError_.message = message.value_or(std::string());
    lastError_.statement = stmtText;
    lastError_.nativeError = 50000;
    lastError_.number = 50000;
    lastError_.state = state.IsNull() ? 1 : int(state.ToDouble());
    lastError_.severity = int(std::min<int64_t>(level, 25));
    throw vb::Error(kErrCommand, "PostgreSQL",
                    lastError_.message + (stmtText.empty() ? "" : "\nSQL: " + stmtText));
}

const ServerTable* PgSession::Table(const std::string& name) {
    const ServerTable* t = FindTable(name);
    if (touched_) touched_->push_back(t ? t->oid : 0);
    return t;
}

const ServerTable* PgSession::FindTable(const std::string& name) {
    Settle();
    const std::string key = Lower(name);
    if (auto it = tables_.find(key); it != tables_.end()) return it->second.get();
    // (A #temporary table is the link's own.)
    if (name.empty() || name[0] != '#')
        if (std::shared_ptr<const ServerTable> t = learnt_->TableOf(key, catalogSeen_))
            return (tables_[key] = std::move(t)).get();
    ReadTables({name});
    auto it = tables_.find(key);
    return it == tables_.end() ? nullptr : it->second.get();
}

void PgSession::ReadTables(const std::vector<std::string>& names) {
    // The array's text of the names not known yet (each quoted, its quotes
    // and backslashes escaped).
    std::string list;
    std::set<std::string> asked;
    for (const std::string& name : names) {
        const std::string key = Lower(name);
        if (tables_.count(key) || !asked.insert(key).second) continue;
        if (name.empty() || name[0] != '#')
            if (std::shared_ptr<const ServerTable> t = learnt_->TableOf(key, catalogSeen_)) {
                tables_[key] = std::move(t);
                continue;
            }
        list += list.empty() ? "{\"" : ",\"";
        for (char c : name) {
            if (c == '"' || c == '\\') list += '\\';
            list += c;
        }
        list += '"';
    }
    if (list.empty()) return;
    list += '}';
    Relink(names.front());
    // A #temporary table is the session's own; others are in the search
    // path. Each name's first table in that order is the one it names.
    static const char* sql =
        "SELECT c.relname, a.attname, format_type(a.atttypid, a.atttypmod), c.relnamespace = 'tsql'::regnamespace, "
        "col_description(c.oid, a.attnum), a.attcollation = 'pg_catalog.\"C\"'::regcollation, "
        "EXISTS (SELECT 1 FROM pg_depend d JOIN pg_index i ON i.indexrelid = d.objid WHERE d.refclassid = "
        "'pg_class'::regclass AND d.refobjid = c.oid AND d.refobjsubid = a.attnum AND d.classid = "
        "'pg_class'::regclass AND i.indexprs IS NOT NULL), a.attidentity <> '', c.oid::bigint, "
        "a.xmin::text::bigint, c.relnamespace = pg_my_temp_schema(), n.name, c.xmin::text::bigint "
        "FROM unnest($1::text[]) AS n(name) JOIN pg_class c ON lower(c.relname) = lower(n.name) "
        "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
        "WHERE c.relkind IN ('r', 'v', 'p') "
        "AND (c.relnamespace = pg_my_temp_schema() OR c.relnamespace = current_schema()::regnamespace "
        "OR (c.relnamespace = to_regnamespace('tsql') AND c.relname IN ('sysobjects', 'syscolumns'))) "
        "ORDER BY n.name, c.relnamespace = pg_my_temp_schema() DESC, c.relnamespace = to_regnamespace('tsql'), "
        "c.oid, a.attnum";
    const char* values[1] = {list.c_str()};
    PGresult* r = PQexecParams(conn_, sql, 1, nullptr, values, nullptr, nullptr, 0);
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        PQclear(r);
        if (PQstatus(conn_) == CONNECTION_BAD) LinkLost(names.empty() ? std::string() : names.front());
        return;
    }
    // (What is read outside a transaction is as every link sees it: kept
    // for the process's links.)
    const bool shared = tranCount_ == 0 && PQtransactionStatus(conn_) == PQTRANS_IDLE;
    for (int i = 0; i < PQntuples(r);) {
        const std::string asked = PQgetvalue(r, i, 11), oid = PQgetvalue(r, i, 8);
        auto t = std::make_shared<ServerTable>();
        long long versions = 0;
        const long long tableVersion = std::strtoll(PQgetvalue(r, i, 12), nullptr, 10);
        t->name = PQgetvalue(r, i, 0);
        if (PQgetvalue(r, i, 3)[0] == 't') t->schema = "tsql";
        const bool temp = PQgetvalue(r, i, 10)[0] == 't';
        for (; i < PQntuples(r) && asked == PQgetvalue(r, i, 11) && oid == PQgetvalue(r, i, 8); ++i) {
            ServerColumn c;
            c.name = PQgetvalue(r, i, 1);
            c.type = TypeFromDecl(ServerDecl(PQgetvalue(r, i, 2), PQgetvalue(r, i, 4)));
            c.caseSensitive = PQgetvalue(r, i, 5)[0] == 't';
            c.keyIndexed = PQgetvalue(r, i, 6)[0] == 't';
            c.identity = PQgetvalue(r, i, 7)[0] == 't';
            t->cols.push_back(std::move(c));
            versions += std::strtoll(PQgetvalue(r, i, 9), nullptr, 10);
        }
        // (The name's other tables, later in the order, are not the one it names.)
        while (i < PQntuples(r) && asked == PQgetvalue(r, i, 11)) ++i;
        const std::string key = Lower(asked);
        // (A name that found one of the adapter's own views finds a table
        // of the set made since by that name: not kept past the take.)
        if (shared && !temp && t->schema != "tsql") {
            t->oid = std::strtoull(oid.c_str(), nullptr, 10);
            learnt_->KeepTable(key, t, t->oid, tableVersion, versions, catalogSeen_);
        }
        tables_[key] = std::move(t);
    }
    PQclear(r);
}

std::vector<PgSession::CatalogColumn> PgSession::CatalogColumnList() {
    PGresult* r = PQexec(conn_,
                         "SELECT c.oid::int, c.relname, a.attname, format_type(a.atttypid, a.atttypmod), "
                         "col_description(c.oid, a.attnum), a.attnotnull, a.attidentity <> '', "
                         "pg_get_expr(d.adbin, d.adrelid) FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid "
                         "AND a.attnum > 0 AND NOT a.attisdropped LEFT JOIN pg_attrdef d ON d.adrelid = c.oid AND "
                         "d.adnum = a.attnum WHERE c.relkind IN ('r', 'v', 'p') AND c.relnamespace = "
                         "current_schema()::regnamespace ORDER BY c.oid, a.attnum");
    std::vector<CatalogColumn> out;
    if (PQresultStatus(r) == PGRES_TUPLES_OK)
        for (int i = 0; i < PQntuples(r); ++i) {
            CatalogColumn c;
            c.tableId = PQgetvalue(r, i, 0);
            c.table = PQgetvalue(r, i, 1);
            c.name = PQgetvalue(r, i, 2);
            c.decl = ServerDecl(PQgetvalue(r, i, 3), PQgetvalue(r, i, 4));
            c.notNull = PQgetvalue(r, i, 5)[0] == 't';
            c.identity = PQgetvalue(r, i, 6)[0] == 't';
            c.hasDefault = !PQgetisnull(r, i, 7);
            c.def = PQgetvalue(r, i, 7);
            c.position = out.empty() || out.back().tableId != c.tableId ? 1 : out.back().position + 1;
            out.push_back(std::move(c));
        }
    PQclear(r);
    return out;
}

std::vector<std::string> PgSession::TableNames() {
    Settle();
    std::vector<std::string> names;
    PGresult* r = PQexec(conn_,
                         "SELECT c.relname FROM pg_class c WHERE c.relnamespace = current_schema()::regnamespace "
                         "AND c.relkind IN ('r', 'p') ORDER BY c.oid");
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        const std::string why = PQresultErrorMessage(r);
        PQclear(r);
        Raise(why, "", 0, "HY000");
    }
    for (int i = 0; i < PQntuples(r); ++i) names.emplace_back(PQgetvalue(r, i, 0));
    PQclear(r);
    return names;
}

// The rows go in as COPY's text: each value as a bound value's text, with
// COPY's escapes, NULL as \N.
void PgSession::LoadRows(const std::string& table, const std::vector<std::string>& columns, RowSource& rows) {
    const ServerTable* t = Table(table);
    if (!t) Raise("no such table: " + table, "", 208);
    const std::string name = t->name;
    std::string list;
    for (const std::string& column : columns) {
        const ServerColumn* c = t->Find(column);
        if (!c) Raise("no such column: " + column, "", 207);
        list += (list.empty() ? "" : ", ") + PgQuote(c->name);
    }
    const std::string statement = "COPY " + PgQuote(name) + " (" + list + ") FROM STDIN";
    const std::string quoted = PgQuote(name);
    // Inside the caller's transaction the table's indexes are set aside
    // while the rows go in and made again after them: an index built once
    // is made much faster than one that files each row, and a failure
    // undoes the one with the other. A table that others' keys refer to
    // keeps its indexes.
    struct SetAside {
        std::string drop, make;
    };
    std::vector<SetAside> setAside;
    if (tranCount_ > 0) {
        const char* values[1] = {quoted.c_str()};
        PGresult* ix = PQexecParams(
            conn_,
            "SELECT CASE WHEN c.oid IS NULL THEN 'DROP INDEX ' || quote_ident(n.nspname) || '.' || "
            "quote_ident(ic.relname) ELSE 'ALTER TABLE ' || $1 || ' DROP CONSTRAINT ' || quote_ident(c.conname) END, "
            "CASE WHEN c.oid IS NULL THEN pg_get_indexdef(i.indexrelid) ELSE 'ALTER TABLE ' || $1 || "
            "' ADD CONSTRAINT ' || quote_ident(c.conname) || ' ' || pg_get_constraintdef(c.oid) END "
            "FROM pg_index i JOIN pg_class ic ON ic.oid = i.indexrelid JOIN pg_namespace n ON n.oid = ic.relnamespace "
            "LEFT JOIN pg_constraint c ON c.conindid = i.indexrelid AND c.conrelid = i.indrelid "
            "WHERE i.indrelid = $1::regclass AND NOT EXISTS (SELECT 1 FROM pg_constraint f WHERE f.contype = 'f' "
            "AND f.confrelid = i.indrelid) ORDER BY i.indexrelid",
            1, nullptr, values, nullptr, nullptr, 0);
        if (PQresultStatus(ix) == PGRES_TUPLES_OK)
            for (int i = 0; i < PQntuples(ix); ++i) setAside.push_back({PQgetvalue(ix, i, 0), PQgetvalue(ix, i, 1)});
        PQclear(ix);
        // (unguarded: a failure here or below ends the whole transaction)
        for (const SetAside& a : setAside) Run(a.drop, {}, nullptr, nullptr, statement, false);
    }
    PGresult* r = PQexec(conn_, statement.c_str());
    std::string failure, failState, failDetail;
    auto failed = [&](PGresult* res) {
        if (!failure.empty()) return;
        ReadFailure(res, failState, failure, failDetail);
    };
    if (PQresultStatus(r) != PGRES_COPY_IN) failed(r);
    PQclear(r);
    if (failure.empty()) {
        std::string buf;
        std::vector<vb::Variant> row;
        const char* abandoned = nullptr;
        try {
            while (rows.Next(row)) {
                for (size_t i = 0; i < row.size(); ++i) {
                    if (i) buf += '\t';
                    if (row[i].Type() == vb::vbDouble) {
                        // The shortest text that reads back as the same double.
                        char num[32];
                        const auto end = std::to_chars(num, num + sizeof num, row[i].RawDouble()).ptr;
                        buf.append(num, end);
                        continue;
                    }
                    const Bound b = BindText(row[i]);
                    if (b.null) {
                        buf += "\\N";
                        continue;
                    }
                    for (char ch : b.text) {
                        switch (ch) {
                        case '\\': buf += "\\\\"; break;
                        case '\t': buf += "\\t"; break;
                        case '\n': buf += "\\n"; break;
                        case '\r': buf += "\\r"; break;
                        default: buf += ch;
                        }
                    }
                }
                buf += '\n';
                if (buf.size() >= (1u << 20)) {
                    if (PQputCopyData(conn_, buf.data(), int(buf.size())) != 1) break;
                    buf.clear();
                }
            }
            if (!buf.empty()) PQputCopyData(conn_, buf.data(), int(buf.size()));
        } catch (...) {
            abandoned = "the rows could not be read";
            PQputCopyEnd(conn_, abandoned);
            while (PGresult* end = PQgetResult(conn_)) PQclear(end);
            EndFailedTransaction();
            throw;
        }
        PQputCopyEnd(conn_, nullptr);
        while (PGresult* end = PQgetResult(conn_)) {
            if (PQresultStatus(end) != PGRES_COMMAND_OK) failed(end);
            PQclear(end);
        }
    }
    if (!failure.empty()) {
        EndFailedTransaction();
        const Mapped m = MapError(failState, failure, failDetail, name, {});
        Raise(m.english, statement, m.number, failState);
    }
    for (const SetAside& a : setAside) Run(a.make, {}, nullptr, nullptr, statement, false);
    // An IDENTITY column numbers on after the largest value put in, as after
    // explicit values in T-SQL.
    const std::string identity = IdentityColumn(name);
    if (!identity.empty()) {
        const std::string max = "max(" + PgQuote(identity) + ")";
        std::vector<Bound> binds{{false, quoted}, {false, identity}};
        Run("SELECT setval(pg_get_serial_sequence($1, $2), " + max + ") FROM " + quoted + " HAVING " + max +
                " IS NOT NULL",
            binds, nullptr, nullptr, statement, false);
    }
    // The planner's figures of the table are those of the rows now in it:
    // the server's own gathering comes only a while after the commit, and
    // until then a query over a large table is planned as over an empty one.
    // (Only the table's owner may gather them; for another role they wait
    // for the server's own gathering.)
    const char* values[1] = {quoted.c_str()};
    PGresult* own = PQexecParams(conn_, "SELECT pg_has_role(relowner, 'USAGE') FROM pg_class WHERE oid = $1::regclass",
                                 1, nullptr, values, nullptr, nullptr, 0);
    const bool owner = PQresultStatus(own) == PGRES_TUPLES_OK && PQntuples(own) == 1 && PQgetvalue(own, 0, 0)[0] == 't';
    PQclear(own);
    if (owner) Plain("ANALYZE " + quoted);
}

std::vector<std::vector<std::string>> PgSession::Texts(const char* sql, const std::string& arg) {
    const char* values[1] = {arg.c_str()};
    PGresult* r = PQexecParams(conn_, sql, 1, nullptr, values, nullptr, nullptr, 0);
    std::vector<std::vector<std::string>> out;
    if (PQresultStatus(r) == PGRES_TUPLES_OK)
        for (int k = 0; k < PQntuples(r); ++k) {
            std::vector<std::string> row;
            for (int c = 0; c < PQnfields(r); ++c) row.emplace_back(PQgetvalue(r, k, c));
            out.push_back(std::move(row));
        }
    PQclear(r);
    return out;
}

std::vector<std::string> PgSession::Strings(const char* sql, const std::string& arg) {
    std::vector<std::string> out;
    for (auto& row : Texts(sql, arg)) out.push_back(std::move(row.at(0)));
    return out;
}

std::vector<std::string> PgSession::KeyColumns(const std::string& table) {
    const ServerTable* t = Table(table);
    if (!t) return {};
    return Strings("SELECT a.attname FROM pg_index i JOIN pg_class c ON c.oid = i.indrelid "
                   "CROSS JOIN LATERAL unnest(i.indkey) WITH ORDINALITY AS k(attnum, n) "
                   "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum = k.attnum "
                   "WHERE i.indisprimary AND c.oid = to_regclass(quote_ident($1)) ORDER BY k.n",
                   t->name);
}

std::string PgSession::IdentityColumn(const std::string& table) {
    const ServerTable* t = Table(table);
    if (!t) return {};
    const std::vector<std::string> id =
        Strings("SELECT a.attname FROM pg_attribute a WHERE a.attrelid = to_regclass(quote_ident($1)) "
                "AND a.attidentity <> '' AND a.attnum > 0",
                t->name);
    return id.empty() ? std::string() : id[0];
}

}  // namespace ado::tsql::pg

namespace ado::tsql {

std::unique_ptr<Target> OpenServer(const std::vector<std::pair<std::string, std::string>>& keywords) {
    std::vector<const char*> keys, values;
    for (const auto& [k, v] : keywords) {
        keys.push_back(k.c_str());
        values.push_back(v.c_str());
    }
    keys.push_back("client_encoding");
    values.push_back("UTF8");
    keys.push_back("fallback_application_name");
    values.push_back("qel");
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* c = PQconnectdbParams(keys.data(), values.data(), 0);
    if (!c) throw ServerOpenError("out of memory", "08001");
    if (PQstatus(c) != CONNECTION_OK) {
        std::string message = PQerrorMessage(c);
        while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
        PQfinish(c);
        const bool login = message.find("password") != std::string::npos ||
                           message.find("authentication") != std::string::npos;
        throw ServerOpenError(message, login ? "28P01" : "08001");
    }
    const pg::PlannerOwned owned = pg::SetSessionDefaults(c);
    auto s = std::make_unique<pg::PgSession>(c, owned);
    s->ReadLibraryVersion();
    // (The catalog's first look, read at the link's first use.)
    s->AskStamp();
    return s;
}

bool ResetServerLink(Target& session) {
    auto* s = dynamic_cast<pg::PgSession*>(&session);
    return s && s->Reset();
}

bool ReviveServerLink(Target& session) {
    auto* s = dynamic_cast<pg::PgSession*>(&session);
    return s && s->Revive();
}

}  // namespace ado::tsql
