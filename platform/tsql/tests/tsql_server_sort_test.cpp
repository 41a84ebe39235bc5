// A sorted query on an account set on a server gives the same rows, in the
// same order, with the same columns, whether it brings a few rows or many
// (past a thousand its next run comes without the sort keys), and its order
// is the account set's text rule: trailing spaces do not count, accents come
// after the plain letters, case does not count. The suite's cluster; skipped,
// saying why, where none runs.
#include <string>
#include <vector>

#include "cmake/testenv/pgtest.h"
#include "platform/tsql/tests/tsql_test_support.h"
#include "platform/tsql/pg/server.h"

namespace ado::tsql::testing {
namespace {

struct Read {
    std::vector<std::string> names, types;
    std::vector<std::string> rows;   // each row's values joined by '|'
};

Read Query(Target& s, const std::string& sql) {
    std::vector<Param> none;
    BatchResult r = s.Execute(sql, none);
    Read out;
    EXPECT_EQ(r.sets.size(), 1u) << sql;
    if (r.sets.size() != 1) return out;
    const ResultSet& rs = r.sets[0];
    for (const ColumnInfo& c : rs.columns) {
        out.names.push_back(c.name);
        out.types.push_back(c.declType);
    }
    for (size_t row = 0; row < rs.rows.size(); ++row) {
        std::string line;
        for (size_t col = 0; col < rs.columns.size(); ++col)
            line += (col ? "|" : "") + rs.rows.Get(row, col).Str();
        out.rows.push_back(line);
    }
    return out;
}

TEST(ServerSort, ManyRowsComeInTheRulesOrderWithTheSameColumnsOnEveryRun) {
    qel::test::PgServer server;
    std::string why;
    if (!qel::test::TestPgServer(server, why)) GTEST_SKIP() << why;
    qel::test::PgDatabase db(server, "qel_t");
    std::unique_ptr<Target> s = OpenServer(db.Keywords());
    s->BringToTextRule();
    std::vector<Param> none;
    s->Execute("create table t_Sorted (FID int, FName nvarchar(20), FAmount decimal(18,2))", none);
    // Names that the rule puts in one order and plain byte order in another.
    const char* names[] = {"b", "á ", "A", "a", "B ", "ab"};
    std::string batch;
    for (int i = 1; i <= 1500; ++i)
        batch += "insert t_Sorted values (" + std::to_string(i) + ", N'" + names[i % 6] + "', " + std::to_string(i) +
                 ".25)\n";
    s->Execute(batch, none);

    const std::string sql = "select FAmount, FName as n, FID, FName + '!' from t_Sorted order by FName, FID desc";
    const Read first = Query(*s, sql);
    EXPECT_EQ(first.names, (std::vector<std::string>{"FAmount", "n", "FID", ""}));
    // Under the rule the names fall in four groups: a and A, then á, ab, and
    // b and B; within one, FID down.
    const std::vector<std::vector<int>> groups = {{3, 2}, {1}, {5}, {0, 4}};
    std::vector<std::string> want;
    for (const std::vector<int>& g : groups)
        for (int i = 1500; i >= 1; --i)
            for (int k : g)
                if (i % 6 == k) {
                    const std::string n = names[k];
                    want.push_back(std::to_string(i) + ".25|" + n + "|" + std::to_string(i) + "|" + n + "!");
                }
    EXPECT_EQ(first.rows, want);
    // Its next runs (without the keys) and a short one (with them) agree.
    for (int run = 0; run < 3; ++run) {
        const Read again = Query(*s, sql);
        EXPECT_EQ(again.names, first.names) << run;
        EXPECT_EQ(again.types, first.types) << run;
        EXPECT_EQ(again.rows, first.rows) << run;
    }
    const Read few = Query(*s, "select FAmount, FName as n, FID, FName + '!' from t_Sorted where FID > 1490 "
                               "order by FName, FID desc");
    ASSERT_EQ(few.rows.size(), 10u);
    std::vector<std::string> tail;
    for (const std::string& r : first.rows)
        if (std::stoi(r.substr(r.find('|', r.find('|') + 1) + 1)) > 1490) tail.push_back(r);
    EXPECT_EQ(few.rows, tail);
    EXPECT_EQ(few.types, first.types);
}

}  // namespace
}  // namespace ado::tsql::testing
