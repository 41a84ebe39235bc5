// The console's start against the real outside components and a demo
// account set: the user logs in through the login dialog (driven by the test
// as a user would) and the console publishes the session and shows its main
// window; the straight login with an account-set number; the login without a
// dialog that another program asks for.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "console/mdimain.h"
#include "console/mdlmain.h"
#include "console/mmts.h"
#include "console/publics.h"
#include "console/tests/demo_acctset.h"
#include "console/tevpublic.h"
#include "platform/com/tests/raised.h"
#include "platform/trellis/dictionary.h"
#include "platform/trellis/helpers.h"
#include "platform/ui/controls.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tests/harness.h"
#include "platform/win/process.h"
#include "platform/win/winprops.h"

namespace console::test {
namespace {

const bool kOwnChannel = [] {
    char dir[] = "/tmp/qel-console-start-XXXXXX";
    if (::mkdtemp(dir)) ::setenv("QEL_CHANNEL_DIR", dir, 1);
    return true;
}();

using ui::test::ControlNamed;

// What a user does in the login dialog: type user and password, press OK.
void FillIn(ui::Form& dlg, const std::string& user, const std::string& password) {
    ControlNamed<ui::TextBox>(dlg, "txtUser").Text("");
    ui::test::Type(ControlNamed<ui::TextBox>(dlg, "txtUser"), user);
    ui::test::Type(ControlNamed<ui::TextBox>(dlg, "txtPwd"), password);
    ui::test::Click(ControlNamed<ui::CommandButton>(dlg, "cmdOK"));
}

class ConsoleStart : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Demo(); }
    void SetUp() override {
        MMTS::ResetSession();
        MdlMain::ResetStart();
        Publics::SetCommand("");
    }
    void TearDown() override {
        if (ui::MDIForm* main = MainWindow()) {
            NoExitQuestion(true);
            main->Unload();
            NoExitQuestion(false);
        }
        MdlMain::ResetStart();
        Publics::SetCommand("");
    }
};

TEST_F(ConsoleStart, AUserLogsInThroughTheDialogAndSeesTheMainWindow) {
    ui::test::Script script;
    bool acctOffered = false;
    ui::script::OnModal("frmLogin", [&](ui::Form& dlg) {
        auto& acct = ControlNamed<ui::ComboBox>(dlg, "cboAcct");
        acctOffered = acct.ListCount() == 1 && acct.Text().rfind(std::string(kDemoName) + "（", 0) == 0 && acct.Enabled();
        FillIn(dlg, kAdmin, "wrong-password");   // refused: the dialog stays open
        FillIn(dlg, kAdmin, kAdminPassword);
    });
    ui::script::OnMsgBox("用户名或密码错误", ui::vbOK);
    MdlMain::StartApp(nullptr);

    EXPECT_TRUE(acctOffered);
    ASSERT_TRUE(MdlMain::AppStarted());
    ui::MDIForm* main = MainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->Visible());
    EXPECT_EQ(main->Caption(), "TEV零售版");
    ui::test::Screenshot(*main, "main-window");

    // The session is published for every component of the process.
    EXPECT_EQ(MMTS::UserName(), kAdmin);
    EXPECT_EQ(MMTS::AcctName(), kDemoName);
    EXPECT_EQ(MMTS::AcctID(), std::to_string(Demo().id));
    EXPECT_EQ(MMTS::SessionAcctID(), Demo().id);
    const std::string props = MMTS::PropsString();
    EXPECT_NE(props.find(Demo().file), std::string::npos);
    EXPECT_EQ(MMTS::GetPropValue(props, "UserID", ";"), std::to_string(accountset::kAdminUserId));
    EXPECT_EQ(MMTS::GetPropValue(props, "SubID", ";"), "super");
    EXPECT_EQ(MMTS::GetShareProperty("QELLogin").RawObject().get(), MMTS::GetLoginHelper().get());
    EXPECT_EQ(trellis::RegReadValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\UDA\\ZQESC", "Setup").ToString(), "0");
    // The environment dictionary is on the desktop window.
    EXPECT_NE(win::GetProp(win::GetDesktopWindow(), std::to_string(win::GetCurrentProcessId())), 0);
    EXPECT_EQ(TEVPublic::AppType(), 2);
    EXPECT_EQ(TEVPublic::AppName(), "TEV零售版");
}

TEST_F(ConsoleStart, AStraightLoginOffersOnlyTheNumberedAccountSet) {
    ui::test::Script script;
    Publics::SetCommand(std::to_string(Demo().id));
    bool fixed = false;
    ui::script::OnModal("frmLogin", [&](ui::Form& dlg) {
        auto& acct = ControlNamed<ui::ComboBox>(dlg, "cboAcct");
        fixed = acct.ListCount() == 1 && !acct.Enabled();
        FillIn(dlg, kAdmin, kAdminPassword);
    });
    MdlMain::StartApp(nullptr);
    EXPECT_TRUE(fixed);
    EXPECT_TRUE(MdlMain::AppStarted());
    EXPECT_EQ(trellis::RegReadValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\UDA\\ZQESC", "STRCMD").ToString(),
              std::to_string(Demo().id));

    // A later forced login goes through the full dialog; cancelling it keeps
    // the session.
    bool free = false;
    ui::script::OnModal("frmLogin", [&](ui::Form& dlg) {
        free = ControlNamed<ui::ComboBox>(dlg, "cboAcct").Enabled();
        ui::test::Click(ControlNamed<ui::CommandButton>(dlg, "cmdCancel"));
    });
    EXPECT_FALSE(MMTS::Login(true, true));
    EXPECT_TRUE(free);
    EXPECT_EQ(MMTS::UserName(), kAdmin);
}

TEST_F(ConsoleStart, AnotherProgramEntersWithoutADialog) {
    auto info = trellis::Dictionary::New();
    info->Set("AcctID", Demo().id);
    info->Set("Username", kAdmin);
    info->Set("Password", "not-the-password");
    const std::string before = MMTS::PropsString();
    const Raised refused = RaisedBy([&] { MdlMain::StartApp(info); });
    EXPECT_EQ(refused.number, 5);
    EXPECT_NE(refused.description.find("用户名或密码错误"), std::string::npos) << refused.description;
    EXPECT_FALSE(MdlMain::AppStarted());
    EXPECT_EQ(MMTS::PropsString(), before);

    info->Set("Password", kAdminPassword);
    MdlMain::StartApp(info);
    EXPECT_TRUE(MdlMain::AppStarted());
    EXPECT_NE(MainWindow(), nullptr);
    EXPECT_EQ(MMTS::UserName(), kAdmin);
    EXPECT_EQ(MMTS::SessionAcctID(), Demo().id);
    EXPECT_EQ(MMTS::GetShareProperty("AcctID").ToString(), std::to_string(Demo().id));
}

}  // namespace
}  // namespace console::test
