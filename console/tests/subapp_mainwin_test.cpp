// A business function of the demo component in the console's real main
// window: the service object opens the host window, whose caption, status
// text and menus join the main window, and whose "Close" tool, clicked in
// the main window's bar, closes it.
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
    EXPECT_EQ(Panel("Status"), "功能号 1000018，共 3 项参数");
    ASSERT_NE(main.Bar->GetBands()->Find("mnuDemoFunc"), nullptr);
    EXPECT_NE(main.Bar->GetBands()->Item("Menu")->GetTools()->Find("mnuDemoFunc"), nullptr);
    EXPECT_EQ(main.sb->Tag(), "");
    ui::test::Screenshot(main, "demo-function-in-main-window");

    // A status change of the control reaches the main window's status bar.
    com::Let(f->ThisForm, "StatusString", "已刷新");
    EXPECT_EQ(Panel("Status"), "已刷新");

    // The child's "Close" tool, clicked in the main window, closes the child.
    ui::bars::Tool* close = main.Bar->GetBands()->Item("mnuDemoFunc")->GetTools()->Item("Close");
    main.Bar->ClickTool(close);
    ui::test::Process();
    EXPECT_EQ(HostWindow(), nullptr);
    EXPECT_EQ(Panel("Status"), "就绪");
}

}  // namespace
}  // namespace console::test
