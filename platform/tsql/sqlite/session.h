#pragma once
// The SQLite target: an account set in a file, one Session per connection.
// Its files: session*.cpp (batches, statements, transactions, the text rule
// on a file), writer*.cpp (T-SQL written as SQLite's SQL), functions*.cpp and
// builtins.cpp (the SQL functions the written SQL calls, registered on the
// connection); README.md says which concern each has. The shared front is
// platform/tsql; the seam platform/tsql/target.h.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tsql/target.h"

struct sqlite3;

namespace ado::tsql {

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
