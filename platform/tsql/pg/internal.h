#pragma once
// The adapter's PostgreSQL target. A T-SQL text is read by the one front
// (ParseText, T-SQL's type rules of tsql_rules.h) and each statement written
// as PostgreSQL's SQL; batches, variables, IF/WHILE, transactions and native
// procedures run here as on a file. Values reach the server as bound
// parameters ($n), never in the text.
//
// Types: decimal is numeric(p,s), and an exact operator's result is cast to
// the precision and scale T-SQL gives it (a quotient cut at its scale);
// money is the domain tsql.money (numeric(19,4)); datetime is tsql.datetime
// (timestamp(3), values brought to T-SQL's 1/300 s as they are bound); text
// columns name the collation tsql.ci_as (ICU, pinyin order, case and width
// not counting, accents counting), and trailing spaces do not count: a text
// is compared, grouped and keyed without them (TextKey). char(n) and nchar(n)
// are kept as varchar(n) with their padding written out (Padded), marked so
// in the column's comment, so every text function sees the padding T-SQL
// keeps. LIKE, which PostgreSQL 15 refuses under a
// nondeterministic collation, compares the texts folded as that rule folds
// them (tsql.fold) against the pattern read as a regular expression.
//
// The target's insides, shared by its files: the session (PgSession), the
// writer (Writer), the tables as read from the server, and the helpers one
// file has from another. Its files: session.cpp (batches, statements,
// transactions), writer.cpp and writer_queries.cpp (the SQL writer),
// types.cpp (the text rule's keys, type mapping), errors.cpp (error
// mapping), rows.cpp (running a statement, reading rows, binary decoders),
// planner.cpp (planner settings, prepared statements), functions.cpp (the
// file's routines worked out on the client), library.cpp and library.sql
// (the server library of schema "tsql").
#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <memory>
#include <set>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <poll.h>
#include <sqlite3.h>

#include "platform/ado/recordset_data.h"
#include "platform/tsql/tsql_internal.h"
#include "platform/tsql/tsql_rules.h"
#include "platform/tsql/pg/server.h"
#include "platform/vb/error.h"

namespace ado::tsql::pg {

using namespace detail;

constexpr int kErrCommand = -2147217900;   // as a file's session raises a failed statement
constexpr int kMaxDecimalPrecision = 38;   // T-SQL's widest decimal
// The places a decimal cast to fewer whole digits is checked with beyond its
// own: its check's precision is then past any T-SQL type's.
constexpr int kFitPlaces = kMaxDecimalPrecision + 1;

// A derived table's text column that holds its key already is read with
// this mark after it: its key is itself (the key of a key is that key).
constexpr std::string_view kKeyMark = "/*key*/";

// A bound value: its text (none for NULL) and the type written after "$n::".
struct Bound {
    bool null = false;
    std::string text;
};

// Server's SQLSTATE -> T-SQL's number and words (in English, as the file's
// messages start before they are said in Chinese).
struct Mapped {
    int number;
    std::string english;
};

// ---------------------------------------------------------------- the server's tables

struct ServerColumn {
    std::string name;    // as the table was made
    SType type;
    bool caseSensitive = false;   // a text column made with a case-sensitive or binary COLLATE
    bool keyIndexed = false;      // read by an index on an expression (its key under the rule)
    bool identity = false;        // the table's IDENTITY
};
struct ServerTable {
    std::string name;    // as the table was made
    std::string schema;  // "tsql" for the catalog views, else "" (the search path's)
    unsigned long long oid = 0;   // a table the process's links share (0: the link's own, or a view of the adapter's)
    std::string Sql() const { return (schema.empty() ? "" : schema + ".") + "\"" + name + "\""; }
    std::vector<ServerColumn> cols;
    const ServerColumn* Find(std::string_view n) const {
        for (const ServerColumn& c : cols)
            if (IEquals(c.name, n)) return &c;
        return nullptr;
    }
};

class PgSession;

// ---------------------------------------------------------------- writer

// A table of the FROM clause as the writer sees it.
struct Source {
    std::string alias;             // as written (or the table's name)
    const ServerTable* table = nullptr;   // nullptr: a derived table
    std::vector<std::pair<std::string, SType>> cols;   // a derived table's columns
    std::set<std::string> keyed;   // those of its text columns that hold their key under the rule
};

// A common table expression in scope: its name, the name the SQL reads it
// by, and its columns.
struct CteSource {
    std::string name, sqlName;
    std::vector<std::pair<std::string, SType>> cols;
};

struct Writer {
    PgSession& s;
    std::vector<Bound>& binds;
    std::vector<Source> scope;     // the current query's FROM
    std::vector<std::vector<Source>> outer;
    std::set<std::string> groupedColumns;   // the text columns the queries being written group by
    bool distinctTerms = false;   // the query terms being written are of a UNION (EXCEPT, INTERSECT) without ALL
    std::set<std::string> caseSensitive;   // the columns written that keep a rule of their own
    // The text columns written of the tables: whether an index reads each
    // by key (a name written for several columns counts as read by one if
    // any of them is).
    std::map<std::string, bool> keyIndexed;
    std::vector<CteSource> ctes;   // the WITHs in scope, innermost last
    // ROUND(a / b, places) being written: its quotient, written to be
    // rounded at once (see RoundedQuotient).
    struct Rounding {
        const Expr* quotient = nullptr;
        int places = 0;
    } rounding;

    Writer(PgSession& session, std::vector<Bound>& b) : s(session), binds(b) {}

    std::string Bind(const vb::Variant& v, const SType& t);
    std::string Expr_(const Expr& e, SType& t);
    std::string Cond(const Expr& e) {
        SType t;
        return Expr_(e, t);
    }
    std::string Column(const Expr& e, SType& t);
    std::string Func(const Expr& e, SType& t);
    bool Builtin(const Expr& e, SType& t, std::string& out);
    SType TypeOnly(const Expr& e);
    std::string AsText(const Expr& e, SType* type = nullptr);
    std::string Evaluated(const Expr& e, const char* fn, const std::vector<const Expr*>& args,
                          const std::string& tail, const SType& result);
    std::string TryCast(const Expr& e, const std::string& a, const SType& from, SType& t);
    std::string DateValue(const Expr& a, bool exact, SType* type = nullptr);
    std::string ForXml(const Query& q, std::vector<ColHint>* hints);
    // A value already written, which the variable @@written stands for
    // (a conversion written over it as over an expression).
    struct Written {
        std::string sql;
        SType type;
    };
    const Written* written = nullptr;
    // A select item the file's routine works out row by row as the rows
    // come (a call over a table's values): its arguments are fetched as
    // further columns after the statement's own.
    struct ClientColumn {
        size_t item = 0;            // the result column it fills
        const char* fn = nullptr;
        std::string tail;
        SType result;
        std::vector<SType> types;   // of its arguments, fetched from column `first` on
        size_t first = 0;
    };
    bool clientItems = false;       // the statement's own select list may hold such items
    // The statement's sort keys written as the first columns of its rows
    // (not handed on): a sort of wide rows then reads its keys at the
    // rows' start instead of walking every column before them.
    size_t leadingKeys = 0;
    std::vector<ClientColumn> clientColumns;
    std::vector<std::string> clientArgs;   // the further columns' SQL
    const Expr* item = nullptr;     // the select item being written, when it may be one
    size_t itemColumn = 0;
    std::string Cast(const std::string& sql, const SType& from, const SType& to);
    // A value as a text function takes it: a number or date-time as its text.
    std::string AsText(const std::string& sql, const SType& t) {
        return t.ty == Ty::Text || t.ty == Ty::Unknown || t.ty == Ty::Null ? sql : Cast(sql, t, Simple(Ty::Text, "varchar"));
    }
    // The type of an expression, as the writer would write it.
    SType TypeOf(const Expr& e) {
        std::vector<Bound> none;
        Writer probe(s, none);
        probe.scope = scope;
        probe.outer = outer;
        SType t;
        probe.Expr_(e, t);
        return t;
    }
    std::string Query_(const Query& q, std::vector<ColHint>* hints);
    std::string Spec(const QuerySpec& q, std::vector<ColHint>* hints, const Query* whole);
    SType OrderType(const Expr& e, const QuerySpec& q);
    std::string From(const TableRef& r);
    // The catalog's views and functions over the server's catalog (see CatalogSql).
    std::string Catalog(const TableSchema& view, bool info);
    std::string Objects(bool temp);
    std::string Procedures();
    std::string CatalogColumns();
    std::string TextArray(const std::vector<std::optional<std::string>>& values);
    std::string With(const Query& q);
    std::string Compare(const std::string& l, const SType& lt, const std::string& op, const std::string& r,
                        const SType& rt, const Expr* le = nullptr, const Expr* re = nullptr);
};

[[noreturn]] inline void Unsupported(const std::string& what) { throw std::runtime_error(what + " is not supported."); }
std::string OrderKey(const std::string& x, const SType& t, bool desc);
const char* OrderWay(bool desc);
std::vector<std::string> OrderKeys(const std::string& x, const SType& t);

// ---------------------------------------------------------------- session

constexpr const char* kServerGone =
    "无法连接到账套所在的服务器（服务器已停止、正在重启或网络已断开），操作未完成，请待服务器恢复后再试。";
constexpr const char* kTransactionLost =
    "与账套所在服务器的连接曾经中断，事务中的修改均未保存，请重新操作。";

// The planner's settings a link may set for a query of its own (see
// PgSession::Plan): those the server runs with as built in.
struct PlannerOwned {
    bool price = false, hashing = false, workers = false;
};

// ---------------------------------------------------------------- what one file has from another

// types.cpp
std::string PgQuote(std::string_view name);
std::string PgText(std::string_view text);
std::string Trimmed(const std::string& sql);
bool IsTextKey(std::string_view sql);
std::string TextKey(const std::string& sql);
std::string QuickKey(const std::string& sql);
std::string LikeFolded(const std::string& sql);
std::string SortKey(const std::string& x);
std::string RuleKey(const std::string& sql, const Expr& e);
std::string Padded(const std::string& sql, const SType& t);
std::string PgCollation(const std::string& tsql);
std::string PgType(const SType& t);
std::string ServerDecl(const char* pgType, const char* comment);
SType TypeOfValue(const vb::Variant& v);
Bound BindText(const vb::Variant& v);

// errors.cpp
Mapped MapError(const std::string& state, const std::string& message, const std::string& detail,
                const std::string& table, const std::string& clause);

// planner.cpp
PlannerOwned SetSessionDefaults(PGconn* c);

// functions.cpp
bool ReadsNoTable(const Expr& e);

// rows.cpp
void ReadFailure(PGresult* r, std::string& state, std::string& message, std::string& detail);

// ---------------------------------------------------------------- the session

// Points a session's member at a value for a scope, then at nothing.
template <class T>
struct Pointing {
    Pointing(T*& at, T* to) : at_(at) { at_ = to; }
    ~Pointing() { at_ = nullptr; }
    Pointing(const Pointing&) = delete;
    Pointing& operator=(const Pointing&) = delete;

private:
    T*& at_;
};

// How many times tables were made, changed or dropped through this
// process's links to a server: another link's knowledge of them is then
// read again.
inline std::atomic<uint64_t>& TablesChanged() {
    static std::atomic<uint64_t> changes{0};
    return changes;
}

// One per link to a server database (session.cpp; running a statement and
// reading its rows in rows.cpp, the planner in planner.cpp, the library in
// library.cpp, the file's routines in functions.cpp).
class PgSession : public Target, public ErrorFlow {
public:
    PgSession(PGconn* c, PlannerOwned owned) : conn_(c), owned_(owned), learnt_(LearntOf(c)) {}
    ~PgSession() override {
        PQfinish(conn_);
        if (evaluator_) sqlite3_close(evaluator_);
    }

    BatchResult Execute(std::string_view tsql, std::vector<Param>& params, ErrorsGo errors = ErrorsGo::Raised) override;
    BatchResult ExecProc(std::string_view name, std::vector<Param>& params) override;
    const SqlError& LastError() const override { return lastError_; }
    int BeginTrans() override {
        RunCommand("BEGIN TRANSACTION", [&] { Begin(); });
        return tranCount_;
    }
    void CommitTrans() override {
        RunCommand("COMMIT TRANSACTION", [&] { Commit(); });
    }
    void RollbackTrans() override {
        RunCommand("ROLLBACK TRANSACTION", [&] { Rollback(); });
    }
    int TranCount() const override { return tranCount_; }
    void LimitTime(int seconds) override { limit_ = seconds; }
    void Observe(const std::function<void(int64_t)>* observer) override {
        observer_ = observer;
        rowsTold_ = 0;
    }
    bool TextRulePending() const override { return libraryVersion_ < kServerLibraryVersion; }
    std::vector<std::string> KeyColumns(const std::string& table) override;
    std::string IdentityColumn(const std::string& table) override;
    void BringToTextRule() override;
    void BringToTextRuleFor(std::string_view) override { BringToTextRule(); }
    std::vector<std::string> TableNames() override;
    void LoadRows(const std::string& table, const std::vector<std::string>& columns, RowSource& rows) override;

    // Runs sql with the values bound; rows come into *into when given.
    // Returns the rows the statement changed.
    // Inside a transaction a statement runs under a savepoint of its own
    // (guarded): a failed one is undone alone and the transaction goes on,
    // as T-SQL keeps it.
    // stale, where given: the query may go to the server together with the
    // catalog's look asked when the link was taken (one round trip for
    // both); set when that look found the tables changed, the query then
    // not run (its rows let go: it is to be written again).
    int64_t Run(const std::string& sql, const std::vector<Bound>& binds, ResultSet* into,
                const std::vector<ColHint>* hints, const std::string& statement, bool guarded = true,
                size_t leading = 0, bool* stale = nullptr);
    const ServerTable* Table(const std::string& name);
    // Reads the tables of those names that the session does not know yet,
    // in one look at the catalog.
    void ReadTables(const std::vector<std::string>& names);
    void Forget() {
        tables_.clear();
        written_.clear();
    }
    // The columns of the database's own tables and views, for the catalog.
    struct CatalogColumn {
        std::string tableId, table, name, decl, def;
        bool hasDefault = false, notNull = false, identity = false;
        int position = 0;
    };
    std::vector<CatalogColumn> CatalogColumnList();
    // T-SQL's words of the foreign key of that name broken by a statement.
    std::string KeyMessage(const std::string& constraint, bool referring, const std::string& statement);
    // T-SQL's words and number of a right the server refused a statement.
    Mapped Denied(const std::string& message, const std::string& statement);
    // A table made, changed or dropped: only what was read of it is read again.
    void Forget(const std::string& name) {
        tables_.erase(Lower(name));
        written_.clear();
        if (tranCount_ > 0) tablesChangedInTransaction_ = true;
        // (A #temporary table is the link's own.)
        if (name.empty() || name[0] != '#') {
            learnt_->DropTable(Lower(name));
            TablesChanged().fetch_add(1);
        }
    }
    void ReadLibraryVersion();

    // Whether the query being written read the session's own state (what
    // makes it not to be kept as written).
    bool readSession_ = false;

    // Variables of the running batch.
    struct Var {
        SType type;
        vb::Variant value;
    };
    std::map<std::string, Var> vars;
    std::vector<const Param*> positional;   // ? in order
    // The tables SET IDENTITY_INSERT ... ON lets take values for their identity (lower case).
    std::set<std::string> identityInsert;
    int64_t rowCount = 0;
    // @@IDENTITY: the identity value the last INSERT gave, in whatever
    // scope (none after one into a table without an identity); SCOPE_IDENTITY:
    // the last one an INSERT of the running batch gave (a batch run inside
    // it, by EXEC or a procedure, is a scope of its own).
    std::optional<int64_t> identity, scopeIdentity;

    [[noreturn]] void Raise(const std::string& english, const std::string& statement, int number = 0,
                            const std::string& state = {});
    // A call of the file's own routine fn over the values of args (which
    // read no table), read from the server; tail: its further arguments as
    // SQLite's text. nullopt for NULL.
    std::optional<std::string> Evaluate(const char* fn, const std::vector<const Expr*>& args, const std::string& tail);
    // A failed statement inside the caller's transaction ends it on the
    // server: the transaction is rolled back as a whole, and said so.
    void EndFailedTransaction() {
        if (tranCount_ > 0 && PQtransactionStatus(conn_) == PQTRANS_INERROR) {
            PGresult* back = PQexec(conn_, "ROLLBACK");
            PQclear(back);
            tranCount_ = 0;
            if (guard_ == Guard::On) guard_ = Guard::Ended;
            ForgetUndone();
        }
    }
    // Tables made, changed or dropped inside the open transaction (see
    // Forget): what the session read of them there goes with a rollback.
    bool tablesChangedInTransaction_ = false;
    void ForgetUndone() {
        if (tablesChangedInTransaction_) Forget();
        if (tranCount_ == 0) tablesChangedInTransaction_ = false;
    }
    // The server went away (stopped, restarted, the network cut): said so.
    // A transaction open then is lost with it; until the caller ends it,
    // nothing more runs in its place (each statement would commit alone).
    [[noreturn]] void LinkLost(const std::string& statement) {
        if (tranCount_ > 0) lostTransaction_ = true;
        if (guard_ == Guard::On) guard_ = Guard::Ended;
        Raise(kServerGone, statement, 0, "08006");
    }
    // Before a statement: a link found broken is made again (the server is
    // back), or the statement is refused as the server is still away.
    void Relink(const std::string& statement);
    void GuardTransaction(bool on) override { guard_ = on ? Guard::On : Guard::Off; }
    bool GuardedTransactionIntact() const override { return guard_ == Guard::On && tranCount_ > 0; }
    bool Reset();
    bool Revive();
    // Sends the look at the tables' catalog, not waiting for its answer;
    // false when the link failed. Settle, before the link is used, reads it
    // (sending it first when it is owed) and forgets what was read of
    // tables that changed since the last look (true when it did).
    bool AskStamp();
    bool Settle();

private:
    template <class F>
    void RunCommand(const char* text, F&& f) {
        lastError_ = SqlError{};
        f();
        (void)text;
    }
    void Begin(const std::string& name = {}) {
        if (tranCount_ == 0) Plain("BEGIN");
        if (tranCount_ == 0) tranName_ = name;
        ++tranCount_;
    }
    std::string tranName_;   // the outermost BEGIN TRAN's name
    void Commit() {
        if (doomed && tranCount_ > 0)
            Raise("The current transaction cannot be committed and cannot support operations that write to the log "
                  "file. Roll back the transaction.",
                  "COMMIT");
        if (tranCount_ == 0) Raise("The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION.", "COMMIT", 3902);
        if (lostTransaction_) {
            // Nothing of it is on the server: the commit says so.
            tranCount_ = 0;
            savepoints_.clear();
            lostTransaction_ = false;
            Raise(kTransactionLost, "COMMIT", 0, "08006");
        }
        if (tranCount_ == 1 && guard_ == Guard::On) {
            // A guarded transaction is not committed from inside: it is rolled back.
            Rollback();
            Raise("The COMMIT TRANSACTION request was refused: the transaction is guarded.", "COMMIT", 3902);
        }
        if (--tranCount_ == 0) {
            savepoints_.clear();
            tablesChangedInTransaction_ = false;
            Plain("COMMIT");
        }
    }
    void Rollback(const std::string& name = {}) {
        if (tranCount_ == 0) Raise("The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION.", "ROLLBACK", 3903);
        if (RollsBackNothing(name, tranName_, savepoints_)) Raise(NoSuchTransaction(name), "ROLLBACK", 6401);
        const KeptTableVariables kept = KeepTableVariables();
        for (size_t i = savepoints_.size(); i-- > 0;)
            if (!name.empty() && IEquals(savepoints_[i], name)) {
                Plain("ROLLBACK TO SAVEPOINT " + PgQuote(savepoints_[i]));
                savepoints_.resize(i + 1);
                ForgetUndone();
                PutBack(kept);
                return;
            }
        tranCount_ = 0;
        ForgetUndone();
        savepoints_.clear();
        doomed = false;
        if (guard_ == Guard::On) guard_ = Guard::Ended;
        if (lostTransaction_) {
            lostTransaction_ = false;   // nothing to roll back on the server
            return;
        }
        Plain("ROLLBACK");
        PutBack(kept);
    }
    // A table variable (the temporary table "#@name") keeps its rows through
    // a rollback, as T-SQL's does: read before (as JSON), put back after,
    // made again where it was declared inside what was rolled back.
    std::map<std::string, Stmt> tableVariables_;   // declared on the link, by lower-case name
    bool UniqueIndexOnly(const std::string& index);
    using KeptTableVariables = std::vector<std::pair<std::string, std::optional<std::string>>>;
    KeptTableVariables KeepTableVariables();
    void PutBack(const KeptTableVariables& kept);
    void MakeTable(const Stmt& st, const std::string& stmtText);
    // The #temporary tables an inner batch (EXEC, sp_executesql) made, which go when it ends.
    std::vector<std::string> innerTemps_;
    int innerDepth_ = 0;
    void Plain(const std::string& sql) { Run(sql, {}, nullptr, nullptr, sql, false); }
    // Runs f in a transaction of its own where none is open: all of it or nothing.
    template <class F>
    void AllOrNothing(F&& f) {
        const bool own = tranCount_ == 0;
        if (own) Plain("BEGIN");
        try {
            f();
            if (own) Plain("COMMIT");
        } catch (...) {
            if (own) {
                PGresult* back = PQexec(conn_, "ROLLBACK");
                PQclear(back);
            }
            throw;
        }
    }
    // SAVE TRAN's savepoints of the open transaction, in order.
    std::vector<std::string> savepoints_;
    void Save(const std::string& name) {
        if (tranCount_ == 0) Begin();
        Plain("SAVEPOINT " + PgQuote(name));
        savepoints_.push_back(name);
    }
    void RunInner(const std::string& sql, std::vector<Param>& params, BatchResult& out);
    [[noreturn]] void Throw(const Stmt& st, const std::string& stmtText);
    void RunBatch(const Batch& b, const std::string& text, std::vector<Param>& params, BatchResult& out);
    // Returns false on BREAK/RETURN leaving the enclosing loop or batch.
    enum class Flow { Next, Break, Continue, Return };
    Flow RunStmt(const Stmt& st, const std::string& text, BatchResult& out);
    void SelectInto(const std::string& name, const std::string& sql, const std::vector<Bound>& binds,
                    const std::vector<ColHint>& hints, const std::string& stmtText, BatchResult& out);
    Flow RunStmtOnce(const Stmt& st, const std::string& text, BatchResult& out);
    void UpdateRowByRow(const Stmt& st, const std::string& stmtText, BatchResult& out);
    void AssignRowByRow(AssigningRows& split, const std::string& text, const std::string& stmtText, BatchResult& out);
    void RunExec(const Stmt& st, const std::string& text, BatchResult& out);
    void Raiserror(const Stmt& st, const std::string& stmtText);
    void FillClientColumns(ResultSet& rs, const std::vector<Writer::ClientColumn>& columns, size_t extra);
    sqlite3* Evaluator();
    // as: the type of the variable the value is given to, converted there as T-SQL converts it.
    vb::Variant Scalar(const Expr& e, const std::string& text, SType* type = nullptr, const SType* as = nullptr);
    // A value of whole numbers of the batch's own, worked out here (see Local).
    struct LocalValue {
        enum Kind : uint8_t { Null, Whole, Truth } kind = Null;
        int64_t n = 0;
        bool big = false;   // a bigint's (else an int's)
    };
    std::optional<LocalValue> Local(const Expr& e) const;
    std::optional<vb::Variant> LocalScalar(const Expr& e, SType* type, const SType* as) const;
    vb::Variant Assigned(const Expr& value, const SType& t, const std::string& stmtText);
    std::string CreateTable(const Stmt& st, std::vector<Bound>& binds);
    const ServerTable* Written(const Stmt& st, Writer& w, const std::string& stmtText);
    std::string JoinedFrom(const Stmt& st, Writer& w, const ServerTable*& table, std::string& alias,
                           const std::string& stmtText);
    void MarkWide(const std::string& table, const std::vector<ColumnDef>& cols, const std::string& stmtText);
    std::string Stored(Writer& w, const Expr& e, const SType& column);
    std::string Stored(Writer& w, const std::string& v, const SType& vt, const SType& column, const Expr* e);
    std::string ColumnSql(const ColumnDef& c);
    void KeyTexts(const std::string& table, const std::string& stmtText);
    // names: the table's columns as made (a key names them in any case).
    std::string ConstraintSql(const TableConstraint& k, const std::vector<std::string>& names);

    PGconn* conn_;
    sqlite3* evaluator_ = nullptr;   // the file's routines, for Evaluate
    SqlError lastError_;
    int tranCount_ = 0;
    bool lostTransaction_ = false;   // the link broke inside the caller's transaction
    // A guarded transaction (GuardTransaction) and whether it has ended.
    enum class Guard : uint8_t { Off, On, Ended } guard_ = Guard::Off;
    int limit_ = 30;
    const std::function<void(int64_t)>* observer_ = nullptr;
    int64_t rowsTold_ = 0;   // rows the call has had, for the observer
    int libraryVersion_ = 0;
    bool libraryOwned_ = true;   // this role may make or change the library
    bool dateFirstSet_ = false;  // SET DATEFIRST ran on the link
    // The process's knowledge of the set's tables the session's own is of
    // (Learnt's generation), and the columns' part of the look asked, as
    // the tables were read then.
    uint64_t catalogSeen_ = 0;
    std::string asked_;
    bool stampPrepared_ = false;   // the look is prepared on the link
    bool stampPending_ = false;    // a look is owed or was asked, and is not yet read (Settle)
    bool stampAsked_ = false;      // ... and sent to the server
    bool lookOwed_ = false;        // ... owed since the take, not yet sent
    // A query's look at its own tables (see OwnLookSql): sent before the
    // query with the name of its statement, by the oids' array text; its
    // answer read, what the tables' change made the process forget (true
    // when the session forgot what it knew).
    std::map<std::string, std::string> looks_;
    int lookSerial_ = 0;
    bool lookPrepare_ = false;     // the look sent was made on the link first
    std::string lookSent_;         // ... for these oids
    std::string SendOwnLook(const std::vector<unsigned long long>& oids, std::string& expected);
    bool ReadOwnLook(const std::string& expected);
    // A look's answer against the one expected: what changed is forgotten
    // (true when the session forgot what it knew).
    bool Looked(bool answered, const std::string& answer, const std::string& expected);
    // The tables a query written read (their oids), and those of the query
    // run (see Run).
    std::vector<unsigned long long>* touched_ = nullptr;
    const std::vector<unsigned long long>* lookFor_ = nullptr;
    // Ends a pipeline whose sync was not sent.
    void AbandonPipeline();
    const ServerTable* FindTable(const std::string& name);
    // Whether a query would go to the server as it is, with no round trip
    // before it (its planner's settings as the link has them, no statement
    // to prepare).
    bool GoesAsItIs(const std::string& sql, size_t hash) const;
    // Reads what the pipeline still brings, and leaves it.
    void EndPipeline();
    // The tables the session has used, by lower name (the set's as the
    // process's links share them, and its own #temporary ones).
    std::map<std::string, std::shared_ptr<const ServerTable>> tables_;
    // The names of the tables' columns by table oid, for a result's columns.
    std::map<Oid, std::pair<std::string, std::map<int, std::string>>> origins_;
    // Statements kept prepared on the link, by their text: a report run
    // again is not parsed again, and planned again only where the server
    // finds a plan for its values better than one kept for any.
    std::map<std::string, std::string> prepared_;
    int preparedSerial_ = 0;
    // The texts run once so far (their hashes): a text is kept from its
    // second run, so that one-off texts cost the server nothing to keep.
    std::set<size_t> seen_;
    // What a query has the planner told (see Plan): the link's price of an
    // operator (kLinkOperatorCost), and groups by texts found by sorting.
    struct Planning {
        bool priceUp = false, sortGroups = false;
        bool parallel = false;   // its plan at the link's prices starts workers
        bool alone = false;      // planned without workers (the session's now; see Plan)
    };
    PlannerOwned owned_;
    Planning planning_;   // the session's now
    // A run that brought kManyRows rows or more brought many (see Learnt).
    static constexpr int64_t kManyRows = 1000;
    // What the links of this process to one account set (its server,
    // database and role) learn of its queries, by their text's hash: what a
    // query has the planner told, and whether its last run brought few rows
    // (read at once) or many (sent without its sort keys). Forgotten when a
    // link finds the set's tables changed.
    class Learnt {
    public:
        std::optional<Planning> PlanOf(size_t hash) const {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = plans_.find(hash);
            return it == plans_.end() ? std::nullopt : std::optional<Planning>(it->second);
        }
        void KeepPlan(size_t hash, Planning p) {
            std::lock_guard<std::mutex> lock(mutex_);
            Bounded(plans_)[hash] = p;
        }
        bool Few(size_t hash) const { return Has(few_, hash); }
        bool Many(size_t hash) const { return Has(many_, hash); }
        // The rows a run of a query brought, kept as few (sorted: as many).
        void Brought(size_t hash, int64_t rows, bool sorted) {
            std::lock_guard<std::mutex> lock(mutex_);
            auto& in = sorted ? many_ : few_;
            if ((rows >= kManyRows) == sorted) Bounded(in).insert(hash);
            else in.erase(hash);
        }
        // The set's tables as the links read them (not a link's own
        // #temporary ones), by lower name, with the row versions of each
        // one's columns as read: dropped together when a link's look at the
        // catalog finds the set's tables changed (generation counts the
        // drops), one alone when a link of the process makes, changes or
        // drops it. Only a generation's own are handed out and kept.
        std::shared_ptr<const ServerTable> TableOf(const std::string& key, uint64_t generation) const {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = tables_.find(key);
            return generation != generation_ || it == tables_.end() ? nullptr : it->second.first;
        }
        void KeepTable(const std::string& key, std::shared_ptr<const ServerTable> t, unsigned long long oid,
                       long long tableVersion, long long columnVersions, uint64_t generation) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (generation != generation_) return;
            tables_[key] = {std::move(t), oid};
            read_[oid] = {tableVersion, columnVersions};
        }
        void DropTable(const std::string& key) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (auto it = tables_.find(key); it != tables_.end()) {
                read_.erase(it->second.second);
                tables_.erase(it);
            }
        }
        // The tables read, for a look: their oids as an array's text, and
        // the answer the look gives while they stand as read (each one's
        // row version, then each one's columns' versions).
        void Reading(std::string& oids, std::string& versions) const {
            std::lock_guard<std::mutex> lock(mutex_);
            std::vector<unsigned long long> all;
            all.reserve(read_.size());
            oids = "{";
            for (const auto& entry : read_) {
                oids += (oids.size() > 1 ? "," : "") + std::to_string(entry.first);
                all.push_back(entry.first);
            }
            oids += '}';
            Answer(all, versions);
        }
        // The answer a look at those tables gives while they stand as read;
        // false when one of them is not known (now).
        bool Expect(const std::vector<unsigned long long>& oids, std::string& versions) const {
            std::lock_guard<std::mutex> lock(mutex_);
            return Answer(oids, versions);
        }
        // A link's look: the answer of the catalog, the answer expected
        // when the look was sent (asked), and the process's own changes so
        // far. Returns the generation of what is known now.
        uint64_t Look(bool answered, const std::string& answer, const std::string& asked, uint64_t changes) {
            std::lock_guard<std::mutex> lock(mutex_);
            const bool changed = answer != asked || changes != changesSeen_;
            if (!answered || changed) {
                tables_.clear();
                read_.clear();
                ++generation_;
            }
            // (What was learnt of the set's queries goes with a change of its tables.)
            if (answered && changed) {
                plans_.clear();
                few_.clear();
                many_.clear();
            }
            changesSeen_ = changes;
            return generation_;
        }

    private:
        // (The mutex is held.)
        bool Answer(const std::vector<unsigned long long>& oids, std::string& versions) const {
            std::string tables, columns;
            for (unsigned long long oid : oids) {
                auto it = read_.find(oid);
                if (it == read_.end()) return false;
                const std::string at = std::to_string(oid) + "=";
                tables += (tables.empty() ? "" : ",") + at + std::to_string(it->second.first);
                columns += (columns.empty() ? "" : ",") + at + std::to_string(it->second.second);
            }
            versions = tables + '|' + columns;
            return true;
        }
        template <class C>
        static C& Bounded(C& c) {
            if (c.size() >= 4096) c.clear();
            return c;
        }
        bool Has(const std::unordered_set<size_t>& in, size_t hash) const {
            std::lock_guard<std::mutex> lock(mutex_);
            return in.count(hash) > 0;
        }
        mutable std::mutex mutex_;
        std::unordered_map<size_t, Planning> plans_;
        std::unordered_set<size_t> few_, many_;
        std::map<std::string, std::pair<std::shared_ptr<const ServerTable>, unsigned long long>> tables_;
        // By oid: the table's row version and its columns' row versions
        // summed, as read.
        std::map<unsigned long long, std::pair<long long, long long>> read_;
        uint64_t changesSeen_ = TablesChanged().load();
        uint64_t generation_ = 0;
    };
    static std::shared_ptr<Learnt> LearntOf(PGconn* c);
    std::shared_ptr<Learnt> learnt_;
    void Plan(const std::string& sql, size_t hash, const std::vector<const char*>& values);
    // How many runs of a text took long, its first not counted (that one
    // also pays for what the session and the server learn once): a text
    // found slow twice is planned for its values on every run. From a kept
    // statement's sixth run the server may plan it once for any values, and
    // for a report's statement over a range of days that plan can take twice
    // as long as one made for the days asked; planning is a small part of
    // such a run.
    std::unordered_map<size_t, int> slowRuns_;
    // The texts parsed, by their text: a report run again is read once
    // (a run holds its own reference, whatever runs inside it).
    std::unordered_map<std::string, std::shared_ptr<const std::vector<Batch>>> parsed_;
    std::shared_ptr<const std::vector<Batch>> Parsed(const std::string& tsql);
    // The queries written, by their text and the values given for them: a
    // report run again is not written again. Forgotten with what was read of
    // the tables; a query whose writing read the session's own state (a
    // variable, @@ROWCOUNT, the error being handled, the catalog, a value
    // worked out before it) is not kept.
    struct WrittenQuery {
        std::string sql;
        std::vector<Bound> binds;
        std::vector<ColHint> hints;
        size_t leading = 0;
        std::string bare;   // the query around it that gives its rows without its sort keys (or empty)
        std::vector<unsigned long long> tables;   // the oids of the set's tables it was written from (empty: not all the set's)
        size_t hash = std::hash<std::string>{}(sql);   // of sql: what its last run brought is kept by it
    };
    // (Held by a run while it runs: a link made again forgets them.)
    std::unordered_map<std::string, std::shared_ptr<const WrittenQuery>> written_;
    std::string WrittenKey(const std::string& statement) const;
    // The name of the statement prepared for sql ("" when it is not kept:
    // not a query, or its text is refused, the link left as it was).
    std::string Prepared(const std::string& sql, size_t hash, int params, bool guard);
    // Waits while the server works on what was sent, cancelling it once the
    // time limit has passed; false when the link broke.
    bool Await(std::chrono::steady_clock::time_point& deadline, bool& cancelled);
    void NameOrigins(ResultSet& rs, const std::vector<std::pair<Oid, int>>& from);
    std::vector<std::string> Strings(const char* sql, const std::string& arg);
    // The rows of a query of one text parameter, each row's columns as texts.
    std::vector<std::vector<std::string>> Texts(const char* sql, const std::string& arg);
};

}  // namespace ado::tsql::pg
