// Help -> About in the console's main window after a login: the real about
// component opens its window modally, and closing it returns to the console.
#include <gtest/gtest.h>

#include "platform/ui/controls.h"
#include "platform/win/registry.h"
#include "console/tests/mainwin_fixture.h"

namespace console::test {
namespace {

class AboutFromTheConsole : public MainWindowTest {};

TEST_F(AboutFromTheConsole, HelpAboutOpensTheBoxAndClosingItReturnsToTheConsole) {
    ui::test::Script script;
    // What the installer wrote: the program folder (with the background
    // picture) and the version.
    const std::string key = TEVPublic::GetRegKeyPath();
    win::RegSetValue(win::Hive::LocalMachine, key, "Path", win::RegValue::Sz(ui::App::Path()));
    win::RegSetValue(win::Hive::LocalMachine, key, "Version", win::RegValue::Sz("4.2.0.1"));
    Open();
    std::string version;
    ui::script::OnModal("frmAboutTEV", [&](ui::Form& f) {
        auto* label = dynamic_cast<ui::Label*>(f.FindControl("lblVersion"));
        ui::Control* close = f.FindControl("imgClose");
        ASSERT_TRUE(label && close);
        version = label->Caption();
        ui::test::Screenshot(f, "about_from_console");
        ui::test::Click(*close);
    });
    ui::bars::Tool* tool = ToolOf("mnuHelp", "About");
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(main_->Bar->ClickTool(tool));
    ui::test::Process();
    EXPECT_EQ(version, "版本：4.2.0.1");
    EXPECT_TRUE(main_->IsLoaded());
    EXPECT_TRUE(main_->Visible());
}

}  // namespace
}  // namespace console::test
