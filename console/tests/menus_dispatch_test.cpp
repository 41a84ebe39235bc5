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

}  // namespace
}  // namespace console::test
