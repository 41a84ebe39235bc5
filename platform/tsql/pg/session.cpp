// The PostgreSQL target's session: one per link to a server database. It
// runs batches (variables, IF/WHILE, TRY/CATCH, EXEC of native procedures),
// counts and guards transactions as T-SQL does, and runs each statement as
// the writer writes it. What a target is, is told in platform/tsql/target.h.
#include "platform/tsql/pg/internal.h"

namespace ado::tsql::pg {

void PgSession::Raise(const std::string& english, const std::string& statement, int number, const std::string& state) {
    lastError_.message = ServerMessage(english);
    lastError_.detail = lastError_.message == english ? std::string() : english;
    lastError_.statement = statement;
    lastError_.nativeError = 0;
    lastError_.number = number;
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
    read_.clear();
    written_.clear();
}

// The catalog's look at the set's tables: the schema's tables (they change
// whenever a table is made, dropped or renamed, a column added, or a table
// rewritten), and the columns of each table the session has read (they
// change when a column is dropped, renamed or retyped): the row versions of
// the catalog's rows, summed. Kept prepared on the link: it is read at
// every take of a kept link. $1: the oids of the tables read.
static constexpr const char* kStampName = "tsql_catalog_stamp";
static constexpr const char* kStampSql =
    "SELECT (SELECT count(*) || ':' || coalesce(sum(xmin::text::bigint), 0) FROM pg_class "
    "WHERE relnamespace = current_schema()::regnamespace), (SELECT coalesce(string_agg(attrelid::bigint || '=' || "
    "v, ',' ORDER BY attrelid), '') FROM (SELECT attrelid, sum(xmin::text::bigint) AS v FROM pg_attribute "
    "WHERE attrelid = ANY ($1::oid[]) AND attnum > 0 AND NOT attisdropped GROUP BY attrelid) AS a)";

// The columns' part of the look as the tables were when read.
std::string PgSession::ColumnsRead() const {
    std::string list;
    for (const auto& [oid, sum] : read_) list += (list.empty() ? "" : ",") + std::to_string(oid) + "=" + std::to_string(sum);
    return list;
}

void PgSession::AskStamp() {
    if (!stampPrepared_) {
        PGresult* r = PQprepare(conn_, kStampName, kStampSql, 1, nullptr);
        stampPrepared_ = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
    }
    // (Not asked, the session's knowledge is forgotten at the next Settle.)
    std::string oids = "{";
    for (const auto& [oid, sum] : read_) oids += (oids.size() > 1 ? "," : "") + std::to_string(oid);
    oids += '}';
    const char* values[1] = {oids.c_str()};
    stampAsked_ = stampPrepared_ && PQsendQueryPrepared(conn_, kStampName, 1, values, nullptr, nullptr, 0);
    stampPending_ = true;
}

void PgSession::Settle() {
    if (!stampPending_) return;
    stampPending_ = false;
    std::string stamp, columns;
    bool answered = stampAsked_;
    while (stampAsked_) {
        PGresult* r = PQgetResult(conn_);
        if (!r) break;
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) {
            stamp = PQgetvalue(r, 0, 0);
            columns = PQgetvalue(r, 0, 1);
        } else {
            answered = false;
        }
        PQclear(r);
    }
    stampAsked_ = false;
    // Tables changed since the link's last look, through another link of
    // this process or by another program: what was read of them is read
    // again. (A look that failed forgets all; the link itself is looked at
    // before the next statement.)
    const uint64_t changes = TablesChanged().load();
    const bool changed = !stamp_.empty() && (stamp != stamp_ || columns != ColumnsRead());
    if (!answered || stamp.empty() || changed || changes != changesSeen_) {
        Forget();
        origins_.clear();
        read_.clear();
    }
    // (What the process's links learnt of the set's queries goes with a change of its tables.)
    if (changed || changes != changesSeen_) learnt_->Clear();
    stamp_ = answered ? stamp : std::string();
    changesSeen_ = changes;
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
    Settle();
    if (tranCount_ > 0 || lostTransaction_ || guard_ != Guard::Off || PQstatus(conn_) != CONNECTION_OK ||
        PQtransactionStatus(conn_) != PQTRANS_IDLE)
        return false;
    // The link's #temporary tables, its last identity and its first day of
    // the week go: sent, not waited for (the next take of the link reads
    // the answer, by when the server has long done it).
    if (!PQsendQuery(conn_, dateFirstSet_ ? "DISCARD TEMP; DISCARD SEQUENCES; SET tsql.datefirst = ''"
                                          : "DISCARD TEMP; DISCARD SEQUENCES"))
        return false;
    dateFirstSet_ = false;
    bool temp = false;
    for (auto it = tables_.begin(); it != tables_.end();) {
        if (!it->first.empty() && it->first[0] == '#') {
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
    // The catalog's look is asked now and read before the link's first
    // use, while the caller readies its statement.
    AskStamp();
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
    throw vb::Error(kErrCommand, "PostgreSQL",
                    lastError_.message + (stmtText.empty() ? "" : "\nSQL: " + stmtText));
}

const ServerTable* PgSession::Table(const std::string& name) {
    Settle();
    const std::string key = Lower(name);
    auto it = tables_.find(key);
    if (it != tables_.end()) return &it->second;
    // A #temporary table is the session's own; others are in the search path.
    static const char* sql =
        "SELECT c.relname, a.attname, format_type(a.atttypid, a.atttypmod), c.relnamespace = 'tsql'::regnamespace, "
        "col_description(c.oid, a.attnum), a.attcollation = 'pg_catalog.\"C\"'::regcollation, "
        "EXISTS (SELECT 1 FROM pg_depend d JOIN pg_index i ON i.indexrelid = d.objid WHERE d.refclassid = "
        "'pg_class'::regclass AND d.refobjid = c.oid AND d.refobjsubid = a.attnum AND d.classid = "
        "'pg_class'::regclass AND i.indexprs IS NOT NULL), a.attidentity <> '', c.oid::bigint, "
        "a.xmin::text::bigint, c.relnamespace = pg_my_temp_schema() "
        "FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
        "WHERE lower(c.relname) = lower($1) AND c.relkind IN ('r', 'v', 'p') "
        "AND (c.relnamespace = pg_my_temp_schema() OR c.relnamespace = current_schema()::regnamespace "
        "OR (c.relnamespace = to_regnamespace('tsql') AND c.relname IN ('sysobjects', 'syscolumns'))) "
        "ORDER BY c.relnamespace = pg_my_temp_schema() DESC, c.relnamespace = to_regnamespace('tsql'), c.oid, "
        "a.attnum";
    const char* values[1] = {name.c_str()};
    Relink(name);
    PGresult* r = PQexecParams(conn_, sql, 1, nullptr, values, nullptr, nullptr, 0);
    if (PQresultStatus(r) != PGRES_TUPLES_OK || PQntuples(r) == 0) {
        PQclear(r);
        if (PQstatus(conn_) == CONNECTION_BAD) LinkLost(name);
        return nullptr;
    }
    ServerTable t;
    long long versions = 0;
    t.name = PQgetvalue(r, 0, 0);
    if (PQgetvalue(r, 0, 3)[0] == 't') t.schema = "tsql";
    for (int i = 0; i < PQntuples(r); ++i) {
        if (t.name != PQgetvalue(r, i, 0)) break;
        ServerColumn c;
        c.name = PQgetvalue(r, i, 1);
        c.type = TypeFromDecl(ServerDecl(PQgetvalue(r, i, 2), PQgetvalue(r, i, 4)));
        c.caseSensitive = PQgetvalue(r, i, 5)[0] == 't';
        c.keyIndexed = PQgetvalue(r, i, 6)[0] == 't';
        c.identity = PQgetvalue(r, i, 7)[0] == 't';
        t.cols.push_back(std::move(c));
        versions += std::strtoll(PQgetvalue(r, i, 9), nullptr, 10);
    }
    // (The columns as read, for the next look at the catalog; a #temporary
    // table is the link's own.)
    if (PQgetvalue(r, 0, 10)[0] != 't') read_[std::strtoull(PQgetvalue(r, 0, 8), nullptr, 10)] = versions;
    PQclear(r);
    return &(tables_[key] = std::move(t));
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

// ---------------------------------------------------------------- statements

std::string PgSession::CreateTable(const Stmt& st, std::vector<Bound>& binds) {
    const std::string& name = st.target.back();
    const bool temp = !name.empty() && name[0] == '#';
    std::vector<ColumnDef> coldefs = st.coldefs;
    for (const TableConstraint& k : st.constraints)
        if (k.kind == "DEFAULT")
            for (ColumnDef& c : coldefs)
                if (IEquals(c.name, k.forColumn)) c.def = k.def;
    std::string sql = std::string(temp ? "CREATE TEMP TABLE " : "CREATE TABLE ") + PgQuote(name) + " (";
    for (size_t i = 0; i < coldefs.size(); ++i) sql += (i ? ", " : "") + ColumnSql(coldefs[i]);
    std::vector<std::string> names;
    for (const ColumnDef& c : coldefs) names.push_back(c.name);
    auto column = [&](const std::string& c) {
        for (const std::string& n : names)
            if (IEquals(n, c)) return PgQuote(n);
        return PgQuote(c);
    };
    for (const TableConstraint& k : st.constraints)
        if (k.kind == "PRIMARY" || k.kind == "UNIQUE") sql += ", " + ConstraintSql(k, names);
    for (const TableConstraint& k : KeptConstraints(st)) {
        if (k.kind == "CHECK") {
            // The condition reads the new row's columns.
            Writer w(*this, binds);
            Source row;
            row.alias = name;
            for (const ColumnDef& c : coldefs) row.cols.emplace_back(c.name, c.type);
            w.scope.push_back(row);
            const std::string cond = w.Cond(*k.def);
            if (!binds.empty()) Unsupported("A variable in a CHECK constraint");
            sql += ", CONSTRAINT " + PgQuote(k.name) + " CHECK (" + cond + ")";
        } else if (k.kind == "FOREIGN" && !temp) {
            // Enforced as T-SQL enforces it (a temporary table's are not).
            const ServerTable* parent = IEquals(k.refTable.back(), name) ? nullptr : Table(k.refTable.back());
            if (!parent && !IEquals(k.refTable.back(), name)) Raise("no such table: " + k.refTable.back(), "", 208);
            std::string cols, refs;
            for (const std::string& c : k.cols) cols += (cols.empty() ? "" : ", ") + column(c);
            for (const std::string& c : k.refCols) {
                const ServerColumn* pc = parent ? parent->Find(c) : nullptr;
                refs += (refs.empty() ? "" : ", ") + (pc ? PgQuote(pc->name) : column(c));
            }
            sql += ", CONSTRAINT " + PgQuote(k.name) + " FOREIGN KEY (" + cols + ") REFERENCES " +
                   (parent ? parent->Sql() : PgQuote(name)) + (refs.empty() ? "" : " (" + refs + ")") + k.actions;
        }
    }
    return sql + ")";
}

std::string PgSession::ColumnSql(const ColumnDef& c) {
    std::string sql = PgQuote(c.name) + " " + PgType(c.type);
    if (c.type.ty == Ty::Text && !c.collate.empty()) {
        // A column's own rule instead of the account set's.
        sql.resize(std::min(sql.size(), sql.find(" COLLATE ")));
        sql += " COLLATE " + PgCollation(c.collate);
    }
    {
        if (c.identity)
            sql += " GENERATED BY DEFAULT AS IDENTITY (START WITH " + std::to_string(c.seed) +
                   (c.increment != 1 && c.increment != 0 ? " INCREMENT BY " + std::to_string(c.increment) : "") + ")";
        if (c.nullable == 1 || c.pk) sql += " NOT NULL";
        if (c.def) {
            SType dt;
            std::vector<Bound> none;
            Writer dw(*this, none);
            const std::string d = dw.Expr_(*c.def, dt);
            if (!none.empty()) Unsupported("A variable in a DEFAULT");
            sql += " DEFAULT " + (c.type.ty == Ty::Text ? Padded(d, c.type) : dt.ty == c.type.ty ? d : dw.Cast(d, dt, c.type));
        }
        if (c.pk) sql += " PRIMARY KEY";
        if (c.unique) sql += " UNIQUE NULLS NOT DISTINCT";   // (T-SQL's unique key takes one NULL)
    }
    return sql;
}

std::string PgSession::ConstraintSql(const TableConstraint& k, const std::vector<std::string>& names) {
    std::string cols;
    for (const std::string& c : k.cols) {
        std::string name = c;
        for (const std::string& n : names)
            if (IEquals(n, c)) name = n;
        cols += (cols.empty() ? "" : ", ") + PgQuote(name);
    }
    const std::string named = k.name.empty() ? std::string() : "CONSTRAINT " + PgQuote(k.name) + " ";
    if (k.kind == "PRIMARY") return named + "PRIMARY KEY (" + cols + ")";
    if (k.kind == "UNIQUE") return named + "UNIQUE NULLS NOT DISTINCT (" + cols + ")";   // (one NULL, as T-SQL's)
    Unsupported("A " + k.kind + " constraint");
}

// A primary key or unique constraint over texts refuses, as the rule
// compares, a text that differs in trailing spaces only: beside the
// constraint (which foreign keys refer to) a unique index of its columns'
// keys, marked 'key' (the catalog does not list it).
void PgSession::KeyTexts(const std::string& table, const std::string& stmtText) {
    const ServerTable* t = Table(table);
    if (!t) return;
    const std::string qualified = t->Sql();
    std::vector<std::pair<std::string, std::string>> keys;   // the key's name, its columns' keys
    for (const auto& row : Texts(
            "SELECT k.conname, a.attname, a.atttypid = 'varchar'::regtype FROM pg_constraint k "
            "CROSS JOIN LATERAL unnest(k.conkey) WITH ORDINALITY AS n(attnum, n) JOIN pg_attribute a "
            "ON a.attrelid = k.conrelid AND a.attnum = n.attnum WHERE k.conrelid = $1::regclass AND "
            "k.contype IN ('p', 'u') AND EXISTS (SELECT 1 FROM pg_attribute x WHERE x.attrelid = "
            "k.conrelid AND x.attnum = ANY (k.conkey) AND x.atttypid = 'varchar'::regtype) AND "
            "to_regclass(quote_ident(k.conname || '_key')) IS NULL ORDER BY k.oid, n.n",
            qualified)) {
        if (keys.empty() || keys.back().first != row[0]) keys.emplace_back(row[0], "");
        const std::string column = PgQuote(row[1]);
        keys.back().second += (keys.back().second.empty() ? "" : ", ") + (row[2] == "t" ? TextKey(column) : column);
    }
    for (const auto& [name, exprs] : keys) {
        Run("CREATE UNIQUE INDEX " + PgQuote(name + "_key") + " ON " + qualified + " (" + exprs + ") NULLS NOT DISTINCT",
            {}, nullptr, nullptr, stmtText);
        Run("COMMENT ON INDEX " + PgQuote(name + "_key") + " IS 'key'", {}, nullptr, nullptr, stmtText);
    }
    if (!keys.empty()) Forget(table);
}

// Marks the wide text columns (nvarchar, nchar) of a table made or altered:
// the server keeps all texts alike, T-SQL's catalog and types tell them apart.
// A binary column of a length is marked with its declaration (see ServerDecl).
// A numeric column is marked too: the server's numeric is both of T-SQL's.
void PgSession::MarkWide(const std::string& table, const std::vector<ColumnDef>& cols, const std::string& stmtText) {
    for (const ColumnDef& c : cols) {
        const std::string b = BaseName(c.type.name);
        std::string mark;
        if (c.type.ty == Ty::Text && (b == "nchar" || b == "char" || b == "character")) mark = b == "nchar" ? "nchar" : "char";
        else if (c.type.ty == Ty::Text && (b == "nvarchar" || b == "ntext")) mark = "nvarchar";
        else if (c.type.ty == Ty::Binary && c.type.len >= 0 && (b == "binary" || b == "varbinary")) mark = b + "(" + std::to_string(std::max(c.type.len, 1)) + ")";
        else if (c.type.ty == Ty::Num && b == "numeric") mark = "numeric";
        if (mark.empty()) continue;
        Run("COMMENT ON COLUMN " + PgQuote(table) + "." + PgQuote(c.name) + " IS " + PgText(mark), {}, nullptr, nullptr,
            stmtText);
    }
}

// The table an UPDATE or DELETE writes, which its expressions read too.
const ServerTable* PgSession::Written(const Stmt& st, Writer& w, const std::string& stmtText) {
    const ServerTable* t = Table(st.target.back());
    if (!t) Raise("no such table: " + st.target.back(), stmtText, 208);
    Source src;
    src.alias = t->name;
    src.table = t;
    w.scope.push_back(src);
    return t;
}

// A value as a column of that type stores it: converted where T-SQL
// converts it (a text literal the server reads as the column's type itself;
// a date-time brought to its steps).
std::string PgSession::Stored(Writer& w, const Expr& e, const SType& column) {
    SType vt;
    const std::string v = w.Expr_(e, vt);
    return Stored(w, v, vt, column, &e);
}

// A value of type vt (written v; e: its expression where it has one) kept
// in a column of type column, converted as T-SQL converts it there.
std::string PgSession::Stored(Writer& w, const std::string& v, const SType& vt, const SType& column, const Expr* given) {
    static const Expr none;
    const Expr& e = given ? *given : none;
    if (vt.ty == Ty::Null || vt.ty == Ty::Unknown) return v;
    bool convert = vt.ty != column.ty ? e.k != EK::Str || column.ty == Ty::DateTime
                                      : column.ty == Ty::DateTime && vt.name != column.name;
    // An integer the column's type may not hold; a double kept in a real.
    if (vt.ty == Ty::Int && column.ty == Ty::Int) {
        const IntegerType& range = IntegerNamed(BaseName(column.name));
        const IntegerType& have = IntegerNamed(BaseName(vt.name));
        convert = have.lo < range.lo || have.hi > range.hi;
        if (e.k == EK::Num) {
            double d;
            bool isInt;
            int64_t iv;
            convert = !(ParseNumber(e.s, d, isInt, iv) && isInt && iv >= range.lo && iv <= range.hi);
        }
    }
    if (vt.ty == Ty::Float && column.ty == Ty::Float) convert = BaseName(column.name) == "real" && BaseName(vt.name) != "real";
    if (e.k == EK::Str && column.ty == Ty::Bit) convert = true;
    if (BaseName(column.name) == "uniqueidentifier" && BaseName(vt.name) != "uniqueidentifier") convert = true;
    std::string out = convert ? w.Cast(v, vt, column) : Padded(v, column);
    // A char(n) or varchar(n) holds n bytes of the set's code page (two a
    // Chinese character), where the server counts characters: a text that
    // may hold letters past ASCII is measured so.
    const std::string base = BaseName(column.name);
    const bool ascii = e.k == EK::Str && std::all_of(e.s.begin(), e.s.end(), [](char c) { return (c & 0x80) == 0; });
    if (column.len > 0 && (base == "varchar" || base == "char") && vt.ty == Ty::Text && !ascii)
        out = "tsql.fit_bytes(" + out + ", " + std::to_string(column.len) + ")";
    return out;
}

// The WHERE of an UPDATE or DELETE; with TOP (n), the first n of the rows it
// takes (in no order, as T-SQL takes them).
std::string TopRows(Writer& w, const Stmt& st, const ServerTable& t) {
    const std::string where = st.where ? " WHERE " + w.Cond(*st.where) : std::string();
    if (!st.top) return where;
    SType nt;
    const std::string n = w.Expr_(*st.top, nt);
    return " WHERE ctid IN (SELECT ctid FROM " + t.Sql() + where + " LIMIT (" + n + "))";
}

// The FROM of an UPDATE or DELETE that names one: the table written is the
// one of that name or alias there, else joined to the others.
std::string PgSession::JoinedFrom(const Stmt& st, Writer& w, const ServerTable*& table, std::string& alias,
                                  const std::string& stmtText) {
    std::string from;
    for (const TableRef& r : st.from) from += (from.empty() ? " FROM " : ", ") + w.From(r);
    for (const Source& src : w.scope)
        if (src.table && IEquals(src.alias, st.target.back())) {
            table = src.table;
            alias = src.alias;
            return from;
        }
    table = Table(st.target.back());
    if (!table) Raise("no such table: " + st.target.back(), stmtText, 208);
    Source src;
    src.alias = alias = table->name;
    src.table = table;
    w.scope.push_back(src);
    return from + ", " + table->Sql() + " AS " + PgQuote(alias);
}

std::string JoinedWhere(Writer& w, const Stmt& st) {
    std::string sql = st.where ? " WHERE " + w.Cond(*st.where) : std::string();
    if (st.top) {
        SType nt;
        sql += " LIMIT (" + w.Expr_(*st.top, nt) + ")";
    }
    return sql;
}

// ---------------------------------------------------------------- values worked out here

// e's value where it is whole numbers of int and bigint (variables,
// literals, @@ROWCOUNT, @@ERROR, @@TRANCOUNT), their arithmetic,
// comparisons, AND, OR and NOT: what a loop's counter and its condition
// are made of, worked out without a round trip to the server. Anything
// else, a step past its type's range and a division by zero (the server's
// error, in its words) are nullopt: the server works them out.
std::optional<PgSession::LocalValue> PgSession::Local(const Expr& e) const {
    LocalValue v;
    switch (e.k) {
    case EK::Null: return v;
    case EK::Num: {
        if (e.s.empty() || e.s.size() > 10 || e.s.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
        v.n = std::stoll(e.s);
        if (v.n > INT32_MAX) return std::nullopt;   // (a decimal)
        v.kind = LocalValue::Whole;
        return v;
    }
    case EK::Var: {
        const std::string name = Lower(e.s);
        v.kind = LocalValue::Whole;
        if (name == "@@rowcount") v.n = rowCount;
        else if (name == "@@error") v.n = errorNumber;
        else if (name == "@@trancount") v.n = TranCount();
        else {
            const auto it = vars.find(name);
            if (it == vars.end() || it->second.type.ty != Ty::Int) return std::nullopt;
            const std::string base = BaseName(it->second.type.name);
            if (base != "int" && base != "bigint") return std::nullopt;
            const vb::Variant& x = it->second.value;
            v.big = base == "bigint";
            if (x.IsNull()) v.kind = LocalValue::Null;
            else if (x.Type() == vb::vbLong) v.n = x.RawLong();
            else if (x.Type() == vb::vbDouble && std::fabs(x.RawDouble()) < 9007199254740992.0 &&
                     x.RawDouble() == std::trunc(x.RawDouble()))
                v.n = int64_t(x.RawDouble());
            else return std::nullopt;
        }
        return v;
    }
    case EK::Unary: {
        std::optional<LocalValue> a = Local(e.a[0]);
        if (!a) return std::nullopt;
        if (e.s == "NOT") {
            if (a->kind == LocalValue::Whole) return std::nullopt;
            if (a->kind == LocalValue::Truth) a->n = !a->n;
            return a;
        }
        if (a->kind == LocalValue::Truth || (e.s != "-" && e.s != "+")) return std::nullopt;
        if (e.s == "-" && a->kind == LocalValue::Whole) {
            if (a->n == (a->big ? INT64_MIN : int64_t(INT32_MIN))) return std::nullopt;
            a->n = -a->n;
        }
        return a;
    }
    case EK::Binary: {
        std::optional<LocalValue> l = Local(e.a[0]);
        for (size_t i = 1; l && i < e.a.size(); ++i) {
            const std::string& op = OpBefore(e, i);
            const std::optional<LocalValue> r = Local(e.a[i]);
            if (!r) return std::nullopt;
            if (op == "AND" || op == "OR") {
                // Three-valued: NULL is unknown.
                if (l->kind == LocalValue::Whole || r->kind == LocalValue::Whole) return std::nullopt;
                const bool isAnd = op == "AND";
                const auto known = [](const LocalValue& x) { return x.kind == LocalValue::Truth; };
                LocalValue out;
                if ((known(*l) && bool(l->n) != isAnd) || (known(*r) && bool(r->n) != isAnd)) {
                    out.kind = LocalValue::Truth;
                    out.n = !isAnd;
                } else if (known(*l) && known(*r)) {
                    out.kind = LocalValue::Truth;
                    out.n = isAnd;
                }
                l = out;
                continue;
            }
            if (l->kind == LocalValue::Truth || r->kind == LocalValue::Truth) return std::nullopt;
            const bool big = l->big || r->big;
            if (IsComparison(op)) {
                LocalValue out;
                if (l->kind == LocalValue::Whole && r->kind == LocalValue::Whole) {
                    out.kind = LocalValue::Truth;
                    const int64_t a = l->n, b = r->n;
                    out.n = op == "=" ? a == b : op == "<>" || op == "!=" ? a != b : op == "<" ? a < b
                          : op == ">" ? a > b : op == "<=" || op == "!>" ? a <= b : op == ">=" || op == "!<" ? a >= b
                          : -1;
                    if (out.n < 0) return std::nullopt;
                }
                l = out;
                continue;
            }
            if (op != "+" && op != "-" && op != "*" && op != "/" && op != "%") return std::nullopt;
            LocalValue out;
            out.big = big;
            if (l->kind == LocalValue::Whole && r->kind == LocalValue::Whole) {
                __int128 x = l->n, y = r->n, z;
                if (op == "+") z = x + y;
                else if (op == "-") z = x - y;
                else if (op == "*") z = x * y;
                else if (y == 0) return std::nullopt;   // (the server's error)
                else z = op == "/" ? x / y : x % y;
                if (z > (big ? __int128(INT64_MAX) : __int128(INT32_MAX)) ||
                    z < (big ? __int128(INT64_MIN) : __int128(INT32_MIN)))
                    return std::nullopt;   // (the server's overflow error)
                out.kind = LocalValue::Whole;
                out.n = int64_t(z);
            }
            l = out;
        }
        return l;
    }
    default: return std::nullopt;
    }
}

std::optional<vb::Variant> PgSession::LocalScalar(const Expr& e, SType* type, const SType* as) const {
    const std::optional<LocalValue> v = Local(e);
    if (!v) return std::nullopt;
    bool big = v->big;
    if (as) {
        // (Only a whole number given to an int or a bigint: any other type converts it as the server does.)
        const std::string base = BaseName(as->name);
        if (as->ty != Ty::Int || v->kind == LocalValue::Truth || (base != "int" && base != "bigint")) return std::nullopt;
        big = base == "bigint";
        if (!big && (v->n < INT32_MIN || v->n > INT32_MAX)) return std::nullopt;
    }
    if (type) *type = v->kind == LocalValue::Truth ? Simple(Ty::Bit, "bit") : Simple(Ty::Int, big ? "bigint" : "int");
    if (v->kind == LocalValue::Null) return vb::Variant::Null();
    if (v->kind == LocalValue::Truth) return vb::Variant(int(v->n));
    return big ? vb::Variant(static_cast<long long>(v->n)) : vb::Variant(int(v->n));
}

vb::Variant PgSession::Scalar(const Expr& e, const std::string& text, SType* type, const SType* as) {
    // A loop's counter and condition need no round trip to the server.
    if (const std::optional<vb::Variant> v = LocalScalar(e, type, as)) return *v;
    std::vector<Bound> binds;
    Writer w(*this, binds);
    SType t;
    std::string x = w.Expr_(e, t);
    if (t.ty == Ty::Bit && e.k != EK::Column && e.k != EK::Var && e.k != EK::Func && e.k != EK::Cast)
        x = "CASE WHEN " + x + " THEN 1 ELSE 0 END";
    // (A number given to a number's variable; a text is read by AsDeclared as T-SQL reads it.)
    if (as && as->IsNumeric() && t.IsNumeric()) {
        x = Stored(w, x, t, *as, &e);
        t = *as;
    }
    ResultSet rs;
    std::vector<ColHint> hints(1);
    hints[0].type = t.ty == Ty::Unknown ? SType{} : t;
    Run("SELECT " + x, binds, &rs, &hints, text);
    if (type) *type = t;
    return rs.rows.empty() ? vb::Variant::Null() : rs.rows[0][0];
}

// A value kept in a variable as its declared type keeps it.
vb::Variant AsDeclared(const vb::Variant& v, const SType& t) {
    if (v.IsNull()) return v;
    switch (t.ty) {
    case Ty::Int:
        if (BaseName(t.name) == "bigint") {
            // Past a double's 53 bits a bigint comes as its digits: kept as they are.
            if (v.IsString()) {
                const std::string digits = v.ToString();
                long long n;
                const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), n);
                if (r.ec == std::errc() && r.ptr == digits.data() + digits.size()) return v;
            }
            return vb::Variant(static_cast<long long>(std::trunc(v.ToDouble())));
        }
        return vb::Variant(int32_t(std::trunc(v.ToDouble())));
    case Ty::Bit: return vb::Variant(v.ToDouble() != 0);
    case Ty::Money: return v.Type() == vb::vbCurrency ? v : vb::Variant(vb::Currency{std::llround(v.ToDouble() * 10000.0)});
    case Ty::Float: return vb::Variant(v.ToDouble());
    case Ty::Text: {
        bool wide = false;
        const vb::Variant text = v.IsString() ? v : vb::Variant(v.ToString());
        if (!IsFixedText(t.name, &wide)) return text;
        return vb::Variant(PadToUnits(text.ToString(), t.len > 0 ? t.len : 1, wide));
    }
    case Ty::DateTime: {
        // A text is read as T-SQL reads a date (m/d/yyyy too), kept in the form the server reads.
        DateParts p;
        if (v.IsString() && ParseDate(v.ToString(), p) && RoundToTicks(p)) return vb::Variant(FormatDate(p));
        return v;
    }
    default: return v;
    }
}

// A value given to a variable of that type is converted as CAST converts it:
// a text cut to its length, a number kept to its type's range, a date-time
// rounded to its type's ticks and kept to its range.
vb::Variant PgSession::Assigned(const Expr& value, const SType& t, const std::string& stmtText) {
    const std::string base = BaseName(t.name);
    if ((t.ty == Ty::Text && t.len >= 0) || (t.ty == Ty::Int && (base == "tinyint" || base == "smallint")) ||
        t.ty == Ty::DateTime || t.ty == Ty::Money || t.ty == Ty::Num || t.ty == Ty::Float) {
        Expr cast;
        cast.k = EK::Cast;
        cast.castTo = t;
        if (t.ty == Ty::Text && t.len == 0) cast.castTo.len = 1;   // a varchar declared without a length
        cast.a = {value};
        if (t.ty == Ty::DateTime) {
            // (Read back in the form the server reads, to the millisecond.)
            std::vector<Bound> binds;
            Writer w(*this, binds);
            SType ct;
            const std::string x = w.Expr_(cast, ct);
            ResultSet rs;
            std::vector<ColHint> hints(1);
            hints[0].type = Simple(Ty::Text, "varchar");
            Run("SELECT to_char(" + x + ", 'YYYY-MM-DD HH24:MI:SS.MS')", binds, &rs, &hints, stmtText);
            return rs.rows.empty() ? vb::Variant::Null() : AsDeclared(rs.rows[0][0], t);
        }
        return AsDeclared(Scalar(cast, stmtText), t);
    }
    return AsDeclared(Scalar(value, stmtText, nullptr, &t), t);
}

PgSession::Flow PgSession::RunStmt(const Stmt& st, const std::string& text, BatchResult& out) {
    const bool compound = st.k == SK::Block || st.k == SK::TryCatch || st.k == SK::If || st.k == SK::While;
    try {
        try {
            const Flow fl = RunStmtOnce(st, text, out);
            if (!compound) errorNumber = 0;
            return fl;
        } catch (const vb::Error&) {
            throw;
        } catch (const std::exception& e) {
            // What the writer refuses is the statement's error, with its words.
            Raise(e.what(), st.end > st.begin && st.end <= text.size() ? text.substr(st.begin, st.end - st.begin)
                                                                       : std::string());
        }
    } catch (const vb::Error& e) {
        errorNumber = lastError_.number;
        if (tryDepth > 0 || st.k == SK::Block || st.k == SK::TryCatch || !EndsStatementOnly(lastError_)) throw;
        if (xactAbort) {
            // XACT_ABORT ON: the batch ends and its transaction is rolled back.
            if (tranCount_ > 0) {
                const SqlError keep = lastError_;
                Rollback();
                lastError_ = keep;
            }
            throw;
        }
        if (errorsGo != ErrorsGo::Raised) out.errors.push_back(PlacedError{out.sets.size(), lastError_});
        else if (!pending) pending = Pending{lastError_, e};
        return Flow::Next;
    }
}

void PgSession::MakeTable(const Stmt& st, const std::string& stmtText) {
    Forget(st.target.back());
    // A table variable is made anew at each DECLARE.
    if (st.word == "table variable")
        Run("DROP TABLE IF EXISTS pg_temp." + PgQuote(st.target.back()), {}, nullptr, nullptr, stmtText);
    std::vector<Bound> binds;
    Run(CreateTable(st, binds), binds, nullptr, nullptr, stmtText);
    MarkWide(st.target.back(), st.coldefs, stmtText);
    Forget(st.target.back());
    KeyTexts(st.target.back(), stmtText);
}

PgSession::KeptTableVariables PgSession::KeepTableVariables() {
    KeptTableVariables kept;
    if (tableVariables_.empty() || lostTransaction_ || PQtransactionStatus(conn_) != PQTRANS_INTRANS) return kept;
    // (Those still there: an inner batch's own went when it ended.)
    std::string read;
    for (const std::string& name : Strings("SELECT relname FROM pg_class WHERE relnamespace = pg_my_temp_schema() AND "
                                           "relkind = 'r' AND starts_with(relname, $1) ORDER BY relname",
                                           "#@")) {
        if (!tableVariables_.count(Lower(name))) continue;
        kept.emplace_back(name, std::nullopt);
        read += (read.empty() ? "SELECT " : ", ") + std::string("(SELECT coalesce(json_agg(t), '[]')::text FROM pg_temp.") +
                PgQuote(name) + " AS t)";
    }
    if (read.empty()) return kept;
    PGresult* r = PQexec(conn_, read.c_str());
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1)
        for (size_t i = 0; i < kept.size(); ++i) kept[i].second = PQgetvalue(r, 0, int(i));
    PQclear(r);
    return kept;
}

void PgSession::PutBack(const KeptTableVariables& kept) {
    for (const auto& [name, rows] : kept) {
        if (!rows) continue;
        if (Strings("SELECT 1 FROM pg_class WHERE relnamespace = pg_my_temp_schema() AND relname = $1", name).empty())
            MakeTable(tableVariables_.at(Lower(name)), "ROLLBACK");
        const std::string table = "pg_temp." + PgQuote(name);
        Run("DELETE FROM " + table, {}, nullptr, nullptr, "ROLLBACK", false);
        if (*rows != "[]")
            Run("INSERT INTO " + table + " SELECT * FROM json_populate_recordset(NULL::" + table + ", $1::json)",
                {Bound{false, *rows}}, nullptr, nullptr, "ROLLBACK", false);
    }
}

// SELECT ... INTO: a new table of the result's columns, as T-SQL types them.
void PgSession::SelectInto(const std::string& name, const std::string& sql, const std::vector<Bound>& binds,
                           const std::vector<ColHint>& hints, const std::string& stmtText, BatchResult& out) {
    // Made and filled by one statement, which the server may work
    // out in parallel (an INSERT ... SELECT it never does).
    if (innerDepth_ > 0 && !name.empty() && name[0] == '#') innerTemps_.push_back(name);
    std::string make = std::string(!name.empty() && name[0] == '#' ? "CREATE TEMP TABLE " : "CREATE TABLE ") +
                       PgQuote(name) + " AS SELECT ";
    std::string inner;
    for (size_t i = 0; i < hints.size(); ++i) {
        const ColHint& h = hints[i];
        if (h.star || !h.named || h.name.empty())
            Raise("An object or column name is missing or empty.", stmtText, 1038);
        SType t = h.type;
        if (t.ty == Ty::Null) t = Simple(Ty::Int, "int");
        if (t.ty == Ty::Unknown) Unsupported("SELECT ... INTO of a column whose type is not known");
        const std::string c = PgQuote("c" + std::to_string(i + 1));
        // (A text's rule follows its type in a column's declaration, its cast in a value.)
        std::string type = PgType(t), rule;
        if (const size_t at = type.find(" COLLATE "); at != std::string::npos) {
            rule = type.substr(at);
            type.resize(at);
        }
        // A text longer than its column fails as an insert's would
        // (the cast's own check, spaces past the end let go).
        // (Its type's modifier is the length and the 4 bytes of a text's header.)
        std::string value = "q." + c;
        constexpr std::string_view bounded = "varchar(";
        if (type.rfind(bounded, 0) == 0)
            value = "pg_catalog.varchar((" + value + ")::varchar, " +
                    std::to_string(std::atoi(type.c_str() + bounded.size()) + 4) + ", false)";
        make += (i ? ", " : "") + std::string("CAST(") + value + " AS " + type + ")" + rule + " AS " + PgQuote(h.name);
        inner += (i ? ", " : "") + c;
    }
    rowCount = out.rowsAffected =
        Run(make + " FROM (" + sql + ") AS q (" + inner + ")", binds, nullptr, nullptr, stmtText);
    identity.reset();   // the table it makes has no identity
    // (A numeric column, such as SCOPE_IDENTITY's, is told from a decimal by its mark.)
    std::vector<ColumnDef> numeric;
    for (const ColHint& h : hints)
        if (h.type.ty == Ty::Num && BaseName(h.type.name) == "numeric") {
            numeric.emplace_back();
            numeric.back().name = h.name;
            numeric.back().type = h.type;
        }
    if (!numeric.empty()) MarkWide(name, numeric, stmtText);
    Forget(name);
}

PgSession::Flow PgSession::RunStmtOnce(const Stmt& st, const std::string& text, BatchResult& out) {
    const std::string stmtText = st.end > st.begin && st.end <= text.size() ? text.substr(st.begin, st.end - st.begin) : std::string();
    // After a guarded transaction ended nothing runs: it would commit alone.
    if (guard_ == Guard::Ended)
        Raise("The transaction guarded by the caller has ended; the statement was not run.", stmtText, 3902);
    std::vector<Bound> binds;
    Writer w(*this, binds);
    switch (st.k) {
    case SK::Empty:
    case SK::Print: return Flow::Next;
    case SK::SetOption:
        if (st.word == "xact_abort") xactAbort = st.proc == "on";
        if (st.word == "identity_insert" && !st.target.empty()) {
            if (st.proc == "on") identityInsert.insert(Lower(st.target.back()));
            else identityInsert.erase(Lower(st.target.back()));
        }
        if (st.word == "datefirst" && st.cond) {
            // SET DATEFIRST: the first day of the week for the rest of the connection.
            const vb::Variant v = Scalar(*st.cond, stmtText);
            const int64_t n = v.IsNull() ? 0 : int64_t(v.ToDouble());
            if (n < 1 || n > 7) Raise("SET DATEFIRST 的值 " + std::to_string(n) + " 超出范围（1 到 7）。", stmtText);
            std::vector<Bound> first{{false, std::to_string(n)}};
            Run("SELECT set_config('tsql.datefirst', $1, false)", first, nullptr, nullptr, stmtText);
            dateFirstSet_ = true;
        }
        return Flow::Next;
    case SK::Declare:
        for (size_t i = 0; i < st.decls.size(); ++i) {
            Var v;
            v.type = st.decls[i].second;
            v.value = vb::Variant::Null();
            if (st.declInit[i]) v.value = Assigned(*st.declInit[i], v.type, stmtText);
            vars[st.decls[i].first] = v;
        }
        return Flow::Next;
    case SK::SetVar:
        for (const auto& [lhs, rhs] : st.sets) {
            auto it = vars.find(Lower(lhs.s));
            if (it == vars.end()) Raise("Must declare the scalar variable \"" + lhs.s + "\".", stmtText, 137);
            SType t = it->second.type;
            it->second.value = Assigned(rhs, t, stmtText);
        }
        rowCount = 1;
        return Flow::Next;
    case SK::If: {
        const vb::Variant c = Scalar(*st.cond, stmtText);
        errorNumber = 0;   // the IF itself ran without an error
        const bool holds = !c.IsNull() && c.ToBool();
        if (holds) return RunStmt(st.body[0], text, out);
        if (st.body.size() > 1) return RunStmt(st.body[1], text, out);
        return Flow::Next;
    }
    case SK::While:
        for (;;) {
            const vb::Variant c = Scalar(*st.cond, stmtText);
            errorNumber = 0;
            if (c.IsNull() || !c.ToBool()) return Flow::Next;
            const Flow f = RunStmt(st.body[0], text, out);
            if (f == Flow::Break) return Flow::Next;
            if (f == Flow::Return) return f;
        }
    case SK::Block:
        for (const Stmt& s : st.body) {
            const Flow f = RunStmt(s, text, out);
            if (f != Flow::Next) return f;
        }
        return Flow::Next;
    case SK::Break: return Flow::Break;
    case SK::Continue: return Flow::Continue;
    case SK::Return:
        if (st.cond) out.returnValue = int(Scalar(*st.cond, stmtText).ToLong());
        return Flow::Return;
    case SK::BeginTran: Begin(st.word); return Flow::Next;
    case SK::Commit: Commit(); return Flow::Next;
    case SK::Rollback: Rollback(st.word); return Flow::Next;
    case SK::SaveTran: Save(st.word); return Flow::Next;
    case SK::Exec: RunExec(st, text, out); return Flow::Next;
    case SK::WaitFor: {
        const vb::Variant delay = Scalar(*st.cond, stmtText);
        WaitForDelay(delay.IsNull() ? std::nullopt : std::optional<std::string>(delay.ToString()));
        return Flow::Next;
    }
    case SK::ExecDynamic: {
        // EXEC (text): a batch of its own, which sees none of this one's variables.
        const vb::Variant dynamic = Scalar(*st.cond, stmtText);
        if (dynamic.IsNull()) return Flow::Next;
        std::vector<Param> none;
        RunInner(dynamic.ToString(), none, out);
        return Flow::Next;
    }
    case SK::TryCatch: {
        // An error in the TRY block goes to the CATCH block, which reads it by ERROR_MESSAGE() and the like.
        SqlError caught;
        try {
            ++tryDepth;
            const Flow fl = RunStmt(st.body[0], text, out);
            --tryDepth;
            return fl;
        } catch (const vb::Error&) {
            --tryDepth;
            // A link to the server lost ends the batch: no CATCH block runs on it.
            if (PQstatus(conn_) == CONNECTION_BAD) throw;
            caught = lastError_;
        }
        // With XACT_ABORT ON an error leaves the transaction to be rolled back only.
        doomed = doomed || (xactAbort && tranCount_ > 0);
        catching.push_back(caught);
        errorNumber = caught.number;
        try {
            const Flow fl = RunStmt(st.body[1], text, out);
            catching.pop_back();
            return fl;
        } catch (...) {
            catching.pop_back();
            throw;
        }
    }
    case SK::Raiserror:
        if (st.word == "throw") Throw(st, stmtText);
        Raiserror(st, stmtText);
        return Flow::Next;
    case SK::Select: {
        const QuerySpec* spec = st.query->terms.size() == 1 ? st.query->terms[0].spec.get() : nullptr;
        const bool assigns = spec && !spec->items.empty() && !spec->items[0].var.empty();
        std::vector<ColHint> hints;
        // A plain query written before for the same values runs as written.
        const bool into = spec && !spec->into.empty();
        const bool plain = !assigns && !into;
        const std::string key = plain ? WrittenKey(stmtText) : std::string();
        std::shared_ptr<const WrittenQuery> q;
        if (plain)
            if (auto it = written_.find(key); it != written_.end()) q = it->second;
        if (!q) {
            w.clientItems = !into;
            readSession_ = false;
            std::string sql = w.Query_(*st.query, &hints);
            if (into) {
                SelectInto(spec->into.back(), sql, binds, hints, stmtText, out);
                return Flow::Next;
            }
            std::string bare;
            if (w.leadingKeys > 0 && w.clientColumns.empty() && w.clientArgs.empty() &&
                std::none_of(hints.begin(), hints.end(), [](const ColHint& h) { return h.star; })) {
                // The rows sorted with their keys first, coming without them
                // (a column worked out as the rows come reads its own).
                std::string items, names;
                for (size_t k = 0; k < w.leadingKeys; ++k) names += (k ? ", tsql_k" : "tsql_k") + std::to_string(k);
                for (size_t c = 0; c < hints.size(); ++c) {
                    const std::string column = "tsql_c" + std::to_string(c);
                    names += ", " + column;
                    items += (c ? ", s." : "s.") + column + (hints[c].named ? " AS " + PgQuote(hints[c].name) : "");
                }
                bare = "SELECT " + items + " FROM (" + sql + ") AS s (" + names + ")";
            }
            q = std::make_shared<const WrittenQuery>(
                WrittenQuery{std::move(sql), std::move(binds), std::move(hints), w.leadingKeys, std::move(bare)});
            if (plain && !readSession_ && w.clientColumns.empty()) {
                constexpr size_t kKept = 64;
                if (written_.size() >= kKept) written_.clear();
                written_[key] = q;
            }
        }
        ResultSet rs;
        // The keys of many rows cost more to send than a query around the
        // sorted one costs the server to plan: a statement whose last run
        // brought many comes without them.
        const bool bare = !q->bare.empty() && learnt_->Many(q->hash);
        rowCount = Run(bare ? q->bare : q->sql, q->binds, &rs, &q->hints, stmtText, true, bare ? 0 : q->leading);
        rowCount = int64_t(rs.rows.size());
        if (!q->bare.empty()) learnt_->Brought(q->hash, rowCount, true);
        if (!w.clientColumns.empty()) FillClientColumns(rs, w.clientColumns, w.clientArgs.size());
        if (assigns) {
            // SELECT @a = x, @b = y: the last row's values.
            if (!rs.rows.empty()) {
                const auto row = rs.rows.back();
                for (size_t i = 0; i < spec->items.size(); ++i) {
                    auto it = vars.find(Lower(spec->items[i].var));
                    if (it == vars.end())
                        Raise("Must declare the scalar variable \"" + spec->items[i].var + "\".", stmtText, 137);
                    it->second.value = AsDeclared(row[i], it->second.type);
                }
            }
            return Flow::Next;
        }
        out.sets.push_back(std::move(rs));
        return Flow::Next;
    }
    case SK::Insert: {
        const ServerTable* t = Table(st.target.back());
        if (!t) Raise("no such table: " + st.target.back(), stmtText, 208);
        std::string sql = "INSERT INTO " + t->Sql();
        std::vector<const ServerColumn*> cols;
        if (!st.cols.empty()) {
            sql += " (";
            for (size_t i = 0; i < st.cols.size(); ++i) {
                const ServerColumn* c = t->Find(st.cols[i]);
                if (!c) Raise("no such column: " + st.cols[i], stmtText, 207);
                cols.push_back(c);
                sql += (i ? ", " : "") + PgQuote(c->name);
            }
            sql += ")";
            if (!identityInsert.count(Lower(t->name)) && std::any_of(cols.begin(), cols.end(), [](const ServerColumn* c) {
                    return c->identity;
                }))
                Raise(IdentityInsertOff(t->name), stmtText, 544);
        } else {
            // Without a list the values fill the columns other than the identity.
            const std::string identity = IdentityColumn(t->name);
            sql += " (";
            for (const ServerColumn& c : t->cols) {
                if (c.name == identity) continue;
                sql += (cols.empty() ? "" : ", ") + PgQuote(c.name);
                cols.push_back(&c);
            }
            sql += ")";
        }
        if (st.defaultValues) {
            sql = "INSERT INTO " + t->Sql() + " DEFAULT VALUES";   // (which names no columns)
        } else if (st.query) {
            // Each column of the query's rows kept as its column keeps a value.
            std::vector<ColHint> hints;
            const std::string query = w.Query_(*st.query, &hints);
            bool plain = hints.size() != cols.size();
            std::string names, kept;
            for (size_t i = 0; !plain && i < cols.size(); ++i) {
                if (hints[i].star) plain = true;
                const std::string name = PgQuote("c" + std::to_string(i + 1));
                names += (i ? ", " : "") + name;
                kept += (i ? ", " : "") + Stored(w, "q." + name, hints[i].type, cols[i]->type, nullptr);
            }
            sql += plain ? " " + query : " SELECT " + kept + " FROM (" + query + ") AS q (" + names + ")";
        } else {
            if (!st.cols.empty() || !IdentityColumn(t->name).empty())
                if (const std::string why = ValuesMismatch(st.values, cols.size()); !why.empty()) Raise(why, stmtText);
            sql += " VALUES ";
            for (size_t r = 0; r < st.values.size(); ++r) {
                sql += r ? ", (" : "(";
                for (size_t i = 0; i < st.values[r].size(); ++i) {
                    const Expr& x = st.values[r][i];
                    sql += (i ? ", " : "") + (i < cols.size() && x.k != EK::Default ? Stored(w, x, cols[i]->type)
                                                                                    : w.Cond(x));
                }
                sql += ")";
            }
        }
        const auto id = std::find_if(t->cols.begin(), t->cols.end(), [](const ServerColumn& c) { return c.identity; });
        if (id == t->cols.end()) {
            rowCount = out.rowsAffected = Run(sql, binds, nullptr, nullptr, stmtText);
            identity.reset();
            return Flow::Next;
        }
        // The rows counted, and the identity value of the last of them (as
        // given to it, or as its identity gave it) read in the same round trip.
        const bool given = std::any_of(cols.begin(), cols.end(), [](const ServerColumn* c) { return c->identity; });
        ResultSet counted;
        Run("WITH tsql_i AS (" + sql + " RETURNING " + (given ? PgQuote(id->name) + "::bigint" : "1") +
                " AS v) SELECT count(*), CASE WHEN count(*) > 0 THEN " +
                (given ? "(array_agg(v))[count(*)]" : "lastval()") + " END::text FROM tsql_i",
            binds, &counted, nullptr, stmtText);
        rowCount = out.rowsAffected = counted.rows.size() ? int64_t(counted.rows.Get(0, 0).ToDouble()) : 0;
        if (rowCount > 0) {
            identity = scopeIdentity = std::strtoll(counted.rows.Get(0, 1).ToString().c_str(), nullptr, 10);
        } else {
            identity.reset();
        }
        // Values given to the identity move it on past the largest of them,
        // as T-SQL's identity does after SET IDENTITY_INSERT.
        if (given) {
            std::vector<Bound> names{{false, t->Sql()}, {false, id->name}};
            Run("SELECT setval(q.seq, x.m) FROM (SELECT pg_get_serial_sequence($1, $2)::regclass AS seq) AS q, "
                "(SELECT max(" + PgQuote(id->name) + ")::bigint AS m FROM " + t->Sql() + ") AS x, pg_sequences AS s "
                "WHERE format('%I.%I', s.schemaname, s.sequencename)::regclass = q.seq AND x.m >= "
                "coalesce(s.last_value + s.increment_by, s.start_value)",
                names, nullptr, nullptr, stmtText);
        }
        return Flow::Next;
    }
    case SK::Update: {
        if (!st.from.empty()) {
            // UPDATE ... FROM: the rows of the join, each with its values,
            // written to the target's rows they name.
            const ServerTable* t = nullptr;
            std::string alias;
            const std::string from = JoinedFrom(st, w, t, alias, stmtText);
            std::string set, values;
            for (size_t i = 0; i < st.sets.size(); ++i) {
                const auto& [lhs, rhs] = st.sets[i];
                if (lhs.k != EK::Column) Unsupported("SET @variable in UPDATE");
                const ServerColumn* c = t->Find(lhs.parts.back());
                if (!c) Raise("no such column: " + lhs.parts.back(), stmtText, 207);
                const std::string v = "tsql_v" + std::to_string(i);
                set += (i ? ", " : "") + PgQuote(c->name) + " = x." + v;
                values += ", " + Stored(w, rhs, c->type) + " AS " + v;
            }
            const std::string sql = "UPDATE " + t->Sql() + " AS tsql_u SET " + set + " FROM (SELECT " + PgQuote(alias) +
                                    ".ctid AS tsql_ctid" + values + from + JoinedWhere(w, st) +
                                    ") AS x WHERE tsql_u.ctid = x.tsql_ctid";
            rowCount = out.rowsAffected = Run(sql, binds, nullptr, nullptr, stmtText);
            return Flow::Next;
        }
        const ServerTable* t = Written(st, w, stmtText);
        std::string sql = "UPDATE " + t->Sql() + " SET ";
        bool first = true;
        for (const auto& [lhs, rhs] : st.sets) {
            if (lhs.k != EK::Column) Unsupported("SET @variable in UPDATE");
            const ServerColumn* c = t->Find(lhs.parts.back());
            if (!c) Raise("no such column: " + lhs.parts.back(), stmtText, 207);
            sql += (first ? "" : ", ") + PgQuote(c->name) + " = " + Stored(w, rhs, c->type);
            first = false;
        }
        sql += TopRows(w, st, *t);
        rowCount = out.rowsAffected = Run(sql, binds, nullptr, nullptr, stmtText);
        return Flow::Next;
    }
    case SK::Delete: {
        if (!st.from.empty()) {
            // DELETE alias FROM a join: the target's rows the join names.
            const ServerTable* t = nullptr;
            std::string alias;
            const std::string from = JoinedFrom(st, w, t, alias, stmtText);
            const std::string sql = "DELETE FROM " + t->Sql() + " AS tsql_u WHERE tsql_u.ctid IN (SELECT " +
                                    PgQuote(alias) + ".ctid" + from + JoinedWhere(w, st) + ")";
            rowCount = out.rowsAffected = Run(sql, binds, nullptr, nullptr, stmtText);
            return Flow::Next;
        }
        const ServerTable* t = Written(st, w, stmtText);
        std::string sql = "DELETE FROM " + t->Sql();
        sql += TopRows(w, st, *t);
        rowCount = out.rowsAffected = Run(sql, binds, nullptr, nullptr, stmtText);
        return Flow::Next;
    }
    case SK::CreateTable: {
        const std::string& name = st.target.back();
        if (innerDepth_ > 0 && !name.empty() && name[0] == '#' &&
            std::find(innerTemps_.begin(), innerTemps_.end(), name) == innerTemps_.end() &&
            (st.word != "table variable" || !Table(name)))
            innerTemps_.push_back(name);
        MakeTable(st, stmtText);
        if (st.word == "table variable") tableVariables_.insert_or_assign(Lower(name), st);
        return Flow::Next;
    }
    case SK::CreateIndex: {
        const ServerTable* t = Table(st.target.back());
        if (!t) Raise("no such table: " + st.target.back(), stmtText, 208);
        // A text column is indexed by its key, as it is compared (a unique
        // index refuses a text that differs in trailing spaces only).
        std::string cols;
        for (const std::string& c : st.cols) {
            const size_t blank = c.find(' ');
            const ServerColumn* col = t->Find(c.substr(0, blank));
            const std::string name = PgQuote(col ? col->name : c.substr(0, blank));
            cols += (cols.empty() ? "" : ", ") + (col && col->type.ty == Ty::Text ? TextKey(name) : name) +
                    (blank == std::string::npos ? "" : c.substr(blank));
        }
        Run(std::string(st.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + PgQuote(st.word) + " ON " + t->Sql() +
                " (" + cols + ")" + (st.unique ? " NULLS NOT DISTINCT" : ""),
            {}, nullptr, nullptr, stmtText);
        // (Its columns are now read by key: what was written of them is written again.)
        Forget(st.target.back());
        return Flow::Next;
    }
    case SK::AlterTable: {
        const ServerTable* t = Table(st.target.back());
        if (!t) Raise("no such table: " + st.target.back(), stmtText, 208);
        if (st.word == "CONSTRAINT CHECK") return Flow::Next;   // constraints are always checked here
        std::string actions;
        if (st.word == "ADD") {
            if (const std::string why = AddedConstraintRefused(st); !why.empty()) throw std::runtime_error(why);
            for (const ColumnDef& c : st.coldefs) {
                // A column that takes NULL is NULL in the rows already there;
                // its default is for the rows to come.
                if (c.def && c.nullable != 1 && !c.pk) {
                    ColumnDef bare = c;
                    bare.def.reset();
                    const std::string with = ColumnSql(c);
                    actions += (actions.empty() ? "ADD COLUMN " : ", ADD COLUMN ") + ColumnSql(bare) + ", ALTER COLUMN " +
                               PgQuote(c.name) + " SET" + with.substr(with.find(" DEFAULT "));
                } else {
                    actions += (actions.empty() ? "ADD COLUMN " : ", ADD COLUMN ") + ColumnSql(c);
                }
            }
            std::vector<std::string> names;
            for (const ServerColumn& c : t->cols) names.push_back(c.name);
            for (const ColumnDef& c : st.coldefs) names.push_back(c.name);
            for (const TableConstraint& k : st.constraints) {
                TableConstraint named = k;
                named.name = AddedKeyName(k, t->name);
                actions += (actions.empty() ? "ADD " : ", ADD ") + ConstraintSql(named, names);
            }
        } else if (st.word == "DROP") {
            for (const std::string& c : st.dropCols) {
                const ServerColumn* col = t->Find(c);
                actions += (actions.empty() ? "DROP COLUMN " : ", DROP COLUMN ") + PgQuote(col ? col->name : c);
            }
            for (const TableConstraint& k : st.constraints)
                actions += (actions.empty() ? "DROP CONSTRAINT " : ", DROP CONSTRAINT ") + PgQuote(k.name);
        } else {
            Unsupported("ALTER TABLE ... " + st.word);
        }
        const std::string table = t->name;
        Run("ALTER TABLE " + t->Sql() + " " + actions, {}, nullptr, nullptr, stmtText);
        // A key dropped takes its texts' index with it (see KeyTexts).
        if (st.word == "DROP")
            for (const TableConstraint& k : st.constraints)
                Run("DROP INDEX IF EXISTS " + PgQuote(k.name + "_key"), {}, nullptr, nullptr, stmtText);
        if (st.word == "ADD") MarkWide(table, st.coldefs, stmtText);
        // A key added to a table is an index of the catalog's, marked 'added'.
        if (st.word == "ADD")
            for (const TableConstraint& k : st.constraints)
                Run("COMMENT ON INDEX " + PgQuote(AddedKeyName(k, table)) + " IS 'added'", {}, nullptr, nullptr, stmtText);
        Forget(table);
        Forget(st.target.back());
        if (st.word == "ADD") KeyTexts(table, stmtText);
        return Flow::Next;
    }
    case SK::CreateView: {
        std::string sql = "CREATE VIEW " + PgQuote(st.target.back());
        // ALTER VIEW: the view made again of its new definition.
        std::string drop;
        if (st.word == "alter") {
            const ServerTable* old = Table(st.target.back());
            if (!old || !Strings("SELECT 1 FROM pg_class WHERE relkind = 'v' AND relname = $1", old->name).size())
                Raise("no such table: " + st.target.back(), stmtText, 208);
            drop = "DROP VIEW " + old->Sql();
            sql = "CREATE VIEW " + PgQuote(old->name);
        }
        if (!st.cols.empty()) {
            sql += " (";
            for (size_t i = 0; i < st.cols.size(); ++i) sql += (i ? ", " : "") + PgQuote(st.cols[i]);
            sql += ")";
        }
        sql += " AS " + w.Query_(*st.query, nullptr);
        if (!binds.empty()) Unsupported("A variable in a view");
        if (drop.empty()) {
            Run(sql, {}, nullptr, nullptr, stmtText);
        } else {
            // The old definition stays if the new one fails.
            AllOrNothing([&] {
                Run(drop, {}, nullptr, nullptr, stmtText);
                Run(sql, {}, nullptr, nullptr, stmtText);
            });
        }
        Forget();
        return Flow::Next;
    }
    case SK::Drop: {
        if (st.word != "table" && st.word != "view") Unsupported("DROP " + st.word);
        for (const auto& n : st.names) {
            const ServerTable* t = Table(n.back());
            if (!t) {
                if (st.ifExists) continue;
                Raise("no such table: " + n.back(), stmtText, 3701);
            }
            const std::string dropped = t->name;
            Run((st.word == "view" ? "DROP VIEW " : "DROP TABLE ") + t->Sql(), {}, nullptr, nullptr, stmtText);
            Forget(dropped);
            Forget(n.back());
        }
        return Flow::Next;
    }
    case SK::Truncate: {
        const ServerTable* t = Table(st.target.back());
        if (!t) Raise("no such table: " + st.target.back(), stmtText, 208);
        // (T-SQL numbers the rows anew.)
        Run("TRUNCATE TABLE " + t->Sql() + " RESTART IDENTITY", {}, nullptr, nullptr, stmtText);
        return Flow::Next;
    }
    default: Unsupported("This statement");
    }
}

// THROW number, message, state: an error of that number that ends the
// batch; THROW alone raises again the error a CATCH block handles.
void PgSession::Throw(const Stmt& st, const std::string& stmtText) {
    SqlError e;
    if (st.values[0].empty()) {
        if (catching.empty()) Raise("THROW without parameters must be inside a CATCH block.", stmtText);
        e = catching.back();
        e.endsBatch = true;
    } else {
        auto whole = [&](const Expr& x) {
            const vb::Variant v = Scalar(x, stmtText);
            return v.IsNull() || v.IsString() ? int64_t(-1) : int64_t(v.ToDouble());
        };
        const vb::Variant message = Scalar(st.values[0][1], stmtText);
        try {
            e = ThrownError(whole(st.values[0][0]), message.IsString() ? message.ToString() : std::string(),
                            whole(st.values[0][2]));
        } catch (const std::invalid_argument& refused) {
            Raise(refused.what(), stmtText);
        }
    }
    e.detail.clear();
    e.statement = stmtText;
    lastError_ = std::move(e);
    throw vb::Error(kErrCommand, "PostgreSQL", lastError_.message + (stmtText.empty() ? "" : "\nSQL: " + stmtText));
}

// A batch run inside this one (EXEC of a text, sp_executesql): its sets
// join this batch's, and where this batch keeps its errors in place, so do
// the inner one's (one that ends the batch ends this one too). An inner
// batch that fails (under TRY) still hands on the sets it made before its error.
void PgSession::RunInner(const std::string& sql, std::vector<Param>& params, BatchResult& out) {
    const bool placed = errorsGo != ErrorsGo::Raised && tryDepth == 0;
    std::vector<ResultSet>* const outerSink = std::exchange(setsOfFailed, &out.sets);
    // The #temporary tables the inner batch makes go when it ends, as T-SQL
    // drops them at the end of their scope.
    const size_t made = innerTemps_.size();
    ++innerDepth_;
    auto dropMade = [&] {
        --innerDepth_;
        for (size_t i = made; i < innerTemps_.size(); ++i) {
            const std::string& name = innerTemps_[i];
            if (PQtransactionStatus(conn_) != PQTRANS_INERROR)
                PQclear(PQexec(conn_, ("DROP TABLE IF EXISTS pg_temp." + PgQuote(name)).c_str()));
            tableVariables_.erase(Lower(name));
        }
        innerTemps_.resize(made);
    };
    BatchResult inner;
    try {
        inner = Execute(sql, params, placed ? ErrorsGo::InPlace : ErrorsGo::Raised);
    } catch (...) {
        setsOfFailed = outerSink;
        dropMade();
        Forget();
        throw;
    }
    setsOfFailed = outerSink;
    dropMade();
    Forget();
    const size_t base = out.sets.size();
    for (ResultSet& rs : inner.sets) out.sets.push_back(std::move(rs));
    if (inner.rowsAffected >= 0) out.rowsAffected = inner.rowsAffected;
    for (PlacedError& e : inner.errors) {
        if (!EndsStatementOnly(e.error)) {
            lastError_ = e.error;
            throw vb::Error(kErrCommand, "PostgreSQL",
                            lastError_.message + (lastError_.statement.empty() ? "" : "\nSQL: " + lastError_.statement));
        }
        out.errors.push_back(PlacedError{base + e.beforeSet, std::move(e.error)});
    }
}

void PgSession::RunExec(const Stmt& st, const std::string& text, BatchResult& out) {
    const std::string stmtText = st.end > st.begin && st.end <= text.size() ? text.substr(st.begin, st.end - st.begin) : std::string();
    std::vector<Param> params;
    if (IEquals(st.proc, "sp_executesql")) {
        std::string sql;
        if (!SpExecuteSqlCall(st, [&](const Expr& x) { return Scalar(x, stmtText); },
                              [&](const std::string& why) { Raise(why, stmtText); }, sql, params))
            return;
        RunInner(sql, params, out);
        return;
    }
    for (const ExecArg& a : st.args) {
        Param p;
        p.name = a.name;
        p.value = Scalar(a.value, stmtText);
        p.direction = a.output ? ParamInputOutput : ParamInput;
        params.push_back(std::move(p));
    }
    BatchResult inner = ExecProc(st.proc, params);
    for (ResultSet& rs : inner.sets) out.sets.push_back(std::move(rs));
    for (size_t i = 0; i < st.args.size(); ++i) {
        const ExecArg& a = st.args[i];
        if (!a.output || a.value.k != EK::Var) continue;
        auto it = vars.find(Lower(a.value.s));
        if (it != vars.end()) it->second.value = AsDeclared(params[i].value, it->second.type);
    }
    if (!st.retVar.empty()) {
        auto it = vars.find(Lower(st.retVar));
        if (it != vars.end()) it->second.value = vb::Variant(inner.returnValue);
    }
    out.returnValue = inner.returnValue;
}

BatchResult PgSession::ExecProc(std::string_view name, std::vector<Param>& params) {
    Settle();
    std::string bare(name);
    const size_t dot = bare.rfind('.');
    if (dot != std::string::npos) bare = bare.substr(dot + 1);
    if (bare.size() >= 2 && bare.front() == '[' && bare.back() == ']') bare = bare.substr(1, bare.size() - 2);
    if (!HasProcedure(bare)) Raise("Could not find stored procedure '" + bare + "'.", std::string(name), 2812);
    BatchResult result;
    // The registry's procedure of that name, called as a file's session calls it.
    NativeProc proc = FindProcedure(bare);
    ProcCall call{*this, nullptr, params, result.sets, 0};
    try {
        proc(call);
    } catch (const vb::Error& e) {
        if (lastError_.message.empty() || e.Description().find(lastError_.message) == std::string::npos) {
            lastError_.message = e.Description();
            lastError_.detail.clear();
            lastError_.statement = std::string(name);
            lastError_.number = 50000;
        }
        throw;
    }
    for (Param& p : params)
        if (p.direction == ParamReturnValue) p.value = vb::Variant(call.returnValue);
    result.returnValue = call.returnValue;
    return result;
}

void PgSession::RunBatch(const Batch& b, const std::string& text, std::vector<Param>& params, BatchResult& out) {
    vars.clear();
    positional.clear();
    scopeIdentity.reset();   // each batch is a scope of its own
    for (const Param& p : params) {
        if (!p.name.empty() && p.name[0] == '@') {
            Var v;
            v.type = TypeOfValue(p.value);
            v.value = p.value;
            vars[Lower(p.name)] = v;
        } else {
            positional.push_back(&p);
        }
    }
    for (const Stmt& st : b.stmts) {
        if (RunStmt(st, text, out) == Flow::Return) break;
    }
}

std::string PgSession::WrittenKey(const std::string& statement) const {
    std::string key = statement;
    for (const Param* p : positional) {
        const Bound b = BindText(p->value);
        key += '\x1f' + TypeOfValue(p->value).name + (b.null ? "\x1e" : "\x1d" + b.text);
    }
    return key;
}

std::shared_ptr<const std::vector<Batch>> PgSession::Parsed(const std::string& text) {
    if (auto it = parsed_.find(text); it != parsed_.end()) return it->second;
    std::shared_ptr<const std::vector<Batch>> batches;
    try {
        batches = std::make_shared<const std::vector<Batch>>(ParseText(text));
    } catch (const SyntaxError& e) {
        Raise(e.what(), text);   // numbered by its words (102, 125, 191, ...)
    }
    // (A long script, run once as a rule, is not kept.)
    constexpr size_t kKept = 64, kLongest = 64 * 1024;
    if (text.size() > kLongest) return batches;
    if (parsed_.size() >= kKept) parsed_.clear();
    parsed_.emplace(text, batches);
    return batches;
}

BatchResult PgSession::Execute(std::string_view tsql, std::vector<Param>& params, ErrorsGo errors) {
    Settle();
    lastError_ = SqlError{};
    // A procedure's texts run inside the caller's batch: its variables stay;
    // a statement-ending error of a batch run inside this one is its own.
    struct Keep {
        PgSession& s;
        std::map<std::string, Var> vars;
        std::vector<const Param*> positional;
        std::optional<Pending> pending;
        ErrorsGo go;
        std::vector<ResultSet>* sink;
        std::optional<int64_t> scopeIdentity;
        ~Keep() {
            s.scopeIdentity = scopeIdentity;
            s.vars = std::move(vars);
            s.positional = std::move(positional);
            s.pending = std::move(pending);
            s.errorsGo = go;
            s.setsOfFailed = sink;
        }
    } keep{*this, vars, positional, std::move(pending), errorsGo, setsOfFailed, scopeIdentity};
    pending.reset();
    errorsGo = errors;
    // This batch's own sink is for batches run inside it.
    std::vector<ResultSet>* const sink = std::exchange(setsOfFailed, nullptr);
    BatchResult out;
    auto handOn = [&] {
        if (sink)
            for (ResultSet& rs : out.sets) sink->push_back(std::move(rs));
    };
    // Statements know their place in the whole text.
    const std::string whole(tsql);
    const std::shared_ptr<const std::vector<Batch>> batches = Parsed(whole);
    for (const Batch& b : *batches) {
        try {
            try {
                RunBatch(b, whole, params, out);
            } catch (const vb::Error&) {
                throw;
            } catch (const std::exception& e) {
                Raise(e.what(), b.text);
            }
        } catch (const vb::Error&) {
            if (errors == ErrorsGo::Raised || (errors == ErrorsGo::AfterFirstSet && out.sets.empty())) {
                handOn();
                throw;
            }
            out.errors.push_back(PlacedError{out.sets.size(), lastError_});
            break;
        }
    }
    if (!out.errors.empty()) {
        lastError_ = out.errors.front().error;
        if (errors == ErrorsGo::AfterFirstSet && out.errors.front().beforeSet == 0) {
            const std::string& statement = lastError_.statement;
            throw vb::Error(kErrCommand, "PostgreSQL",
                            lastError_.message + (statement.empty() ? "" : "\nSQL: " + statement));
        }
    }
    if (pending) {
        lastError_ = pending->error;
        handOn();
        throw vb::Error(pending->raised);
    }
    return out;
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
