// Re-login and the refresh of the environment: the sub-application windows
// are unloaded, the menus stay as they were built, the session, the system
// parameters and the status bar follow the new login, and the console page
// is shown again; a cancelled login keeps the session; a refusing skin
// changes nothing; a failing refresh is shown and closes the console; the
// page's modules answer after re-logins of every kind, and the status bar
// keeps the module's period.
#ifndef QEL_TEST_SERVER_SET
#include <sqlite3.h>
#endif

#include <sys/stat.h>

#include <QElapsedTimer>
#include <QWidget>

#include "console/page/frmmainconsole.h"
#include "console/tests/mainwin_fixture.h"
#include "platform/com/names.h"
#include "platform/ui/platframe/platframe.h"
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

// Answers the next login dialog with the account set of the id: the login
// either goes on, or refuses with the message, which is answered, and the
// dialog is cancelled.
void LoginToSet(int id, const std::string& user, const std::string& password, const std::string& refusal = {}) {
    script::OnModal("frmLogin", [=](ui::Form& dlg) {
        auto* sets = dynamic_cast<ui::ComboBox*>(dlg.FindControl("cboAcct"));
        auto* txtUser = dynamic_cast<ui::TextBox*>(dlg.FindControl("txtUser"));
        auto* txtPwd = dynamic_cast<ui::TextBox*>(dlg.FindControl("txtPwd"));
        ASSERT_TRUE(sets && txtUser && txtPwd);
        for (int i = 0; i < sets->ListCount(); ++i)
            if (sets->ItemData(i) == id) sets->ListIndex(i);
        txtUser->Text("");
        ui::test::Type(*txtUser, user);
        ui::test::Type(*txtPwd, password);
        if (!refusal.empty()) script::OnMsgBox(refusal, ui::vbOK);
        ui::test::Click(*dynamic_cast<ui::CommandButton*>(dlg.FindControl("cmdOK")));
        if (!refusal.empty() && dlg.IsLoaded())
            ui::test::Click(*dynamic_cast<ui::CommandButton*>(dlg.FindControl("cmdCancel")));
    });
}

#ifdef QEL_TEST_SERVER_SET
// The sessions of programs on a database of the cluster, as another
// database's session sees them.
int SessionsOn(const qel::test::PgDatabase& db, const qel::test::PgDatabase& from) {
    return std::stoi(from.Value(
        "SELECT count(*) FROM pg_stat_activity WHERE backend_type = 'client backend' AND datname = '" + db.Name() + "'"));
}

// A session a program closes ends on the server soon after: the sessions
// left on the database once they have ended (waited for until none is left,
// however busy the machine; the test command's limit bounds one that stays).
int SessionsLeftOn(const qel::test::PgDatabase& db, const qel::test::PgDatabase& from) {
    int n = SessionsOn(db, from);
    while (n > 0) {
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

// A copy of the demo account set in the file, made as a backup is.
void CopyDemoTo(const std::string& file) {
    sqlite3 *from = nullptr, *to = nullptr;
    ASSERT_EQ(sqlite3_open_v2(Demo().file.c_str(), &from, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_open(file.c_str(), &to), SQLITE_OK);
    sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(sqlite3_backup_step(b, -1), SQLITE_DONE);
    sqlite3_backup_finish(b);
    sqlite3_close(to);
    sqlite3_close(from);
}

// A re-login to another account set lets go of the first: no file of it
// stays open in the console, so the user may copy it.
TEST_F(Relogin, ToAnotherSetClosesTheFirst) {
    namespace fs = std::filesystem;
    ui::test::Script s;
    const std::string second = (fs::path(Demo().file).parent_path() / "second.db").string();
    CopyDemoTo(second);
    const int id = accountset::RegisterAccountSet("第二账套", second);
    ASSERT_FALSE(OpenFilesOf(Demo().file).empty());
#endif
    LoginToSet(id, kAdmin, kAdminPassword);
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


#ifndef QEL_TEST_SERVER_SET
// The page's panel of the name.
ui::frame::FramePanel& PagePanel(frmMainConsole& page, const char* name) {
    for (const auto& p : page.dfConsole->Panels())
        if (com::SameName(p->Name(), name)) return *p;
    ADD_FAILURE() << "no panel " << name;
    return *page.dfConsole->Panels().front();
}

// Clicks the item of the page's panel: the frame's click, as a user's.
void ClickPageItem(frmMainConsole& page, ui::frame::FramePanel& p, ui::frame::ViewItem& item) {
    item.Selected(true);
    page.dfConsole->RaiseEvent("ItemClick", Variant(static_cast<com::Object*>(&p)),
                               Variant(static_cast<com::Object*>(&item)));
    ui::test::Process();
}

// Each module of the page's 业务模块 list clicked as a user clicks it, and
// what its diagram then shows: the module, then the keys of its flow,
// base-data and report items. A module whose diagram fails shows a message,
// which no test here answers.
std::vector<std::string> ModuleDiagrams() {
    auto* page = dynamic_cast<frmMainConsole*>(ConsolePage().get());
    if (!page) return {"no page"};
    ui::frame::FramePanel& modules = PagePanel(*page, "MainFunction");
    std::vector<std::string> shown;
    const int count = modules.View()->Items()->Count();
    for (int i = 1; i <= count; ++i) {
        com::Ptr<ui::frame::ViewItem> module(modules.View()->Items()->Item(i));
        ClickPageItem(*page, modules, *module);
        std::string line = module->Caption() + ":";
        for (const char* name : {"SubFunction", "BaseInfo", "Report"}) {
            for (const auto& it : PagePanel(*page, name).View()->Items()->items()) {
                line += it->Key() + ",";
                if (it->Children())
                    for (const auto& c : it->Children()->items()) line += "+" + c->Caption() + ",";
            }
            line += "|";
        }
        shown.push_back(line);
    }
    return shown;
}

// The page keeps no connection of a session that a re-login replaced: after
// re-logins to another account set, refused ones (a set whose file became a
// pipe, a folder or the null device, a wrong password) and one back to the
// first set, every module of the page still shows its diagram.
TEST_F(Relogin, ThePagesModulesAnswerAfterEveryKindOfRelogin) {
    namespace fs = std::filesystem;
    ui::test::Script s;
    main_->widget()->resize(1024, 768);
    ui::test::Process();
    const std::vector<std::string> first = ModuleDiagrams();
    ASSERT_GE(first.size(), 10u);
    EXPECT_NE(first[0].find("CG_Order"), std::string::npos) << first[0];

    const fs::path dir = fs::path(Demo().file).parent_path() / "relogin-sets";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string second = (dir / "second.db").string();
    CopyDemoTo(second);
    const std::string fifo = (dir / "pipe.db").string(), folder = (dir / "folder.db").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(folder);
    const int secondId = accountset::RegisterAccountSet("第二账套", second);
    const int pipeId = accountset::RegisterAccountSet("管道账套", fifo);
    const int folderId = accountset::RegisterAccountSet("文件夹账套", folder);
    const int nullId = accountset::RegisterAccountSet("空设备账套", "/dev/null");
    auto relogin = [&] { com::Call(Variant(main_), "Bar_ToolClick", Variant(ToolOf("mnuSystem", "ChangeSystem"))); };

    LoginToSet(secondId, kAdmin, kAdminPassword);
    relogin();
    EXPECT_EQ(Panel("DBName"), "第二账套");
    EXPECT_EQ(ModuleDiagrams(), first);

    for (int refused : {pipeId, folderId, nullId}) {
        LoginToSet(refused, kAdmin, kAdminPassword, "无法登录账套");
        relogin();
        EXPECT_EQ(Panel("DBName"), "第二账套");
        EXPECT_EQ(ModuleDiagrams(), first) << refused;
    }
    LoginToSet(Demo().id, kAdmin, "wrong-password", "用户名或密码错误");
    relogin();
    EXPECT_EQ(ModuleDiagrams(), first);

    LoginToSet(Demo().id, kAdmin, kAdminPassword);
    relogin();
    EXPECT_EQ(Panel("DBName"), kDemoName);
    EXPECT_EQ(ModuleDiagrams(), first);
    EXPECT_TRUE(script::Unused().empty());

    for (int id : {secondId, pipeId, folderId, nullId}) accountset::UnregisterAccountSet(id);
    fs::remove_all(dir);
}

// After a re-login the status bar shows the period under the page's module
// again, as before it.
TEST_F(Relogin, TheStatusBarKeepsTheModuleAfterARelogin) {
    ui::test::Script s;
    main_->widget()->resize(1024, 768);
    if (sub_ && sub_->IsLoaded()) sub_->Unload();
    ui::test::Process();
    auto* page = dynamic_cast<frmMainConsole*>(ConsolePage().get());
    ASSERT_NE(page, nullptr);
    ui::frame::FramePanel& modules = PagePanel(*page, "MainFunction");
    ClickPageItem(*page, modules, *modules.View()->Items()->Item(1));
    const std::string before = main_->PeriodString();
    ASSERT_EQ(before.rfind("采购管理：", 0), 0u) << before;
    AnswerLoginDialog(kAdmin, kAdminPassword);
    com::Call(Variant(main_), "Bar_ToolClick", Variant(ToolOf("mnuSystem", "ChangeSystem")));
    EXPECT_EQ(main_->PeriodString(), before);
    // So after a cancelled one.
    AnswerLoginDialog("", "");
    com::Call(Variant(main_), "Bar_ToolClick", Variant(ToolOf("mnuSystem", "ChangeSystem")));
    EXPECT_EQ(main_->PeriodString(), before);
    EXPECT_TRUE(script::Unused().empty());
}
#endif

}  // namespace
}  // namespace console::test
