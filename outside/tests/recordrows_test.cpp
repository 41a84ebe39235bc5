// The rows of a record set as a list of field rows: its fields' version
// changes whenever its fields do, so a list that keeps field positions asks
// for them again.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "outside/common/recordrows.h"
#include "platform/ado/ado.h"

namespace {

std::string Columns(int n) {
    std::string sql = "SELECT ";
    for (int i = 0; i < n; ++i) sql += (i ? ", " : "") + std::string("'t") + std::to_string(i) + "' AS c" + std::to_string(i);
    return sql;
}

// The same record set opened again and again with other fields: no two of
// its field lists share a version, however its rows are kept in memory.
TEST(RecordRows, TheFieldsVersionChangesWithEveryChangeOfFields) {
    auto cn = com::New<ado::Connection>();
    cn->Open("Provider=SQLite;Data Source=:memory:");
    auto rs = com::New<ado::Recordset>();
    auto rows = com::New<outside::RecordRows>(rs);
    std::set<uint64_t> seen;
    for (int round = 0; round < 40; ++round) {
        // Fourteen fields fewer one time, as many more the next.
        const int fields = round % 2 ? 3 : 17;
        rs->Open(vb::Variant(Columns(fields)), vb::Variant(cn), ado::adOpenStatic, ado::adLockReadOnly);
        ASSERT_EQ(rows->FieldIndex("c" + std::to_string(fields - 1)), fields - 1);
        EXPECT_TRUE(seen.insert(rows->FieldsVersion()).second) << "round " << round;
        rs->Close();
    }
}

}  // namespace
