#include "accountset/src/sqlite_util.h"

#include "platform/ado/dataerrors.h"
#include "platform/vb/error.h"

namespace accountset::detail {

// The number under which the data provider reports a failing statement.
constexpr int32_t kErrSql = -2147217900;

void RaiseSqlite(sqlite3* db, std::string_view what) {
    // A procedure's failure reaches the user: the statement goes to the
    // error log only.
    const char* file = sqlite3_db_filename(db, "main");
    const std::string message = sqlite3_errmsg(db);
    ado::LogDataError(file ? file : "", message, std::string(what));
    throw vb::Error(kErrSql, "accountset", message);
}

void Exec(sqlite3* db, const char* sql) {
    char* msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        std::string text = msg ? msg : "error";
        sqlite3_free(msg);
        throw vb::Error(kErrSql, "accountset", text + " (" + sql + ")");
    }
}

Stmt::Stmt(sqlite3* db, std::string_view sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.data(), int(sql.size()), &st_, nullptr) != SQLITE_OK) RaiseSqlite(db, sql);
}

Stmt::~Stmt() { sqlite3_finalize(st_); }

Stmt& Stmt::Bind(int i, int v) { sqlite3_bind_int(st_, i, v); return *this; }
Stmt& Stmt::Bind(int i, long long v) { sqlite3_bind_int64(st_, i, v); return *this; }
Stmt& Stmt::Bind(int i, double v) { sqlite3_bind_double(st_, i, v); return *this; }
Stmt& Stmt::Bind(int i, std::string_view v) {
    sqlite3_bind_text(st_, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
    return *this;
}
Stmt& Stmt::BindNull(int i) { sqlite3_bind_null(st_, i); return *this; }

bool Stmt::Step() {
    int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    RaiseSqlite(db_, sqlite3_sql(st_));
}

void Stmt::Reset() {
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
}

std::string Stmt::Text(int c) const {
    const unsigned char* t = sqlite3_column_text(st_, c);
    return t ? std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(st_, c))) : std::string();
}

}  // namespace accountset::detail
