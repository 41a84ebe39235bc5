// rptimport on an account set in a PostgreSQL database (the suite's
// cluster), named by its connection text: the package's own database is read
// as a file, and its rows, scripts and registration go to the server in one
// transaction; killed anywhere inside it, nothing of the package is there.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "accountset/accountset.h"
#include "cmake/testenv/pgtest.h"
#include "platform/ado/ado.h"
#include "platform/ui/interaction.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tests/harness.h"
#include "report_import/frmadd.h"
#include "report_import/modbasic.h"
#include "report_import/tests/importfixture.h"
#include "report_import/tests/pkgfixture.h"

namespace {

using importtest::Package;
using importtest::PackageDatabase;

// The demo account set made once on the server; each test takes a copy.
const std::string& ServerTemplate(const qel::test::PgServer& server) {
    // Built by the first test that asks and kept for the rest of the process, because creating an
    // account set once and copying it spares each test the whole creation. Later calls return the
    // name of the same database, whatever server object they pass.
    static std::unique_ptr<qel::test::PgDatabase> made;
    if (!made) {
        made = std::make_unique<qel::test::PgDatabase>(server, "imptmpl");
        accountset::CreateOptions options;
        // A fixed day instead of the clock's, so the template does not depend on when the suite is
        // run.
        options.today = "2024-06-15";
        accountset::CreateInDatabase(made->ConnectionText(), options);
    }
    return made->Name();
}

// Each test gets its own copy of the template and an open connection to it. The import runs as a
// separate process with its own connection, so what a test counts here is what that process
// committed, not what it had pending.
class ServerImport : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        // GTEST_SKIP returns from SetUp, so db and cn stay null; the test body is then not run and
        // cannot touch them.
        if (!qel::test::TestPgServer(server, why)) GTEST_SKIP() << why;
        db = std::make_unique<qel::test::PgDatabase>(server, "imp", ServerTemplate(server));
        cn = com::New<ado::Connection>();
        cn->Open(db->ConnectionText());
    }
    // The first column of the first row is read as a double and cut to an integer, which is exact
    // for the small counts and sums used here.
    int64_t Count(const std::string& sql) { return int64_t(cn->Execute(sql)->Value(0).Dbl()); }
    // object_id gives null for a name that does not exist, so a table whose creation was rolled
    // back reads as false.
    bool Table(const std::string& name) { return !cn->Execute("select object_id('" + name + "')")->Value(0).IsNull(); }
    std::vector<std::string> Args(const std::string& zip) {
        std::vector<std::string> args = importtest::ImportArgs(db->ConnectionText(), zip, "APPK");
        args.push_back("--yes");
        return args;
    }
    // killAt names the step at which the child is to be killed, passed in the environment; the
    // empty default is for a run that goes to its end. The password line is all the child's input
    // holds.
    importtest::ChildRun Import(const std::string& zip, const std::string& killAt = "") {
        return importtest::RunChild(RPTIMPORT_EXE, Args(zip), "admin123\n",
                                    {{"ProgramFiles", programFiles},
                                     {"QEL_TEST_IMPORT_KILL_AT", killAt},
                                     {"QT_QPA_PLATFORM", ""}});
    }

    // Members are destroyed in reverse order: the connection goes before the database it is open
    // on, and the server goes last. Keep this order when adding one.
    qel::test::PgServer server;
    std::unique_ptr<qel::test::PgDatabase> db;
    com::Ptr<ado::Connection> cn;
    const std::string programFiles = importtest::TempFile("srvpf");
};

// Made once and shared by the tests that need a plain package. The scripts leave 1 + 2 = 3 as the
// sum in T_SrvPkg. The look-ups offer three rows of which two names differ by more than case, so
// two are expected to land.
const std::string& KillPackage() {
    static const std::string zip = Package({
        {"app.sys", PackageDatabase({{"QEL_SRVPKG", "服务器报表"}},
                                    "",
                                    "INSERT INTO T_Select(FSelSvr, FSelName) VALUES ('SRVSEL1', '选择一'), "
                                    "('srvsel1', '大小写重复'), ('SRVSEL2', '选择二')")},
        {"1.sql", "create table T_SrvPkg (FID int NULL)\r\nGO\r\ninsert into T_SrvPkg values (1)\r\nGO\r\n"
                  "insert into T_SrvPkg values (2)"},
    });
    return zip;
}

TEST_F(ServerImport, APackageLandsWholeOnAServerSet) {
    // The set may have look-ups of its own, so the later check is on the growth and not on a fixed
    // total.
    const int64_t selects = Count("select count(*) from T_Select");
    const importtest::ChildRun r = Import(KillPackage());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The whole output is compared, so an extra line would fail the test as much as a wrong one.
    EXPECT_EQ(r.out, "已导入报表：服务器报表[APPK]，应用代码：APPK\n");
    // The package calls its report QEL_SRVPKG, but the import was given APPK, and it is under APPK
    // that the report must be found.
    EXPECT_EQ(Count("select count(*) from T_RepList where FRepKey='APPK' and FRepName=N'服务器报表'"), 1);
    EXPECT_EQ(Count("select count(*) from T_RepFilter where FRepKey='APPK'"), 1);
    // Both inserts ran once each: a lost one would leave 1 or 2, a repeated one more than 3.
    EXPECT_EQ(Count("select sum(FID) from T_SrvPkg"), 3);
    // The look-ups: the second spelling of one name is the same name under
    // the account set's rule, and is left out.
    EXPECT_EQ(Count("select count(*) from T_Select"), selects + 2);
    // Registration shows in two tables, each naming the report by a class text, a slash and the
    // report key.
    EXPECT_EQ(Count("select count(*) from t_MF_FuncInfo where FClassParam='VOSKReportLyr.Rpt/APPK'"), 1);
    EXPECT_EQ(Count("select count(*) from ICReport where FProcedure='VOSKReportEngine.rptX/APPK'"), 1);
    EXPECT_EQ(accountset::CheckServerAccountSet(db->ConnectionText()), "");
}

// Two imports started at once on the server, of one package or of two:
// the second waits for the first's transaction and overwrites its reports,
// so each is there once; each line names only its own package's reports.
TEST_F(ServerImport, ImportsAtOnceLeaveEachReportOnceAndNameTheirOwn) {
    const auto& twins = importtest::TwinPackages();
    // Two pairs import one package twice, so both runs write the same keys; the third pairs two
    // packages.
    struct Case {
        const importtest::TwinPackage* first;
        const importtest::TwinPackage* second;
    } cases[] = {{&twins[0], &twins[0]}, {&twins[1], &twins[1]}, {&twins[0], &twins[2]}};
    for (const Case& c : cases) {
        // How the two processes interleave differs from run to run, so each pair is tried three
        // times, each time on a fresh copy where no earlier attempt has left reports.
        for (int attempt = 1; attempt <= 3; ++attempt) {
            SCOPED_TRACE(c.first->what + " and " + c.second->what + ", attempt " + std::to_string(attempt));
            qel::test::PgDatabase set(server, "twin", ServerTemplate(server));
            auto on = com::New<ado::Connection>();
            on->Open(set.ConnectionText());
            std::vector<std::string> a = importtest::ImportArgs(set.ConnectionText(), c.first->zip),
                                     b = importtest::ImportArgs(set.ConnectionText(), c.second->zip);
            a.push_back("--yes");
            b.push_back("--yes");
            const auto runs = importtest::RunAtOnce(RPTIMPORT_EXE, {a, b}, "admin123\n",
                                                    {{"ProgramFiles", programFiles}, {"QT_QPA_PLATFORM", ""}});
            // In the order of the argument lists a and b, so that runs[i] is held against the
            // package it imported.
            const importtest::TwinPackage* packages[] = {c.first, c.second};
            // The fixture's Count looks at the fixture's own database; this one asks the copy made
            // for this attempt.
            auto count = [&](const std::string& sql) { return int64_t(on->Execute(sql)->Value(0).Dbl()); };
            for (size_t i = 0; i < 2; ++i) {
                EXPECT_EQ(runs[i].exitCode, 0) << runs[i].err;
                EXPECT_EQ(runs[i].out, packages[i]->line);
                for (const std::string& key : packages[i]->keys)
                    for (const char* table : {"T_RepList", "T_RepSql", "T_RepHeadCaption", "T_RepFilter"})
                        EXPECT_EQ(count(std::string("select count(*) from ") + table + " where FRepKey='" + key + "'"), 1)
                            << table << " " << key;
            }
            // Neither import may leave its entry in the lock table, or a later task could find the
            // set still taken.
            EXPECT_EQ(count("select count(*) from t_TaskLock"), 0);
            // PostgreSQL refuses a plain DROP DATABASE while a session is connected, so the
            // connection is closed before set leaves its scope.
            on->Close();
        }
    }
}

// An import that starts while another is inside its transaction (stopped,
// its reports copied but not committed) asks about the reports before the
// first commits, then waits for the first's lock: it overwrites what the
// first put in, so each report is there once.
TEST_F(ServerImport, AnImportThatWaitedForAnotherOverwritesItsReports) {
    const auto& twins = importtest::TwinPackages();
    for (const importtest::TwinPackage* package : {&twins[0], &twins[1]}) {
        SCOPED_TRACE(package->what);
        qel::test::PgDatabase set(server, "heldtwin", ServerTemplate(server));
        std::vector<std::string> args = importtest::ImportArgs(set.ConnectionText(), package->zip);
        args.push_back("--yes");
        // The second's statement waits for a lock the first holds.
        const auto runs = importtest::ImportWhileAnotherHolds(RPTIMPORT_EXE, args, programFiles, [&] {
            // Counts the sessions of this copy that PostgreSQL reports as waiting for a lock;
            // sessions on other databases of the cluster are kept out by the name. The value comes
            // back as text, hence the comparison with "0".
            return set.Value("SELECT count(*) FROM pg_stat_activity WHERE datname = '" + set.Name() +
                             "' AND wait_event_type = 'Lock'") != "0";
        });
        // Without this, an empty list would pass the loop below with nothing checked.
        ASSERT_EQ(runs.size(), 2u);
        for (const importtest::ChildRun& r : runs) {
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(r.out, package->line);
        }
        auto on = com::New<ado::Connection>();
        on->Open(set.ConnectionText());
        for (const std::string& key : package->keys)
            for (const char* table : {"T_RepList", "T_RepSql", "T_RepHeadCaption", "T_RepFilter"})
                EXPECT_EQ(int64_t(on->Execute(std::string("select count(*) from ") + table + " where FRepKey='" + key +
                                              "'")->Value(0).Dbl()),
                          1)
                    << table << " " << key;
        on->Close();
    }
}

TEST_F(ServerImport, AnImportKilledInsideItsTransactionLeavesNothingOnTheServer) {
    // An older report under the key the import will use gives the transaction something to delete,
    // so the checks can tell a restored row from one that was merely not added.
    cn->Execute("insert into T_RepList(FRepKey,FRepName) values('APPK',N'旧应用报表')");
    cn->Execute("insert into T_RepFilter(FRepKey,FCaption) values('APPK',N'旧过滤')");
    const int64_t selects = Count("select count(*) from T_Select");
    // The steps share one database. That works because each killed import must leave it as it was,
    // so every round starts from the same rows.
    for (const char* step : {"deleted", "scripts", "copied", "registered"}) {
        SCOPED_TRACE(std::string("killed at ") + step);
        const importtest::ChildRun run = Import(KillPackage(), step);
        // A step name the import did not reach would let it finish normally; this check catches
        // that before the counts are read.
        EXPECT_TRUE(run.killed) << run.err;
        EXPECT_EQ(Count("select count(*) from T_RepList where FRepKey='APPK' and FRepName=N'旧应用报表'"), 1);
        // Together with the line above: the old row is back, and no new row stands beside it under
        // the same key.
        EXPECT_EQ(Count("select count(*) from T_RepList where FRepKey='APPK'"), 1);
        EXPECT_EQ(Count("select count(*) from T_RepFilter where FRepKey='APPK'"), 1);
        // Creating a table is transactional in PostgreSQL, so the script's table has to vanish
        // with its rows.
        EXPECT_FALSE(Table("T_SrvPkg"));
        EXPECT_EQ(Count("select count(*) from T_Select"), selects);
        EXPECT_EQ(Count("select count(*) from t_MF_FuncInfo where FClassParam='VOSKReportLyr.Rpt/APPK'"), 0);
        EXPECT_EQ(Count("select count(*) from ICReport where FProcedure='VOSKReportEngine.rptX/APPK'"), 0);
    }
    // The server let go of the killed imports' locks: the next one completes.
    const importtest::ChildRun done = Import(KillPackage());
    EXPECT_EQ(done.exitCode, 0) << done.err;
    // The old report was there until now; finding the new name under the key shows that this run
    // replaced it.
    EXPECT_EQ(Count("select count(*) from T_RepList where FRepKey='APPK' and FRepName=N'服务器报表'"), 1);
}

TEST_F(ServerImport, AScriptThatEndsTheImportsTransactionIsRefusedWithNothingLeft) {
    // ROLLBACK built by dynamic SQL passes the text check; the guard sees it.
    const std::string zip = Package({
        {"app.sys", PackageDatabase({{"QEL_SRVEND", "结束事务"}})},
        {"1.sql", "create table T_SrvEnd (FID int NULL)\r\nGO\r\nexec('ROLL' + 'BACK')\r\nGO\r\n"
                  "create table T_SrvAfter (FID int NULL)\r\n"},
    });
    // The script creates a table, rolls back, then creates another. Had the import carried on
    // after the rollback, T_SrvAfter would have been made outside the transaction and would have
    // stayed.
    const importtest::ChildRun r = Import(zip);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("脚本结束了导入的事务"), std::string::npos) << r.err;
    EXPECT_FALSE(Table("T_SrvEnd"));
    EXPECT_FALSE(Table("T_SrvAfter"));
    EXPECT_EQ(Count("select count(*) from T_RepList where FRepKey='APPK'"), 0);
}

TEST_F(ServerImport, AWrongPasswordIsRefusedWithoutTouchingTheSet) {
    // Called directly and not through Import, which feeds the right password.
    const importtest::ChildRun r =
        importtest::RunChild(RPTIMPORT_EXE, Args(KillPackage()), "wrong\n", {{"ProgramFiles", programFiles}, {"QT_QPA_PLATFORM", ""}});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("用户名或密码错误"), std::string::npos) << r.err;
    EXPECT_EQ(Count("select count(*) from T_RepList where FRepKey='APPK'"), 0);
}

// The maintenance dialog on a server set, as the console opens it: the
// import button, the registration in a module's menu and the removal.
TEST_F(ServerImport, TheDialogImportsRegistersAndRemovesOnAServerSet) {
    auto& state = report_import::State();
    // The dialog runs inside the test process and works on one shared state, so it starts from
    // defaults and takes nothing over from an earlier test.
    state = report_import::ImportState();
    state.edition = 2;
    state.connText = "ConnectString={" + db->ConnectionText() + "};UserName=administrator;UserID=16394;DBMS Name=PostgreSQL";
    // Takes no argument, so the connection text has to be in the state first.
    state.cn = report_import::modBasic::OpenAccountConnection();
    ::setenv("ProgramFiles", programFiles.c_str(), 1);
    // Runs on every way out, a failed ASSERT included. Being declared before form and script, it
    // is destroyed after them, so the connection closes when the dialog is gone.
    struct Reset {
        ~Reset() {
            report_import::modBasic::CloseConnection(report_import::State().cn);
            report_import::State() = report_import::ImportState();
        }
    } reset;
    auto form = com::New<report_import::frmAdd>();
    form->Show();
    ui::test::Script script;
    // QEL_GOODSMOVE is already in the demo set and brings up the overwrite question; QEL_SRVDLG is
    // new and brings up none.
    const std::string zip = Package({
        {"rpt.sys", PackageDatabase({{"QEL_GOODSMOVE", "新进销存"}, {"QEL_SRVDLG", "对话框报表"}})},
        {"t.sql", "create table T_SrvDlg (FID int NULL)\r\nGO\r\ninsert into T_SrvDlg values (7)\r\n"},
    });
    form->txtAIS->Text(zip);
    // The answers are set before the click, because the boxes come up while Click is still
    // running.
    ui::script::OnMsgBox("原报表数据库中已存在[新进销存]报表，是否覆盖?", ui::vbYes);
    ui::script::OnMsgBox("导入数据成功！", ui::vbOK);
    form->CmdImport->Click();
    // Read through the fixture's connection and not the dialog's, so the row must have been
    // committed.
    EXPECT_EQ(cn->Execute("select FRepName from T_RepList where FRepKey='QEL_GOODSMOVE'")->Value(0).Str(), "新进销存");
    EXPECT_EQ(Count("select count(*) from T_RepList where FRepKey='QEL_SRVDLG'"), 1);
    EXPECT_EQ(Count("select sum(FID) from T_SrvDlg"), 7);

    // Registered in a module's menu, then removed completely.
    for (int i = 0; i < form->RptCbo->ListCount(); ++i)
        if (form->RptCbo->List(i).ends_with("|QEL_SRVDLG")) form->RptCbo->ListIndex(i);
    for (int i = 0; i < form->MdlCbo->ListCount(); ++i)
        if (form->MdlCbo->List(i).rfind("21:", 0) == 0) form->MdlCbo->ListIndex(i);
    form->cmdSave->Click();
    EXPECT_EQ(cn->Execute("select FCaption from t_MF_FuncInfo where FClassParam='VOSKReportLyr.Rpt/QEL_SRVDLG'")
                  ->Value(0)
                  .Str(),
              "对话框报表");
    // Grid rows count from 1, so 0 is left to mean that the report was not found.
    int row = 0;
    for (int r = 1; r <= form->fpReport->MaxRows(); ++r)
        if (form->fpReport->Text(5, r).toStdString() == "QEL_SRVDLG") row = r;
    ASSERT_GT(row, 0);
    form->fpReport->SetActiveCell(1, row);
    ui::script::OnMsgBox("确定要彻底删除选中的报表吗?", ui::vbYes);
    form->cmdDelete[1]->Click();
    EXPECT_EQ(Count("select count(*) from T_RepList where FRepKey='QEL_SRVDLG'"), 0);
    EXPECT_EQ(Count("select count(*) from t_MF_FuncInfo where FClassParam='VOSKReportLyr.Rpt/QEL_SRVDLG'"), 0);
    // Unloaded while the shared connection is still open; reset closes it at the end of the scope.
    form->Unload();
}

}  // namespace
