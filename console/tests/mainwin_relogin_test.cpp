// Re-login and the refresh of the environment: the sub-application windows
// are unloaded, the menus stay as they were built, the session, the system
// parameters and the status bar follow the new login, and the console page
// is shown again; a cancelled login keeps the session; a refusing skin
// changes nothing; a failing refresh is shown and closes the console.
#ifndef QEL_TEST_SERVER_SET
#include <sqlite3.h>
#endif

#include <QElapsedTimer>

#include "console/tests/mainwin_fixture.h"
#include "platform/trellis/helpers.h"
#include "platform/ui/msgbox.h"

namespace console::test {
namespace {

namespace script = ui::script;
using com::Variant;

std::vector<std::string> BarLayout(ui::bars::ActiveBar& bar) {
    std::vector<std::string> layout;
    for (const auto& b : bar.GetBands()->items()) {
        std::string line = b->Name() + ":";
        for (const auto& t : b->GetTools()->items()) line += t->Name() + ",";
        layout.push_back(line);
    }
    return layout;
}

class Relogin : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        Open();
        sub_ = com::New<TestSub>();
        sub_->Show();
    }
    void TearDown() override {
        if (sub_ && sub_->IsLoaded()) sub_->Unload();
        sub_ = nullptr;
        MainWindowTest::TearDown();
        Exec("delete from t_UserMainIsShow where FUserID=16395");
    }
    com::Ptr<TestSub> sub_;
};

TEST_F(Relogin, ChangeSystemUnloadsTheChildrenKeepsTheMenusAndLogsInAnew) {
    ui::test::Script s;
    const std::vector<std::string> menus = BarLayout(*main_->Bar);
    trellis::RegWriteValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\UDA\\ZQESC", "STRCMD", "7");
    AnswerLoginDialog("收银员01", "123456");
    Variant tool(ToolOf("mnuSystem", "ChangeSystem"));
    com::Call(Variant(main_), "Bar_ToolClick", tool);

    // The next login asks with the dialog.
    EXPECT_EQ(trellis::RegReadValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\UDA\\ZQESC", "STRCMD").ToString(), "");
    EXPECT_FALSE(sub_->IsLoaded());
    EXPECT_TRUE(main_->IsLoaded());
    EXPECT_EQ(BarLayout(*main_->Bar), menus);
    EXPECT_EQ(MMTS::UserName(), "收银员01");
    EXPECT_EQ(Panel("User"), "收银员01");
    EXPECT_EQ(Panel("DBName"), kDemoName);
    // The page, which a re-login does not unload, is the active child again,
    // and the new user has a console row.
    EXPECT_TRUE(ConsolePage()->IsLoaded());
    EXPECT_EQ(main_->ActiveForm(), ConsolePage().get());
    EXPECT_EQ(Scalar("select FSeperaterPos from t_UserMainIsShow where FUserID=16395"), "4");
    EXPECT_TRUE(script::Unused().empty());
}

#ifdef QEL_TEST_SERVER_SET
// The sessions of programs on a database of the cluster, as another
// database's session sees them.
int SessionsOn(const qel::test::PgDatabase& db, const qel::test::PgDatabase& from) {
    return std::stoi(from.Value(
        "SELECT count(*) FROM pg_stat_activity WHERE backend_type = 'client backend' AND datname = '" + db.Name() + "'"));
}

// A session a program closes ends on the server soon after: the sessions
// left on the database once they have ended (waited for ten seconds at most).
int SessionsLeftOn(const qel::test::PgDatabase& db, const qel::test::PgDatabase& from) {
    QElapsedTimer waited;
    waited.start();
    int n = SessionsOn(db, from);
    while (n > 0 && waited.elapsed() < 10000) {
        ui::test::Process(50);
        n = SessionsOn(db, from);
    }
    return n;
}

// A re-login to another account set on the server lets go of the first: no
// session of the console stays on its database.
TEST_F(Relogin, ToAnotherSetClosesTheFirst) {
    ui::test::Script s;
    const qel::test::PgDatabase& first = *Demo().database;
    qel::test::PgDatabase second(first.Server(), "second");
    accountset::CreateInDatabase(second.ConnectionText());
    std::string listedAs, stored;
    const int id = accountset::RegisterServerAccountSet("第二账套", second.ConnectionText(), false, listedAs, stored);
    ASSERT_GE(SessionsOn(first, second), 1);
#else
// The files of the process that name the path (the database, its -wal or -shm).
std::vector<std::string> OpenFilesOf(const std::string& path) {
    std::vector<std::string> open;
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
        if (!ec && target.rfind(path, 0) == 0) open.push_back(target);
    }
    return open;
}

// A re-login to another account set lets go of the first: no file of it
// stays open in the console, so the user may copy it.
TEST_F(Relogin, ToAnotherSetClosesTheFirst) {
    namespace fs = std::filesystem;
    ui::test::Script s;
    const std::string second = (fs::path(Demo().file).parent_path() / "second.db").string();
    {
        sqlite3 *from = nullptr, *to = nullptr;
        ASSERT_EQ(sqlite3_open_v2(Demo().file.c_str(), &from, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_open(second.c_str(), &to), SQLITE_OK);
        sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(sqlite3_backup_step(b, -1), SQLITE_DONE);
        sqlite3_backup_finish(b);
        sqlite3_close(to);
        sqlite3_close(from);
    }
    const int id = accountset::RegisterAccountSet("第二账套", second);
    ASSERT_FALSE(OpenFilesOf(Demo().file).empty());
#endif
    script::OnModal("frmLogin", [id](ui::Form& dlg) {
        auto* sets = dynamic_cast<ui::ComboBox*>(dlg.FindControl("cboAcct"));
        ASSERT_TRUE(sets);
        for (int i = 0; i < sets->ListCount(); ++i)
            if (sets->ItemData(i) == id) sets->ListIndex(i);
        auto* txtUser = dynamic_cast<ui::TextBox*>(dlg.FindControl("txtUser"));
        auto* txtPwd = dynamic_cast<ui::TextBox*>(dlg.FindControl("txtPwd"));
        ASSERT_TRUE(txtUser && txtPwd);
        txtUser->Text("");
        ui::test::Type(*txtUser, kAdmin);
        ui::test::Type(*txtPwd, kAdminPassword);
        ui::test::Click(*dynamic_cast<ui::CommandButton*>(dlg.FindControl("cmdOK")));
    });
    com::Call(Variant(main_), "Bar_ToolClick", Variant(ToolOf("mnuSystem", "ChangeSystem")));
    EXPECT_EQ(Panel("DBName"), "第二账套");
#ifdef QEL_TEST_SERVER_SET
    EXPECT_EQ(SessionsLeftOn(first, second), 0);
    // Seen from the first, the second has the console's sessions (and not
    // the one that looks).
    EXPECT_GE(SessionsOn(second, first), 1);
#else
    EXPECT_EQ(OpenFilesOf(Demo().file), std::vector<std::string>{});
    EXPECT_FALSE(OpenFilesOf(second).empty());
#endif
    EXPECT_TRUE(script::Unused().empty());
    // Back to the first, for the tests after this one.
    LogIn();
    accountset::UnregisterAccountSet(id);
}

TEST_F(Relogin, ACancelledLoginKeepsTheSessionAndStillRefreshes) {
    ui::test::Script s;
    const std::string props = MMTS::PropsString();
    main_->SetStatusString("旧的状态");
    Exec("update t_SystemProfile set FValue='3' where FCategory='IC' and FKey='PriceDigitCount'");
    AnswerLoginDialog("", "");
    // The user-name panel asks for a re-login; other panels do nothing.
    main_->sb->PanelClick(main_->sb->Panels(2));
    EXPECT_TRUE(sub_->IsLoaded());
    main_->sb->PanelClick(main_->sb->Panels(5));
    Exec("update t_SystemProfile set FValue='2' where FCategory='IC' and FKey='PriceDigitCount'");

    EXPECT_FALSE(sub_->IsLoaded());
    EXPECT_EQ(MMTS::PropsString(), props);
    EXPECT_EQ(MMTS::UserName(), kAdmin);
    EXPECT_EQ(Panel("User"), kAdmin);
    EXPECT_EQ(TEVPublic::GetShareValue("PriceDecPlaces").ToLong(), 3);
    EXPECT_EQ(main_->ActiveForm(), ConsolePage().get());
    // The login dialog was the one question.
    ASSERT_EQ(script::Messages().size(), 1u);
    EXPECT_EQ(script::Messages()[0].text, "frmLogin");
}

TEST_F(Relogin, ARefusingSkinChangesNothing) {
    ui::test::Script s;
    RefusingSkin::refuse = true;
    main_->RefreshEnvironment(true);
    EXPECT_TRUE(sub_->IsLoaded());
    EXPECT_TRUE(main_->IsLoaded());
    EXPECT_EQ(MMTS::UserName(), kAdmin);
    EXPECT_TRUE(script::Messages().empty());
}

TEST_F(Relogin, AFailingRefreshIsShownAndClosesTheConsole) {
    ui::test::Script s;
    // The system profile cannot be read any more.
#ifdef QEL_TEST_SERVER_SET
    auto rename = [](const char* from, const char* to) {
        return Demo().database->Exec(std::string("ALTER TABLE \"") + from + "\" RENAME TO \"" + to + "\"");
    };
#else
    auto cn = DemoDb();
    auto rename = [&](const char* from, const char* to) {
        const std::string sql = std::string("ALTER TABLE ") + from + " RENAME TO " + to;
        return sqlite3_exec(cn->Db(), sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK ? std::string()
                                                                                            : std::string(sqlite3_errmsg(cn->Db()));
    };
#endif
    ASSERT_EQ(rename("t_SystemProfile", "t_SystemProfile_away"), "");
    script::OnMsgBox("t_SystemProfile", ui::vbOK);
    script::OnMsgBox("是否确认退出TEV零售版？", ui::vbYes);
    main_->RefreshEnvironment(false);
    EXPECT_EQ(rename("t_SystemProfile_away", "t_SystemProfile"), "");
    ASSERT_EQ(script::Messages().size(), 2u);
    EXPECT_EQ(script::Messages()[0].flags & 0xF0, ui::vbCritical);
    EXPECT_FALSE(main_->IsLoaded());
    EXPECT_FALSE(sub_->IsLoaded());
}

}  // namespace
}  // namespace console::test
