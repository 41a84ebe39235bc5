#pragma once
// The T-SQL dialect adapter: runs the system's Transact-SQL texts on an
// account set's database, a SQLite file or a PostgreSQL server database.
// A text is tokenized, split into statements (batches need no ";"), each
// statement translated once (translations are cached by statement text) and
// run; DECLARE/SET/SELECT @v/IF ... BEGIN ... END ELSE are executed here.
// Stored procedures of the account set are native functions registered by name.
//
// This folder holds what both targets share (the lexer, the parser, T-SQL's
// type rules, the exact decimal, the text rule's collation, T-SQL's
// messages); each target has a folder of its own (sqlite/, pg/), and the
// data layer runs its statements through Target (target.h).
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ado/rows.h"
#include "platform/tsql/sqlite/session.h"
#include "platform/tsql/target.h"
#include "platform/vb/variant.h"

struct sqlite3;

namespace ado::tsql {

// The statements of the outermost part split off a statement too deep to
// read whole, while parts run on this thread (each a statement of its own:
// their rows are not rows of the statement they serve); nullptr otherwise.
struct PartStatements;
extern thread_local PartStatements* runningParts [[gnu::tls_model("initial-exec")]];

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

}  // namespace ado::tsql
