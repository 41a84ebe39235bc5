// A business function of the demo component in the console's real main
// window: the service object opens the host window, whose caption and status
// text join the main window, while the main window keeps its own menus.
#include <algorithm>

#include "console/callfunc.h"
#include "console/frmsub.h"
#include "console/tests/mainwin_fixture.h"
#include "console/zqmainservice.h"
#include "platform/trellis/dictionary.h"

namespace console::test {
namespace {

class SubAppInMainWindow : public MainWindowTest {
protected:
    frmSub* HostWindow() {
        for (const ui::FormPtr& f : ui::Forms())
            if (auto* s = dynamic_cast<frmSub*>(f.get())) return s;
        return nullptr;
    }
};

TEST_F(SubAppInMainWindow, TheDemoFunctionJoinsTheMainWindow) {
    InstallSubHostWindow();
    MDIMain& main = Open();
    ASSERT_TRUE(main.Loaded());
    auto params = trellis::Dictionary::New();
    params->Set("FUNCID", 1000018);
    params->Set("FFuncName", "调价单");
    params->Set("FClassParam", "EditPrice");
    com::Variant dct(params);
    CallFunc::GetMainService()->DoCallFunc("QELDemo.BizApp", dct);
    ui::test::Process();

    frmSub* f = HostWindow();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(main.ActiveForm(), f);
    EXPECT_EQ(f->Caption(), "调价单");
    EXPECT_EQ(Panel("Status"), "本系统不包含“调价单”这项业务功能");
    EXPECT_EQ(main.sb->Tag(), "");
    ui::test::Screenshot(main, "demo-function-in-main-window");

    // A status change of the control reaches the main window's status bar.
    com::Let(f->ThisForm, "StatusString", "已刷新");
    EXPECT_EQ(Panel("Status"), "已刷新");

    // Closing the window leaves the console page's status.
    f->Unload();
    ui::test::Process();
    EXPECT_EQ(HostWindow(), nullptr);
    EXPECT_EQ(Panel("Status"), "就绪");
}

// The stand-in of a business function brings no menus of its own: while its
// window is open, and while it is maximised, the main menu bar keeps
// 基础资料, 初始化 and 报表.
TEST_F(SubAppInMainWindow, TheMainMenusStayWhileTheStandInIsMaximised) {
    InstallSubHostWindow();
    MDIMain& main = Open();
    ASSERT_TRUE(main.Loaded());
    auto shownMenus = [&] {
        std::vector<std::string> names;
        for (const auto& t : main.Bar->GetBands()->Item("Menu")->GetTools()->items())
            if (t->Visible()) names.push_back(t->Name());
        return names;
    };
    const std::vector<std::string> own = shownMenus();
    for (const char* name : {"mnuBase", "mnuInit", "mnuReport"})
        ASSERT_NE(std::find(own.begin(), own.end(), name), own.end()) << name;
    auto params = trellis::Dictionary::New();
    params->Set("FUNCID", 1000018);
    params->Set("FFuncName", "收银流水序时簿");
    params->Set("FClassParam", "PosFlow");
    com::Variant dct(params);
    CallFunc::GetMainService()->DoCallFunc("QELDemo.BizApp", dct);
    ui::test::Process();
    frmSub* f = HostWindow();
    ASSERT_NE(f, nullptr);
    f->WindowState(ui::vbMaximized);
    ui::test::Process();
    EXPECT_EQ(main.ActiveForm(), f);
    EXPECT_EQ(shownMenus(), own);
    ui::test::Screenshot(main, "stand-in-maximised");
    f->Unload();
    ui::test::Process();
    EXPECT_EQ(shownMenus(), own);
}

}  // namespace
}  // namespace console::test
