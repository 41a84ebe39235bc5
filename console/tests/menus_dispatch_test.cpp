// Menu tools built from the demo account set, clicked in the real main
// window: the dispatcher reads each tool's MenuToolTag back and the function
// runner hands the component the call dictionary that the tag names.
#include <gtest/gtest.h>

#include "console/frmsub.h"
#include "console/menutooltag.h"
#include "console/tests/mainwin_fixture.h"
#include "platform/com/factory.h"
#include "platform/trellis/vector.h"
#include "platform/ui/form.h"
#include "platform/ui/interaction.h"
#include "platform/ui/msgbox.h"

namespace console::test {
namespace {

struct ClickCase {
    const char* band;
    const char* tool;
    const char* component;   // the demo component that records what it was handed
    const char* funcID;
};

// One tool of each name road of the dispatcher: a module band ("MF_"), the
// detail list ("mnuReport"), the system band ("mnuSystem", nine fields), the
// initialisation band ("mnuInit", a class parameter that is no number), a
// retail band ("mnuFunc") and a component of the "Other" kind.
const ClickCase kCases[] = {
    {"MF_CG", "MF_CG2", "QELDemo.BizApp", "1000022"},
    {"mnuReportView", "mnuReportView1", "QELDemo.BizApp", "100"},
    {"mnuSystem", "mnuSystem3", "QELDemo.BizApp", "1000068"},
    {"mnuInit", "mnuInit1", "QELDemo.BizApp", "1000063"},
    {"mnuFuncLS", "mnuFuncLS5", "QELDemo.BizApp", "1000078"},
    {"mnuFunction", "mnuFunction4", "QELDemo.OtherApp", "1000073"},
};

class MenusDispatch : public MainWindowTest {
protected:
    // Closes the windows the functions opened, so that the console page is
    // active and the main window shows its own menus again.
    void CloseFunctionWindows() {
        for (const ui::FormPtr& f : ui::Forms())
            if (dynamic_cast<frmSub*>(f.get()) || f->Name() == "frmOtherApp") f->Unload();
        ui::test::Process();
    }
};

TEST_F(MenusDispatch, AClickedMenuToolReachesItsComponentWithItsTagsDictionary) {
    ui::test::Script script;
    InstallSubHostWindow();
    Open();
    for (const ClickCase& c : kCases) {
        SCOPED_TRACE(std::string(c.band) + " " + c.tool);
        ui::bars::Tool* tool = ToolOf(c.band, c.tool);
        const std::string tag = tool->Tag().Str();
        ASSERT_FALSE(tag.empty());
        auto expected = trellis::Dictionary::New();
        MenuToolTag::WriteCallParams(*expected, tag);
        ASSERT_EQ(expected->Item("FUNCID").Str(), c.funcID);

        ASSERT_TRUE(main_->Bar->ClickTool(tool));
        ui::test::Process();

        com::Variant recorder(com::CreateObject(c.component));
        com::Variant params = com::Get(recorder, "LastParams");
        ASSERT_TRUE(params.IsObject());
        auto got = com::QueryInterface<trellis::Dictionary>(params);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->Item("FUNCID").Str(), c.funcID);
        for (const std::string& key : expected->Keys()) {
            const com::Variant& want = expected->Item(key);
            EXPECT_TRUE(got->Exists(key)) << key;
            EXPECT_EQ(got->Item(key).Str(), want.Str()) << key;
        }
        // The console's own keys come with them.
        EXPECT_EQ(got->Item("AppType").ToLong(), TEVPublic::AppType());
        EXPECT_TRUE(got->Exists("ISRT"));
        // The business component through IBizConsole.CallFunc; the "Other"
        // kind through loadAPPfunc, with the login keys of that road.
        auto calls = com::QueryInterface<trellis::Vector>(com::Get(recorder, "Calls"));
        ASSERT_TRUE(calls && !calls->items().empty());
        if (std::string(c.component) == "QELDemo.OtherApp") {
            EXPECT_EQ(calls->items().back().Str(), "loadAPPfunc:" + expected->Item("FFuncName").Str());
            EXPECT_EQ(got->Item("LoginType").Str(), "-Straight");
            EXPECT_EQ(got->Item("UserName").Str(), kAdmin);
        } else {
            EXPECT_EQ(calls->items().back().Str(), std::string("CallFunc:") + c.funcID);
        }
        CloseFunctionWindows();
    }
}

// The designed tools that name a component this installation does not have:
// each reaches the no-service component, which names the function; none
// fails on a short tag.
TEST_F(MenusDispatch, DesignedToolsNameTheirFunctionAsNotProvided) {
    ui::test::Script script;
    Open();
    struct Designed {
        const char* band;   // "" for a tool of the bar that no band shows
        const char* tool;
        const char* function;
    };
    const Designed designed[] = {
        {"mnuReport", "mnuReportList", "序时簿中心"},
        {"", "mnuFuncPeriodEnd", "业务期末结账"},
        {"", "mnuFuncCalCost", "计算成本"},
        {"", "mnuFuncReCalCost", "重算本期成本"},
        {"", "mnuFuncPeriodReturn", "业务反结帐"},
    };
    for (const Designed& d : designed) {
        SCOPED_TRACE(d.tool);
        ui::bars::Tool* tool = *d.band ? ToolOf(d.band, d.tool) : main_->Bar->GetTools()->Find(d.tool);
        ASSERT_TRUE(tool);
        const std::string text = std::string("本系统未提供“") + d.function + "”功能，未作任何更改。";
        ui::script::OnMsgBox(text, ui::vbOK);
        const size_t before = ui::script::Messages().size();
        ASSERT_TRUE(main_->Bar->ClickTool(tool));
        ui::test::Process();
        ASSERT_EQ(ui::script::Messages().size(), before + 1);
        EXPECT_EQ(ui::script::Messages().back().text, text);
        EXPECT_EQ(ui::script::Messages().back().title, "信息提示");
    }
}

}  // namespace
}  // namespace console::test
