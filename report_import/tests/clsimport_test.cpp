/*
 * Tests clsImport and the functions beside it: the edition a product ID selects, the checks on the
 * package path, the file dialog and, above all, ExecuteScript, which runs a SQL file batch by
 * batch inside one transaction. A script test writes its text to a temporary file with Script(),
 * runs it against the account set that AcctSet provides, and then looks at the return value and at
 * the rows or tables left behind. After a failed run, ScriptFailure() holds the text that the
 * tests search. Answers to message boxes and file dialogs are queued before the call that raises
 * them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/ui/interaction.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tests/harness.h"
#include "report_import/clsimport.h"
#include "report_import/frmadd.h"
#include "report_import/modbasic.h"
#include "platform/ado/tests/lockwaits.h"
#include "report_import/tests/importfixture.h"

namespace {

using report_import::EditionOfProduct;
using report_import::State;

TEST(ClsImport, EditionsByProductID) {
    // The empty ID yields the edition held in the shared state, so the 2 set here is what the last
    // row of the table expects.
    State().edition = 2;
    struct { const char* id; int edition; } known[] = {
        {"R7R002R001", 0}, {"R7R005R001", 1}, {"R7R005R003", 1}, {"R7R005R005", 1},
        {"R7R005R002X", 1},   // sorts between the first and the last commerce id
        {"R7R008R001", 2}, {"", 2}};
    // An ID without an edition becomes -1, which equals none of the expected numbers, so it fails
    // the comparison instead of reading an empty optional.
    for (auto& k : known) EXPECT_EQ(EditionOfProduct(k.id).value_or(-1), k.edition) << k.id;
    // Near misses of the known IDs. As strings, R7R005R0051 sorts just after R7R005R005 and
    // R7R005R000 just before R7R005R001, so both fall outside the commerce range that R7R005R002X
    // above falls into. The lower-case ID shows that letter case counts.
    for (const char* id : {"R7R005R0051", "R7R005R000", "R7R009R001", "r7r002r001"})
        EXPECT_FALSE(EditionOfProduct(id)) << id;
    // A fresh state drops the edition set above, which also keeps the 2 from reaching later tests
    // in the same process.
    State() = report_import::ImportState();
    EXPECT_EQ(EditionOfProduct("").value_or(-1), 0);   // without a Version: professional
}

TEST(ClsImport, CheckDataNamesWhatIsWrong) {
    ui::test::Script script;
    auto imp = com::New<report_import::clsImport>();
    // Blanks alone count as an empty path, so the message is the one about the path and not the
    // one about a missing file.
    imp->m_filepath = "   ";
    ui::script::OnMsgBox("导入文件路径不可为空！", ui::vbOK);
    EXPECT_FALSE(imp->CheckData());
    imp->m_filepath = importtest::TempFile("none") + ".zip";
    ui::script::OnMsgBox("选定的导入文件不存在！", ui::vbOK);
    EXPECT_FALSE(imp->CheckData());
    imp->m_filepath = importtest::TempFile("pkg") + ".zip";
    // One byte is enough, since CheckData asks whether the file is there and not whether it is a
    // readable archive. The stream is a temporary, so the file is closed before the check.
    std::ofstream(imp->m_filepath) << "x";
    EXPECT_TRUE(imp->CheckData());
}

TEST(ClsImport, FileNameOffersZipFilesAndGivesAnExistingOne) {
    importtest::AcctSet set;
    auto form = com::New<report_import::frmAdd>();
    form->Load();
    auto imp = com::New<report_import::clsImport>();
    // Dlg is set by name through a variant and makes the import object use the form's own dialog
    // control. That is why the filter FileName sets can be read from form->dlgX below.
    com::Let(com::Variant(static_cast<com::Object*>(imp.get())), "Dlg",
             com::Variant(static_cast<com::Object*>(form->dlgX.get())));
    const std::string zip = importtest::TempFile("chosen") + ".zip";
    std::ofstream(zip) << "x";
    ui::test::Script script;
    // Each queued answer serves one opening of the dialog: an existing file, no choice at all, and
    // a path where no file exists. The last two both come back as an empty string.
    ui::script::OnFileDialog("请选择报表文件", zip);
    EXPECT_EQ(imp->FileName(), zip);
    EXPECT_EQ(form->dlgX->Filter(), "压缩文件(*.zip)|*.zip");
    EXPECT_TRUE(imp->m_filepath.empty());   // choosing sets no path
    ui::script::OnFileDialog("请选择报表文件", std::nullopt);
    EXPECT_EQ(imp->FileName(), "");
    ui::script::OnFileDialog("请选择报表文件", zip + ".gone");
    EXPECT_EQ(imp->FileName(), "");
    // The dialog's open button puts the choice into the path box.
    ui::script::OnFileDialog("请选择报表文件", zip);
    form->cmdOpen->Click();
    EXPECT_EQ(form->txtAIS->Text(), zip);
    form->Unload();
}

}  // namespace

namespace {

// Writes the text to a temporary .sql file and returns its path. Binary mode keeps the bytes and
// line ends as given, which the tests of CRLF and of code page 936 depend on. The stream is closed
// at the end of its statement, so the file is complete when the path is returned.
std::string Script(const std::string& text) {
    const std::string path = importtest::TempFile("script") + ".sql";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST(ClsImportScripts, BatchesEndAtGoLinesAndTheTextAfterTheLastRunsToo) {
    importtest::AcctSet set;
    auto imp = com::New<report_import::clsImport>();
    // Two separators make three batches: the create, two inserts, and the last insert, which has
    // no GO after it. The second separator is in lower case with blanks around it and still
    // counts. Three rows therefore mean that both separators were recognised and the tail was run.
    const std::string path = Script(
        "create table T_PkgA (FID int NULL)\r\n"
        "GO\r\n"
        "\r\n"
        "insert into T_PkgA values (1)\r\n"
        "insert into T_PkgA values (2)\r\n"
        " go \r\n"
        "insert into T_PkgA values (3)\r\n");
    EXPECT_TRUE(imp->ExecuteScript(path));
    EXPECT_EQ(set.Count("select * from T_PkgA"), 3);
    EXPECT_FALSE(set.Cn().InTransaction());
}

// T-SQL goes on past an error that ends only its statement; the script
// still fails, and nothing of it stays.
TEST(ClsImportScripts, AnErrorThatEndsOnlyItsStatementFailsTheScriptToo) {
    importtest::AcctSet set;
    auto imp = com::New<report_import::clsImport>();
    const std::string path = Script(
        "create table T_PkgS (FID int NULL)\nGO\ninsert into T_PkgS values (1)\nselect 1/0\n"
        "insert into T_PkgS values (2)\nGO\n");
    EXPECT_FALSE(imp->ExecuteScript(path));
    // Batches are numbered from 1 in the message, so the division after the first GO is reported
    // in batch 2.
    EXPECT_NE(imp->ScriptFailure().find("第2批"), std::string::npos) << imp->ScriptFailure();
    EXPECT_NE(imp->ScriptFailure().find("遇到以零作除数错误"), std::string::npos) << imp->ScriptFailure();
    // The table was created by batch 1, which had succeeded, so its absence shows that the
    // rollback reaches back over earlier batches.
    EXPECT_FALSE(report_import::modBasic::TableExists(set.Cn(), "T_PkgS"));
    EXPECT_FALSE(set.Cn().InTransaction());
}

TEST(ClsImportScripts, AFailingBatchRollsTheWholeScriptBack) {
    importtest::AcctSet set;
    auto imp = com::New<report_import::clsImport>();
    // Batches 1 and 2 succeed and leave a table with a row; only batch 3 names a table that does
    // not exist.
    const std::string path = Script(
        "create table T_PkgB (FID int NULL)\nGO\ninsert into T_PkgB values (1)\nGO\ninsert into T_NoSuch values (1)\nGO\n");
    EXPECT_FALSE(imp->ExecuteScript(path));
    // The failure names the file, the batch and the database's message.
    EXPECT_NE(imp->ScriptFailure().find(std::filesystem::path(path).filename().string()), std::string::npos);
    EXPECT_NE(imp->ScriptFailure().find("第3批"), std::string::npos) << imp->ScriptFailure();
    EXPECT_NE(imp->ScriptFailure().find("T_NoSuch"), std::string::npos) << imp->ScriptFailure();
    EXPECT_FALSE(report_import::modBasic::TableExists(set.Cn(), "T_PkgB"));
    EXPECT_FALSE(set.Cn().InTransaction());
    // A script file that is not there is a failure, not an empty script that succeeds.
    EXPECT_FALSE(imp->ExecuteScript(path + ".gone"));
}

}  // namespace

namespace {

TEST(ClsImportScripts, TransactionsOfTheScriptNestAndAnExtraCommitFails) {
    importtest::AcctSet set;
    auto imp = com::New<report_import::clsImport>();
    // BEGIN TRAN in one batch, COMMIT in a later one, as T-SQL allows.
    EXPECT_TRUE(imp->ExecuteScript(Script("create table T_PkgN (FID int NULL)\nGO\nbegin tran\n"
                                          "insert into T_PkgN values (1)\nGO\ncommit\nGO\n")));
    // The script's BEGIN TRAN opens a second level inside the transaction of the run. Its COMMIT
    // closes only that level, and the row stays once the run itself commits.
    EXPECT_EQ(set.Count("select * from T_PkgN"), 1);
    // Here COMMIT has no BEGIN TRAN of the script to match and would end the run's own
    // transaction. The run fails and takes the insert of 2 back with it, so the count below is
    // still 1.
    EXPECT_FALSE(imp->ExecuteScript(Script("insert into T_PkgN values (2)\nGO\ncommit\nGO\n")));
    EXPECT_EQ(set.Count("select * from T_PkgN"), 1);
    EXPECT_FALSE(set.Cn().InTransaction());
}

TEST(ClsImportScripts, AScriptThatEndsItsTransactionUnseenFailsWithNothingLeft) {
    importtest::AcctSet set;
    auto imp = com::New<report_import::clsImport>();
    // The text holds no ROLLBACK; what it runs does, then opens a transaction
    // of its own that would carry the rest to a commit.
    EXPECT_FALSE(imp->ExecuteScript(Script("create table T_PkgH (FID int NULL)\nGO\nexec('ROLL'+'BACK')\n"
                                           "begin tran\ncreate table T_PkgH2 (FID int NULL)\nGO\ncommit\n")));
    // Batch 2 ends with a transaction open again, so asking merely whether one is open would not
    // show the change. The failure is still pinned to batch 2, and neither the table made before
    // the rollback nor the one made after it remains.
    EXPECT_NE(imp->ScriptFailure().find("第2批语句失败：脚本结束了导入的事务"), std::string::npos)
        << imp->ScriptFailure();
    EXPECT_FALSE(report_import::modBasic::TableExists(set.Cn(), "T_PkgH"));
    EXPECT_FALSE(report_import::modBasic::TableExists(set.Cn(), "T_PkgH2"));
    EXPECT_FALSE(set.Cn().InTransaction());
    // A script's own savepoint rolled back leaves the transaction as it was.
    EXPECT_TRUE(imp->ExecuteScript(Script("create table T_PkgS (FID int NULL)\nGO\nsave tran s1\n"
                                          "insert into T_PkgS values (1)\nexec('ROLL'+'BACK TRAN s1')\n"
                                          "insert into T_PkgS values (2)\n")))
        << imp->ScriptFailure();
    // The insert of 1 is undone to the savepoint and the later insert of 2 stays. A sum of 3 would
    // mean the rollback had no effect.
    EXPECT_EQ(set.Value("select sum(FID) from T_PkgS").Lng(), 2);
}

// A script run while another user saves a bill waits for the save and runs
// as one transaction; a save that outlasts the connection's time-out leaves
// the script unrun, and the failure says the account set is busy.
TEST(ClsImportScripts, AScriptWaitsForAnotherUsersSaveOrSaysTheAccountSetIsBusy) {
    adotest::LockWaits waits;   // before the account set's connection opens
    importtest::AcctSet set;
    // Two seconds keep the failing run short, and the same number comes back in the message as
    // 等待2秒.
    set.Cn().SetCommandTimeout(2);
    auto imp = com::New<report_import::clsImport>();
    // It reads before it writes.
    const std::string path = Script("select count(*) from t_User\nGO\ncreate table T_PkgW (FID int NULL)\n");
    {
        // This save is confined to the block, because the second half starts a save of its own and
        // needs the account set free again.
        importtest::OtherUsersSave save(set.File());
        ASSERT_TRUE(save.Held());
        EXPECT_FALSE(imp->ExecuteScript(path));
        EXPECT_NE(imp->ScriptFailure().find("失败：账套正被其他用户写入，等待2秒后仍未结束"), std::string::npos)
            << imp->ScriptFailure();
    }
    EXPECT_GT(waits.Count(), 0);   // it waited before it gave up
    EXPECT_FALSE(report_import::modBasic::TableExists(set.Cn(), "T_PkgW"));
    EXPECT_FALSE(set.Cn().InTransaction());

    importtest::OtherUsersSave save(set.File());
    ASSERT_TRUE(save.Held());
    // The save ends once the script waits for it.
    waits.Reset();
    // The commit must not come before the script has met the lock, or the script would run without
    // waiting and prove nothing. The reset above matters for the same reason: waits counted in the
    // first half could otherwise let the thread go on at once.
    std::thread other([&] {
        waits.WaitForFirst();
        save.End("COMMIT");
    });
    const bool ran = imp->ExecuteScript(path);
    // The thread refers to waits and save, so it is joined before either goes out of scope. The
    // result of the run is kept in a variable and checked only afterwards.
    other.join();
    EXPECT_GT(waits.Count(), 0);
    EXPECT_TRUE(ran) << imp->ScriptFailure();
    EXPECT_TRUE(report_import::modBasic::TableExists(set.Cn(), "T_PkgW"));
    EXPECT_EQ(set.Count("select * from t_SystemProfile where FCategory='QEL_TEST'"), 1);
    EXPECT_FALSE(set.Cn().InTransaction());
}

TEST(ClsImportScripts, TextIsUtf8OrElseCodePage936) {
    importtest::AcctSet set;
    // These bytes are not valid UTF-8: D6 opens a two-byte sequence, but D0 is not a continuation
    // byte. That is what sends the text to the code page 936 reading.
    const std::string gbk = "\xD6\xD0\xCE\xC4";   // 中文 in code page 936
    const std::string path = Script("create table T_PkgE (FName varchar(20) NULL)\nGO\ninsert into T_PkgE values ('" +
                                    gbk + "')\n");
    auto imp = com::New<report_import::clsImport>();
    EXPECT_EQ(report_import::ScriptText(path).find("中文") != std::string::npos, true);
    EXPECT_TRUE(imp->ExecuteScript(path));
    EXPECT_EQ(set.Value("select FName from T_PkgE").Str(), "中文");
}

TEST(ClsImportScripts, RollbackAnywhereAsAWordIsFound) {
    // Letters or underscores touching the word make it part of a longer name, as in FRollbackFlag
    // and sp_rollback_x. A line break, a blank, a semicolon or the end of the text bounds it, and
    // letter case does not matter.
    struct { const char* text; bool holds; } cases[] = {
        {"rollback", true}, {"insert x\r\nROLLBACK TRAN", true}, {"if 1=1 RollBack;", true},
        {"select FRollbackFlag from t", false}, {"exec sp_rollback_x", false}, {"select 1", false}};
    for (auto& c : cases) EXPECT_EQ(report_import::HoldsRollback(c.text), c.holds) << c.text;
}

TEST(ClsImportScripts, SafeFolderNames) {
    // A slash, backslash or colon becomes one underscore each, so a/b\c:d gives a_b_c_d. Dots stay
    // in a longer name, as in .._x, but a name that is just . or .. has them replaced. The empty
    // name gives _, so the result can still name a folder.
    struct { const char* name; const char* safe; } cases[] = {
        {"门店报表", "门店报表"}, {"../x", ".._x"}, {"..", "__"}, {".", "_"}, {"a/b\\c:d", "a_b_c_d"}, {"", "_"}};
    for (auto& c : cases) EXPECT_EQ(report_import::SafeFileName(c.name), c.safe) << c.name;
}

}  // namespace
