// The main window's load against the demo account set (system parameters,
// skin, caption, status bar, menus, the service object, the user's console
// row, the console page), its minimum size and the rules by which it closes.
#include <QTimer>
#include <QWidget>

#include "console/cachewrapper.h"
#include "console/tests/fakes.h"
#include "console/tests/mainwin_fixture.h"
#include "platform/com/factory.h"
#include "platform/trellis/helpers.h"
#include "platform/ui/controls.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/convert.h"

namespace console::test {
namespace {

namespace script = ui::script;

// The log service answers the count the test sets.
int32_t g_logCount = 0;
const bool kLogServed = [] {
    Serve("QELJOSBase.LogServer")->On("GetLogCount", [](com::Args&) { return com::Variant(g_logCount); });
    return true;
}();

std::string UserRow(int user) {
    return Scalar("select FSubFNCString + '|' + cast(FSeperaterPos as varchar(10)) from t_UserMainIsShow where FUserID=" +
                  std::to_string(user));
}

using MainWindowLoad = MainWindowTest;

TEST_F(MainWindowLoad, LoadsTheSessionIntoTheWindow) {
    ui::test::Script s;
    const std::string templateRow = UserRow(accountset::kAdminUserId);
    MDIMain& main = Open();

    EXPECT_TRUE(main.Loaded());
    EXPECT_TRUE(main.Visible());
    EXPECT_EQ(main.Caption(), "TEV零售版");
    // The system parameters, with the window's handle first.
    EXPECT_EQ(TEVPublic::GetShareValue("MainFormWnd").ToLong(), Publics::WindowHandle(main.widget()));
    EXPECT_TRUE(TEVPublic::RetailEnalbed());
    // The skin control got its mode and the frame bitmap of the skin folder.
    auto* skin = dynamic_cast<ui::small::Chameleon*>(main.cmlVELD.get());
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->SkinMode, 12);
    EXPECT_EQ(skin->FrameBitmap, ui::App::Path() + "\\Graphics\\SkinFile\\Form.bmp");
    // The status bar shows the session.
    EXPECT_EQ(Panel("Status"), "就绪");
    EXPECT_EQ(Panel("Company"), "惠民连锁超市有限公司");
    EXPECT_EQ(Panel("DBName"), kDemoName);
    // The business period; the page shows it under the module it selects.
    const std::string business =
        Scalar("select FValue from t_SystemProfile where FCategory='IC' and FKey='CurrentYear'") + "年第" +
        Scalar("select FValue from t_SystemProfile where FCategory='IC' and FKey='CurrentPeriod'") + "期";
    ASSERT_NE(business, "年第期");
    EXPECT_TRUE(Panel("period").ends_with(business)) << Panel("period");
    EXPECT_EQ(NewCacheWrapper(0)->GetItem("Sys_PeriodStringList", "cg").ToString(), "采购管理：" + business);
    EXPECT_EQ(NewCacheWrapper(0)->GetItem("Sys_PeriodStringList", "arap").ToString(), "结算管理：" + business);
    const std::string ledger = Scalar("select FValue from t_SystemProfile where FCategory='GL' and FKey='CurrentYear'") +
                               "年第" +
                               Scalar("select FValue from t_SystemProfile where FCategory='GL' and FKey='CurrentPeriod'") +
                               "期";
    EXPECT_EQ(NewCacheWrapper(0)->GetItem("Sys_PeriodStringList", "gl").ToString(), "财务管理：" + ledger);
    EXPECT_EQ(Panel("User"), kAdmin);
    EXPECT_EQ(main.sb->Panels(5)->ToolTipText(), "用户名称");
    // The menu bar, the tool-bar view flag and the published service object.
    std::vector<std::string> menu;
    for (const auto& t : main.Bar->GetBands()->Item("Menu")->GetTools()->items()) menu.push_back(t->Caption());
    EXPECT_EQ(menu, (std::vector<std::string>{"系统(&S)", "基础资料(&B)", "初始化(&I)", "功能(&F)", "报表(&R)", "窗口(&W)",
                                              "服务(&T)", "帮助(&H)"}));
    EXPECT_EQ(trellis::GetSetting("UDA", "ToolBar", "ViewFlag"), "1");
    EXPECT_EQ(vb::TypeName(MMTS::GetShareProperty("ZQMainApp")), "ZQMainService");
    // The console page is the window's active child; the user's row was there.
    ASSERT_NE(main.ActiveForm(), nullptr);
    EXPECT_EQ(main.ActiveForm()->Name(), "frmMainConsole");
    EXPECT_EQ(main.ActiveForm(), ConsolePage().get());
    EXPECT_EQ(UserRow(accountset::kAdminUserId), templateRow);
    // Nothing was asked or told.
    EXPECT_TRUE(script::Messages().empty());
    ui::test::Screenshot(main, "loaded");
}

TEST_F(MainWindowLoad, ANewUserGetsACopyOfTheTemplateUsersRow) {
    ui::test::Script s;
    Exec("delete from t_UserMainIsShow where FUserID=16395");
    Exec("update t_UserMainIsShow set FSubFNCString='(0,2,11)', FSeperaterPos=3 where FUserID=16394");
    LogIn("收银员01", "123456");
    Open();
    EXPECT_TRUE(main_->Loaded());
    EXPECT_EQ(UserRow(accountset::kCashierUserId), "(0,2,11)|3");
    Exec("delete from t_UserMainIsShow where FUserID=16395");
    Exec("update t_UserMainIsShow set FSubFNCString='(0,1,2,3,4,5,6,11,14,17,18,19)', FSeperaterPos=4 "
         "where FUserID=16394");
}

TEST_F(MainWindowLoad, TheTemplateUserWithoutARowGetsTheFixedOne) {
    ui::test::Script s;
    Exec("delete from t_UserMainIsShow where FUserID=16394");
    Open();
    EXPECT_TRUE(main_->Loaded());
    EXPECT_EQ(UserRow(accountset::kAdminUserId), "(0,1,2,3,4,5,6,11,14,17,18,19)|4");
}

TEST_F(MainWindowLoad, AFailedStepIsShownAndTheWindowCanBeClosed) {
    ui::test::Script s;
    // Neither the user nor the template user has a row: the row cannot be made.
    Exec("delete from t_UserMainIsShow where FUserID in (16394,16395)");
    LogIn("收银员01", "123456");
    script::OnMsgBox("", ui::vbOK);
    Open();
    ASSERT_EQ(script::Messages().size(), 1u);
    EXPECT_NE(script::Messages()[0].text.find("模板用户 16394 没有主控台设置"), std::string::npos);
    EXPECT_FALSE(main_->Loaded());
    EXPECT_TRUE(main_->IsLoaded());
    EXPECT_EQ(UserRow(accountset::kCashierUserId), "<none>");
    // The half-loaded window does not refuse to close.
    script::OnMsgBox("是否确认退出TEV零售版？", ui::vbYes);
    EXPECT_TRUE(main_->Unload());
    EXPECT_FALSE(main_->IsLoaded());
    Exec("insert t_UserMainIsShow VALUES (16394, N'(0,1,2,3,4,5,6,11,14,17,18,19)', 4)");
}

TEST_F(MainWindowLoad, ACloseRequestWhileLoadingIsRefused) {
    ui::test::Script s;
    main_ = com::New<MDIMain>();
    int asked = 0;
    bool closed = true;
    // Arrives while the load lets pending messages run.
    QTimer::singleShot(0, [&] {
        ++asked;
        closed = main_->Unload();
    });
    main_->Show(ui::vbModeless);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(main_->IsLoaded());
    EXPECT_TRUE(main_->Loaded());
    EXPECT_TRUE(script::Messages().empty());
}

TEST_F(MainWindowLoad, ClosingAsksFirstUnlessToldNotTo) {
    struct Case {
        bool noQuestion;
        int answer;        // 0: no question expected
        bool skinRefuses;
        bool closes;
    };
    const Case cases[] = {
        {false, ui::vbYes, false, true},
        {false, ui::vbNo, false, false},
        {true, 0, false, true},
        {false, ui::vbYes, true, false},
        {true, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "noQuestion " << c.noQuestion << " answer " << c.answer << " skin refuses "
                                        << c.skinRefuses);
        ui::test::Script s;
        MDIMain& main = Open();
        NoExitQuestion(c.noQuestion);
        RefusingSkin::refuse = c.skinRefuses;
        if (c.answer) script::OnMsgBox("是否确认退出TEV零售版？", c.answer);
        EXPECT_EQ(main.Unload(ui::vbFormControlMenu), c.closes);
        EXPECT_EQ(main.IsLoaded(), !c.closes);
        EXPECT_EQ(ConsolePage()->IsLoaded(), !c.closes);
        RefusingSkin::refuse = false;
        NoExitQuestion(false);
        Close();
        SetUp();
    }
}

TEST_F(MainWindowLoad, ClosingClosesTheOrdinaryWindowsOfTheConsole) {
    ui::test::Script s;
    MDIMain& main = Open();
    class frmSearch : public ui::Form {
    public:
        frmSearch() : Form("frmSearch") { Caption("单据查询"); }
    };
    auto search = com::New<frmSearch>();
    search->Show(ui::vbModeless);
    script::OnMsgBox("是否确认退出", ui::vbYes);
    EXPECT_TRUE(main.Unload(ui::vbFormControlMenu));
    EXPECT_FALSE(search->IsLoaded());
}

TEST_F(MainWindowLoad, UnloadClosesTheWindowsOfDataTransferAndDayEnd) {
    ui::test::Script s;
    MDIMain& main = Open();
    QWidget transfer, dayEnd, other;
    transfer.setWindowTitle(QString::fromUtf8("数据传输 - 上传"));
    dayEnd.setWindowTitle(QString::fromUtf8("零售日结"));
    other.setWindowTitle(QString::fromUtf8("记事本"));
    for (QWidget* w : {&transfer, &dayEnd, &other}) w->show();
    NoExitQuestion(true);
    EXPECT_TRUE(main.Unload());
    EXPECT_FALSE(transfer.isVisible());
    EXPECT_FALSE(dayEnd.isVisible());
    EXPECT_TRUE(other.isVisible());
}

TEST_F(MainWindowLoad, TheLogCountWarnsOnAnyPositiveCount) {
    for (int32_t count : {0, 1}) {
        SCOPED_TRACE(count);
        ui::test::Script s;
        g_logCount = count;
        if (count) script::OnMsgBox("该账套的日志记录已经达到1条，\r\n日志记录太多将影响操作性能。", ui::vbOK);
        Open();
        EXPECT_EQ(script::Messages().size(), count ? 1u : 0u);
        if (count) {
            EXPECT_NE(script::Messages()[0].text.find("3.清除日志记录。"), std::string::npos);
        }
        g_logCount = 0;
        Close();
        SetUp();
    }
}

TEST_F(MainWindowLoad, TheWindowIsNeverSmallerThanItsMinimum) {
    ui::test::Script s;
    MDIMain& main = Open();
    const double unit = ui::Screen::TwipsPerPixelX() * TEVPublic::GetDpiFactor(0, true);
    main.Move(0, 0, 800 * 15, 600 * 15);
    ui::test::Process();
    EXPECT_EQ(main.Width(), int(1024 * unit + 0.5));
    EXPECT_EQ(main.Height(), int(734 * unit + 0.5));
    main.Move(0, 0, 1200 * 15, 900 * 15);
    ui::test::Process();
    EXPECT_EQ(main.Width(), 1200 * 15);
}

TEST_F(MainWindowLoad, WithoutTheSkinFolderTheSkinStepReportsAndTheLoadGoesOn) {
    ui::test::Script s;
    const std::string moved = SkinDir() + ".away";
    std::filesystem::rename(SkinDir(), moved);
    // The skin step reports first; the page, which draws from the same
    // folder, reports its own missing pictures after it.
    script::OnMsgBox("", ui::vbOK, script::kAlways);
    Open();
    std::filesystem::rename(moved, SkinDir());
    ASSERT_FALSE(script::Messages().empty());
    EXPECT_NE(script::Messages()[0].text.find("路径未找到：" + SkinDir()), std::string::npos);
    ASSERT_EQ(script::Messages().size(), 2u);
    EXPECT_NE(script::Messages()[1].text.find("ico_jt2.bmp"), std::string::npos);
    EXPECT_TRUE(main_->Loaded());
    EXPECT_EQ(main_->ActiveForm(), ConsolePage().get());
}

TEST_F(MainWindowLoad, AfterAScriptedLoginTheRealMainWindowShows) {
    ui::test::Script s;
    MMTS::ResetSession();
    AnswerLoginDialog(kAdmin, kAdminPassword);
    MdlMain::StartApp(nullptr);
    ASSERT_TRUE(MdlMain::AppStarted());
    main_ = MainForm();
    ASSERT_TRUE(main_);
    EXPECT_TRUE(main_->Loaded());
    EXPECT_EQ(main_->Caption(), "TEV零售版");
    EXPECT_EQ(Panel("User"), kAdmin);
    EXPECT_EQ(Panel("DBName"), kDemoName);
    main_->WindowState(ui::vbMaximized);
    ui::test::Process(50);
    const std::string shot = ui::test::Screenshot(*main_, "main-window-after-login");
    EXPECT_TRUE(std::filesystem::exists(shot));
}

}  // namespace
}  // namespace console::test
