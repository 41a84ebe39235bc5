// SQL assembly: the placeholders of condition reports, the keyword blocks of
// keyword reports, typed values that stay values, the test run, and the
// engine's data helpers, on a small account set.
#include <gtest/gtest.h>

#include "platform/trellis/dictionary.h"
#include "platform/trellis/vector.h"
#include "platform/ui/interaction.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tests/harness.h"
#include "report_engine/core.h"
#include "report_engine/modglobal.h"
#include "report_engine/sqlfill.h"
#include "report_engine/tests/fixture.h"

namespace {

using namespace enginetest;
using com::Variant;
namespace script = ui::script;

struct SqlTest : ::testing::Test {
    void SetUp() override {
        cn = Open(SmallFile("sql"));
        eng::SqlConn() = AsVariant(cn);
        eng::LocDBConn() = AsVariant(cn);
        core = com::New<eng::ReportCore>();
    }
    void SetSql(const std::string& sql) {
        Exec(*cn, "DELETE FROM T_RepSql WHERE FRepKey='K'");
        Exec(*cn, "INSERT T_RepSql (FRepKey, FIndex, FRepSql) VALUES ('K', 1, " + eng::Quote(sql) + ")");
    }
    Variant Cond(const std::string& filter) {
        auto d = trellis::Dictionary::New();
        d->Set("strFilter", filter);
        return d;
    }
    void Keywords(std::vector<std::pair<std::string, std::string>> kws) {
        auto v = trellis::Vector::New();
        for (auto& [k, val] : kws) {
            auto d = trellis::Dictionary::New();
            d->Set("FKeyword", k);
            d->Set("FValue", val);
            v->Add(Variant(d));
        }
        core->m_Keywords = v;
    }
    com::Ptr<ado::Connection> cn;
    com::Ptr<eng::ReportCore> core;
};

TEST_F(SqlTest, ConditionPlaceholdersAsTheDialogsFilterTextFillsThem) {
    struct Case { const char* sql; const char* filter; const char* expect; };
    const Case cases[] = {
        {"select * from v where {date} and {item}", "DATE|FDate>='2024-01-01 00:00:00'&ITEM|1=1",
         "SELECT * FROM V WHERE FDATE>='2024-01-01 00:00:00' AND 1=1"},
        // the last value keeps its case, earlier ones are upper-cased
        {"select * from v where {a} and {b}", "a|x='q'&b|y='q'", "SELECT * FROM V WHERE X='Q' AND y='q'"},
        {"select * from v where a{x}b", "X", "SELECT * FROM V WHERE AB"},
        {"select * from v where {x}", "", "select * from v where {x}"},
        {"select {a} from {b}", "A|1", "SELECT 1 FROM {B}"},
        {"x {a}", "a|v|w", "X v"},
        {"x {a}", "&&a|1&", "X 1"},
        // a condition never fills a placeholder that an earlier one put in
        {"select * from v where {a} and {b}", "a|x='{B}'&b|y=1", "SELECT * FROM V WHERE X='{B}' AND y=1"},
        // a condition standing in a literal is text; in a comment it is left out
        {"select * from v where n='{a}' /* {b} */", "a|x='q'&b|y='*/ z'", "SELECT * FROM V WHERE N='X=''Q''' /*  */"},
        {"select * from v where 0-{a}", "a|-1", "SELECT * FROM V WHERE 0- -1"},
    };
    for (const Case& c : cases) {
        SetSql(c.sql);
        EXPECT_EQ(core->BuildSqlWithConditions(Cond(c.filter), "K"), c.expect) << c.sql << " / " << c.filter;
    }
    EXPECT_EQ(core->BuildSqlWithConditions(trellis::Dictionary::New(), "K"), "");
    EXPECT_EQ(core->BuildSqlWithConditions(Cond("a|1"), "NOSUCH"), "");
}

TEST_F(SqlTest, TheSqlPiecesOfAKeyAreJoinedInTheirOrder) {
    Exec(*cn, "INSERT T_RepSql (FRepKey, FIndex, FRepSql) VALUES ('J', 2, 'from t where {x}')");
    Exec(*cn, "INSERT T_RepSql (FRepKey, FIndex, FRepSql) VALUES ('J', 1, 'select a ')");
    EXPECT_EQ(core->BuildSqlWithConditions(Cond("x|1=1"), "J"), "SELECT A FROM T WHERE 1=1");
    EXPECT_EQ(eng::ReportSqlText("J"), "select a from t where {x}");
}

TEST_F(SqlTest, KeywordBlocksAndValues) {
    ui::test::Script s;
    struct Case {
        const char* sql;
        std::vector<std::pair<std::string, std::string>> kws;
        const char* expect;
    };
    const Case cases[] = {
        {"select * from t where {a=#d#} and {b=#c#}", {{"#d#", "5"}, {"#c#", ""}},
         "select * from t where a=5 and  1=1 "},
        {"{a=#k#} or {a=#k#} and {b=1}", {{"#k#", " "}}, " 1=1  or  1=1  and b=1"},
        {"{x {y #k#} z}", {{"#k#", ""}}, "x  1=1  z"},
        {"{x #k# {y} z}", {{"#k#", ""}}, " 1=1  z"},
        {"a=#k#", {{"#k#", "{v}"}}, "a='v'"},
        {"{a} b", {}, "a b"},
        {"s='#k#' and {d<dateadd(day,1,'#e#')}", {{"#k#", "x' or '1'='1"}, {"#e#", "2024/03/31"}},
         "s='x'' or ''1''=''1' and d<dateadd(day,1,'2024/03/31')"},
        {"n=#k#", {{"#k#", "12.5"}}, "n=12.5"},
        {"n=#k#", {{"#k#", "1;drop table t_Item"}}, "n='1;drop table t_Item'"},
        {"n=#K# or #k#", {{"#k#", "-3"}}, "n=#K# or (-3)"},
        {"select * from t order by #fsortrule#", {{"#fsortrule#", "a.FNumber DESC, FName"}},
         "select * from t order by a.FNumber DESC, FName"},
        // the block of an empty keyword is the report's own, whatever a value holds
        {"select * from t where {FUserID >= #D# and FName = #N#} and x=1", {{"#N#", "}; DELETE FROM t --"}, {"#D#", ""}},
         "select * from t where  1=1  and x=1"},
        {"select * from t where {a=#D#} and b=#N#", {{"#N#", "{x} #D#"}, {"#D#", ""}},
         "select * from t where  1=1  and b='x #D#'"},
        // a value never holds another keyword
        {"a=#A# and b=#B#", {{"#A#", "#B#"}, {"#B#", "2"}}, "a='#B#' and b=2"},
        // nothing goes into a comment
        {"a=1 /* #N# */ and b=2 -- #N#\n", {{"#N#", "*/ DELETE FROM t --"}}, "a=1 /*  */ and b=2 -- \n"},
        {"select 1 -- order by #fsortrule#\n", {{"#fsortrule#", "[a\nDELETE FROM t --]"}}, "select 1 -- order by \n"},
        // a negative number cannot make a comment
        {"where FQty>0-#N# and 1=0", {{"#N#", "-1"}}, "where FQty>0-(-1) and 1=0"},
    };
    for (const Case& c : cases) {
        SetSql(c.sql);
        Keywords(c.kws);
        EXPECT_EQ(core->BuildSqlWithKeywords("K"), c.expect) << c.sql;
    }
    core->m_Keywords = Variant::Nothing();
    SetSql("{x} y");
    EXPECT_EQ(core->BuildSqlWithKeywords("K"), "x y");
}

TEST_F(SqlTest, KeywordValuesThatCannotStandAreRefusedWithAMessage) {
    ui::test::Script s;
    script::OnMsgBox("#k#", ui::vbOK);
    script::OnMsgBox("排序规则", ui::vbOK);
    bool reported = false;
    SetSql("select * from t where a=#k#");
    Keywords({{"#k#", ""}});
    EXPECT_EQ(core->BuildSqlWithKeywords("K", &reported), "");
    EXPECT_TRUE(reported);
    SetSql("select * from t order by *fsortrule*");
    Keywords({{"*FSortRule*", "FName; drop table t_Item"}});
    EXPECT_EQ(core->BuildSqlWithKeywords("K", &reported), "");
    EXPECT_TRUE(reported);
    ASSERT_EQ(script::Messages().size(), 2u);
    EXPECT_EQ(script::Messages()[0].title, "Orvane提示");
}

TEST(SqlFill, ValuesByTheirPlace) {
    struct Case { const char* text; const char* value; const char* expect; };
    const Case cases[] = {
        {"a='?'", "O'Brien", "a='O''Brien'"},
        {"a=?", "O'Brien", "a='O''Brien'"},
        {"a=?", "42", "a=42"},
        {"a=? and b='?'", "-1.5", "a=(-1.5) and b='-1.5'"},
        {"a like '%?%'", "x", "a like '%x%'"},
        {"a='it''s ?'", "q'", "a='it''s q'''"},
        {"[it's]=?", "v", "[it's]='v'"},
        {"-- it's\na=?", "v", "-- it's\na='v'"},
        {"a=? -- ?", "1 or 1=1", "a='1 or 1=1' -- "},
        {"a=?", "", "a=''"},
        // a value in a comment could change nothing there: it stays out
        {"a=1 /* ? */ and b=?", "*/ x", "a=1 /*  */ and b='*/ x'"},
        {"/* a /* b */ ? */ c=?", "1", "/* a /* b */  */ c=1"},
        {"a=? --?\nb=?", "x\ny", "a='x\ny' --\nb='x\ny'"},
        // closing marks of names are doubled
        {"select [?] from t", "a]; drop table t --", "select [a]]; drop table t --] from t"},
        {"select \"?\" from t", "a\" x", "select \"a\"\" x\" from t"},
        // numbers never run into the text around them
        {"0-?", "-1", "0-(-1)"},
        {"0-?", "1", "0-1"},
        {"x?y", "5", "x 5 y"},
        {"? ?", "7", "7 7"},
        {"a=?", "99999999999999999999999", "a=99999999999999999999999"},
        // nor do literals, when a placeholder stands right after one
        {"a='b'?", "c", "a='b' 'c'"},
        {"a-?", "", "a-''"},
    };
    for (const Case& c : cases) EXPECT_EQ(eng::FillValue(c.text, "?", c.value), c.expect) << c.text;
    for (const char* yes : {"FName", "a.FNumber DESC", "a.FNumber desc, b.FName ASC", "[门店], 名称", " x , y "})
        EXPECT_TRUE(eng::IsSortRule(yes)) << yes;
    for (const char* no : {"", "FName;", "1", "a.", "FName DESC DESC", "x,", "f(x)", "a --", "a'b"})
        EXPECT_FALSE(eng::IsSortRule(no)) << no;
    EXPECT_TRUE(eng::IsSortRuleKeyword("#FSortRule#"));
    EXPECT_TRUE(eng::IsSortRuleKeyword("*fsortrule*"));
    EXPECT_FALSE(eng::IsSortRuleKeyword("#sortrule#"));
}

TEST(SqlFill, FilterItemsSplitOutsideQuotes) {
    struct Case { const char* filter; std::vector<std::pair<std::string, std::string>> items; };
    const Case cases[] = {
        {"DATE|FDate>='2024-01-01 00:00:00'&ITEM|1=1", {{"DATE", "FDate>='2024-01-01 00:00:00'"}, {"ITEM", "1=1"}}},
        {"A|x='A&B'&B|y='a|b'", {{"A", "x='A&B'"}, {"B", "y='a|b'"}}},
        {"A|x='q&FCODE|1=1; DELETE FROM t --'", {{"A", "x='q&FCODE|1=1; DELETE FROM t --'"}}},
        {"A|x='it''s & more'|dropped&B", {{"A", "x='it''s & more'"}, {"B", ""}}},
        {"A|[a&b]=1&B|\"c|d\"=2", {{"A", "[a&b]=1"}, {"B", "\"c|d\"=2"}}},
        {"A|x=1 -- it's&B|1=1", {{"A", "x=1 -- it's"}, {"B", "1=1"}}},
        {"&& a|v|w &", {{"a", "v"}}},
        {"X", {{"X", ""}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        const std::vector<eng::FilterItem> got = eng::SplitFilter(c.filter);
        ASSERT_EQ(got.size(), c.items.size()) << c.filter;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].name, c.items[i].first) << c.filter;
            EXPECT_EQ(got[i].condition, c.items[i].second) << c.filter;
        }
    }
}

TEST_F(SqlTest, AnUnfilledPlaceholderIsFoundInTheCode) {
    std::string unfilled;
    SetSql("select * from v where {a} and {Missing} and x='{lit}' -- {note}");
    EXPECT_EQ(core->BuildSqlWithConditions(Cond("a|1=1"), "K", &unfilled),
              "SELECT * FROM V WHERE 1=1 AND {MISSING} AND X='{LIT}' -- {NOTE}");
    EXPECT_EQ(unfilled, "{MISSING}");
    core->BuildSqlWithConditions(Cond(""), "K", &unfilled);
    EXPECT_EQ(unfilled, "{a}");
    SetSql("select 1 where x='{lit}'");
    core->BuildSqlWithConditions(Cond(""), "K", &unfilled);
    EXPECT_EQ(unfilled, "");
}

TEST_F(SqlTest, TheTestRunReportsEmptyTextsAndTheDatabasesErrors) {
    ui::test::Script s;
    script::OnMsgBox("SQL语句为空!", ui::vbOK);
    script::OnMsgBox("no_such_table", ui::vbOK);
    script::OnMsgBox("数据连接为空", ui::vbOK);
    EXPECT_FALSE(core->ExecuteSQL("   "));
    EXPECT_TRUE(core->ExecuteSQL("select * from T_RepList"));
    EXPECT_FALSE(core->ExecuteSQL("select * from no_such_table"));
    eng::SqlConn() = Variant::Nothing();
    EXPECT_FALSE(core->ExecuteSQL("select 1"));
    const auto& shown = script::Messages();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].flags, ui::vbInformation);
    EXPECT_NE(shown[1].text.find("\r\n"), std::string::npos);
}

TEST_F(SqlTest, DataHelpers) {
    ui::test::Script s;
    EXPECT_EQ(eng::SplitItem("a/b", "/", 2), "");
    EXPECT_EQ(eng::SplitItem("", "/", 0), "");
    EXPECT_EQ(eng::SplitItem("a//b", "/", 1), "");
    EXPECT_EQ(eng::SplitItem("a//b", "/", 2), "b");
    EXPECT_EQ(eng::Quote("it's"), "'it''s'");
    EXPECT_TRUE(eng::NullToValue(Variant()).IsEmpty());
    EXPECT_EQ(eng::NullToValue(Variant::Null()).Str(), "");
    EXPECT_EQ(eng::NullToValue(Variant::Null(), 7).ToLong(), 7);
    EXPECT_EQ(eng::GetFirstValue("select FRepSql from T_RepSql where 1=0", eng::LocDBConn()), "");
    EXPECT_EQ(eng::GetFirstValue("select NULL", eng::LocDBConn()), "");

    Variant rs = eng::OpenRecordset("select 12 as n, NULL as z, '   ' as b, ' x ' as t");
    Variant d = eng::RecordToDict(rs);
    EXPECT_EQ(com::Get(d, "Item", "n").Str(), "12");
    EXPECT_EQ(com::Get(d, "Item", "z").Str(), "");
    EXPECT_EQ(com::Get(d, "Item", "b").Str(), "");
    EXPECT_EQ(com::Get(d, "Item", "t").Str(), "x");
    com::Call(rs, "MoveNext");
    EXPECT_TRUE(eng::RecordToDict(rs).IsNothing());

    // T_RepFilter has the column (in another case): nothing added.
    const std::string before = Scalar(*cn, "SELECT sql FROM sqlite_master WHERE name='T_RepFilter'");
    eng::EnsureColumn(eng::LocDBConn(), "T_RepFilter", "fgroupstr");
    EXPECT_EQ(Scalar(*cn, "SELECT sql FROM sqlite_master WHERE name='T_RepFilter'"), before);
    Exec(*cn, "CREATE TABLE T_Old (FRepKey nvarchar(50))");
    eng::EnsureColumn(eng::LocDBConn(), "T_Old", "FGroupStr");
    EXPECT_EQ(Scalar(*cn, "SELECT COUNT(FGroupStr) FROM T_Old"), "0");
    script::OnMsgBox("no_such", ui::vbOK);
    eng::EnsureColumn(eng::LocDBConn(), "no_such", "FGroupStr");
    EXPECT_EQ(script::Messages().back().title, "Orvane提示");
}

}  // namespace
