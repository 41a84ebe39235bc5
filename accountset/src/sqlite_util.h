#pragma once
// A prepared statement on the account set's raw connection, for the demo data
// generator and the stored procedures. Failures raise vb::Error with SQLite's
// message.
#include <sqlite3.h>

#include <string>
#include <string_view>

namespace accountset::detail {

[[noreturn]] void RaiseSqlite(sqlite3* db, std::string_view what);

void Exec(sqlite3* db, const char* sql);

class Stmt {
public:
    Stmt(sqlite3* db, std::string_view sql);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    Stmt& Bind(int i, int v);
    Stmt& Bind(int i, long long v);
    Stmt& Bind(int i, double v);
    Stmt& Bind(int i, std::string_view v);
    Stmt& Bind(int i, const char* v) { return Bind(i, std::string_view(v)); }
    Stmt& Bind(int i, const std::string& v) { return Bind(i, std::string_view(v)); }
    Stmt& BindNull(int i);
    // The parameter index of a name such as ":bdate" (0 when the text lacks it).
    int Index(const char* name) const { return sqlite3_bind_parameter_index(st_, name); }

    bool Step();                 // true while a row is there
    void Run() { Step(); Reset(); }   // one data-changing execution
    void Reset();

    int Columns() const { return sqlite3_column_count(st_); }
    const char* Name(int c) const { return sqlite3_column_name(st_, c); }
    bool IsNull(int c) const { return sqlite3_column_type(st_, c) == SQLITE_NULL; }
    int Type(int c) const { return sqlite3_column_type(st_, c); }
    int Int(int c) const { return sqlite3_column_int(st_, c); }
    long long Int64(int c) const { return sqlite3_column_int64(st_, c); }
    double Dbl(int c) const { return sqlite3_column_double(st_, c); }
    std::string Text(int c) const;

private:
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
};

}  // namespace accountset::detail
