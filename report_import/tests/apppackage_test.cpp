// App-store packages imported through the host program rptimport: the
// report is an app of the console page's 应用中心, a second import of the same
// app code changes nothing, and an import killed inside its transaction
// leaves nothing of the package; the unpack folder it leaves goes with the
// next import.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "accountset/accountset.h"
#include "console/page/tests/page_fixture.h"
#include "outside/rptimport/host.h"
#include "platform/ado/ado.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/platframe/platframe.h"
#include "platform/ui/small/smallcontrols.h"
#include "report_import/tests/importfixture.h"
#include "report_import/tests/pkgfixture.h"

namespace {

namespace fs = std::filesystem;
using importtest::Package;
using importtest::PackageDatabase;

class AppPackageTest : public pagetest::PageTest {
protected:
    // The rows a repeated import must leave as they were (identity columns
    // left out: a row written again is numbered anew).
    std::string Rows(const std::string& code) {
        std::string out;
        const std::string param = "'VOSKReportLyr.Rpt/" + code + "'";
        for (const std::string& sql :
             {"select FRepKey,FRepName from T_RepList where FRepKey='" + code + "'",
              "select FRepKey,FCaption from T_RepFilter where FRepKey='" + code + "'",
              "select FRepKey,FRepSql from T_RepSql where FRepKey='" + code + "'",
              "select FFuncID,FName,FCaption from t_MF_FuncInfo where FClassParam=" + param,
              "select m.FID,m.FModuleID,m.FFuncID from t_MF_ModuleFunc m join t_MF_FuncInfo f "
              "on f.FFuncID=m.FFuncID where f.FClassParam=" + param,
              "select FInterID,FObjectType,FObjectID from ICReport where FProcedure='VOSKReportEngine.rptX/" + code + "'",
              std::string("select count(*) from t_ObjectAccess"), std::string("select count(*) from t_ObjectType")}) {
            for (auto rs = cn->Execute(sql); !rs->Eof(); rs->MoveNext()) {
                for (int i = 0; i < rs->FieldCount(); ++i) out += rs->Value(i).Str() + "|";
                out += "\n";
            }
            out += "--\n";
        }
        return out;
    }
};

TEST_F(AppPackageTest, AnAppStorePackageIsAnAppOfTheAppCentreAndASecondImportChangesNothing) {
    importtest::FreshProgramFiles();
    const std::string zip = Package({
        {"app.sys", PackageDatabase({{"QEL_APPPKG", "应用中心报表"}})},
        {"1.sql", "if object_id('T_AppPkg') is null create table T_AppPkg (FID int NULL)"},
    });
    ASSERT_TRUE(rptimport::ImportPackage(file, "administrator", 2, zip, "APPC01", "R7R008R001"));
    EXPECT_EQ(Scalar("select FRepName from T_RepList where FRepKey='APPC01'"), "应用中心报表");
    EXPECT_EQ(Scalar("select count(*) from T_RepList where FRepKey='QEL_APPPKG'"), "0");
    EXPECT_EQ(Scalar("select m.FModuleID from t_MF_ModuleFunc m join t_MF_FuncInfo f on f.FFuncID=m.FFuncID "
                     "where f.FClassParam='VOSKReportLyr.Rpt/APPC01'"),
              "16");
    EXPECT_EQ(Scalar("select count(*) from sqlite_master where name='T_AppPkg'"), "1");
    const std::string first = Rows("APPC01");

    ASSERT_TRUE(rptimport::ImportPackage(file, "administrator", 2, zip, "APPC01", "R7R008R001"));
    EXPECT_EQ(Rows("APPC01"), first);

    // The page's 应用中心 lists the report as an app.
    ShowPage();
    ClickModule("应用中心");
    ASSERT_TRUE(page->CloudView->CloudShown());
    ASSERT_EQ(page->CloudView->AppCount(), 1);
    EXPECT_EQ(page->CloudView->App(0)->Caption(), "应用中心报表");
    EXPECT_EQ(page->CloudView->App(0)->Data()->Item("FClassParam").Str(), "VOSKReportLyr.Rpt/APPC01");
    EXPECT_EQ(page->CloudView->App(0)->Data()->Item("FClassName").Str(), "VOSKClient.Application");
}

// ------------------------------------------------------------------ a kill

#ifdef RPTIMPORT_EXE

// rptimport as the app store's host starts it, killed at a step of the
// import when one is named.
importtest::ChildRun ImportInChild(const std::string& file, const std::string& zip, const std::string& programFiles,
                                   const std::string& killAt) {
    return importtest::RunChild(RPTIMPORT_EXE, importtest::ImportArgs(file, zip, "APPK"), "admin123\n",
                                {{"ProgramFiles", programFiles}, {"QEL_TEST_IMPORT_KILL_AT", killAt}});
}

TEST(AppPackageKill, AnImportKilledInsideItsTransactionLeavesNothingOfThePackage) {
    const std::string zip = Package({
        {"app.sys", PackageDatabase({{"QEL_KILLPKG", "中断报表"}})},
        {"1.sql", "create table T_KillPkg (FID int NULL)\r\nGO\r\ninsert into T_KillPkg values (1)"},
    });
    // One program folder for all runs: each import finds what the killed one
    // before it left.
    const std::string programFiles = importtest::TempFile("pf");
    const std::string base = importtest::ZipFilesFolder(programFiles);
    for (const char* step : {"deleted", "scripts", "copied", "registered", ""}) {
        SCOPED_TRACE(std::string("killed at ") + step);
        const std::string file = importtest::CopyOfDemo("kill");
        {
            auto cn = com::New<ado::Connection>();
            cn->Open(accountset::ConnectionText(file));
            cn->Execute("insert into T_RepList(FRepKey,FRepName) values('APPK','旧应用报表')");
            cn->Execute("insert into T_RepFilter(FRepKey,FCaption) values('APPK','旧过滤')");
        }
        const importtest::ChildRun run = ImportInChild(file, zip, programFiles, step);
        const std::string target = base + "/中断报表";

        auto cn = com::New<ado::Connection>();
        cn->Open(accountset::ConnectionText(file));
        auto count = [&](const std::string& sql) { return cn->Execute(sql)->Value(0).Lng(); };
        if (*step) {
            EXPECT_TRUE(run.killed);
            EXPECT_EQ(count("select count(*) from T_RepList where FRepKey='APPK' and FRepName='旧应用报表'"), 1);
            EXPECT_EQ(count("select count(*) from T_RepFilter where FRepKey='APPK'"), 1);
            EXPECT_EQ(count("select count(*) from sqlite_master where name='T_KillPkg'"), 0);
            EXPECT_EQ(count("select count(*) from t_MF_FuncInfo where FClassParam='VOSKReportLyr.Rpt/APPK'"), 0);
            EXPECT_EQ(count("select count(*) from ICReport where FProcedure='VOSKReportEngine.rptX/APPK'"), 0);
            EXPECT_FALSE(fs::exists(target));
            // Only this run's own unpack folder: the one killed before it is gone.
            const auto left = importtest::UnpackLeftovers(programFiles, true);
            EXPECT_TRUE(left.size() == 1 || (left.size() == 2 && left[0] + ".staged" == left[1]) ||
                        (left.size() == 2 && left[1] + ".staged" == left[0]))
                << ::testing::PrintToString(left);
        } else {
            // Not killed, the same import completes: the checks above can fail.
            EXPECT_FALSE(run.killed);
            EXPECT_EQ(run.exitCode, 0);
            EXPECT_EQ(count("select count(*) from T_RepList where FRepKey='APPK' and FRepName='中断报表'"), 1);
            EXPECT_EQ(count("select count(*) from T_KillPkg"), 1);
            EXPECT_EQ(count("select count(*) from t_MF_FuncInfo where FClassParam='VOSKReportLyr.Rpt/APPK'"), 1);
            EXPECT_EQ(count("select count(*) from ICReport where FProcedure='VOSKReportEngine.rptX/APPK'"), 1);
            EXPECT_TRUE(fs::exists(target + "/1.sql"));
            // The last killed import's unpack folder went with this one.
            const auto left = importtest::UnpackLeftovers(programFiles, true);
            EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
        }
    }
}

#endif

}  // namespace
