#pragma once
// What a benchmark reads of a report's record set: its columns, rows and
// each numeric column's sum (every value is touched), and the call of an
// area report's data server as the report makes it.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "bench/reportdata/anchors.h"
#include "platform/ado/ado.h"
#include "platform/com/factory.h"
#include "platform/com/names.h"
#include "platform/trellis/dictionary.h"

namespace rdbench {

struct Tally {
    std::vector<std::string> columns;   // folded names
    std::vector<double> sums;
    std::vector<bool> numeric;
    int64_t rows = 0;
};

inline Tally TallyOf(ado::Recordset& rs) {
    Tally t;
    const int n = rs.FieldCount();
    auto fields = rs.Fields();
    for (int col = 0; col < n; ++col) t.columns.push_back(com::FoldName(fields->Item(col)->Name()));
    t.sums.assign(n, 0);
    t.numeric.assign(n, false);
    double touched = 0;
    for (; !rs.Eof(); rs.MoveNext()) {
        for (int col = 0; col < n; ++col) {
            const vb::Variant& v = rs.Value(col);
            if (v.IsString()) {
                touched += double(v.RawString().size());
            } else if (v.IsNumericType()) {
                t.sums[col] += v.ToDouble();
                t.numeric[col] = true;
            } else {
                touched += double(v.Type());
            }
        }
        ++t.rows;
    }
    benchmark::DoNotOptimize(touched);
    return t;
}

// The case's report as its form calls its data server: the filter (its
// entries as the form holds them), the login's property string.
inline Tally ReadReport(const Case& c, const std::string& props, const Entries& entries) {
    vb::Variant server = vb::Variant(com::CreateObject(c.progID));
    com::Let(server, "RptID", c.rptID);
    auto dict = trellis::Dictionary::New();
    for (const auto& [k, v] : entries) dict->Set(k, v);
    vb::Variant filter = vb::Variant(dict);
    const vb::Variant result = com::Call(server, "GetRptData", props, com::ByRef(filter));
    return TallyOf(*com::QueryInterface<ado::Recordset>(result));
}

inline Tally ReadReport(const Case& c, const std::string& props) { return ReadReport(c, props, c.filter()); }

// The case's hand statement on a file, through raw SQLite on db (?1 the
// range's first moment, ?2 the first moment after it), every value read.
inline Tally ReadFileStatement(sqlite3* db, const Case& c, std::string& error) {
    Tally t;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, c.anchor(db).c_str(), -1, &st, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return t;
    }
    const std::string from = From(), until = Until();
    if (sqlite3_bind_parameter_count(st) >= 1) sqlite3_bind_text(st, 1, from.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_bind_parameter_count(st) >= 2) sqlite3_bind_text(st, 2, until.c_str(), -1, SQLITE_TRANSIENT);
    const int n = sqlite3_column_count(st);
    for (int col = 0; col < n; ++col) t.columns.push_back(com::FoldName(sqlite3_column_name(st, col)));
    t.sums.assign(n, 0);
    t.numeric.assign(n, false);
    double touched = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int col = 0; col < n; ++col) {
            sqlite3_value* v = sqlite3_column_value(st, col);
            switch (sqlite3_value_type(v)) {
            case SQLITE_TEXT: touched += double(sqlite3_value_bytes(v)); break;
            case SQLITE_INTEGER:
            case SQLITE_FLOAT:
                t.sums[col] += sqlite3_value_double(v);
                t.numeric[col] = true;
                break;
            default: touched += 1; break;
            }
        }
        ++t.rows;
    }
    if (sqlite3_finalize(st) != SQLITE_OK) error = sqlite3_errmsg(db);
    benchmark::DoNotOptimize(touched);
    return t;
}

}  // namespace rdbench
