// Random decimal expressions and tables against answers worked out apart
// from the adapter: oracle/decimal_oracle.py computes each expression's type
// from T-SQL's precision and scale rules and its value with Python's exact
// decimals (rounded half away from zero, quotients cut), and the order,
// matches and counts of a random table of long and short decimals and
// bigints. The file names its seed; a failure names the seed and the line.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "cmake/testenv/pgtest.h"
#include "platform/tsql/tests/tsql_test_support.h"
#include "platform/tsql/pg/server.h"

namespace ado::tsql::testing {
namespace {

// A decimal's text in one form: no '+', no leading zeros, no trailing zeros
// of the fraction, no point without a fraction, no sign on zero.
std::string Canonical(std::string t) {
    bool neg = !t.empty() && t[0] == '-';
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) t.erase(0, 1);
    if (t.find('.') != std::string::npos) {
        while (!t.empty() && t.back() == '0') t.pop_back();
        if (!t.empty() && t.back() == '.') t.pop_back();
    }
    size_t lead = 0;
    while (lead + 1 < t.size() && t[lead] == '0' && t[lead + 1] != '.') ++lead;
    t.erase(0, lead);
    if (t.empty() || t == "0") return "0";
    return (neg ? "-" : "") + t;
}

int SignificantDigits(const std::string& canonical) {
    int n = 0;
    bool lead = true;
    for (char c : canonical) {
        if (c < '0' || c > '9') continue;
        if (lead && c == '0') continue;
        lead = false;
        ++n;
    }
    return n;
}

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t at = 0;
    for (;;) {
        const size_t next = s.find(sep, at);
        out.push_back(s.substr(at, next - at));
        if (next == std::string::npos) return out;
        at = next + 1;
    }
}

void ExpectValue(const vb::Variant& v, const std::string& text, const std::string& where);

class DecimalOracleTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string text = ReadFile(std::string(TSQL_TEST_DATA) + "/oracle/decimal_oracle.txt");
        lines = Split(text, '\n');
        ASSERT_GT(lines.size(), 100u);
        ASSERT_EQ(lines[0].rfind("seed ", 0), 0u);
        seed = lines[0].substr(5);
    }
    // The statements of the lines that start with either word, as one batch.
    std::string Script(const std::string& first, const std::string& second) const {
        std::string out;
        for (const std::string& l : lines)
            for (const std::string* word : {&first, &second})
                if (l.rfind(*word, 0) == 0) out += l.substr(word->size()) + "\r\n";
        return out;
    }
    // A query of one decimal column against the oracle: T-SQL's error number
    // ("E8115"), or the column's type ("38,6") and its values, one a row
    // (joined by ';').
    static void ExpectOutcome(Target& s, const std::string& sql, const std::string& type, const std::string& want,
                              const std::string& where) {
        std::vector<Param> none;
        BatchResult r;
        const vb::Error err = vb::TryRun([&] { r = s.Execute(sql, none); });
        if (want[0] == 'E') {
            EXPECT_NE(err.Number(), 0) << where << ": no error";
            EXPECT_EQ(s.LastError().number, std::atoi(want.c_str() + 1)) << where << ": " << err.Description();
            return;
        }
        ASSERT_EQ(err.Number(), 0) << where << ": " << err.Description();
        ASSERT_EQ(r.sets.size(), 1u) << where;
        EXPECT_EQ(r.sets[0].columns[0].declType, "decimal(" + type + ")") << where;
        const std::vector<std::string> values = Split(want, ';');
        ASSERT_EQ(r.sets[0].rows.size(), values.size()) << where;
        for (size_t row = 0; row < values.size(); ++row)
            ExpectValue(r.sets[0].rows.Get(row, 0), values[row], where + " row " + std::to_string(row + 1));
    }
    // Every "expr" line as a query of its one column; how many.
    int ExpectExpressions(Target& s) const {
        int checked = 0;
        for (size_t i = 1; i < lines.size(); ++i) {
            if (lines[i].rfind("expr ", 0) != 0) continue;
            const std::vector<std::string> f = Split(lines[i].substr(5), '\t');
            EXPECT_EQ(f.size(), 3u) << "line " << i + 1;
            if (f.size() != 3) continue;
            ExpectOutcome(s, "select " + f[0] + " as v", f[1], f[2],
                          "seed " + seed + ", decimal_oracle.txt line " + std::to_string(i + 1) + ": " + f[0]);
            ++checked;
        }
        return checked;
    }
    // The "mixset" lines over the tables of the "table" and "mixtable"
    // lines: decimals of different scales meeting in a UNION, a DISTINCT and
    // a GROUP BY, and decimals of 16 digits stored and read back; how many.
    int ExpectSets(Target& s) const {
        std::vector<Param> none;
        // (Each statement as a batch of its own: a server reads a batch's tables before it runs.)
        for (const std::string& l : lines)
            for (const char* word : {"table ", "row ", "mixtable ", "mixrow "})
                if (l.rfind(word, 0) == 0) {
                    const vb::Error err = vb::TryRun([&] { s.Execute(l.substr(std::string(word).size()), none); });
                    EXPECT_EQ(err.Number(), 0) << "seed " << seed << ": " << err.Description();
                    if (err.Number()) return 0;
                }
        int checked = 0;
        for (size_t i = 1; i < lines.size(); ++i) {
            if (lines[i].rfind("mixset ", 0) != 0) continue;
            const std::vector<std::string> f = Split(lines[i].substr(7), '\t');
            EXPECT_EQ(f.size(), 3u) << "line " << i + 1;
            if (f.size() != 3) continue;
            ExpectOutcome(s, f[0], f[1], f[2], "seed " + seed + ", decimal_oracle.txt line " + std::to_string(i + 1) + ": " + f[0]);
            ++checked;
        }
        return checked;
    }
    std::vector<std::string> lines;
    std::string seed;
};

TEST_F(DecimalOracleTest, RandomExpressionsHaveTSqlsTypeValueAndError) {
    FixtureDb db;
    Session s(db.get());
    EXPECT_GT(ExpectExpressions(s), 1000);
}

// The same expressions on an account set on a server (the suite's cluster;
// skipped, saying why, where none runs).
TEST_F(DecimalOracleTest, RandomExpressionsHaveTSqlsTypeValueAndErrorOnAServer) {
    qel::test::PgServer server;
    std::string why;
    if (!qel::test::TestPgServer(server, why)) GTEST_SKIP() << why;
    qel::test::PgDatabase db(server, "qel_t");
    std::unique_ptr<Target> s = OpenServer(db.Keywords());
    EXPECT_GT(ExpectExpressions(*s), 1000);
}

TEST_F(DecimalOracleTest, DecimalsOfDifferentScalesMeetAtTheUnionsTypeAndSixteenDigitsComeAsDigits) {
    FixtureDb db;
    Session s(db.get());
    EXPECT_GE(ExpectSets(s), 27);
}

TEST_F(DecimalOracleTest, DecimalsOfDifferentScalesMeetAtTheUnionsTypeAndSixteenDigitsComeAsDigitsOnAServer) {
    qel::test::PgServer server;
    std::string why;
    if (!qel::test::TestPgServer(server, why)) GTEST_SKIP() << why;
    qel::test::PgDatabase db(server, "qel_t");
    std::unique_ptr<Target> s = OpenServer(db.Keywords());
    s->BringToTextRule();
    EXPECT_GE(ExpectSets(*s), 27);
}

// A value as the adapter gives it against the oracle's text.
void ExpectValue(const vb::Variant& v, const std::string& text, const std::string& where) {
    const std::string want = Canonical(text);
    switch (v.Type()) {
    case vb::vbString: EXPECT_EQ(Canonical(v.RawString()), want) << where; break;
    case vb::vbDouble:
        // A Double only for a value a double holds: up to 15 significant
        // digits, or a whole number within 2^53.
        EXPECT_TRUE(SignificantDigits(want) <= 15 ||
                    (want.find('.') == std::string::npos && std::fabs(std::strtod(want.c_str(), nullptr)) < 9007199254740992.0))
            << where << ": a Double " << Render(v);
        EXPECT_EQ(v.RawDouble(), std::strtod(want.c_str(), nullptr)) << where << ": " << Render(v);
        break;
    case vb::vbLong:
    case vb::vbInteger: EXPECT_EQ(std::to_string(v.ToLong()), want) << where; break;
    default: ADD_FAILURE() << where << ": a " << TypeName(v);
    }
}

TEST_F(DecimalOracleTest, StoredColumnsOfEveryPrecisionAndScaleKeepTheirValuesAndMeetInArithmetic) {
    FixtureDb db;
    Session s(db.get());
    std::vector<Param> none;
    vb::Error err = vb::TryRun([&] { s.Execute(Script("columns ", "colrow "), none); });
    ASSERT_EQ(err.Number(), 0) << "seed " << seed << ": " << err.Description();
    BatchResult all;
    err = vb::TryRun([&] { all = s.Execute("select * from t_Cols order by id", none); });
    ASSERT_EQ(err.Number(), 0) << err.Description();
    int checked = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string where = "seed " + seed + ", decimal_oracle.txt line " + std::to_string(i + 1);
        if (lines[i].rfind("colread ", 0) == 0) {
            const std::vector<std::string> f = Split(lines[i].substr(8), '\t');
            const size_t row = size_t(std::atoi(f[0].c_str())) - 1;
            const std::vector<std::string> values = Split(f[1], ';');
            ASSERT_EQ(all.sets[0].columns.size(), values.size() + 1) << where;
            for (size_t c = 0; c < values.size(); ++c)
                ExpectValue(all.sets[0].rows.Get(row, c + 1), values[c], where + ": " + all.sets[0].columns[c + 1].name);
            ++checked;
            continue;
        }
        if (lines[i].rfind("colexpr ", 0) != 0) continue;
        const std::vector<std::string> f = Split(lines[i].substr(8), '\t');
        ASSERT_EQ(f.size(), 3u) << where;
        ExpectOutcome(s, f[0], f[1], f[2], where + ": " + f[0]);
        ++checked;
    }
    EXPECT_GT(checked, 1000);
}

TEST_F(DecimalOracleTest, RandomLongAndShortDecimalsOrderMatchAndCountByValue) {
    FixtureDb db;
    Session s(db.get());
    std::vector<Param> none;
    vb::Error err = vb::TryRun([&] { s.Execute(Script("table ", "row "), none); });
    ASSERT_EQ(err.Number(), 0) << "seed " << seed << ": " << err.Description();
    int checked = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].rfind("query ", 0) != 0) continue;
        const std::vector<std::string> f = Split(lines[i].substr(6), '\t');
        ASSERT_EQ(f.size(), 2u);
        const std::string where = "seed " + seed + ", decimal_oracle.txt line " + std::to_string(i + 1) + ": " + f[0];
        // A parameter: 0 as a command passes a whole number.
        std::vector<Param> params;
        if (f[0].find('?') != std::string::npos) {
            params.resize(1);
            params[0].value = vb::Variant(0);
        }
        BatchResult r;
        err = vb::TryRun([&] { r = s.Execute(f[0], params); });
        ASSERT_EQ(err.Number(), 0) << where << ": " << err.Description();
        ASSERT_EQ(r.sets.size(), 1u) << where;
        std::vector<std::string> got;
        for (size_t row = 0; row < r.sets[0].rows.size(); ++row) got.push_back(Render(r.sets[0].rows.Get(row, 0)));
        std::string joined;
        for (size_t k = 0; k < got.size(); ++k) joined += (k ? ";" : "") + got[k];
        EXPECT_EQ(joined, f[1]) << where;
        ++checked;
    }
    EXPECT_GE(checked, 10);
}

}  // namespace
}  // namespace ado::tsql::testing
