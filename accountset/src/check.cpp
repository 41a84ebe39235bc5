// Whether a file is an account set one can work in: undamaged, with users.
// In a file of its own so that a component needing only the check links only
// it.
#include <sqlite3.h>

#include <string>

#include "accountset/accountset.h"
#include "platform/ado/tsql.h"

namespace accountset {

std::string CheckAccountSet(const std::string& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return "无法打开：" + msg;
    }
    sqlite3_busy_timeout(db, 15000);
    // The indexes are checked under the rule they were built by.
    ado::tsql::UseTextRule(db);
    const std::string why = CheckAccountSet(db);
    sqlite3_close(db);
    return why;
}

std::string CheckAccountSet(sqlite3* db) {
    std::string why;
    auto first = [&](const char* sql) {
        std::string value;
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            value = t ? reinterpret_cast<const char*>(t) : "";
        } else if (why.empty()) {
            why = sqlite3_errmsg(db);
        }
        sqlite3_finalize(st);
        return value;
    };
    const std::string check = first("PRAGMA quick_check");
    if (why.empty() && check != "ok") why = "文件已损坏（" + check + "）";
    if (why.empty()) {
        const std::string users = first("SELECT count(*) FROM t_User");
        if (why.empty() && users == "0") why = "账套中没有用户";
    }
    return why.empty() ? std::string() : "不是有效的账套：" + why;
}

}  // namespace accountset
