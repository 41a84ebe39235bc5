#pragma once
// What a benchmark reads of a report's record set: its columns, rows and
// each numeric column's sum (every value is touched), and the call of an
// area report's data server as the report makes it.
#include <benchmark/benchmark.h>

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

}  // namespace rdbench
