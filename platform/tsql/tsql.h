#pragma once
// The T-SQL dialect adapter: runs the system's Transact-SQL texts on SQLite.
// A text is tokenized, split into statements (batches need no ";"), each
// statement translated once (translations are cached by statement text) and
// run; DECLARE/SET/SELECT @v/IF ... BEGIN ... END ELSE are executed here.
// Stored procedures of the account set are native functions registered by name.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ado/rows.h"
#include "platform/vb/variant.h"

struct sqlite3;

namespace ado::tsql {

// The statements of the outermost part split off a statement too deep to
// read whole, while parts run on this thread (each a statement of its own:
// their rows are not rows of the statement they serve); nullptr otherwise.
struct PartStatements;
extern thread_local PartStatements* runningParts [[gnu::tls_model("initial-exec")]];

// ADO parameter directions.
enum Direction : int { ParamInput = 1, ParamOutput = 2, ParamInputOutput = 3, ParamReturnValue = 4 };

struct Param {
    std::string name;          // "@x" binds the variable @x; any other name (or none) is taken by a "?"
    vb::Variant value;         // Dates bind as "YYYY-MM-DD HH:MM:SS" text
    int direction = ParamInput;
    int adoType = 0;           // ADO DataTypeEnum, 0 when unknown
    int size = 0;
};

// One column of a result set, with what ADO needs to write rows back.
struct ColumnInfo {
    std::string name;          // as the SELECT names it; "" for an expression without an alias
    std::string declType;      // declared type of the source column, "" for expressions
    int adoType = 0;           // ADO DataTypeEnum chosen from the declared type
    std::string baseTable;     // origin table, "" for expressions
    std::string baseColumn;    // origin column
};

// The columns of a result. The results of one statement share the list it
// was described with; a result whose list is changed first takes a copy of
// its own. Reads like a vector.
class ColumnList {
public:
    using List = std::vector<ColumnInfo>;
    ColumnList() = default;
    ColumnList(List list) : p_(std::make_shared<List>(std::move(list))) {}
    ColumnList(std::initializer_list<ColumnInfo> list) : ColumnList(List(list)) {}

    size_t size() const { return p_ ? p_->size() : 0; }
    bool empty() const { return size() == 0; }
    const ColumnInfo& operator[](size_t i) const { return (*p_)[i]; }
    ColumnInfo& operator[](size_t i) { return Own()[i]; }
    List::const_iterator begin() const { return Get().begin(); }
    List::const_iterator end() const { return Get().end(); }
    List::iterator begin() { return Own().begin(); }
    List::iterator end() { return Own().end(); }
    void push_back(ColumnInfo c) { Own().push_back(std::move(c)); }
    operator const List&() const { return Get(); }
    // Both are the one list (so their columns are the same).
    bool SameList(const ColumnList& o) const { return p_ && p_ == o.p_; }

private:
    const List& Get() const {
        static const List none;
        return p_ ? *p_ : none;
    }
    List& Own() {
        if (!p_) p_ = std::make_shared<List>();
        else if (p_.use_count() > 1) p_ = std::make_shared<List>(*p_);
        return *p_;
    }
    std::shared_ptr<List> p_;
};

struct ResultSet {
    ColumnList columns;
    Rows rows;                     // values typed from the declared types
};

// The error of a statement: its message as a user reads it and the statement text.
struct SqlError {
    std::string message;              // as the user reads it
    std::string detail;               // the text the fault was found with, for the error log
    std::string statement;
    int nativeError = 0;
    int number = 0;                   // T-SQL's number of the error (8134 divide by zero, 512, ...)
    std::string sqlState;             // a server's SQLSTATE of the failure ("" on a file)
    int state = 1;                    // T-SQL's state (RAISERROR's and THROW's as raised)
    bool endsBatch = false;           // THROW: the batch ends, whatever the number
};

struct PlacedError {
    size_t beforeSet = 0;             // the number of result sets that came before it
    SqlError error;
};

// What Execute does with the errors of a batch's statements.
enum class ErrorsGo : uint8_t {
    Raised,          // the first is raised when the batch is done (at once for one that ends the batch)
    AfterFirstSet,   // raised when no result set came before it, else kept in BatchResult::errors
    InPlace,         // every one kept in BatchResult::errors; none raised
};

struct BatchResult {
    std::vector<ResultSet> sets;   // every result set of the batch, in order
    std::vector<PlacedError> errors;   // the errors its statements met, where asked to keep them (ErrorsGo)
    int64_t rowsAffected = -1;     // of the last data-changing statement, -1 when none
    int returnValue = 0;           // of an EXEC'd procedure
};

class Target;

// A call of a native stored procedure.
struct ProcCall {
    Target& session;                     // runs T-SQL on the caller's database, whatever its engine
    sqlite3* db;                         // the file's handle; nullptr on a server
    std::vector<Param>& params;          // named as the caller named them ("@ReturnMsg" or "ReturnMsg")
    std::vector<ResultSet>& results;     // the procedure appends its result sets
    int returnValue = 0;
    // The parameter of that name (with or without "@", any case), or nullptr.
    Param* Find(std::string_view name) const;
};
using NativeProc = std::function<void(ProcCall&)>;

// The process-wide registry of native procedures (by name, any case).
void RegisterProcedure(std::string name, NativeProc proc);
bool HasProcedure(std::string_view name);
// The procedure of that name ("[dbo].[pr_x]" as "pr_x"), or an empty function.
NativeProc FindProcedure(std::string_view name);

// Texts compare on the connection as the account set's case-insensitive
// server collation compares them (the collation Chinese_PRC_CI_AS that the
// account set's text columns name, LIKE, UPPER and LOWER), and NOCASE as the
// file's older indexes were built. A session does this on its connection; a
// connection that reads an account set without a session calls it first.
// Neither writes the file: an account set whose columns still name NOCASE
// is brought to the named collation by a session before its first write.
void UseTextRule(sqlite3* db);
// Records in a new account set, whose tables the adapter made, that its
// text columns name the collation.
void MarkTextRule(sqlite3* db);

// What a notice of the adapter tells: a note, or a step of a long wait.
enum class NoticeWait {
    None,     // a note, said once (a file keeps its older rule)
    Begins,   // a write begins to wait; the text says why
    Lasts,    // it still waits (told without a text about ten times a second)
    Ends,     // the wait is over and the write goes on (no text)
};
// Where the adapter tells the user of a long wait it makes (a write waiting
// while another program brings the file to the collation), and of a file
// that keeps its older rule when it is found to; said nowhere until a
// program sets it. Told on the thread that waits, which the notice may use
// meanwhile (a window saying why stays painted), but not its connection.
void SetNotice(std::function<void(const std::string& text, NoticeWait wait)> notice);

// Translation of one T-SQL statement to SQLite SQL (exposed for tests and tools).
std::string TranslateStatement(std::string_view tsql);

// What a connection asks of the adapter on its database, whatever engine
// holds it: one per connection, holding the batch variables, #temp tables,
// the transaction count and the last error. Each target (a SQLite file, a
// PostgreSQL server) writes its own SQL from the one reading of T-SQL.
class Target {
public:
    virtual ~Target() = default;
    // The file's handle; nullptr for a target that is no SQLite file.
    virtual sqlite3* Db() const { return nullptr; }
    // errors: what becomes of the batch's errors (see Session::Execute).
    virtual BatchResult Execute(std::string_view tsql, std::vector<Param>& params,
                                ErrorsGo errors = ErrorsGo::Raised) = 0;
    virtual BatchResult ExecProc(std::string_view name, std::vector<Param>& params) = 0;
    virtual const SqlError& LastError() const = 0;
    virtual int BeginTrans() = 0;
    virtual void CommitTrans() = 0;
    virtual void RollbackTrans() = 0;
    virtual int TranCount() const = 0;
    virtual void KeepRoom(std::vector<ResultSet>&&) {}
    // How long a statement may go without progress before it is cancelled
    // (seconds, 0 without limit), for the calls that follow; a file's
    // connection keeps its own watch.
    virtual void LimitTime(int) {}
    // Told, about twice a second while a call's statements give rows, how
    // many it has had so far (nullptr: nobody is told); a file's
    // connection tells its observer itself.
    virtual void Observe(const std::function<void(int64_t)>*) {}
    // For writing a record set's rows back to its table on a target that
    // is no file: the table's primary key columns in key order, and its
    // identity column ("" for none). A file's connection reads its own.
    virtual std::vector<std::string> KeyColumns(const std::string&) { return {}; }
    virtual std::string IdentityColumn(const std::string&) { return {}; }
    // Whether the database still lacks what the adapter needs before its
    // first write (a file's text rule, a server's function library), and
    // bringing it there (raises as a failed statement).
    virtual bool TextRulePending() const { return false; }
    virtual void BringToTextRule() {}
    virtual void BringToTextRuleFor(std::string_view) {}
    // A file that kept its older rule: why, and bringing it again once its
    // clashing keys are resolved (see Session); nothing on other targets.
    virtual const std::string& TextRuleKeptNote() const {
        static const std::string none;
        return none;
    }
    virtual bool RetryKeptTextRule() { return false; }
    // Guards the transaction open now against what runs inside it (a
    // script's COMMIT or ROLLBACK, however it came about, also through EXEC
    // or dynamic SQL): while guarded nothing commits it (a COMMIT that would
    // end it rolls it back, and so does a statement run after it ended), and
    // its end is noticed. GuardTransaction(false) lifts the guard before the
    // owner's own commit. Intact: the guarded transaction is still the open one.
    virtual void GuardTransaction(bool on) = 0;
    virtual bool GuardedTransactionIntact() const = 0;

    // The names of the database's own tables (not views, not the engine's).
    virtual std::vector<std::string> TableNames() = 0;
    // Rows for LoadRows, one at a time: false when there are no more.
    struct RowSource {
        virtual ~RowSource() = default;
        virtual bool Next(std::vector<vb::Variant>& row) = 0;
    };
    // Puts many rows into a table at once, inside the caller's transaction,
    // each value converted to its column's type as an INSERT converts it;
    // values given for an IDENTITY column are kept, and the column numbers
    // on after the largest. Here as multi-row INSERTs; a target with a
    // faster road for it takes that.
    virtual void LoadRows(const std::string& table, const std::vector<std::string>& columns, RowSource& rows);
};

// The SQLite target: one per connection to a file.
// It keeps prepared statements: destroy it before closing the connection.
class Session : public Target {
public:
    explicit Session(sqlite3* db);
    ~Session() override;
    sqlite3* Db() const override { return db_; }
    // Runs a T-SQL text (one statement or a batch; lines reading GO split it
    // into batches). "?" placeholders take, in order, the params whose names
    // do not start with "@"; a param named "@x" binds the variable @x. Output
    // params of EXEC ... ? OUTPUT are written back. A failure raises vb::Error
    // (number -2147217900; the description is SQLite's message, a line break
    // and "SQL: " with the failing statement) and is kept in LastError. A
    // failing statement changes nothing; statements before it in the batch
    // stay done, as in T-SQL, unless the caller's transaction is rolled back.
    // As in T-SQL (XACT_ABORT OFF), an error that ends only its statement
    // (arithmetic, keys and constraints, a text too long, RAISERROR) lets
    // the batch go on; the first such error is raised when the batch is done.
    // With ErrorsGo other than Raised, the errors are kept in the result
    // among the sets (the first one also in LastError), as a client that
    // reads a batch's results one after another meets them; an error that
    // ends the batch ends it there.
    BatchResult Execute(std::string_view tsql, std::vector<Param>& params,
                        ErrorsGo errors = ErrorsGo::Raised) override;
    // Runs a stored procedure by name (adCmdStoredProc).
    BatchResult ExecProc(std::string_view name, std::vector<Param>& params) override;
    const SqlError& LastError() const override;
    // Transactions counted as T-SQL counts them; BEGIN TRAN/COMMIT/ROLLBACK in
    // texts share the count. BeginTrans returns the new nesting level; a
    // ROLLBACK ends every level.
    int BeginTrans() override;
    void CommitTrans() override;
    void RollbackTrans() override;
    int TranCount() const override;
    // A batch's list of result sets, once they are taken: its room serves
    // the next batch.
    void KeepRoom(std::vector<ResultSet>&& sets) override;
    std::vector<std::string> TableNames() override;
    // The SQLite text a T-SQL text runs as, through this session's cache.
    std::string Translate(std::string_view tsql);
    // For tests: every statement's expressions are split into parts from
    // this depth on, as those of a statement too deep for SQLite's parser
    // are, whatever its depth (0, as it starts: only such statements).
    void SplitPartsAt(int levels);
    // Whether the file is an account set whose text columns still name
    // NOCASE: it is brought to the collation before the first text that may
    // write it, or now by BringToTextRule (raises as a failed statement).
    bool TextRulePending() const override;
    void BringToTextRule() override;
    // The same before a text, only when the text may write the file.
    void BringToTextRuleFor(std::string_view tsql) override;
    // Why this session's bringing the file to the collation left it on its
    // older rule (keys that would clash, and how to resolve them); empty
    // when it did not.
    const std::string& TextRuleKeptNote() const override;
    // A file that kept its older rule, whose clashing keys are resolved now,
    // is to be brought to the collation (TextRulePending) again.
    bool RetryKeptTextRule() override;
    void GuardTransaction(bool on) override;
    bool GuardedTransactionIntact() const override;
private:
    struct Impl;
    sqlite3* db_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ado::tsql
