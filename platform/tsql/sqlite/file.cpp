#include "platform/tsql/sqlite/file.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <filesystem>

namespace ado::tsql::file {

[[gnu::hot]] void SetBusyWait(sqlite3* db, int seconds) {
    sqlite3_busy_timeout(db, seconds > 0 ? std::min(seconds, INT_MAX / 1000) * 1000 : INT_MAX);
}

void Watch(sqlite3* db, int (*progress)(void*), int (*row)(unsigned, void*, void*, void*), int (*busy)(void*, int),
           void* self) {
    sqlite3_progress_handler(db, 10000, progress, self);
    sqlite3_trace_v2(db, SQLITE_TRACE_ROW, row, self);
    sqlite3_busy_handler(db, busy, self);
}

void Unwatch(sqlite3* db) {
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    sqlite3_busy_handler(db, nullptr, nullptr);
}

void OnBusy(sqlite3* db, int (*busy)(void*, int), void* self) { sqlite3_busy_handler(db, busy, self); }

void OnProgress(sqlite3* db, int (*progress)(void*), void* self) {
    sqlite3_progress_handler(db, 10000, progress, self);
}

void Pause(int ms) { sqlite3_sleep(ms); }

bool HasTempObjects(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    bool any = true;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM temp.sqlite_schema LIMIT 1", -1, &st, nullptr) == SQLITE_OK)
        any = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    return any;
}

void FoldLog(sqlite3* db) { sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr); }

void Close(sqlite3* db) { sqlite3_close_v2(db); }

int64_t TotalChanges(sqlite3* db) { return sqlite3_total_changes64(db); }

bool BeginImmediate(sqlite3* db) {
    return (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) & 0xFF) != SQLITE_BUSY;
}

void UseWriteAheadLog(sqlite3* db) {
    if (!sqlite3_get_autocommit(db)) return;
    // Only a short wait: a writer holding the file is waited for once, by
    // the transaction's beginning.
    sqlite3_busy_timeout(db, 2000);
    sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
}

bool IsBusyOrLocked(int native) { return (native & 0xff) == SQLITE_BUSY || (native & 0xff) == SQLITE_LOCKED; }

bool IsBusy(int native) { return (native & 0xFF) == SQLITE_BUSY; }

bool IsReadOnly(int native) { return (native & 0xFF) == SQLITE_READONLY; }

bool IsDiskFull(int native) { return (native & 0xFF) == SQLITE_FULL; }

bool DiskFull(sqlite3* db) { return (sqlite3_errcode(db) & 0xFF) == SQLITE_FULL; }

const char* CodeText(int native) { return sqlite3_errstr(native); }

std::string SqlStateOf(int native) {
    switch (native & 0xFF) {
    case SQLITE_ERROR: return "42000";
    case SQLITE_CONSTRAINT: return "23000";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_INTERRUPT: return "HYT00";
    default: return "HY000";
    }
}

std::string FailureText(int native, const std::string& file) {
    switch (native & 0xFF) {
    case SQLITE_CORRUPT: return "数据库文件已损坏：" + file;
    case SQLITE_NOTADB: return "文件不是数据库文件，或已损坏：" + file;
    case SQLITE_READONLY: return "数据库文件是只读的，不能写入：" + file;
    case SQLITE_FULL: return "磁盘空间已满，无法写入数据库文件：" + file;
    case SQLITE_IOERR: return "读写数据库文件时磁盘出错：" + file;
    case SQLITE_CANTOPEN: {
        std::error_code ec;
        return "无法打开数据库文件：" + file + (std::filesystem::exists(file, ec) ? "" : "（文件不存在）");
    }
    default: return {};
    }
}

int64_t LastRowId(sqlite3* db) { return sqlite3_last_insert_rowid(db); }

std::vector<std::pair<int, std::string>> KeyColumns(sqlite3* db, const std::string& table) {
    std::vector<std::pair<int, std::string>> pk;   // (position in key, column)
    if (sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT name, pk FROM pragma_table_info(?1) WHERE pk > 0", -1, &st, nullptr) ==
        SQLITE_OK) {
        sqlite3_bind_text(st, 1, table.c_str(), int(table.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) {
            pk.emplace_back(sqlite3_column_int(st, 1), reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        }
        sqlite3_finalize(st);
    }
    return pk;
}

bool Tables(sqlite3* db, std::vector<std::pair<std::string, std::string>>& tables, std::string& error, int& code) {
    sqlite3_stmt* st = nullptr;
    const char* sql =
        "SELECT name, CASE type WHEN 'view' THEN 'VIEW' ELSE 'TABLE' END FROM sqlite_master "
        "WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY 2, 1";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        code = sqlite3_extended_errcode(db);
        return false;
    }
    while (sqlite3_step(st) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                            reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    sqlite3_finalize(st);
    return true;
}

namespace {

vb::Variant Text(sqlite3_stmt* st, int col) {
    const unsigned char* t = sqlite3_column_text(st, col);
    return t ? vb::Variant(reinterpret_cast<const char*>(t)) : vb::Variant::Null();
}

}  // namespace

std::vector<SchemaColumn> Columns(sqlite3* db, const std::string& name) {
    std::vector<SchemaColumn> columns;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT cid, name, type, \"notnull\" OR pk > 0, dflt_value FROM pragma_table_info(?1)",
                           -1, &st, nullptr) != SQLITE_OK)
        return columns;
    sqlite3_bind_text(st, 1, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const char* decl = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        columns.push_back({Text(st, 1).Str(), decl ? decl : "", sqlite3_column_int(st, 0) + 1,
                           sqlite3_column_int(st, 3) != 0, Text(st, 4)});
    }
    sqlite3_finalize(st);
    return columns;
}

}  // namespace ado::tsql::file
