/*
 * Tests CopyReportTables, which brings report definitions from a package database into the account
 * set as one transaction. Keys and marks are paired by position, and the mark decides whether a
 * report replaces the present one, is left out or is added. Look-ups and keywords come along when
 * their name is not there yet, and tables of an older shape are extended as part of the same copy.
 * A test fills a Package, runs the copy and reads the account set back; the failing copies must
 * leave neither rows nor an open transaction.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sqlite3.h>

#include "accountset/accountset.h"
#include "platform/ado/sqlsafe.h"
#include "platform/ado/ado.h"
#include "platform/ui/interaction.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tests/harness.h"
#include "report_import/clsinitreport.h"
#include "report_import/defcopy.h"
#include "report_import/modbasic.h"
#include "report_import/tests/importfixture.h"

namespace {

namespace modBasic = report_import::modBasic;
using report_import::State;

// A package database: the definition tables with a few reports, look-ups
// and keywords.
class Package {
public:
    Package() {
        file_ = importtest::TempFile("pkg");
        std::ofstream(file_).flush();   // an empty file is an empty database
        cn = com::New<ado::Connection>();
        cn->Open(accountset::ConnectionText(file_));
        // The definition tables are built from the component's own CREATE statements, so a package
        // has the current table shape unless a test alters it.
        for (const char* t : {"T_RepList", "T_RepFilter", "T_RepHeadCaption", "T_RepSql", "T_Select"})
            cn->Execute(report_import::ClsInitReport::CreateStatement(t));
        cn->Execute("CREATE TABLE ICReportKeywords ([FInterID] bigint null default 0, [FKeyword] varchar(50) not null "
                    "default '', [FCaption] varchar(50) not NULL, [FValueType] bigint not null ,[FSourceField] varchar(50) NULL)");
    }
    // The connection is closed first, since Windows refuses to delete a database file that is
    // still open.
    ~Package() {
        cn->Close();
        std::filesystem::remove(file_);
    }
    // Adds one row for the key to each of the four report tables. The filter and heading captions
    // are derived from the name, so a test can tell a package row from one the account set already
    // had. Both arguments are joined into the SQL text, so neither may contain an apostrophe.
    void Report(const std::string& key, const std::string& name) {
        cn->Execute("insert into T_RepList(FRepKey,FRepName) values('" + key + "','" + name + "')");
        cn->Execute("insert into T_RepFilter(FRepKey,FCaption) values('" + key + "','过滤" + name + "')");
        cn->Execute("insert into T_RepHeadCaption(FRepKey,FRepColName) values('" + key + "','列" + name + "')");
        cn->Execute("insert into T_RepSql(FRepKey,FIndex,FRepSql) values('" + key + "',1,'select 1')");
    }
    com::Ptr<ado::Connection> cn;

private:
    std::string file_;
};

// T_Select as older components made it: without the form size columns.
void OldSelectTable(ado::Connection& cn) {
    std::string sql = report_import::ClsInitReport::CreateStatement("T_Select");
    const std::string sized = " ,\r\n    [FFormHeight] [int] NULL ,\r\n    [FFormWidth] [int] NULL";
    // If the wording of the CREATE statement changes, the test reports it here; otherwise erase
    // would be given npos and throw.
    ASSERT_NE(sql.find(sized), std::string::npos);
    sql.erase(sql.find(sized), sized.size());
    cn.Execute("drop table T_Select");
    cn.Execute(sql);
}

TEST(DefinitionCopy, CopyStates) {
    // State 1 replaces the report, 2 keeps the present one, 3 adds it as new, and 4 makes the copy
    // refuse. Blanks around the key are ignored, so " K1 " still matches K1. The marker is
    // compared in the spelling NOEXSIT, so correcting it in one place would turn state 3 into
    // state 4.
    struct { const char* key; const char* mark; int state; } cases[] = {
        {"K1", "K1", 1}, {" K1 ", "K1", 1}, {"K1", "", 2}, {"K1", "NOEXSIT", 3}, {"K1", "K2", 4}};
    for (auto& c : cases) EXPECT_EQ(modBasic::GetCopyState(c.key, c.mark), c.state) << c.key << "/" << c.mark;
}

TEST(DefinitionCopy, ReportsAreCopiedByTheirMarks) {
    importtest::AcctSet set;
    Package pkg;
    pkg.Report("QEL_STORESALES", "新门店销售");   // exists: overwrite
    pkg.Report("QEL_GOODSMOVE", "新进销存");      // exists: keep
    pkg.Report("QEL_PKGNEW", "包内新报表");        // new
    ASSERT_TRUE(modBasic::CopyReportTables(*pkg.cn, set.Cn(), {"QEL_STORESALES", "QEL_GOODSMOVE", "QEL_PKGNEW"},
                                           {"QEL_STORESALES", "", "NOEXSIT"}));
    EXPECT_EQ(set.Value("select FRepName from T_RepList where FRepKey='QEL_STORESALES'").Str(), "新门店销售");
    // One row, not two, shows that the old definition was removed before the new one went in; the
    // filter table is held to the same rule.
    EXPECT_EQ(set.Count("select * from T_RepList where FRepKey='QEL_STORESALES'"), 1);
    EXPECT_EQ(set.Count("select * from T_RepFilter where FRepKey='QEL_STORESALES'"), 1);
    EXPECT_EQ(set.Value("select FRepName from T_RepList where FRepKey='QEL_GOODSMOVE'").Str(), "商品进销存查询（自定义）");
    // A kept report takes none of the package's rows, not even in the tables that hang on its key.
    EXPECT_EQ(set.Count("select * from T_RepFilter where FCaption='过滤新进销存'"), 0);
    EXPECT_EQ(set.Value("select FRepName from T_RepList where FRepKey='QEL_PKGNEW'").Str(), "包内新报表");
    EXPECT_EQ(set.Value("select FRepColName from T_RepHeadCaption where FRepKey='QEL_PKGNEW'").Str(), "列包内新报表");
    EXPECT_FALSE(set.Cn().InTransaction());
}

TEST(DefinitionCopy, AnAppCodeReplacesTheKeyOfEveryRow) {
    importtest::AcctSet set;
    Package pkg;
    pkg.Report("PKG_A", "应用报表");
    // The app code reaches the copy through the shared state and not as an argument. PKG_A then
    // arrives as APP9 in all four tables, so the rows of the report still belong together.
    State().appCode = "APP9";
    ASSERT_TRUE(modBasic::CopyReportTables(*pkg.cn, set.Cn(), {"PKG_A"}, {"NOEXSIT"}));
    for (const char* t : {"T_RepList", "T_RepFilter", "T_RepHeadCaption", "T_RepSql"}) {
        EXPECT_EQ(set.Count(std::string("select * from ") + t + " where FRepKey='APP9'"), 1) << t;
        EXPECT_EQ(set.Count(std::string("select * from ") + t + " where FRepKey='PKG_A'"), 0) << t;
    }
}

TEST(DefinitionCopy, LookUpsAndKeywordsPresentAreSkipped) {
    importtest::AcctSet set;
    Package pkg;
    pkg.Report("PKG_B", "报表B");
    set.Cn().Execute("insert into T_Select(FSelSvr,FSelName) values('SVR1','旧')");
    set.Cn().Execute("insert into ICReportKeywords(FKeyword,FCaption,FValueType) values('KW1','旧',1)");
    // SVR2 comes twice: the first row makes the name present in the account set, and the second is
    // then skipped like any other known name. The keywords below repeat KW2 for the same reason.
    for (const char* svr : {"SVR1", "SVR2", "SVR2"})
        pkg.cn->Execute(std::string("insert into T_Select(FSelSvr,FSelName) values('") + svr + "','新')");
    for (const char* kw : {"KW1", "KW2", "KW2"})
        pkg.cn->Execute(std::string("insert into ICReportKeywords(FKeyword,FCaption,FValueType) values('") + kw + "','新',1)");
    ASSERT_TRUE(modBasic::CopyReportTables(*pkg.cn, set.Cn(), {"PKG_B"}, {""}));   // the report itself kept
    EXPECT_EQ(set.Value("select FSelName from T_Select where FSelSvr='SVR1'").Str(), "旧");
    EXPECT_EQ(set.Count("select * from T_Select where FSelSvr='SVR2'"), 1);
    EXPECT_EQ(set.Value("select FCaption from ICReportKeywords where FKeyword='KW1'").Str(), "旧");
    EXPECT_EQ(set.Count("select * from ICReportKeywords where FKeyword='KW2'"), 1);
    // The only report was left out, yet the new look-up and keyword were copied, so those do not
    // depend on a report being taken.
    EXPECT_EQ(set.Count("select * from T_RepList where FRepKey='PKG_B'"), 0);
}

// Which look-up and keyword rows of a package are copied: a name the account
// set has (in any letter case), a name repeated inside the package, a new
// name, a row without a name, the empty name and names with quotes.
TEST(DefinitionCopy, WhichLookUpAndKeywordRowsAreCopied) {
    importtest::AcctSet set;
    Package pkg;
    pkg.Report("PKG_T", "报表T");
    auto& cn = set.Cn();
    cn.Execute("delete from T_Select");
    cn.Execute("delete from ICReportKeywords");
    for (const char* svr : {"HAS1", "has2", "O'Neil"})
        ado::Query(cn, "insert into T_Select(FSelSvr,FSelName) values(?,'account set')", {vb::Variant(svr)});
    for (const char* kw : {"KWA", "kwb"})
        ado::Query(cn, "insert into ICReportKeywords(FKeyword,FCaption,FValueType) values(?,'account set',1)",
                   {vb::Variant(kw)});
    // The tag is stored in the caption column and identifies a row after the copy, since names may
    // be null or repeated. The copied flag is the expected verdict for that row.
    struct Row { vb::Variant name; const char* tag; bool copied; };
    const vb::Variant null = vb::Variant::Null();
    // The order of the rows is part of the test, because each is judged against the account set
    // plus the rows copied before it. NEW1 in s4 is copied, which is what makes new1 in s5 a
    // repeat.
    const std::vector<Row> selects = {
        {vb::Variant("HAS1"), "s1", false},    // the account set has it
        {vb::Variant("Has2"), "s2", false},    // ... in another letter case
        {vb::Variant("o'neil"), "s3", false},  // ... with a quote
        {vb::Variant("NEW1"), "s4", true},     // new
        {vb::Variant("new1"), "s5", false},    // repeated in the package, another case
        {vb::Variant("NEW1"), "s6", false},    // repeated as it was
        {vb::Variant("NEW2"), "s7", true},
        {null, "s8", true},                    // no name: looked for as the empty name, which is not there
        {vb::Variant(""), "s9", true},         // the empty name, new
        {null, "s10", false},                  // now the empty name is there
        {vb::Variant(""), "s11", false},
        {vb::Variant("It's"), "s12", true},
        {vb::Variant("IT'S"), "s13", false},
    };
    // The same rules for keywords: KWB meets the account set's kwb, and kwc in k3 is new and turns
    // k4 and k6 into repeats.
    const std::vector<Row> keywords = {
        {vb::Variant("KWA"), "k1", false}, {vb::Variant("KWB"), "k2", false}, {vb::Variant("kwc"), "k3", true},
        {vb::Variant("KWC"), "k4", false}, {vb::Variant("kwd"), "k5", true},  {vb::Variant("kwc"), "k6", false},
    };
    for (const Row& r : selects)
        ado::Query(*pkg.cn, "insert into T_Select(FSelSvr,FSelName) values(?,?)", {r.name, vb::Variant(r.tag)});
    for (const Row& r : keywords)
        ado::Query(*pkg.cn, "insert into ICReportKeywords(FKeyword,FCaption,FValueType) values(?,?,1)",
                   {r.name, vb::Variant(r.tag)});
    ASSERT_TRUE(modBasic::CopyReportTables(*pkg.cn, cn, {"PKG_T"}, {"NOEXSIT"}));

    // Collects the tags in the order the query returns them, so the comparisons below check the
    // sequence as well as the choice of rows.
    auto copied = [&](const char* sql) {
        std::vector<std::string> tags;
        for (auto rs = cn.Execute(sql); !rs->Eof(); rs->MoveNext()) tags.push_back(rs->Value(0).Str());
        return tags;
    };
    auto expected = [](const std::vector<Row>& rows) {
        std::vector<std::string> tags;
        for (const Row& r : rows)
            if (r.copied) tags.push_back(r.tag);
        return tags;
    };
    EXPECT_EQ(copied("select FSelName from T_Select where FSelName<>'account set' order by id"), expected(selects));
    // The package rows are inserted without an FInterID, so the caption serves as second sort key
    // and keeps the order fixed where the numbers are equal.
    EXPECT_EQ(copied("select FCaption from ICReportKeywords where FCaption<>'account set' order by FInterID, FCaption"),
              expected(keywords));
    // The rows the account set had are as they were.
    EXPECT_EQ(set.Count("select * from T_Select where FSelName='account set'"), 3);
    EXPECT_EQ(set.Count("select * from ICReportKeywords where FCaption='account set'"), 2);
    // The names copied keep their spelling; the row without a name stays without.
    EXPECT_EQ(set.Value("select FSelSvr from T_Select where FSelName='s4'").Str(), "NEW1");
    EXPECT_TRUE(set.Value("select FSelSvr from T_Select where FSelName='s8'").IsNull());
    // Nothing of the look-up's working state stays on the connection.
    int temps = 0;
    // temp.sqlite_schema lists the temporary objects of this connection alone, so the check has to
    // use the connection that did the copying. A leftover table or index would be counted here.
    ASSERT_TRUE(modBasic::SqliteRows(cn.Db(), "SELECT name FROM temp.sqlite_schema", {}, [&](sqlite3_stmt*) {
        ++temps;
        return true;
    }));
    EXPECT_EQ(temps, 0);
}

TEST(DefinitionCopy, OlderTablesAreUpgraded) {
    importtest::AcctSet set;
    Package pkg;
    pkg.Report("PKG_C", "报表C");
    auto& cn = set.Cn();
    OldSelectTable(cn);
    // This row exists before the size columns do. The upgrade has to give it 5500 and 7000, while
    // the package row below must keep its own 100 and 200.
    cn.Execute("insert into T_Select(FSelSvr) values('OLD')");
    // Here the whole table is missing and not just some columns, so the copy has to create it.
    cn.Execute("drop table ICReportKeywords");
    pkg.cn->Execute("insert into T_Select(FSelSvr,FFormHeight,FFormWidth) values('NEW',100,200)");
    ASSERT_TRUE(modBasic::CopyReportTables(*pkg.cn, cn, {"PKG_C"}, {"NOEXSIT"}))
        << "the package's look-up has only columns the upgrade adds";
    EXPECT_EQ(set.Value("select FFormHeight from T_Select where FSelSvr='OLD'").Lng(), 5500);
    EXPECT_EQ(set.Value("select FFormWidth from T_Select where FSelSvr='OLD'").Lng(), 7000);
    EXPECT_EQ(set.Value("select FFormHeight from T_Select where FSelSvr='NEW'").Lng(), 100);
    EXPECT_TRUE(modBasic::TableExists(cn, "ICReportKeywords"));
}

TEST(DefinitionCopy, AMissingColumnRollsEverythingBack) {
    importtest::AcctSet set;
    Package pkg;
    pkg.Report("PKG_D", "报表D");
    pkg.Report("PKG_E", "报表E");
    // The heading rows of the package now have a column the account set lacks. Unlike the size
    // columns of T_Select, this one is not added by the upgrade, so the copy cannot go through.
    pkg.cn->Execute("alter table T_RepHeadCaption add FNewer int null");
    auto& cn = set.Cn();
    OldSelectTable(cn);
    ui::test::Script script;
    ui::script::OnMsgBox(":", ui::vbOK);
    EXPECT_FALSE(modBasic::CopyReportTables(*pkg.cn, cn, {"PKG_D", "PKG_E"}, {"NOEXSIT", "NOEXSIT"}));
    // Neither report may remain: one transaction covers the whole list, not each report by itself.
    EXPECT_EQ(set.Count("select * from T_RepList where FRepKey like 'PKG_%'"), 0);
    EXPECT_FALSE(modBasic::ColumnExists(cn, "T_Select", "FFormHeight"));   // the upgrade is undone too
    EXPECT_FALSE(cn.InTransaction());
}

TEST(DefinitionCopy, AnUnknownMarkOrNoReportsCopyNothing) {
    importtest::AcctSet set;
    Package pkg;
    pkg.Report("PKG_F", "报表F");
    // OTHER is neither the key, nor empty, nor NOEXSIT, which is state 4 of GetCopyState. The copy
    // answers with false instead of guessing, and it does the same for an empty list of reports.
    EXPECT_FALSE(modBasic::CopyReportTables(*pkg.cn, set.Cn(), {"PKG_F"}, {"OTHER"}));
    EXPECT_EQ(set.Count("select * from T_RepList where FRepKey='PKG_F'"), 0);
    EXPECT_FALSE(modBasic::CopyReportTables(*pkg.cn, set.Cn(), {}, {}));
    EXPECT_FALSE(set.Cn().InTransaction());
}

}  // namespace
