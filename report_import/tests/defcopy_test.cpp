#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "accountset/accountset.h"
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
        for (const char* t : {"T_RepList", "T_RepFilter", "T_RepHeadCaption", "T_RepSql", "T_Select"})
            cn->Execute(report_import::ClsInitReport::CreateStatement(t));
        cn->Execute("CREATE TABLE ICReportKeywords ([FInterID] bigint null default 0, [FKeyword] varchar(50) not null "
                    "default '', [FCaption] varchar(50) not NULL, [FValueType] bigint not null ,[FSourceField] varchar(50) NULL)");
    }
    ~Package() {
        cn->Close();
        std::filesystem::remove(file_);
    }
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
    ASSERT_NE(sql.find(sized), std::string::npos);
    sql.erase(sql.find(sized), sized.size());
    cn.Execute("drop table T_Select");
    cn.Execute(sql);
}

TEST(DefinitionCopy, CopyStates) {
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
    EXPECT_EQ(set.Count("select * from T_RepList where FRepKey='QEL_STORESALES'"), 1);
    EXPECT_EQ(set.Count("select * from T_RepFilter where FRepKey='QEL_STORESALES'"), 1);
    EXPECT_EQ(set.Value("select FRepName from T_RepList where FRepKey='QEL_GOODSMOVE'").Str(), "商品进销存查询（自定义）");
    EXPECT_EQ(set.Count("select * from T_RepFilter where FCaption='过滤新进销存'"), 0);
    EXPECT_EQ(set.Value("select FRepName from T_RepList where FRepKey='QEL_PKGNEW'").Str(), "包内新报表");
    EXPECT_EQ(set.Value("select FRepColName from T_RepHeadCaption where FRepKey='QEL_PKGNEW'").Str(), "列包内新报表");
    EXPECT_FALSE(set.Cn().InTransaction());
}

TEST(DefinitionCopy, AnAppCodeReplacesTheKeyOfEveryRow) {
    importtest::AcctSet set;
    Package pkg;
    pkg.Report("PKG_A", "应用报表");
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
    for (const char* svr : {"SVR1", "SVR2", "SVR2"})
        pkg.cn->Execute(std::string("insert into T_Select(FSelSvr,FSelName) values('") + svr + "','新')");
    for (const char* kw : {"KW1", "KW2", "KW2"})
        pkg.cn->Execute(std::string("insert into ICReportKeywords(FKeyword,FCaption,FValueType) values('") + kw + "','新',1)");
    ASSERT_TRUE(modBasic::CopyReportTables(*pkg.cn, set.Cn(), {"PKG_B"}, {""}));   // the report itself kept
    EXPECT_EQ(set.Value("select FSelName from T_Select where FSelSvr='SVR1'").Str(), "旧");
    EXPECT_EQ(set.Count("select * from T_Select where FSelSvr='SVR2'"), 1);
    EXPECT_EQ(set.Value("select FCaption from ICReportKeywords where FKeyword='KW1'").Str(), "旧");
    EXPECT_EQ(set.Count("select * from ICReportKeywords where FKeyword='KW2'"), 1);
    EXPECT_EQ(set.Count("select * from T_RepList where FRepKey='PKG_B'"), 0);
}

TEST(DefinitionCopy, OlderTablesAreUpgraded) {
    importtest::AcctSet set;
    Package pkg;
    pkg.Report("PKG_C", "报表C");
    auto& cn = set.Cn();
    OldSelectTable(cn);
    cn.Execute("insert into T_Select(FSelSvr) values('OLD')");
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
    pkg.cn->Execute("alter table T_RepHeadCaption add FNewer int null");
    auto& cn = set.Cn();
    OldSelectTable(cn);
    ui::test::Script script;
    ui::script::OnMsgBox(":", ui::vbOK);
    EXPECT_FALSE(modBasic::CopyReportTables(*pkg.cn, cn, {"PKG_D", "PKG_E"}, {"NOEXSIT", "NOEXSIT"}));
    EXPECT_EQ(set.Count("select * from T_RepList where FRepKey like 'PKG_%'"), 0);
    EXPECT_FALSE(modBasic::ColumnExists(cn, "T_Select", "FFormHeight"));   // the upgrade is undone too
    EXPECT_FALSE(cn.InTransaction());
}

TEST(DefinitionCopy, AnUnknownMarkOrNoReportsCopyNothing) {
    importtest::AcctSet set;
    Package pkg;
    pkg.Report("PKG_F", "报表F");
    EXPECT_FALSE(modBasic::CopyReportTables(*pkg.cn, set.Cn(), {"PKG_F"}, {"OTHER"}));
    EXPECT_EQ(set.Count("select * from T_RepList where FRepKey='PKG_F'"), 0);
    EXPECT_FALSE(modBasic::CopyReportTables(*pkg.cn, set.Cn(), {}, {}));
    EXPECT_FALSE(set.Cn().InTransaction());
}

}  // namespace
