/*
 * Checks the connection text, the administrator login and the host window of rptimport. The login
 * and dialog tests share one demo account set, created on first use and deleted at exit, and both
 * write to it: one sets a cashier's password, the other removes a report. The dialog test
 * registers its handler before it opens the modal dialog, since the dialog has to be answered
 * while that call is still running.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include <sqlite3.h>

#include "accountset/accountset.h"
#include "outside/rptimport/host.h"
#include "platform/ui/interaction.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/grid/spread.h"
#include "platform/ui/tests/harness.h"

namespace {

namespace fs = std::filesystem;

// The static's initialiser runs once, so later calls return the same path. The process id in the
// directory name keeps parallel runs apart. The string is never deleted, so the exit handler can
// still read it.
const std::string& DemoFile() {
    static const std::string* f = [] {
        auto dir = fs::temp_directory_path() / ("qel-rptimport-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        auto* file = new std::string((dir / "demo.db").string());
        accountset::Create(*file);
        // Runs at exit, when f is long set, so this inner call just reads the path.
        std::atexit([] { fs::remove_all(fs::path(DemoFile()).parent_path()); });
        return file;
    }();
    return *f;
}

TEST(RptImportHost, ConnectionTextCarriesTheConnectionStringAndTheUser) {
    const std::string text = rptimport::ConnectionText("/tmp/a.db", "administrator");
    // rfind from position 0 can match at the start alone, so this tests a prefix and lets more
    // text follow the user.
    EXPECT_EQ(text.rfind("ConnectString={" + accountset::ConnectionText("/tmp/a.db") + "};UserName=administrator", 0), 0u);
}

// A set on a server is named by its connection text, which is handed on as
// it stands with the server's DBMS; a file by its path.
TEST(RptImportHost, TheConnectionTextNamesTheDbmsOfTheSet) {
    struct Case {
        std::string set, connection, dbms;
    };
    // The lower-case row and the row with Provider last show that neither letter case nor position
    // matters.
    const Case cases[] = {
        {"/tmp/a.db", accountset::ConnectionText("/tmp/a.db"), "SQLite"},
        {"Provider=PostgreSQL;Server=/tmp/pg,5432;Database=acct;User ID=qel",
         "Provider=PostgreSQL;Server=/tmp/pg,5432;Database=acct;User ID=qel", "PostgreSQL"},
        {"provider=postgresql;server=db1;database=acct", "provider=postgresql;server=db1;database=acct", "PostgreSQL"},
        {"Server=db1;Database=acct;Provider=PostgreSQL", "Server=db1;Database=acct;Provider=PostgreSQL", "PostgreSQL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        EXPECT_EQ(rptimport::ConnectionText(c.set, "administrator"),
                  "ConnectString={" + c.connection + "};UserName=administrator;DBMS Name=" + c.dbms);
    }
}

TEST(RptImportHost, OnlyAnAdministratorWithHisPasswordGetsIn) {
    const std::string& file = DemoFile();
    // An empty optional means admitted, so EXPECT_FALSE is the success case here.
    EXPECT_FALSE(rptimport::CheckAdministrator(file, "administrator", "admin123"));
    EXPECT_FALSE(rptimport::CheckAdministrator(file, "ADMINISTRATOR", "admin123"));
    EXPECT_EQ(rptimport::CheckAdministrator(file, "administrator", "wrong").value_or(""), "用户名或密码错误，请重新输入。");
    EXPECT_EQ(rptimport::CheckAdministrator(file, "nobody", "admin123").value_or(""), "用户名或密码错误，请重新输入。");
    // A user who logs in but is no administrator.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // With a valid password the refusal can come from the group check alone.
    ASSERT_TRUE(accountset::SetPassword(db, accountset::kCashierUserId, "cash1"));
    sqlite3_close(db);
    EXPECT_EQ(rptimport::CheckAdministrator(file, "收银员01", "cash1").value_or(""), "只有系统管理员才能维护自定义报表。");
}

TEST(RptImportHost, TheDialogOpensThroughTheComponentAndRemovalsRefreshTheHost) {
    const std::string& file = DemoFile();
    auto host = com::New<rptimport::frmHost>(file, "administrator", 2);
    host->Show();
    ASSERT_EQ(host->lstReports->ListCount(), 2);
    ui::test::Script script;
    ui::script::OnModal("frmAdd", [](ui::Form& f) {
        auto* grid = dynamic_cast<ui::vaSpread*>(f.FindControl("fpReport"));
        ASSERT_NE(grid, nullptr);
        grid->SetActiveCell(1, 1);
        // Queued before the click, because the question appears inside it.
        ui::script::OnMsgBox("确定要删除选中的报表吗?", ui::vbYes);
        f.FindControl("cmdDelete", 0)->Click();
        f.Unload();
    });
    host->OpenMaintenance();
    EXPECT_EQ(host->refreshes, 1);
    EXPECT_EQ(host->lstReports->ListCount(), 1);
    host->Unload();
}

}  // namespace
