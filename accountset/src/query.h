#pragma once
// Where a report procedure reads the account set's tables: a file through its
// own SQLite handle (the statements step in place, as fast as by hand), or a
// server's database through the caller's T-SQL target. One text serves both:
// it is written in what both read alike (named "@" parameters, COALESCE,
// grouping by expressions), and the few things they spell differently come
// from the source.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tsql/tsql.h"

struct sqlite3;

namespace accountset::detail {

class Stmt;

class Source {
public:
    explicit Source(ado::tsql::ProcCall& call) : db_(call.db), target_(&call.session) {}
    explicit Source(sqlite3* db) : db_(db) {}
    sqlite3* File() const { return db_; }
    ado::tsql::Target* Server() const { return db_ ? nullptr : target_; }

    // The day of a stored date as text, "YYYY-MM-DD".
    std::string Day(std::string_view expr) const;
    // A join that the file's planner takes in the written order (bills
    // outside, their entries inside); the server's planner chooses itself.
    const char* JoinInOrder() const { return db_ ? " CROSS JOIN " : " JOIN "; }
    // A test that the text `expr` holds the parameter's text, without regard
    // to the case of its letters.
    std::string Holds(std::string_view expr, std::string_view param) const;

private:
    sqlite3* db_ = nullptr;
    ado::tsql::Target* target_ = nullptr;
};

// One statement of a report procedure: bound by parameter name ("@from"),
// its rows read in order. A failure raises vb::Error.
class Query {
public:
    Query(const Source& source, std::string_view sql);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Query& Bind(const char* name, int v);
    Query& Bind(const char* name, const std::string& v);
    // A stored date's text ("YYYY-MM-DD HH:MM:SS"), bound as a date.
    Query& BindDate(const char* name, const std::string& stored);
    // Whether the text names that parameter.
    bool Has(const char* name) const;

    bool Step();   // true while a row is there
    int Int(int c) const;
    long long Int64(int c) const;
    double Dbl(int c) const;
    // Text as the file stores it (a date as "YYYY-MM-DD HH:MM:SS").
    std::string Text(int c) const;

private:
    vb::Variant Value(int c) const;
    std::unique_ptr<Stmt> file_;
    ado::tsql::Target* server_ = nullptr;
    std::string sql_;
    std::vector<ado::tsql::Param> params_;
    ado::tsql::ResultSet rows_;
    bool ran_ = false;
    size_t row_ = 0;
};

}  // namespace accountset::detail
