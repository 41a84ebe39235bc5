#pragma once
// The first column of a statement's first row, read straight through SQLite
// (as another program reading the file would), as text: "NULL" for a Null,
// "error: " and SQLite's message when the statement fails.
#include <sqlite3.h>
#include <string>

namespace ado::testing {

inline std::string One(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(st, 0);
        out = t ? reinterpret_cast<const char*>(t) : "NULL";
    } else {
        out = std::string("error: ") + sqlite3_errmsg(db);
    }
    sqlite3_finalize(st);
    return out;
}

}  // namespace ado::testing
