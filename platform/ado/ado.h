#pragma once
// The data-access objects: Connection, Recordset with its Fields, Command with
// its Parameters, and the Errors of a connection. Every object can be called
// late-bound by member name (rs.Fields("x").Value, cn.Execute ...) and has a
// typed C++ interface for the system's own code. Record sets are client-side
// and fully read: navigation, Filter, Find, Sort and Clone work on the rows in
// memory; changes are written to the base table of the set when its lock type
// asks for it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ado/constants.h"
#include "platform/ado/recordset_cursor.h"
#include "platform/com/object.h"

struct sqlite3;

namespace ado {

namespace tsql {
class Target;
struct Param;
struct BatchResult;
struct ResultSet;
struct SqlError;
enum class ErrorsGo : uint8_t;
}  // namespace tsql

class Connection;
class Recordset;
class Fields;
class Field;
class Command;
class Parameters;
class Parameter;
class Errors;
class Error;

namespace detail {
struct RecordsetData;
struct FieldDef;
struct LaterResults;
}

// One entry of Connection.Errors.
class Error : public com::Object {
    COM_DECLARE_MEMBERS(Error)
public:
    Error(int32_t number, std::string description, std::string source, std::string sqlState, int nativeError);
    int32_t Number() const { return number_; }
    const std::string& Description() const { return description_; }
    const std::string& Source() const { return source_; }
    const std::string& SQLState() const { return sqlState_; }
    int NativeError() const { return nativeError_; }
private:
    int32_t number_;
    std::string description_, source_, sqlState_;
    int nativeError_;
};

// Connection.Errors: the errors of the connection's last failed operation.
class Errors : public com::Object {
    COM_DECLARE_MEMBERS(Errors)
public:
    int Count() const { return int(items_.size()); }
    com::Ptr<Error> Item(int index) const;     // 0-based; raises 3265 out of range
    void Clear() { items_.clear(); }
    void Add(com::Ptr<Error> e) { items_.push_back(std::move(e)); }
    std::vector<vb::Variant> Enumerate() override;
private:
    std::vector<com::Ptr<Error>> items_;
};

// What a connection text names, read as Connection.Open reads it. A text
// that does not read as one (a file's path) names no provider.
// The Provider as written ("" when none).
std::string ProviderOf(std::string_view connectionText);
// Whether the text names a database server (Provider=PostgreSQL), not a file.
bool OnServer(std::string_view connectionText);
// The DBMS Name the login's property string gives for the text: "PostgreSQL"
// for a server, else "SQLite".
const char* DbmsName(std::string_view connectionText);

// Where a server's connection text leads, as the login lists it and the
// error log names it: "<database> @ <host>[,<port>]" ("(default)" and
// "(local)" for what the text leaves to libpq); "" for a text that does not
// read as one.
std::string ServerPlace(std::string_view connectionText);

// Closes the links kept for the text (see Connection::Close), whoever's:
// a program that lets go of an account set holds none of it open.
void CloseKeptLinks(std::string_view connectionText);

// How long a statement on db waits for another connection's lock, in
// seconds as a command's time-out counts them (0 waits without limit).
void SetBusyWait(sqlite3* db, int seconds);

// Told, about twice a second while a connection's statements give rows on
// this thread, how many rows the call has had so far: a long read can show
// that it goes on. Called inside the statement: the observer must not use
// any connection nor run other events. One observer per thread; gives back
// the one it replaces (none: an empty function).
using ReadProgress = std::function<void(int64_t rows)>;
ReadProgress SetReadProgress(ReadProgress observer);

// Create with com::New (or by ProgID): record sets keep a counted reference
// to their connection.
class Connection : public com::Object {
    COM_DECLARE_MEMBERS(Connection)
public:
    Connection();
    ~Connection() override;

    // Opens the connection text (or ConnectionString when none is given).
    // User and password are accepted as the original's callers pass them;
    // the SQLite files need neither. A server set (Provider=PostgreSQL)
    // takes its password from libpq's own places (~/.pgpass, a service
    // file, the environment), never from the text or the call.
    // A link kept from a connection closed before on the same text, by the
    // same user, serves it when it still can (the file is the same one, the
    // server still there).
    void Open(std::string_view connectionText = {}, std::string_view user = {}, std::string_view password = {});
    // Closes the connection. Its link (a server connection, or a file's
    // handle with its text rule) is kept for the next Open of the same text,
    // readied as new (no transaction, no temporary tables, no options
    // changed); a link inside a transaction is closed with it, the
    // transaction discarded. A kept link is closed after a minute unused.
    void Close();
    int State() const;

    // Runs a statement or batch; the first result set comes back open, a
    // statement without rows gives a closed record set, adExecuteNoRecords
    // gives none.
    com::Ptr<Recordset> Execute(std::string_view text, int64_t* rowsAffected = nullptr, int options = adCmdUnknown);

    // Transactions: BeginTrans gives the level (1); one level at a time.
    int BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    bool InTransaction() const;
    // Begins a transaction that is to write. On a file it holds the write
    // lock from the start, waiting for another program's save as long as a
    // statement waits (CommandTimeout): begun as a reader, its first write
    // meeting a save in progress would have to let its reads go and begin
    // again. False: another program held the lock all that while, and
    // nothing was begun. A server locks rows as they are written; the
    // transaction begins as any other.
    bool BeginWriting();
    // Readers (a report, the login) go on while a long write runs, and
    // another writer waits for it instead of failing: an older file is given
    // a write-ahead log (new ones are made with it). A file that cannot
    // change its journal (read only, or in use past a short wait) stays as it
    // is; nothing on a server, whose readers never wait for writers.
    void UseWriteAheadLog();
    // Whether the last failure was the disk (or a file's allowed size)
    // running out: the database then ends the transaction itself.
    bool DiskFull() const;
    // Why the open file can only be read (a read-only folder or medium, a
    // full disk), in the user's words; empty when it may be written.
    const std::string& ReadOnlyReason() const;
    // Whether the file is an account set to be prepared before its first
    // write (its text columns brought to the collation they are to name);
    // Prepare does it now, calling tick now and then while it works, and
    // raises as a failed statement when another program holds the file.
    bool NeedsPreparing() const;
    void Prepare(const std::function<void()>& tick = {});

    com::Ptr<ado::Errors> Errors() const;

    // The connection text; once open, without its password.
    const std::string& ConnectionString() const;
    void SetConnectionString(std::string text);
    int CursorLocation() const;
    void SetCursorLocation(int location);
    int CommandTimeout() const;                // seconds; 0 waits without limit
    void SetCommandTimeout(int seconds);
    int ConnectionTimeout() const;
    void SetConnectionTimeout(int seconds);

    // adSchemaTables or adSchemaColumns as a record set; restrictions is an
    // array (catalog, schema, table, type/column) whose non-empty items filter.
    com::Ptr<Recordset> OpenSchema(int schema, const vb::Variant& restrictions = vb::Variant());

    // The adapter on the open database (raises 3704 when closed), and the
    // SQLite file's handle (nullptr when closed or when the account set is
    // on a server).
    tsql::Target& Session();
    sqlite3* Db() const;

    // Runs text (or a stored procedure for adCmdStoredProc, a table for
    // adCmdTable) with bound parameters, recording a failure in Errors and
    // raising it. timeout < 0 takes CommandTimeout. Used by Command, the
    // record sets' write-through and the safe-SQL helpers.
    // errors: what becomes of the errors of the batch's statements (the
    // first raised, or kept in the result among its sets).
    tsql::BatchResult Run(std::string_view text, std::vector<tsql::Param>& params, int commandType = adCmdText,
                          int timeout = -1);
    tsql::BatchResult Run(std::string_view text, std::vector<tsql::Param>& params, int commandType, int timeout,
                          tsql::ErrorsGo errors);
    // An error of a batch met when its results are read one after another:
    // recorded in Errors and raised, as Run raises one.
    [[noreturn]] void RaiseBatchError(const tsql::SqlError& error);

private:
    template <class F>
    auto Guarded(std::string_view text, int timeout, F&& call) -> decltype(call());
    template <class F>
    auto ServerGuarded(std::string_view text, int timeout, F&& call) -> decltype(call());
    struct Impl;
    std::unique_ptr<Impl> d_;
};

class Field : public com::Object {
    COM_DECLARE_MEMBERS(Field)
public:
    Field(std::shared_ptr<detail::RecordsetData> data, int index);
    // The value in the current row (raises 3021 at BOF/EOF or on a deleted row);
    // good until the cursor moves or a value of the set changes.
    const vb::Variant& Value() const;
    // Assigns the current row's value, converted to the field's type; starts an edit.
    void SetValue(const vb::Variant& v);
    const std::string& Name() const;
    int Type() const;
    int64_t DefinedSize() const;
    int64_t ActualSize() const;
    int Precision() const;
    int NumericScale() const;
    int Attributes() const;
    // The value as read (or as last written to the database).
    vb::Variant OriginalValue() const;
    int Index() const { return index_; }
private:
    const detail::FieldDef& Def() const;
    std::shared_ptr<detail::RecordsetData> data_;
    int index_;
};

class Fields : public com::Object {
    COM_DECLARE_MEMBERS(Fields)
public:
    explicit Fields(std::shared_ptr<detail::RecordsetData> data);
    int Count() const;
    // By 0-based index or by name (any case; the first of equal names wins);
    // raises 3265 for an unknown one.
    com::Ptr<Field> Item(const vb::Variant& indexOrName);
    com::Ptr<Field> Item(int index);
    com::Ptr<Field> Item(std::string_view name);
    com::Ptr<Field> Item(const char* name) { return Item(std::string_view(name)); }
    // Index of the field of that name, -1 when there is none.
    int IndexOf(std::string_view name) const;
    // Builds an in-memory set before Open: name, adType, size, attributes.
    void Append(std::string_view name, int type, int64_t definedSize = 0, int attributes = adFldUnspecified,
                const vb::Variant& fieldValue = vb::Variant::Missing());
    std::vector<vb::Variant> Enumerate() override;
private:
    std::shared_ptr<detail::RecordsetData> data_;
    std::vector<com::Ptr<Field>> cache_;
    uint64_t cachedGeneration_ = 0;
};

class Recordset : public com::Object {
    COM_DECLARE_MEMBERS(Recordset)
public:
    Recordset();
    // A set over the state given (internal to the data-access layer).
    explicit Recordset(std::shared_ptr<detail::RecordsetData> data);
    ~Recordset() override;
    // The block of the set given up last on a thread is taken again by the next.
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size) noexcept;

    // Source: statement text, table name (adCmdTable), procedure name
    // (adCmdStoredProc) or a Command; none opens an in-memory set built with
    // Fields.Append. activeConnection: a Connection or a connection text;
    // Missing takes the ActiveConnection set before.
    void Open(const vb::Variant& source = vb::Variant::Missing(),
              const vb::Variant& activeConnection = vb::Variant::Missing(), int cursorType = adOpenUnspecified,
              int lockType = adLockUnspecified, int options = adCmdUnspecified);
    void Close();
    int State() const;

    // Eof, MoveNext and Value are inline for their common case: a whole set
    // is read through them, once per row and once per value.
    bool Eof() const {
        const int eof = cursor_->QuickEof();
        return eof >= 0 ? eof != 0 : CheckedEof();
    }
    bool Bof() const;
    int32_t RecordCount() const;
    int32_t AbsolutePosition() const;          // 1-based; adPosBOF / adPosEOF
    void SetAbsolutePosition(int32_t position);
    vb::Variant Bookmark() const;
    void SetBookmark(const vb::Variant& bookmark);

    void MoveFirst();
    void MoveLast();
    void MoveNext() {
        if (!cursor_->QuickMoveNext()) CheckedMoveNext();
    }
    void MovePrevious();
    void Move(int32_t records, const vb::Variant& start = vb::Variant::Missing());

    com::Ptr<ado::Fields> Fields();
    int FieldCount() const;
    int FieldIndex(std::string_view name) const;   // -1 when there is none
    // Values of the current row (raise 3021 without one, 3265 for an unknown field).
    // A value is made when it is read: the reference stays good until the
    // cursor moves or a value of the set changes.
    const vb::Variant& Value(int index) const {
        if (const vb::Variant* v = cursor_->QuickValue(index)) return *v;
        return CheckedValue(index);
    }
    const vb::Variant& Value(std::string_view name) const;
    void SetValue(int index, const vb::Variant& v);
    void SetValue(std::string_view name, const vb::Variant& v);

    // Filter: criteria text, or adFilterNone (0 / "").
    vb::Variant Filter() const;
    void SetFilter(const vb::Variant& criteria);
    // Moves to the next row matching criteria from start (a bookmark or
    // adBookmarkFirst/Last; Missing is the current row); EOF (forward) or
    // BOF (backward) when none matches.
    void Find(std::string_view criteria, int32_t skipRecords = 0, int direction = adSearchForward,
              const vb::Variant& start = vb::Variant::Missing());
    const std::string& Sort() const;
    void SetSort(std::string_view sort);
    // A second set over the same rows, with this one's filter and sort.
    com::Ptr<Recordset> Clone(int lockType = adLockUnspecified);

    // The connection, or Nothing; Nothing disconnects the set.
    com::Ptr<Connection> ActiveConnection() const;
    void SetActiveConnection(const vb::Variant& connection);
    int CursorLocation() const;
    void SetCursorLocation(int location);
    int CursorType() const;
    void SetCursorType(int type);
    int LockType() const;
    void SetLockType(int type);
    const std::string& Source() const;
    int EditMode() const;

    // Editing. AddNew and Update take optional field lists and values.
    void AddNew(const vb::Variant& fieldList = vb::Variant::Missing(),
                const vb::Variant& values = vb::Variant::Missing());
    void Update(const vb::Variant& fieldList = vb::Variant::Missing(),
                const vb::Variant& values = vb::Variant::Missing());
    void CancelUpdate();
    void Delete(int affect = adAffectCurrent);
    void UpdateBatch(int affect = adAffectAll);

    // A set over one result of the adapter (internal to the data-access layer).
    static com::Ptr<Recordset> FromResult(com::Ptr<Connection> connection, tsql::ResultSet&& result,
                                          std::string_view source, int cursorType, int lockType);
    // The set of a batch's first result; the batch's later sets and errors
    // follow by NextRecordset. What is left of batch.sets is spare room.
    static com::Ptr<Recordset> FromBatch(com::Ptr<Connection> connection, tsql::BatchResult& batch,
                                         std::string_view source, int cursorType, int lockType);
    // The batch's next result: its set, Nothing after the last one, or the
    // error that came there (raised and kept in the connection's Errors;
    // the results after it follow by the next call).
    com::Ptr<Recordset> NextRecordset();
    const std::shared_ptr<detail::RecordsetData>& Data() const { return d_; }

private:
    bool CheckedEof() const;
    void CheckedMoveNext();
    const vb::Variant& CheckedValue(int index) const;
    std::shared_ptr<detail::RecordsetData> d_;
    detail::Cursor* cursor_;   // d_'s
    std::shared_ptr<detail::LaterResults> later_;   // of the batch this set came from
    com::Ptr<ado::Fields> fields_;
};

class Parameter : public com::Object {
    COM_DECLARE_MEMBERS(Parameter)
public:
    Parameter() = default;
    Parameter(std::string name, int type, int direction, int64_t size, vb::Variant value);
    std::string name;
    int type = adEmpty;
    int direction = adParamInput;
    int64_t size = 0;
    vb::Variant value;
    int precision = 0;
    int numericScale = 0;
    int attributes = 0;
};

class Parameters : public com::Object {
    COM_DECLARE_MEMBERS(Parameters)
public:
    int Count() const { return int(items_.size()); }
    // By 0-based index or by name (any case); raises 3265 for an unknown one.
    com::Ptr<Parameter> Item(const vb::Variant& indexOrName) const;
    void Append(com::Ptr<Parameter> p);
    void Delete(const vb::Variant& indexOrName);
    std::vector<vb::Variant> Enumerate() override;
    const std::vector<com::Ptr<Parameter>>& items() const { return items_; }
private:
    std::vector<com::Ptr<Parameter>> items_;
};

class Command : public com::Object {
    COM_DECLARE_MEMBERS(Command)
public:
    Command();
    ~Command() override;
    com::Ptr<Connection> ActiveConnection() const { return connection_; }
    // A Connection, a connection text (a new connection is opened) or Nothing.
    void SetActiveConnection(const vb::Variant& connection);
    std::string commandText;
    int commandType = adCmdUnknown;
    int commandTimeout = 30;
    bool prepared = false;
    com::Ptr<ado::Parameters> Parameters() const { return parameters_; }
    com::Ptr<Parameter> CreateParameter(std::string name = {}, int type = adEmpty, int direction = adParamInput,
                                        int64_t size = 0, vb::Variant value = vb::Variant::Missing());
    // Runs the command: "?" take the parameters in order (adCmdText), a
    // stored procedure receives them by name. Output parameters hold their
    // values afterwards. values, when given, is an array of input values.
    com::Ptr<Recordset> Execute(int64_t* rowsAffected = nullptr, const vb::Variant& values = vb::Variant::Missing(),
                                int options = adCmdUnspecified);
private:
    com::Ptr<Connection> connection_;
    com::Ptr<ado::Parameters> parameters_;
};

}  // namespace ado
