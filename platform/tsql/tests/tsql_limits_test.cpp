// Texts at the adapter's limits: nesting past the limit is refused with a
// clear message, long flat chains and many nested subqueries translate and
// run, "^" and IDENTITY seeds are translated soundly, a NUL in a text or a
// value is refused before anything runs.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "platform/tsql/tests/tsql_test_support.h"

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
        EXPECT_EQ(err.rfind(detail::kNestedTooDeep, 0), 0u) << text.substr(0, 40) << ": " << err;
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

TEST_F(LimitsTest, DeepExpressionsRunAndTheirTranslationGrowsWithTheirDepth) {
    // Decimal steps, text and CASE under functions, each as deep as the
    // adapter reads; each part split off is written once, not quoted again in
    // every part around it (which doubled the text at every part).
    auto sum = [](int n) { return "select " + Repeat("FQty + (", n) + "FQty" + Repeat(")", n) + " as v from t_cc_stock"; };
    auto text = [](int n) {
        return "select " + Repeat("ltrim(", n) + "case when FName = '一店' then 'x' else FName end" + Repeat(")", n) +
               " as v from t_Stock where FItemID = 1";
    };
    EXPECT_EQ(Value(text(110)), "x");
    const std::string one = Value("select FQty from t_cc_stock where FQty <> 0 order by FBranchNo, FItemID");
    ASSERT_NE(one, "<no row>");
    BatchResult r = Run(sum(110) + " where FQty <> 0 order by FBranchNo, FItemID");
    ASSERT_FALSE(r.sets.empty());
    ASSERT_FALSE(r.sets.back().rows.empty());
    const std::string first = r.sets.back().rows[0][0].Str("NULL");
    EXPECT_EQ(first, Value("select FQty * 111 from t_cc_stock where FQty <> 0 order by FBranchNo, FItemID"));
    const size_t at55 = s.Translate(sum(55)).size(), at110 = s.Translate(sum(110)).size();
    EXPECT_LT(at110, at55 * 3) << at55 << " " << at110;
}

TEST_F(LimitsTest, NestedSubqueriesRunToTSqlsLimit) {
    // 32 run, deeper than SQLite's parser reads, as T-SQL takes them; 33 are
    // refused as T-SQL refuses a statement nested too deeply.
    EXPECT_EQ(Value(NestedSubqueries(15)), "5");
    EXPECT_EQ(Value(NestedSubqueries(detail::kMaxSubqueryNesting)), "5");
    const std::string deep = ErrorText(NestedSubqueries(detail::kMaxSubqueryNesting + 1));
    EXPECT_EQ(deep.rfind(detail::kNestedTooDeep, 0), 0u) << deep;
    EXPECT_EQ(deep.find("parser stack overflow"), std::string::npos) << deep;
    // A correlated subquery at the bottom sees the row of the query at the top.
    auto correlated = [](int n) {
        return "select sum(" + Repeat("(select ", n) +
               "count(*) from t_Stock b where b.FItemID <= a.FItemID and b.FName <> a.FName" + Repeat(")", n) +
               ") as v from t_Stock a";
    };
    EXPECT_EQ(Value(correlated(30)), Value(correlated(1)));
    EXPECT_NE(Value(correlated(1)), "0");
    // Each level is translated once (twice per level took minutes), and
    // each subquery appears once in the translation.
    const int n = detail::kMaxSubqueryNesting;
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
}

// n operands joined by op, each made by term(i).
template <class Term>
std::string Chain(int n, const std::string& op, Term term) {
    std::string out;
    for (int i = 0; i < n; ++i) out += (i ? op : "") + term(i);
    return out;
}

// Each length a test of its own (the longest takes long under the sanitizers).
class ChainLengthTest : public LimitsTest, public ::testing::WithParamInterface<int> {};

TEST_P(ChainLengthTest, ChainsLongerThanSQLiteTakesRunWithTheirValue) {
    const int n = GetParam();
    EXPECT_EQ(Value("select " + Chain(n, "+", [](int) { return "1"; })), std::to_string(n));
    EXPECT_EQ(Value("select " + Chain(n, " - ", [](int i) { return i ? "2" : "0"; })), std::to_string(-2 * (n - 1)));
    EXPECT_EQ(Value("select len(" + Chain(n, "+", [](int i) { return i % 2 ? "'b'" : "'ab'"; }) + ")"),
              std::to_string(n / 2 * 3));
    // Operators written as calls, and infix levels changing at every step.
    EXPECT_EQ(Value("select 1 + " + Chain(n, " + ", [](int) { return "'1'"; })), std::to_string(n + 1));
    EXPECT_EQ(Value("select convert(varchar(10), cast('2024-01-30' as datetime) + " +
                    Chain(n, " + ", [](int) { return "1"; }) + ", 120)"),
              n == 1000 ? "2026-10-26" : n == 5000 ? "2037-10-08" : "2078-11-02");
    // ((11 + 1) & 7) counts 4, 5, 6, 7, 0, 1, ... from there.
    EXPECT_EQ(Value("select 1 + 2 & 7 | 8 " + Chain(n, " ", [](int) { return "+ 1 & 7"; })),
              std::to_string((4 + n - 1) % 8));
    // Column values, row by row.
    BatchResult r = Run("select " + Chain(n, " + ", [](int) { return "FItemID"; }) + " from t_Stock order by FItemID");
    ASSERT_EQ(r.sets.size(), 1u);
    ASSERT_EQ(r.sets[0].rows.size(), 5u);
    for (int row = 0; row < 5; ++row) EXPECT_EQ(r.sets[0].rows[row][0].Str(), std::to_string((row + 1) * n));
    const std::string text = Value("select " + Chain(n, " + ", [](int i) { return i % 2 ? "FNumber" : "'-'"; }) +
                                   " from t_Stock where FItemID = 2");
    EXPECT_EQ(text.size(), size_t(n / 2 * 3));
    EXPECT_EQ(text.substr(0, 6), "-02-02");
}

INSTANTIATE_TEST_SUITE_P(Lengths, ChainLengthTest, ::testing::Values(1000, 5000, 20000));

// A long chain gives what its short form gives: each operator still applies
// to the value of everything before it, with that value's type.
TEST_F(LimitsTest, LongChainsKeepTheirOrder) {
    const int n = 3000;
    auto pad = [&](const char* term) { return Chain(n, " + ", [&](int) { return std::string(term); }); };
    struct Case {
        std::string shortForm, longForm;
    };
    const std::vector<Case> cases = {
        // Texts join before the number meets them: '23' + 1.
        {"select '2' + '3' + 1", "select " + pad("''") + " + '2' + '3' + 1"},
        // A number first: every text after it is added as a number.
        {"select 1 + '2' + '3'", "select 1 + " + pad("'0'") + " + '2' + '3'"},
        // Overflow past bigint turns the sum to a float where it happens.
        {"select 9223372036854775807 + 1 - 1", "select " + pad("0") + " + 9223372036854775807 + 1 - 1"},
        {"select 9223372036854775807 - 1 + 1", "select " + pad("0") + " + 9223372036854775807 - 1 + 1"},
        // Left to right: (1000000 / 3) * 3, not 1000000 / 9.
        {"select 1000000 / 3 * 3", "select 1000000 " + Chain(n, "", [](int) { return " * 1"; }) + " / 3 * 3"},
        {"select convert(varchar(10), cast('2024-01-30' as datetime) + 2, 120)",
         "select convert(varchar(10), cast('2024-01-30' as datetime) + " + pad("0") + " + 2, 120)"},
        {"select 1 + null + 2", "select " + pad("1") + " + null + 2"},
        // Floats add in their order: (0.1 + 0.2) + 0.3 is not 0.6 (decimals, as
        // T-SQL writes 0.1, would be exact).
        {"select 1e-1 + 2e-1 + 3e-1 - 6e-1", "select " + pad("0") + " + 1e-1 + 2e-1 + 3e-1 - 6e-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shortForm);
        const std::string expect = Value(c.shortForm);
        EXPECT_NE(expect, "<no row>");
        EXPECT_EQ(Value(c.longForm), expect);
    }
    EXPECT_EQ(Value(cases[0].longForm), "24");
    EXPECT_EQ(Value(cases[1].longForm), "6");
    EXPECT_EQ(Value(cases[4].longForm), "999999");
    EXPECT_EQ(Value(cases[5].longForm), "2024-02-01");
    EXPECT_EQ(Value(cases[6].longForm), "NULL");
    EXPECT_NE(Value(cases[7].longForm), "0");
    // A text that meets a number fails where the short form fails, naming the
    // text built so far.
    const std::string joined(n, 'a');
    EXPECT_NE(ErrorText("select 'a' + 'a' + 1").find("在将 varchar 值 'aa' 转换成数据类型 int 时失败"),
              std::string::npos);
    const std::string err = ErrorText("select " + pad("'a'") + " + 1");
    EXPECT_NE(err.find("在将 varchar 值 '" + joined + "' 转换成数据类型 int 时失败"), std::string::npos)
        << err.substr(0, 200);
    EXPECT_NE(ErrorText("select " + pad("1") + " + 'x'").find("在将 varchar 值 'x' 转换成数据类型 int 时失败"),
              std::string::npos);
    // The session goes on after the failure.
    EXPECT_EQ(Value("select 7"), "7");
}

// The steps of a long chain only ever read their parameters.
TEST_F(LimitsTest, AChainStepRunsNothingButAReading) {
    auto run = [&](const std::string& sql) {
        char* err = nullptr;
        const int rc = sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, &err);
        const std::string text = err ? err : "";
        sqlite3_free(err);
        return rc == SQLITE_OK ? std::string("ok") : text;
    };
    EXPECT_EQ(run("SELECT 1 MATCH tsql_pack(2) ESCAPE 'SELECT ?1 + ?2'"), "ok");
    for (const std::string step : {"DELETE FROM t_Stock", "SELECT 1; DELETE FROM t_Stock", "SELECT 1, 2",
                                   "SELECT 1 WHERE 0 IN (DELETE FROM t_Stock)"}) {
        const std::string err = run("SELECT 1 MATCH tsql_pack(2) ESCAPE '" + step + "'");
        EXPECT_NE(err.find("not a step of an operator chain"), std::string::npos) << step << ": " << err;
    }
    EXPECT_NE(run("SELECT 1 MATCH x'00' ESCAPE 'SELECT ?1'").find("not a step"), std::string::npos);
    EXPECT_EQ(Value("select count(*) from t_Stock"), "5");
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
        {"99999999999999999999", "算术溢出错误"},
        {"-9223372036854775808", "算术溢出错误"},
        {"1.5e3", "不是整数"},
        {"0x10", "不是整数"},
        {"2.5", "不是整数"},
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
