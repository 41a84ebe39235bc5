// Re-login and the refresh of the environment: the sub-application windows
// are unloaded, the menus stay as they were built, the session, the system
// parameters and the status bar follow the new login, and the console page
// is shown again; a cancelled login keeps the session; a refusing skin
// changes nothing; a failing refresh is shown and closes the console.
#include <sqlite3.h>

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
    auto cn = DemoDb();
    ASSERT_EQ(sqlite3_exec(cn->Db(), "ALTER TABLE t_SystemProfile RENAME TO t_SystemProfile_away", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    script::OnMsgBox("t_SystemProfile", ui::vbOK);
    script::OnMsgBox("是否确认退出TEV零售版？", ui::vbYes);
    main_->RefreshEnvironment(false);
    sqlite3_exec(cn->Db(), "ALTER TABLE t_SystemProfile_away RENAME TO t_SystemProfile", nullptr, nullptr, nullptr);
    ASSERT_EQ(script::Messages().size(), 2u);
    EXPECT_EQ(script::Messages()[0].flags & 0xF0, ui::vbCritical);
    EXPECT_FALSE(main_->IsLoaded());
    EXPECT_FALSE(sub_->IsLoaded());
}

}  // namespace
}  // namespace console::test
