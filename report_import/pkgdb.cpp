#include "report_import/pkgdb.h"

#include <sqlite3.h>

#include <cstdint>

#include "platform/ado/ado.h"
#include "platform/vb/strings.h"
#include "report_import/modbasic.h"

namespace report_import {

namespace {

// The tables the import reads out of a package database.
constexpr const char* kCopiedTables[] = {"T_RepList", "T_RepFilter", "T_RepHeadCaption",
                                         "T_RepSql",  "T_Select",    "ICReportKeywords"};

}  // namespace

std::string CheckPackageDatabase(ado::Connection& cn, const PackageCaps& caps) {
    sqlite3* db = cn.Db();
    uint64_t rows = 0, bytes = 0;
    for (const std::string table : kCopiedTables) {
        std::string type, sql, error;
        if (!modBasic::SqliteRows(db, "SELECT type, sql FROM sqlite_master WHERE name = ?1 COLLATE NOCASE", {table},
                                  [&](sqlite3_stmt* st) {
                                      type = modBasic::ColumnText(st, 0);
                                      sql = modBasic::ColumnText(st, 1);
                                      return false;
                                  },
                                  &error))
            return "读取报表数据库失败：" + error;
        if (type.empty()) continue;   // not in this package
        const std::string name = modBasic::DoubleQuoted(table);
        // A view or a computed column runs SQL of the package's making on
        // every read: only stored rows are read.
        bool plain = type == "table" && vb::UCase(vb::Trim(sql)).rfind("CREATE TABLE", 0) == 0;
        if (plain)
            modBasic::SqliteRows(db, "PRAGMA table_xinfo(" + name + ")", {}, [&](sqlite3_stmt* st) {
                const int hidden = sqlite3_column_int(st, 6);
                if (hidden == 2 || hidden == 3) plain = false;
                return plain;
            });
        if (!plain) return "报表数据库中的" + Quoted(table) + "不是普通的表，拒绝导入！";

        std::string refusal;
        const bool read = modBasic::SqliteRows(db, "SELECT * FROM " + name, {}, [&](sqlite3_stmt* st) {
            ++rows;
            for (int i = 0, n = sqlite3_column_count(st); i < n; ++i) {
                const int t = sqlite3_column_type(st, i);
                bytes += t == SQLITE_TEXT || t == SQLITE_BLOB ? uint64_t(sqlite3_column_bytes(st, i))
                                                              : t == SQLITE_NULL ? 0 : 8;
            }
            if (rows > caps.maxDatabaseRows)
                refusal = "报表数据库读到表" + Quoted(table) + "时超过行数的上限（" +
                          std::to_string(caps.maxDatabaseRows) + "行），拒绝导入！";
            else if (bytes > caps.maxDatabaseBytes)
                refusal = "报表数据库读到表" + Quoted(table) + "时超过数据量的上限（" +
                          SizeText(caps.maxDatabaseBytes) + "），拒绝导入！";
            return refusal.empty();
        }, &error);
        if (!refusal.empty()) return refusal;
        if (!read) return "读取报表数据库中的表" + Quoted(table) + "失败：" + error;
    }
    return "";
}

}  // namespace report_import
