// Rows put into a table in bulk, and the tables a database holds: what is
// the same on every target, and the SQLite file's side.
#include <sqlite3.h>

#include <algorithm>

#include "platform/tsql/tsql.h"
#include "platform/vb/error.h"

namespace ado::tsql {

namespace {

// A name in brackets, "]" doubled.
std::string Bracketed(const std::string& name) {
    std::string r = "[";
    for (char c : name) {
        r += c;
        if (c == ']') r += ']';
    }
    return r + "]";
}

// INSERT INTO [t] ([a], [b]) VALUES (?, ?), (?, ?) ... for `rows` rows.
std::string InsertText(const std::string& table, const std::vector<std::string>& columns, int rows) {
    std::string text = "INSERT INTO " + Bracketed(table) + " (";
    std::string one = "(";
    for (size_t c = 0; c < columns.size(); ++c) {
        text += c ? ", " : "";
        one += c ? ", ?" : "?";
        text += Bracketed(columns[c]);
    }
    text += ") VALUES ";
    one += ")";
    for (int r = 0; r < rows; ++r) text += (r ? ", " : "") + one;
    return text;
}

}  // namespace

void Target::LoadRows(const std::string& table, const std::vector<std::string>& columns, RowSource& rows) {
    // As many rows a statement as keep it within T-SQL's 2100 parameters
    // and 1000 rows of a VALUES list; the full statement's text is the same
    // each time, so it is read once.
    const int perInsert = int(std::clamp<size_t>(2000 / std::max<size_t>(columns.size(), 1), 1, 1000));
    const std::string full = InsertText(table, columns, perInsert);
    std::vector<Param> params;
    params.reserve(size_t(perInsert) * columns.size());
    std::vector<vb::Variant> row;
    int n = 0;
    auto flush = [&] {
        if (n == 0) return;
        Execute(n == perInsert ? full : InsertText(table, columns, n), params);
        params.clear();
        n = 0;
    };
    // The rows are copied as they were, identity values included.
    std::vector<Param> none;
    const std::string identityInsert = "SET IDENTITY_INSERT " + Bracketed(table);
    Execute(identityInsert + " ON", none);
    try {
        while (rows.Next(row)) {
            for (vb::Variant& v : row) params.push_back({std::string(), std::move(v)});
            if (++n == perInsert) flush();
        }
        flush();
    } catch (...) {
        try { Execute(identityInsert + " OFF", none); } catch (...) {}
        throw;
    }
    Execute(identityInsert + " OFF", none);
}

std::vector<std::string> Session::TableNames() {
    std::vector<std::string> names;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(Db(),
                           "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite!_%' ESCAPE '!' "
                           "ORDER BY rowid",
                           -1, &st, nullptr) != SQLITE_OK)
        throw vb::Error(-2147217900, "SQLite", sqlite3_errmsg(Db()));
    while (sqlite3_step(st) == SQLITE_ROW) names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return names;
}

}  // namespace ado::tsql
