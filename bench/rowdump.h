// The rows of a record set as tab-separated text, one line a row, for
// comparing what two builds of a report hand over (QEL_BENCH_DUMP).
#pragma once

#include <cstdio>

#include "platform/ado/ado.h"

namespace bench {

inline void WriteRows(std::FILE* out, ado::Recordset& rs, bool withNames) {
    const int n = rs.FieldCount();
    if (withNames) {
        auto fields = rs.Fields();
        for (int col = 0; col < n; ++col) std::fprintf(out, "%s%s", col ? "\t" : "", fields->Item(col)->Name().c_str());
        std::fprintf(out, "\n");
    }
    for (; !rs.Eof(); rs.MoveNext()) {
        for (int col = 0; col < n; ++col) {
            const vb::Variant& v = rs.Value(col);
            std::fprintf(out, "%s%s", col ? "\t" : "", v.IsNull() ? "NULL" : v.ToString().c_str());
        }
        std::fprintf(out, "\n");
    }
}

}  // namespace bench
