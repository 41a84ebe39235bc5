#pragma once
// What the data layer (platform/ado) asks of a connection's SQLite file
// besides running T-SQL through tsql::Target: its locks and waits, the
// hooks that watch a statement's time, its write-ahead log, its schema as
// ADO's schema rows and record sets read it, and its result codes in the
// user's words. The file is opened by OpenDbFile (dbfile.h).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/vb/variant.h"

struct sqlite3;

namespace ado::tsql::file {

// How long a statement on db waits for another connection's lock, in
// seconds as a command's time-out counts them (0 waits without limit).
void SetBusyWait(sqlite3* db, int seconds);
// Every few thousand steps progress(self), every row row(..., self, ...), on a lock busy(self, count).
void Watch(sqlite3* db, int (*progress)(void*), int (*row)(unsigned, void*, void*, void*), int (*busy)(void*, int),
           void* self);
// The hooks of Watch taken off (the handle is kept for another connection).
void Unwatch(sqlite3* db);
// A lock is waited for through busy(self, count) alone.
void OnBusy(sqlite3* db, int (*busy)(void*, int), void* self);
// progress(self) every few thousand steps, in place of Watch's.
void OnProgress(sqlite3* db, int (*progress)(void*), void* self);
// Sleeps ms milliseconds, as a busy wait does.
void Pause(int ms);
// Whether the connection has #temp tables or other objects of its own.
bool HasTempObjects(sqlite3* db);
// What was saved goes from the log into the file itself (no wait on readers).
void FoldLog(sqlite3* db);
// Closes the handle (once its statements are finalised).
void Close(sqlite3* db);
// Rows changed through the handle since it was opened.
int64_t TotalChanges(sqlite3* db);
// BEGIN IMMEDIATE: false when another program holds the file past the busy wait.
bool BeginImmediate(sqlite3* db);
// Outside a transaction, the file is switched to a write-ahead log (a short wait).
void UseWriteAheadLog(sqlite3* db);
// Whether a result code says the file was locked by another program.
bool IsBusyOrLocked(int native);
// Whether a result code says a lock was waited for in vain (SQLITE_BUSY).
bool IsBusy(int native);
// Whether a result code says the file may only be read (SQLITE_READONLY).
bool IsReadOnly(int native);
// Whether a result code, or the handle's last one, says the disk is full.
bool IsDiskFull(int native);
bool DiskFull(sqlite3* db);
// SQLite's words for a result code (for the error log).
const char* CodeText(int native);
// The SQLSTATE a failure of a statement on the file is reported with.
std::string SqlStateOf(int native);
// The message of SQLite's common failures of a database file (damaged, not
// a database, read-only, disk full, a disk error, cannot be opened) naming the file; empty for any
// other result code (native: SQLite's extended result code).
std::string FailureText(int native, const std::string& file);
// The row id of the row the last INSERT put in.
int64_t LastRowId(sqlite3* db);
// The table's primary key columns as (position in key, name), unsorted.
std::vector<std::pair<int, std::string>> KeyColumns(sqlite3* db, const std::string& table);
// The tables and views, each with "TABLE" or "VIEW"; false and the error
// (message, extended code) when the schema cannot be read.
bool Tables(sqlite3* db, std::vector<std::pair<std::string, std::string>>& tables, std::string& error, int& code);
// A column as ADO's schema rows tell it.
struct SchemaColumn {
    std::string name, decl;
    int position = 0;
    bool notNull = false;
    vb::Variant dflt;
};
// The table's columns, in order.
std::vector<SchemaColumn> Columns(sqlite3* db, const std::string& table);

}  // namespace ado::tsql::file
