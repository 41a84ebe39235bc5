#include <gtest/gtest.h>

#include "platform/ado/ado.h"
#include "report_import/clsinitreport.h"
#include "report_import/modbasic.h"
#include "report_import/tests/importfixture.h"

namespace {

using report_import::ClsInitReport;
namespace modBasic = report_import::modBasic;

constexpr const char* kFlag = "select * from t_SystemProfile where FCategory='TEVLYR' And FKey='IsusingLYRReport'";

TEST(ImportServices, ConnectionStringIsTheTextBetweenTheBraces) {
    EXPECT_EQ(modBasic::ConnectionStringOf("ConnectString={Provider=SQLite;Data Source=a.db};UserName=admin;X=1"),
              "Provider=SQLite;Data Source=a.db");
    // Without a user part the text cannot be cut: a clear error instead.
    try {
        modBasic::ConnectionStringOf("ConnectString={Provider=SQLite;Data Source=a.db}");
        ADD_FAILURE() << "no error";
    } catch (const vb::Error& e) {
        EXPECT_NE(e.Description().find("UserName="), std::string::npos);
    }
}

TEST(ImportServices, TextWithoutConnectStringOpensNothing) {
    report_import::State().connText = "Provider=SQLite;Data Source=x.db";
    EXPECT_FALSE(modBasic::OpenAccountConnection());
    report_import::State() = report_import::ImportState();
}

TEST(ImportServices, SubSystemComponents) {
    struct { int id; const char* name; } cases[] = {
        {0, "TEVUDAGL.Application"}, {3, "TEVUDAGL.Application"}, {1, "TEVUDAFA.Application"},
        {7, "TEVStock.Application"}, {16, "VOSKClient.Application"}, {9, ""}, {15, ""}};
    for (auto& c : cases) EXPECT_EQ(modBasic::GetSubSysComponent(c.id), c.name) << c.id;
}

TEST(ImportServices, CommonFolderOfTheRetailAndCommerceEditions) {
    importtest::AcctSet set;
    report_import::State().edition = 2;
    EXPECT_NE(modBasic::GetCommonFolder().find("\\Orvane\\TEV\\Retail\\Common\\"), std::string::npos);
    report_import::State().edition = 1;
    EXPECT_NE(modBasic::GetCommonFolder().find("\\Orvane\\TEV\\Commerce\\Common\\"), std::string::npos);
    // Never at the root of the file system.
    EXPECT_NE(modBasic::GetCommonFolder().rfind("\\Orvane", 0), 0u);
}

TEST(InitReport, CreateStatementsHaveTheDefinitionTablesShape) {
    std::string s = ClsInitReport::CreateStatement("T_RepList");
    EXPECT_EQ(s.rfind("CREATE TABLE [dbo].[T_RepList] (\r\n    [id] [int] IDENTITY (1, 1) NOT NULL ,\r\n", 0), 0u);
    EXPECT_NE(s.find("    [FRepKey] [nvarchar] (255) COLLATE Chinese_PRC_CI_AS NULL ,\r\n"), std::string::npos);
    EXPECT_NE(s.find("    [FIsFree] [tinyint] NULL\r\n) ON [PRIMARY]\r\n"), std::string::npos);
    EXPECT_NE(s.find("    CONSTRAINT [PK_T_RepList] PRIMARY KEY  CLUSTERED\r\n"), std::string::npos);
    EXPECT_NE(ClsInitReport::CreateStatement("T_RepFilter").find("\r\n   CONSTRAINT [PK_T_RepFilter]"), std::string::npos);
    EXPECT_NE(ClsInitReport::CreateStatement("T_RepSql").find(") ON [PRIMARY] TEXTIMAGE_ON [PRIMARY]\r\n"),
              std::string::npos);
    EXPECT_NE(ClsInitReport::CreateStatement("T_RepHeadCaption").find("[FRepKey] [nvarchar] (50)"), std::string::npos);
}

TEST(InitReport, PreparesAnAccountSetWithoutTablesAndWritesOneFlagRow) {
    importtest::AcctSet set(false);
    auto& cn = set.Cn();
    for (const char* t : {"T_RepList", "T_RepFilter", "T_RepHeadCaption", "T_RepSql", "T_Select"})
        cn.Execute(std::string("drop table ") + t);
    cn.Execute("delete from t_SystemProfile where FCategory='TEVLYR'");
    ClsInitReport init(cn);
    EXPECT_FALSE(init.IsUsingLYRReport());
    init.InitReport();
    EXPECT_TRUE(init.IsUsingLYRReport());
    EXPECT_EQ(set.Count(kFlag), 1);
    for (const char* t : {"T_RepList", "T_RepFilter", "T_RepHeadCaption", "T_RepSql", "T_Select"})
        EXPECT_TRUE(modBasic::TableExists(cn, t)) << t;
    // The identity numbers new rows.
    cn.Execute("insert into T_RepList(FRepKey,FRepName) values('K1','一')");
    cn.Execute("insert into T_RepList(FRepKey,FRepName) values('K2','二')");
    EXPECT_EQ(set.Value("select id from T_RepList where FRepKey='K2'").Lng(), 2);
}

TEST(InitReport, AnUnflaggedAccountSetKeepsItsReports) {
    importtest::AcctSet set(false);
    auto& cn = set.Cn();
    const int reports = set.Count("select * from T_RepList");
    ASSERT_GT(reports, 0);
    cn.Execute("delete from t_SystemProfile where FCategory='TEVLYR'");
    ClsInitReport init(cn);
    ASSERT_FALSE(init.IsUsingLYRReport());
    init.InitReport();
    EXPECT_EQ(set.Count("select * from T_RepList"), reports);
    EXPECT_EQ(set.Count(kFlag), 1);
}

}  // namespace
