// Report packages imported into a demo account set: through clsImport and
// through the maintenance dialog's import button.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "platform/ui/interaction.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tests/harness.h"
#include "platform/win/registry.h"
#include "report_import/clsimport.h"
#include "report_import/frmadd.h"
#include "report_import/modbasic.h"
#include "report_import/pkgunzip.h"
#include "report_import/tests/importfixture.h"
#include "report_import/tests/pkgfixture.h"

namespace {

namespace fs = std::filesystem;
namespace modBasic = report_import::modBasic;
using importtest::Package;
using importtest::PackageDatabase;
using importtest::ZipItem;
using report_import::State;

class PackageImport : public ::testing::Test {
protected:
    void SetUp() override {
        programFiles = importtest::FreshProgramFiles();
        State().edition = 2;
    }

    // clsImport.ImportFile as a host calls it; an app-store import gets the
    // connection text and closes its own connection, which is opened again
    // for the test's checks.
    bool Import(const std::string& zip, std::string appCode = "", std::string product = "") {
        auto imp = com::New<report_import::clsImport>();
        imp->m_filepath = zip;
        std::string conn = appCode.empty() ? "" : importtest::ConnText(set.File()), rptID;
        const bool ok = imp->ImportFile(product, appCode, conn, rptID);
        if (!appCode.empty()) EXPECT_EQ(rptID, appCode);
        if (!State().cn) State().cn = modBasic::OpenAccountConnection();
        return ok;
    }
    int Reports(const std::string& key) {
        return set.Count("select * from T_RepList where FRepKey='" + key + "'");
    }
    bool Table(const std::string& name) { return modBasic::TableExists(set.Cn(), name); }
    std::vector<std::string> Installed() { return importtest::FilesUnder(importtest::ZipFilesFolder()); }
    // Files anywhere under the test's ProgramFiles (folders left out).
    std::vector<std::string> AnyFiles() {
        std::vector<std::string> out;
        for (const std::string& f : importtest::FilesUnder(programFiles))
            if (f.back() != '/') out.push_back(f);
        return out;
    }
    // An app-store report's old rows, which a failed import must keep.
    void OldAppRows(const std::string& code) {
        set.Cn().Execute("insert into T_RepList(FRepKey,FRepName) values('" + code + "','旧应用报表')");
        set.Cn().Execute("insert into T_RepFilter(FRepKey,FCaption) values('" + code + "','旧过滤')");
    }

    importtest::AcctSet set;
    ui::test::Script script;
    std::string programFiles;
};

TEST_F(PackageImport, ScriptsDefinitionsAndCopiesOfAPackage) {
    const std::string zip = Package({
        {"a.SYS", PackageDatabase({{"QEL_PKGA", "包A"}})},
        {"b.sys", PackageDatabase({{"QEL_PKGB", "包B"}})},   // the last database in name order is the one
        {"1.sql", "create table T_PkgGo (FID int NULL)\r\n go \r\ninsert into T_PkgGo values (1)\r\nGO\r\n"
                  "insert into T_PkgGo values (2)"},          // the final batch has no GO
        {"x.b.sql", "create table T_NotAScript (FID int NULL)"},   // extension "B.SQL"
        {"TEVPROPLUGINMENU.INI", "[Menu]\r\n"},
        {"comp.dll", "MZ"},
        {"ctl.OCX", "MZ"},
    });
    ui::script::OnMsgBox("comp.dll、ctl.OCX", ui::vbOK);
    ASSERT_TRUE(Import(zip));
    EXPECT_EQ(Reports("QEL_PKGB"), 1);
    EXPECT_EQ(Reports("QEL_PKGA"), 0);
    EXPECT_EQ(set.Value("select FCaption from T_RepFilter where FRepKey='QEL_PKGB'").Str(), "过滤包B");
    EXPECT_EQ(set.Count("select * from T_PkgGo"), 2);
    EXPECT_FALSE(Table("T_NotAScript"));
    // The script's copy is installed under the report's name; the unpack
    // folder is gone and no component was copied.
    EXPECT_EQ(Installed(), (std::vector<std::string>{"包B/", "包B/1.sql"}));
    EXPECT_FALSE(set.Cn().InTransaction());
}

TEST_F(PackageImport, WithoutAPackageDatabaseNothingLoads) {
    const std::string zip = Package({{"1.sql", "create table T_PkgNoSys (FID int NULL)"}});
    ui::script::OnMsgBox("装载报表信息失败！", ui::vbOK);
    EXPECT_FALSE(Import(zip));
    EXPECT_FALSE(Table("T_PkgNoSys"));
    EXPECT_TRUE(AnyFiles().empty());
}

TEST_F(PackageImport, AnUnknownProductIsRefused) {
    ui::script::OnMsgBox("导入TEVLYR报表失败:无法识别的客户端产品", ui::vbOK);
    EXPECT_FALSE(Import(Package({{"a.sys", PackageDatabase({{"QEL_PKGP", "P"}})}}), "APPX", "R7R009R001"));
    EXPECT_EQ(Reports("QEL_PKGP") + Reports("APPX"), 0);
}

TEST_F(PackageImport, HostilePackagesAreRefusedWholeWithNothingWritten) {
    const std::string db = PackageDatabase({{"QEL_HOSTILE", "恶意报表"}});
    const std::string script = "create table T_PkgHostile (FID int NULL)";
    struct Case {
        const char* what;
        std::vector<ZipItem> items;
        const char* message;
    } cases[] = {
        {"parent", {{"a.sys", db}, {"../x.sql", script}}, "的路径含有“..”，拒绝导入！"},
        {"absolute", {{"a.sys", db}, {"/x.sql", script}}, "使用了绝对路径，拒绝导入！"},
        {"drive", {{"a.sys", db}, {"C:\\x.sql", script}}, "使用了绝对路径，拒绝导入！"},
        {"symlink", {{"a.sys", db}, {"x.sql", "/etc/passwd", true}}, "是符号链接，拒绝导入！"},
        {"past the cap", {{"a.sys", db}, {"x.sql", script + std::string(5000, ' ')}}, "单个文件的大小上限"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The caps come from the settings: lowered for the one case.
        const bool capped = std::string(c.what) == "past the cap";
        const importtest::LoweredCap cap(capped ? "MaxEntryBytes" : nullptr, 4096);
        ui::script::OnMsgBox(c.message, ui::vbOK);
        EXPECT_FALSE(Import(Package(c.items)));
        EXPECT_EQ(Reports("QEL_HOSTILE"), 0);
        EXPECT_FALSE(Table("T_PkgHostile"));
        EXPECT_TRUE(AnyFiles().empty());
    }
    // A text file named .zip is no package.
    const std::string text = importtest::TempFile("text") + ".zip";
    std::ofstream(text) << "create table T_PkgHostile (FID int NULL)\r\n";
    ui::script::OnMsgBox("所选的压缩文件格式不正确！", ui::vbOK);
    EXPECT_FALSE(Import(text));
    EXPECT_TRUE(AnyFiles().empty());
}

TEST_F(PackageImport, AFailingScriptAfterASucceedingOneUndoesEverything) {
    OldAppRows("APP9");
    const std::string zip = Package({
        {"a.sys", PackageDatabase({{"QEL_PKGF", "失败报表"}})},
        {"1.sql", "create table T_PkgOk (FID int NULL)\r\nGO\r\ninsert into T_PkgOk values (1)\r\n"},
        {"2.sql", "create table T_PkgOk2 (FID int NULL)\r\nGO\r\ninsert into T_PkgNoSuch values (1)\r\nGO\r\n"},
    });
    ui::script::OnMsgBox("执行脚本[2.sql]的第2批语句失败：", ui::vbOK);
    ui::script::OnMsgBox("写入SQL语句失败！", ui::vbOK);
    EXPECT_FALSE(Import(zip, "APP9", "R7R008R001"));
    // The database's own message, not "0:".
    EXPECT_NE(ui::script::Messages().front().text.find("T_PkgNoSuch"), std::string::npos)
        << ui::script::Messages().front().text;
    EXPECT_FALSE(Table("T_PkgOk"));
    EXPECT_FALSE(Table("T_PkgOk2"));
    EXPECT_EQ(Reports("APP9"), 1);   // the app code's deletions are undone too
    EXPECT_EQ(set.Count("select * from T_RepFilter where FRepKey='APP9'"), 1);
    EXPECT_EQ(set.Count("select * from t_MF_FuncInfo where FClassParam='VOSKReportLyr.Rpt/APP9'"), 0);
    EXPECT_TRUE(AnyFiles().empty());
    EXPECT_FALSE(set.Cn().InTransaction());
}

TEST_F(PackageImport, AFailingCopyUndoesTheScriptsEvenTheirOwnCommittedTransactions) {
    OldAppRows("APP9");
    const std::string zip = Package({
        // A newer package: a column the account set's table lacks.
        {"a.sys", PackageDatabase({{"QEL_PKGC", "新版报表"}}, "alter table T_RepList add FNewerCol int NULL")},
        {"1.sql", "begin tran\r\ncreate table T_PkgNest (FID int NULL)\r\ninsert into T_PkgNest values (1)\r\ncommit\r\n"},
    });
    ui::script::OnMsgBox(":", ui::vbOK);
    ui::script::OnMsgBox("源数据导入到目标数据库失败！", ui::vbOK);
    EXPECT_FALSE(Import(zip, "APP9", "R7R008R001"));
    EXPECT_FALSE(Table("T_PkgNest"));
    EXPECT_EQ(Reports("APP9"), 1);
    EXPECT_EQ(set.Count("select * from t_MF_FuncInfo where FClassParam='VOSKReportLyr.Rpt/APP9'"), 0);
    EXPECT_TRUE(AnyFiles().empty());
}

// The account set's file may grow only a little (as on a nearly full disk):
// the limit is the connection's own, so it holds for this import alone.
class FullDiskImport : public PackageImport {
protected:
    void LimitGrowth(int pages) {
        sqlite3* db = set.Cn().Db();
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA page_count", -1, &st, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        const int now = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        ASSERT_EQ(sqlite3_exec(db, ("PRAGMA max_page_count = " + std::to_string(now + pages)).c_str(), nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
    }
    void TearDown() override { sqlite3_exec(set.Cn().Db(), "PRAGMA max_page_count = 1073741823", nullptr, nullptr, nullptr); }
};

TEST_F(FullDiskImport, DuringAScriptTheMessageSaysTheDiskIsFull) {
    std::string doubling = "create table T_PkgFull (FID int NULL, FText nvarchar(4000) NULL)\r\nGO\r\n"
                           "insert into T_PkgFull values (1, replicate(N'x', 4000))\r\nGO\r\n";
    for (int i = 0; i < 12; ++i) doubling += "insert into T_PkgFull select FID, FText from T_PkgFull\r\nGO\r\n";
    const std::string zip = Package({{"a.sys", PackageDatabase({{"QEL_PKGFULL", "满盘报表"}})}, {"1.sql", doubling}});
    LimitGrowth(200);
    ui::script::OnMsgBox("磁盘空间已满", ui::vbOK);
    ui::script::OnMsgBox("写入SQL语句失败！", ui::vbOK);
    EXPECT_FALSE(Import(zip));
    ASSERT_FALSE(ui::script::Messages().empty());
    const std::string said = ui::script::Messages().front().text;
    EXPECT_EQ(said.rfind("执行脚本[1.sql]的第", 0), 0u) << said;
    EXPECT_NE(said.find("批语句时磁盘空间已满，账套无法写入：导入已全部撤销，账套未作任何改动。"), std::string::npos) << said;
    EXPECT_EQ(said.find("脚本结束了导入的事务"), std::string::npos) << said;
    EXPECT_FALSE(Table("T_PkgFull"));
    EXPECT_EQ(Reports("QEL_PKGFULL"), 0);
    EXPECT_FALSE(set.Cn().InTransaction());
}

TEST_F(FullDiskImport, DuringTheCopyTheMessageSaysTheDiskIsFull) {
    const std::string zip = Package({
        {"a.sys", PackageDatabase({{"QEL_PKGFULL", "满盘报表"}}, "",
                                  "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM c LIMIT 20000) "
                                  "INSERT INTO T_Select(FSelSvr, FSelSql) SELECT 'FULLSVR' || n, printf('%.*c', 200, 'x') FROM c")},
        {"1.sql", "create table T_PkgFullScript (FID int NULL)"},
    });
    LimitGrowth(100);
    ui::script::OnMsgBox("磁盘空间已满", ui::vbOK);
    ui::script::OnMsgBox("源数据导入到目标数据库失败！", ui::vbOK);
    EXPECT_FALSE(Import(zip));
    ASSERT_FALSE(ui::script::Messages().empty());
    EXPECT_EQ(ui::script::Messages().front().text,
              "磁盘空间已满，账套无法写入：导入已全部撤销，账套未作任何改动。请腾出磁盘空间后再导入。");
    EXPECT_FALSE(Table("T_PkgFullScript"));
    EXPECT_EQ(set.Count("select * from T_Select where FSelSvr like 'FULLSVR%'"), 0);
    EXPECT_EQ(Reports("QEL_PKGFULL"), 0);
}

TEST_F(PackageImport, AFailingRegistrationUndoesTheCopyAndTheScripts) {
    State().edition = 3;   // an edition without an edition object: the registration fails
    OldAppRows("APP9");
    const std::string zip = Package({
        {"a.sys", PackageDatabase({{"QEL_PKGG", "无版本报表"}})},
        {"1.sql", "create table T_PkgReg (FID int NULL)"},
    });
    ui::script::OnMsgBox("导入TEVLYR报表失败:", ui::vbOK);
    EXPECT_FALSE(Import(zip, "APP9"));
    EXPECT_FALSE(Table("T_PkgReg"));
    EXPECT_EQ(set.Value("select FRepName from T_RepList where FRepKey='APP9'").Str(), "旧应用报表");
    EXPECT_TRUE(AnyFiles().empty());
}

TEST_F(PackageImport, AScriptThatCouldUndoTheImportIsRefusedBeforeAnythingRuns) {
    OldAppRows("APP9");
    const std::string zip = Package({
        {"a.sys", PackageDatabase({{"QEL_PKGR", "回滚报表"}})},
        {"1.sql", "create table T_PkgFirst (FID int NULL)"},
        {"2.sql", "begin tran\r\ninsert into T_PkgFirst values (1)\r\nrollback tran\r\n"},
    });
    ui::script::OnMsgBox("脚本[2.sql]中含有ROLLBACK语句", ui::vbOK);
    EXPECT_FALSE(Import(zip, "APP9", "R7R008R001"));
    EXPECT_FALSE(Table("T_PkgFirst"));
    EXPECT_EQ(Reports("APP9"), 1);
    EXPECT_EQ(Reports("QEL_PKGR"), 0);
    EXPECT_TRUE(AnyFiles().empty());
}

TEST_F(PackageImport, TheScriptThatLeftTheAccountSetUnusableIsNamedAndALaterMendCounts) {
    OldAppRows("APP9");
    const std::string db = PackageDatabase({{"QEL_PKGU", "用户报表"}});
    const std::string lock = "update t_User set FForbidden = 1 where FName = 'administrator'";
    const std::string unlock = "update t_User set FForbidden = 0 where FName = 'administrator'";
    // Broken by the first script, not mended by the second: the first is named.
    ui::script::OnMsgBox("脚本[1.sql]使账套无法使用（导入报表的用户[administrator]将无法再登录）", ui::vbOK);
    EXPECT_FALSE(Import(Package({{"a.sys", db}, {"1.sql", lock},
                                 {"2.sql", "create table T_PkgU (FID int NULL)"}}), "APP9", "R7R008R001"));
    EXPECT_FALSE(Table("T_PkgU"));
    EXPECT_EQ(Reports("APP9"), 1);
    EXPECT_EQ(set.Value("select FRepName from T_RepList where FRepKey='APP9'").Str(), "旧应用报表");
    EXPECT_EQ(set.Value("select FForbidden from t_User where FName='administrator'").Lng(), 0);
    EXPECT_TRUE(AnyFiles().empty());
    // Mended by a later script of the same package: what counts is the
    // account set at the commit.
    ASSERT_TRUE(Import(Package({{"a.sys", db}, {"1.sql", lock}, {"2.sql", unlock}}), "APP9", "R7R008R001"));
    EXPECT_EQ(set.Value("select FRepName from T_RepList where FRepKey='APP9'").Str(), "用户报表");
}

TEST_F(PackageImport, AnAppStorePackageHoldsOneReport) {
    OldAppRows("APP9");
    const std::string zip = Package({{"a.sys", PackageDatabase({{"QEL_PKG1", "一"}, {"QEL_PKG2", "二"}})}});
    ui::script::OnMsgBox("应用中心的报表包只能含有一张报表，此包含有2张", ui::vbOK);
    EXPECT_FALSE(Import(zip, "APP9", "R7R008R001"));
    EXPECT_EQ(Reports("APP9"), 1);
    EXPECT_EQ(set.Value("select FRepName from T_RepList where FRepKey='APP9'").Str(), "旧应用报表");
    EXPECT_TRUE(AnyFiles().empty());
}

TEST_F(PackageImport, AnAppStoreImportRegistersUnderTheAppCodeInAFolderOfASafeName) {
    OldAppRows("APP7");
    const std::string zip = Package({
        {"a.sys", PackageDatabase({{"QEL_PKGS", "../应用报表"}})},
        {"1.sql", "create table T_PkgApp (FID int NULL)"},
    });
    ASSERT_TRUE(Import(zip, "APP7", "R7R008R001"));
    EXPECT_EQ(Reports("QEL_PKGS"), 0);
    EXPECT_EQ(Reports("APP7"), 1);
    EXPECT_EQ(set.Value("select FRepName from T_RepList where FRepKey='APP7'").Str(), "../应用报表");
    EXPECT_EQ(set.Count("select * from T_RepFilter where FRepKey='APP7'"), 1);   // the old filter row is gone
    EXPECT_EQ(set.Value("select m.FModuleID from t_MF_ModuleFunc m join t_MF_FuncInfo f on f.FFuncID=m.FFuncID "
                        "where f.FClassParam='VOSKReportLyr.Rpt/APP7' and f.FName='APP7'").Lng(), 16);
    EXPECT_EQ(set.Count("select * from ICReport where FProcedure='VOSKReportEngine.rptX/APP7'"), 1);
    EXPECT_TRUE(Table("T_PkgApp"));
    EXPECT_EQ(Installed(), (std::vector<std::string>{".._应用报表/", ".._应用报表/1.sql"}));
}

// ------------------------------------------------------------------ dialog

class DialogImport : public PackageImport {
protected:
    void Open() {
        form = com::New<report_import::frmAdd>();
        form->Show();
    }
    void TearDown() override {
        if (form && form->IsLoaded()) form->Unload();
    }
    bool InCombo(const std::string& key) {
        for (int i = 0; i < form->RptCbo->ListCount(); ++i)
            if (form->RptCbo->List(i).ends_with("|" + key)) return true;
        return false;
    }
    com::Ptr<report_import::frmAdd> form;
};

TEST_F(DialogImport, TheImportButtonAsksAboutExistingReportsAndCopiesByTheAnswers) {
    const std::string zip = Package({
        {"rpt.sys", PackageDatabase({{"QEL_GOODSMOVE", "新进销存"}, {"QEL_PKGNEW", "包内新报表"},
                                     {"QEL_STORESALES", "新门店销售"}})},
        {"t.sql", "create table T_PkgDlg (FID int NULL)\r\nGO\r\ninsert into T_PkgDlg values (1)\r\nGO\r\n"},
        {"plug.dll", "MZ"},
    });
    Open();
    EXPECT_FALSE(InCombo("QEL_PKGNEW"));
    form->txtAIS->Text(zip);
    ui::script::OnMsgBox("原报表数据库中已存在[新进销存]报表，是否覆盖?", ui::vbYes);
    ui::script::OnMsgBox("原报表数据库中已存在[新门店销售]报表，是否覆盖?", ui::vbNo);
    ui::script::OnMsgBox("plug.dll", ui::vbOK);
    ui::script::OnMsgBox("导入数据成功！", ui::vbOK);
    form->CmdImport->Click();
    EXPECT_EQ(set.Value("select FRepName from T_RepList where FRepKey='QEL_GOODSMOVE'").Str(), "新进销存");
    EXPECT_EQ(set.Value("select FRepName from T_RepList where FRepKey='QEL_STORESALES'").Str(), "门店销售汇总（自定义）");
    EXPECT_EQ(Reports("QEL_PKGNEW"), 1);
    EXPECT_TRUE(InCombo("QEL_PKGNEW"));   // the refresh ran
    EXPECT_EQ(form->RptCbo->ListCount(), 3);
    EXPECT_EQ(set.Count("select * from T_PkgDlg"), 1);
    EXPECT_EQ(Installed(), (std::vector<std::string>{"新门店销售/", "新门店销售/t.sql"}));
    ui::test::Process(50);
    ui::test::Screenshot(*form, "frmAdd-imported");
}

TEST_F(DialogImport, CancelOnTheSecondOfThreeQuestionsCopiesNothing) {
    set.Cn().Execute("insert into T_RepList(FRepKey,FRepName) values('QEL_THIRD','第三张')");
    const std::string zip = Package({
        {"rpt.sys", PackageDatabase({{"QEL_GOODSMOVE", "新进销存"}, {"QEL_STORESALES", "新门店销售"},
                                     {"QEL_THIRD", "新第三张"}})},
        {"t.sql", "create table T_PkgDlg (FID int NULL)"},
    });
    Open();
    form->txtAIS->Text("  " + zip + " ");   // the path is trimmed
    ui::script::OnMsgBox("[新进销存]", ui::vbYes);
    ui::script::OnMsgBox("[新门店销售]", ui::vbCancel);
    form->CmdImport->Click();   // no success message
    EXPECT_EQ(set.Value("select FRepName from T_RepList where FRepKey='QEL_GOODSMOVE'").Str(), "商品进销存查询（自定义）");
    EXPECT_EQ(set.Value("select FRepName from T_RepList where FRepKey='QEL_THIRD'").Str(), "第三张");
    EXPECT_FALSE(Table("T_PkgDlg"));
    EXPECT_TRUE(AnyFiles().empty());
}

TEST_F(DialogImport, NoToEveryQuestionEndsQuietlyWithNothingRun) {
    const std::string zip = Package({
        {"rpt.sys", PackageDatabase({{"QEL_GOODSMOVE", "新进销存"}, {"QEL_STORESALES", "新门店销售"}})},
        {"t.sql", "create table T_PkgDlg (FID int NULL)"},
        {"plug.dll", "MZ"},   // not even named: the import ends before
    });
    Open();
    form->txtAIS->Text(zip);
    ui::script::OnMsgBox("[新进销存]", ui::vbNo);
    ui::script::OnMsgBox("[新门店销售]", ui::vbNo);
    form->CmdImport->Click();
    EXPECT_EQ(ui::script::Messages().size(), 2u);
    EXPECT_EQ(set.Value("select FRepName from T_RepList where FRepKey='QEL_STORESALES'").Str(), "门店销售汇总（自定义）");
    EXPECT_FALSE(Table("T_PkgDlg"));
    EXPECT_TRUE(AnyFiles().empty());
}

TEST_F(DialogImport, AnEmptyPathIsNamedBeforeAnyImport) {
    Open();
    form->txtAIS->Text("  ");
    ui::script::OnMsgBox("导入文件路径不可为空！", ui::vbOK);
    form->CmdImport->Click();
    EXPECT_TRUE(AnyFiles().empty());
}

}  // namespace

namespace {

TEST(PackageSettings, ThePackagePasswordIsASettingWithTheSameValue) {
    using report_import::kPackageCapsKey;
    win::RegDeleteKey(win::Hive::LocalMachine, kPackageCapsKey);
    EXPECT_EQ(report_import::modBasic::PackagePassword(), "MOBQUXWGIC");
    win::RegSetValue(win::Hive::LocalMachine, kPackageCapsKey, "PackagePassword", win::RegValue::Sz("ZXCVBNMASD"));
    EXPECT_EQ(report_import::modBasic::PackagePassword(), "ZXCVBNMASD");
    win::RegDeleteKey(win::Hive::LocalMachine, kPackageCapsKey);
}

}  // namespace
