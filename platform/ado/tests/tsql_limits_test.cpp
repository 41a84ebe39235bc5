// Texts at the adapter's limits: nesting past the limit is refused with a
// clear message, long flat chains and many nested subqueries translate and
// run, "^" and IDENTITY seeds are translated soundly, a NUL in a text or a
// value is refused before anything runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ado/tests/tsql_test_support.h"

namespace {

using namespace ado::tsql;
using namespace ado::tsql::testing;

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

std::string Join(const std::vector<std::string>& parts, const std::string& sep) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? sep : "") + parts[i];
    return out;
}

class LimitsTest : public ::testing::Test {
protected:
    BatchResult Run(std::string_view text) {
        std::vector<Param> none;
        return s.Execute(text, none);
    }
    std::string Value(std::string_view text) {
        BatchResult r = Run(text);
        if (r.sets.empty() || r.sets.back().rows.empty()) return "<no row>";
        return r.sets.back().rows[0][0].Str("NULL");
    }
    std::string ErrorText(std::string_view text) {
        std::vector<Param> none;
        vb::Error e = vb::TryRun([&] { s.Execute(text, none); });
        return e.Description();
    }
    FixtureDb db;
    Session s{db.get()};
};

TEST_F(LimitsTest, NestingPastTheLimitIsRefusedByName) {
    const int n = detail::kMaxNesting + 20;
    const std::vector<std::string> texts = {
        "select " + Repeat("(", n) + "1" + Repeat(")", n),
        "select " + Repeat("isnull(", n) + "1" + Repeat(",0)", n),
        "select " + Repeat("case when 1=1 then ", n) + "1" + Repeat(" end", n),
        Repeat("begin ", n) + "select 1 " + Repeat("end ", n),
        Repeat("if 1=1 ", n) + "select 1",
        "select 1 where " + Repeat("not ", n) + "1=1",
        "select " + Repeat("- ", n) + "1",
        "select " + Repeat("(select ", n) + "1" + Repeat(")", n),
        "select 1 where 1" + Repeat("=1", n),
        "select 1 from t_Stock" + Repeat(" join t_Stock on 1=1", n),
    };
    for (const std::string& text : texts) {
        const std::string err = ErrorText(text);
        EXPECT_NE(err.find("语句嵌套层次过深"), std::string::npos) << text.substr(0, 40) << ": " << err;
        EXPECT_NE(err.find(std::to_string(detail::kMaxNesting)), std::string::npos) << err;
    }
    // The refusal leaves the session as it was.
    EXPECT_EQ(Value("select 7"), "7");
}

TEST_F(LimitsTest, NestingWithinTheLimitRuns) {
    EXPECT_EQ(Value("select " + Repeat("(", 50) + "4" + Repeat(")", 50)), "4");
    EXPECT_EQ(Value("select " + Repeat("isnull(", 30) + "null" + Repeat(",5)", 30)), "5");
    EXPECT_EQ(Value("declare @x int\r\n" + Repeat("if 1=1 begin ", 20) + "set @x = 3 " + Repeat("end ", 20) +
                    "\r\nselect @x"),
              "3");
}

std::string NestedSubqueries(int n) {
    return "select " + Repeat("(select ", n) + "max(FItemID) from t_Stock" + Repeat(")", n) + " as v";
}

TEST_F(LimitsTest, NestedSubqueriesAreTranslatedOnceEach) {
    // As many as SQLite's parser takes run.
    EXPECT_EQ(Value(NestedSubqueries(15)), "5");
    // More translate (each level once: twice per level took minutes), and
    // each subquery appears once in the translation.
    const int n = 40;
    const std::string sql = TranslateStatement(NestedSubqueries(n));
    size_t selects = 0;
    for (size_t at = sql.find("SELECT"); at != std::string::npos; at = sql.find("SELECT", at + 1)) ++selects;
    EXPECT_EQ(selects, size_t(n + 1)) << sql;
}

TEST_F(LimitsTest, LongFlatChainsRun) {
    std::vector<std::string> ands, ors, ones;
    for (int i = 0; i < 5000; ++i) ands.push_back("FItemID<>" + std::to_string(100 + i));
    for (int i = 0; i < 3000; ++i) ors.push_back("FNumber='x" + std::to_string(i) + "'");
    ors.push_back("FNumber='02'");
    for (int i = 0; i < 900; ++i) ones.push_back("1");
    EXPECT_EQ(Value("select count(*) from t_Stock where " + Join(ands, " and ")), "5");
    EXPECT_EQ(Value("select FName from t_Stock where " + Join(ors, " or ")), "二店");
    EXPECT_EQ(Value("select " + Join(ones, "+")), "900");
    EXPECT_EQ(Value("select 0 " + Repeat("- 1 + 2 ", 400)), "400");
    // Operators of one precedence still read left to right.
    EXPECT_EQ(Value("select 10 - 2 + 3 - 1"), "10");
    EXPECT_EQ(Value("select 12 / 2 * 3 % 5"), "3");
    EXPECT_EQ(Value("select 6 & 3 + 1"), "3");
    EXPECT_EQ(Value("select 1 + 2 & 6 | 8"), "10");
    EXPECT_EQ(Value("select 'a' + 'b' + 'c' + FNumber from t_Stock where FItemID = 2"), "abc02");
    EXPECT_EQ(Value("select convert(varchar(10), cast('2024-01-30' as datetime) + 1 + 1, 120)"), "2024-02-01");
    // A chain longer than SQLite takes translates without recursing and is
    // refused by SQLite with its own message.
    ones.assign(10781, "1");
    const std::string chain = "select " + Join(ones, "+");
    EXPECT_GT(TranslateStatement(chain).size(), 10781u * 2);
    EXPECT_NE(ErrorText(chain).find("Expression tree is too large"), std::string::npos);
}

TEST_F(LimitsTest, ExclusiveOrIsLinearInItsOperands) {
    BatchResult r = Run("select 5 ^ 3, 6 ^ 6 ^ 1, null ^ 1, '12' ^ 4");
    ASSERT_EQ(r.sets.size(), 1u);
    ASSERT_EQ(r.sets[0].rows.size(), 1u);
    const auto row = r.sets[0].rows[0];
    EXPECT_EQ(row[0].Str(), "6");
    EXPECT_EQ(row[1].Str(), "1");
    EXPECT_TRUE(row[2].IsNull());
    EXPECT_EQ(row[3].Str(), "8");
    std::vector<std::string> ops(23, "1");
    const std::string text = "select " + Join(ops, " ^ ");
    EXPECT_EQ(Value(text), "1");
    EXPECT_LT(TranslateStatement(text).size(), 30u * ops.size());
    const std::string nested = "select " + Repeat("(1 ^ ", 22) + "1" + Repeat(")", 22);
    EXPECT_LT(TranslateStatement(nested).size(), 30u * 23);
}

TEST_F(LimitsTest, IdentitySeedsMustBeWholeNumbersWithinBigint) {
    struct Case {
        const char* seed;
        const char* expect;   // the first id, or a piece of the error
    };
    const Case cases[] = {
        {"100", "100"},
        {"9223372036854775807", "9223372036854775807"},
        {"99999999999999999999", "Arithmetic overflow"},
        {"-9223372036854775808", "Arithmetic overflow"},
        {"1.5e3", "not a whole number"},
        {"0x10", "not a whole number"},
        {"2.5", "not a whole number"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string table = "t_seed" + std::to_string(n++);
        const std::string create =
            "create table " + table + " (id bigint identity(" + c.seed + ", 1), a int)";
        const std::string err = ErrorText(create);
        if (std::string(c.expect).find_first_not_of("-0123456789") == std::string::npos) {
            ASSERT_EQ(err, "") << c.seed;
            EXPECT_EQ(Value("insert " + table + " (a) values (1)\r\nselect cast(max(id) as varchar(30)) from " + table),
                      c.expect)
                << c.seed;
        } else {
            EXPECT_NE(err.find(c.expect), std::string::npos) << c.seed << ": " << err;
            EXPECT_EQ(err.find("stoll"), std::string::npos) << err;
        }
    }
}

TEST_F(LimitsTest, ANulInATextOrAValueIsRefusedBeforeAnythingRuns) {
    const std::string nul("\0", 1);
    std::vector<Param> params(1);
    params[0].value = vb::Variant("01" + nul + "x");
    vb::Error e = vb::TryRun([&] { s.Execute("select FName from t_Stock where FNumber = ?", params); });
    EXPECT_NE(e.Description().find("空字符"), std::string::npos) << e.Description();
    e = vb::TryRun([&] { s.ExecProc("pr_Add", params); });
    EXPECT_NE(e.Description().find("空字符"), std::string::npos) << e.Description();
    e = vb::TryRun([&] { Run("update t_Stock set FName = 'a" + nul + "b' where FItemID = 1"); });
    EXPECT_NE(e.Description().find("空字符"), std::string::npos) << e.Description();
    EXPECT_EQ(Value("select FName from t_Stock where FItemID = 1"), "一店");
}

}  // namespace
