// Account sets in a server database: made from the same scripts, demo data
// and passwords as a file, through the data-access objects only. The rows
// are made as a file's are, in a file of the temporary folder, and loaded
// into the server's tables, which the scripts made there, in one
// transaction, a table's rows streamed from the file.
#include <sqlite3.h>

#include <algorithm>
#include <cstring>

#include "accountset/accountset.h"
#include "accountset/src/demodata.h"
#include "accountset/src/sqlite_util.h"
#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/com/names.h"
#include "platform/tsql/tsql.h"
#include "platform/tsql/tsql_internal.h"
#include "platform/vb/error.h"

namespace accountset {

namespace {

// A value of the made database as a parameter: integers, numbers kept in
// doubles and texts (dates are "YYYY-MM-DD HH:MM:SS" texts) as they are; the
// target's column gives the type. A number computed in a double is rounded
// to the places its column keeps (places, -1 for none), as a file's
// creation rounds its rows in place.
vb::Variant ValueOf(const detail::Stmt& st, int c, int places) {
    switch (st.Type(c)) {
    case SQLITE_NULL: return vb::Variant::Null();
    case SQLITE_INTEGER: {
        const long long v = st.Int64(c);
        // Past 2^53 a double would lose digits: the digits go as text.
        if (v > (1LL << 53) || v < -(1LL << 53)) return vb::Variant(std::to_string(v));
        return vb::Variant(v);
    }
    case SQLITE_FLOAT:
        return vb::Variant(places < 0 ? st.Dbl(c) : ado::tsql::detail::RoundDecimal(st.Dbl(c), places));
    default: return vb::Variant(st.Text(c));
    }
}

struct TableInfo {
    std::string name;
    std::vector<std::string> columns;
    std::vector<int> places;   // each column's (detail::PlacesKept)
};

std::vector<TableInfo> TablesOf(sqlite3* db) {
    std::vector<TableInfo> tables;
    detail::Stmt st(db,
                    "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite!_%' ESCAPE '!' "
                    "ORDER BY rowid");
    while (st.Step()) tables.push_back({st.Text(0), {}});
    for (TableInfo& t : tables) {
        detail::Stmt cols(db, "SELECT name, type FROM pragma_table_info(?)");
        cols.Bind(1, t.name);
        while (cols.Step()) {
            t.columns.push_back(cols.Text(0));
            t.places.push_back(detail::PlacesKept(cols.Text(1)));
        }
    }
    return tables;
}

// The rows of a table of the made database, in the order they were made.
class TableRows : public ado::tsql::Target::RowSource {
public:
    TableRows(sqlite3* db, const TableInfo& t) : st_(db, SelectAll(t)), places_(t.places) {}
    bool Next(std::vector<vb::Variant>& row) override {
        if (!st_.Step()) return false;
        row.resize(places_.size());
        for (size_t c = 0; c < places_.size(); ++c) row[c] = ValueOf(st_, int(c), places_[c]);
        return true;
    }

private:
    static std::string SelectAll(const TableInfo& t) {
        std::string select = "SELECT ";
        for (size_t c = 0; c < t.columns.size(); ++c)
            select += (c ? ", " : "") + ado::tsql::detail::QuoteIdent(t.columns[c]);
        return select + " FROM " + ado::tsql::detail::QuoteIdent(t.name) + " ORDER BY rowid";
    }
    detail::Stmt st_;
    std::vector<int> places_;
};

// Puts every row of the made database's table into the target's table of
// that name, in place of the scripts' own rows there.
void LoadTable(sqlite3* source, ado::Connection& target, const TableInfo& t) {
    target.Execute("DELETE FROM " + ado::QuoteName(t.name), nullptr, ado::adCmdText | ado::adExecuteNoRecords);
    TableRows rows(source, t);
    target.Session().LoadRows(t.name, t.columns, rows);
}

// The columns of each unique index and key of a table of the made database,
// as a query groups them under the account set's text rule: text columns
// with the rule named, whatever rule the server's column has come to.
struct UniqueKey {
    std::string grouped;   // "[a] COLLATE Chinese_PRC_CI_AS, [b]"
    std::string shown;     // "a, b"
};
std::vector<UniqueKey> UniqueKeysOf(sqlite3* db, const std::string& table) {
    std::vector<std::string> indexes;
    detail::Stmt list(db, "SELECT name FROM pragma_index_list(?) WHERE \"unique\"");
    list.Bind(1, table);
    while (list.Step()) indexes.push_back(list.Text(0));
    auto grouped = [&](const std::string& column, const std::string& decl) {
        const bool text = ado::tsql::detail::TypeFromDecl(decl).ty == ado::tsql::detail::Ty::Text;
        return ado::QuoteName(column) + (text ? " COLLATE Chinese_PRC_CI_AS" : "");
    };
    std::vector<UniqueKey> keys;
    for (const std::string& index : indexes) {
        detail::Stmt cols(db,
                          "SELECT i.name, c.type FROM pragma_index_info(?1) AS i JOIN pragma_table_info(?2) AS c "
                          "ON c.name = i.name ORDER BY i.seqno");
        cols.Bind(1, index).Bind(2, table);
        UniqueKey key;
        while (cols.Step()) {
            key.grouped += (key.grouped.empty() ? "" : ", ") + grouped(cols.Text(0), cols.Text(1));
            key.shown += (key.shown.empty() ? "" : ", ") + cols.Text(0);
        }
        if (!key.grouped.empty()) keys.push_back(std::move(key));
    }
    // An integer key of its own is the table's rowid: no index lists it.
    detail::Stmt pk(db, "SELECT name, type FROM pragma_table_info(?) WHERE pk > 0");
    pk.Bind(1, table);
    std::vector<std::pair<std::string, std::string>> key;
    while (pk.Step()) key.emplace_back(pk.Text(0), pk.Text(1));
    if (key.size() == 1 && com::FoldName(key[0].second) == "integer")
        keys.push_back({grouped(key[0].first, key[0].second), key[0].first});
    return keys;
}

// The made database in memory: the same rows a file of these options gets.
struct MemoryDb {
    sqlite3* db = nullptr;
    MemoryDb() {
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            throw vb::Error(7, "accountset", "内存不足，无法生成账套数据");
        }
    }
    ~MemoryDb() { sqlite3_close(db); }
};

// The made database of a creation: a file of the temporary folder of its
// own, removed when it closes, made as a file account set is (no journal,
// no syncs). Its pages stay on the disk and only SQLite's small cache of
// them in memory, so a large set takes no more memory than a small one.
struct MadeDb {
    sqlite3* db = nullptr;
    MadeDb() {
        if (sqlite3_open_v2("", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            const std::string why = db ? sqlite3_errmsg(db) : "out of memory";
            sqlite3_close(db);
            throw vb::Error(75, "accountset", "无法创建临时文件：" + why);
        }
        detail::Exec(db, "PRAGMA journal_mode = OFF");
        detail::Exec(db, "PRAGMA synchronous = OFF");
    }
    ~MadeDb() { sqlite3_close(db); }
    MadeDb(const MadeDb&) = delete;
    MadeDb& operator=(const MadeDb&) = delete;
};

bool HasTable(const std::vector<std::string>& tables, const std::string& table) {
    return std::any_of(tables.begin(), tables.end(), [&](const std::string& t) { return com::SameName(t, table); });
}

bool HoldsTables(ado::Connection& connection) { return !connection.Session().TableNames().empty(); }

}  // namespace

namespace {

// The first value of a query's first row, as text ("" for none).
std::string FirstValue(ado::Connection& connection, const std::string& sql) {
    com::Ptr<ado::Recordset> rs = connection.Execute(sql);
    if (rs->State() == ado::adStateClosed || rs->Eof()) return {};
    const vb::Variant& v = rs->Value(0);
    return v.IsNull() ? std::string() : v.ToString();
}

// What a failure of the data layer says, without the statement it lists
// after its message.
std::string Said(const vb::Error& e) {
    std::string text = e.Description();
    const size_t sql = text.find("\nSQL: ");
    if (sql != std::string::npos) text.resize(sql);
    return text;
}

}  // namespace

namespace {

// A read that failed: held past the wait by another program's lock (it is
// in use), or what the server said.
std::string ReadFailure(const vb::Error& e, const std::string& where, bool* inUse) {
    if (e.Number() == ado::adErrTimeout) {
        if (inUse) *inUse = true;
        return InUseText(where, kBusyWaitSeconds);
    }
    return "无法读取账套数据库：" + Said(e) + "：" + where;
}

}  // namespace

std::string OpenServerAccountSet(const std::string& connectionText, com::Ptr<ado::Connection>& connection,
                                 bool* inUse) {
    connection = nullptr;
    if (inUse) *inUse = false;
    auto c = com::New<ado::Connection>();
    try {
        c->Open(connectionText);
    } catch (const vb::Error& e) {
        // The data layer's message names neither the text nor its password.
        const std::string said = Said(e);
        return said.rfind("无法连接", 0) == 0 ? said : "无法连接账套数据库：" + said;
    }
    const std::string where = c->ConnectionString();
    // Another program's lock (a change of the set's form) is waited for as
    // the login waits.
    c->SetCommandTimeout(kBusyWaitSeconds);
    try {
        // Another program's database, or one that has lost the users' table.
        bool name = false, hash = false, forbidden = false;
        if (HasTable(c->Session().TableNames(), "t_User")) {
            com::Ptr<ado::Recordset> rs = c->Execute("SELECT TOP 0 * FROM t_User");
            for (int i = 0; i < rs->FieldCount(); ++i) {
                const std::string column = com::FoldName(rs->Fields()->Item(i)->Name());
                name = name || column == "fname";
                hash = hash || column == "fpwdhash";
                forbidden = forbidden || column == "fforbidden";
            }
        }
        if (!name && !hash && !forbidden) return "数据库不是账套（其中没有账套的用户表 t_User）：" + where;
        if (!name || !hash || !forbidden) return "数据库不是有效的账套（用户表 t_User 缺少登录所需的列）：" + where;
    } catch (const vb::Error& e) {
        return ReadFailure(e, where, inUse);
    }
    connection = c;
    return "";
}

namespace {

// The check of a server set on its open connection (inside its transaction
// too); raises what a read raises.
std::string CheckServerTables(ado::Connection& c, const std::string& where) {
    // The scripts' tables and their unique keys, as a new account set
    // has them: each table is there, and no two of its rows are alike
    // under the account set's text rule in a key that says they differ
    // (an index filed by another rule, or rows put in behind its back).
    MemoryDb model;
    RunScripts(model.db);
    if (FirstValue(c, "SELECT COUNT(*) FROM t_User") == "0") return "不是有效的账套：账套中没有用户：" + where;
    const std::vector<std::string> tables = c.Session().TableNames();
    for (const TableInfo& t : TablesOf(model.db)) {
        if (!HasTable(tables, t.name))
            return "不是有效的账套：缺少表 " + t.name + "：" + where;
        for (const UniqueKey& key : UniqueKeysOf(model.db, t.name)) {
            const std::string twice = FirstValue(c, "SELECT COUNT(*) FROM (SELECT 1 AS k FROM " +
                                                         ado::QuoteName(t.name) + " GROUP BY " + key.grouped +
                                                         " HAVING COUNT(*) > 1) AS d");
            if (twice != "0" && !twice.empty())
                return "不是有效的账套：表 " + t.name + " 的唯一索引（" + key.shown + "）中有 " + twice +
                       " 组重复的值：" + where;
        }
    }
    return "";
}

}  // namespace

std::string CheckServerAccountSet(const std::string& connectionText, bool* inUse) {
    com::Ptr<ado::Connection> c;
    std::string why = OpenServerAccountSet(connectionText, c, inUse);
    if (!why.empty()) return why;
    const std::string where = c->ConnectionString();
    try {
        return CheckServerTables(*c, where);
    } catch (const vb::Error& e) {
        return ReadFailure(e, where, inUse);
    }
}

std::string CheckAccountSet(ado::Connection& connection) {
    if (sqlite3* db = connection.Db()) return CheckAccountSet(db);
    const std::string where = connection.ConnectionString();
    try {
        return CheckServerTables(connection, where);
    } catch (const vb::Error& e) {
        return ReadFailure(e, where, nullptr);
    }
}

void CreateInDatabase(const std::string& connectionText, const CreateOptions& options) {
    const detail::GenOptions gen = detail::GenOptionsOf(options);
    auto target = com::New<ado::Connection>();
    target->Open(connectionText);
    if (HoldsTables(*target))
        throw vb::Error(5, "accountset", "数据库中已有表，不会在其中创建账套：" + target->ConnectionString());

    MadeDb made;
    detail::Exec(made.db, "BEGIN");
    // (Its numbers are rounded to their columns' places as they are loaded.)
    detail::FillAccountSet(made.db, gen, false);
    detail::Exec(made.db, "COMMIT");

    // All or nothing: a failure, or a creation cut off, leaves the database empty.
    target->BeginTrans();
    try {
        RunScripts(*target);
        for (const TableInfo& t : TablesOf(made.db)) LoadTable(made.db, *target, t);
        target->CommitTrans();
    } catch (...) {
        if (target->InTransaction()) {
            try {
                target->RollbackTrans();
            } catch (...) {
            }
        }
        throw;
    }
}

}  // namespace accountset
