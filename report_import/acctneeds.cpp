#include "report_import/acctneeds.h"

#include <sqlite3.h>

#include "accountset/accountset.h"
#include "platform/vb/strings.h"
#include "report_import/modbasic.h"

namespace report_import {

namespace {

// The tables the login reads (users, profile) and the console reads to
// build its menus, pages and work table and to check rights.
constexpr const char* kConsoleTables[] = {
    "t_User",          "t_SystemProfile",  "t_AccessControl",   "t_MF_FuncInfo",
    "t_MF_ModuleFunc", "t_MF_SubModule",   "t_MF_ChildFunc",    "t_MF_BaseDataMenu",
    "t_UserMainIsShow", "t_MF_TableItem",  "t_AlertInfo",       "t_Rpt_Content"};

std::vector<std::string> Columns(sqlite3* db, const std::string& table) {
    std::vector<std::string> out;
    modBasic::SqliteRows(db, "SELECT name FROM pragma_table_info(?1)", {table}, [&](sqlite3_stmt* st) {
        out.push_back(modBasic::ColumnText(st, 0));
        return true;
    });
    return out;
}

// What the login reads of a user: while it reads the same, the same
// password logs the same administrator in.
std::optional<std::string> LoginRow(sqlite3* db, const std::string& user) {
    std::string rows;
    const bool ok = modBasic::SqliteRows(
        db, "SELECT FUserID, FName, FPwdHash, FForbidden, FPrimaryGroup FROM t_User WHERE FName = ?1", {user},
        [&](sqlite3_stmt* st) {
            for (int i = 0; i < 5; ++i)
                rows += (sqlite3_column_type(st, i) == SQLITE_NULL ? "\x01" : modBasic::ColumnText(st, i)) + "\x1f";
            rows += "\n";
            return true;
        });
    if (!ok) return std::nullopt;
    return rows;
}

}  // namespace

AccountSetNeeds::AccountSetNeeds(sqlite3* db, std::string userName) : userName_(std::move(userName)) {
    for (const char* table : kConsoleTables) {
        auto columns = Columns(db, table);
        if (!columns.empty()) tables_.emplace_back(table, std::move(columns));
    }
    if (!userName_.empty()) {
        loginRow_ = LoginRow(db, userName_);
        if (loginRow_ && loginRow_->empty()) loginRow_.reset();   // not a user here: nothing to keep
    }
    passedCheck_ = accountset::CheckAccountSet(db).empty();
}

std::string AccountSetNeeds::Lost(sqlite3* db, bool full) const {
    for (const auto& [table, before] : tables_) {
        const auto after = Columns(db, table);
        if (after.empty()) return "系统表[" + table + "]已被删除";
        for (const std::string& column : before) {
            bool kept = false;
            for (const std::string& c : after) kept = kept || vb::UCase(c) == vb::UCase(column);
            if (!kept) return "系统表[" + table + "]缺少列[" + column + "]";
        }
        std::string error;
        if (!modBasic::SqliteRows(db, "SELECT * FROM " + modBasic::DoubleQuoted(table) + " LIMIT 1", {},
                                  [](sqlite3_stmt*) { return false; }, &error))
            return "系统表[" + table + "]无法读取：" + error;
    }
    if (loginRow_ && LoginRow(db, userName_) != loginRow_) return "导入报表的用户[" + userName_ + "]将无法再登录";
    if (full && passedCheck_) {
        const std::string why = accountset::CheckAccountSet(db);
        if (!why.empty()) return why;
    }
    return "";
}

}  // namespace report_import
