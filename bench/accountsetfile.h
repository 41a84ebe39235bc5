#pragma once
// The account sets the benchmarks read: the file of a scale, made once in a
// folder and kept for later runs, and a raw SQLite handle on it opened as
// the ado Connection opens it (with the set's text rule), for the anchors.
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "accountset/accountset.h"
#include "platform/tsql/tsql.h"

namespace bench {

// "scale<N>.db" in folder ("scale<N>-<day>.db" for a set made for another
// day than today), made when missing.
inline std::string AccountSetFile(const std::filesystem::path& folder, const accountset::CreateOptions& options) {
    const std::string f = (folder / ("scale" + std::to_string(options.scale) +
                                     (options.today.empty() ? "" : "-" + options.today) + ".db"))
                              .string();
    if (!std::filesystem::exists(f)) {
        // Made under another name first, so a broken run leaves no half set behind.
        std::filesystem::create_directories(folder);
        const std::string part = f + ".making";
        std::filesystem::remove(part);
        accountset::Create(part, options);
        std::filesystem::rename(part, f);
    }
    return f;
}

inline std::string AccountSetFile(const std::filesystem::path& folder, int scale) {
    accountset::CreateOptions options;
    options.scale = scale;
    return AccountSetFile(folder, options);
}

// As Connection opens the file: no mutex; with readMode as "Mode=Read" opens
// it: read-only, nothing in the file trusted, no extension loading.
inline sqlite3* OpenRaw(const std::string& file, bool readMode) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, (readMode ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX,
                    nullptr);
    if (readMode) {
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    }
    // The set's tables and indexes are declared under its text rule.
    ado::tsql::UseTextRule(db);
    return db;
}

}  // namespace bench
