// Custom reports from a logged-in console: the menu tool of a custom report
// runs the client bridge, the platform bridge and the engine with its
// condition dialog, and ends in the viewer's report window with rows; a
// user without the right is refused; a cancelled dialog opens no window.
#include <gtest/gtest.h>

#include "console/callfunc.h"
#include "console/menutooltag.h"
#include "platform/ado/sqlsafe.h"
#include "platform/ui/msgbox.h"
#include "console/tests/mainwin_fixture.h"
#include "platform/ui/grid/gridmere.h"
#include "platform/ui/grid/grid_state.h"
#include "platform/vb/dates.h"

namespace console::test {
namespace {

class CustomReports : public MainWindowTest {
protected:
    // The menu tool whose tag runs the function (its FUNCID is the row's FDetailFuncID).
    ui::bars::Tool* ToolOfFunction(const std::string& funcID) {
        ui::bars::Tools* tools = main_->Bar->GetTools();
        for (int i = 0; i < tools->Count(); ++i) {
            ui::bars::Tool* t = tools->Item(i);
            auto call = trellis::Dictionary::New();
            bool written = false;
            // Tools of the window's own commands carry no function's tag.
            vb::TryRun([&] { written = MenuToolTag::WriteCallParams(*call, t->Tag().Str()); });
            if (written && call->Item("FUNCID").Str() == funcID) return t;
        }
        return nullptr;
    }
    ui::Form* ReportWindow() {
        for (const ui::FormPtr& f : ui::Forms())
            if (f->Name() == "frmReportData" && f->IsLoaded()) return f.get();
        return nullptr;
    }
    void CloseReportWindows() {
        while (ui::Form* w = ReportWindow()) w->Unload();
        ui::test::Process();
    }
    void TearDown() override {
        CloseReportWindows();
        MainWindowTest::TearDown();
    }
};

TEST_F(CustomReports, AMenuToolRunsTheReportIntoTheReportWindow) {
    ui::test::Script script;
    Open();
    ui::bars::Tool* tool = ToolOfFunction("2020902");
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->Caption(), "商品进销存查询（自定义）");
    ui::script::OnModal("FrmCondition", [](ui::Form& f) {
        ui::test::Screenshot(f, "condition");
        // The last thirty days: moves on any day and at any hour, whatever
        // range an earlier run left saved.
        ui::test::ControlNamed<ui::DTPicker>(f, "DtpBDate", 0).Value(com::Variant(vb::DateAdd("d", -30, vb::Date())));
        ui::test::ControlNamed<ui::DTPicker>(f, "DtpEDate", 0).Value(com::Variant(vb::Date()));
        ui::test::Click(*f.FindControl("cmdOK"));
    });
    ASSERT_TRUE(main_->Bar->ClickTool(tool));
    ui::test::Process();
    ui::Form* window = ReportWindow();
    ASSERT_NE(window, nullptr);
    auto* grid = dynamic_cast<ui::Gridmere*>(window->FindControl("ldgMain"));
    ASSERT_NE(grid, nullptr);
    EXPECT_GT(grid->State().rows, grid->State().fixedRows + 1);
    ui::test::Screenshot(*window, "goodsmove");
}

TEST_F(CustomReports, ACancelledDialogOpensNoWindow) {
    ui::test::Script script;
    Open();
    ui::script::OnModal("FrmCondition", [](ui::Form& f) { ui::test::Click(*f.FindControl("cmdCacel")); });
    ASSERT_TRUE(main_->Bar->ClickTool(ToolOfFunction("2020902")));
    ui::test::Process();
    EXPECT_EQ(ReportWindow(), nullptr);
}

// A function row of the account set as the console page hands it over.
com::Ptr<trellis::Dictionary> FunctionRow(int funcID) {
    auto rs = ado::Query(*DemoDb(),
                         "SELECT FClassName, FClassParam, FDetailFuncID, FFuncName, FFuncType, FCanRunInInit, "
                         "FHelpTitle FROM t_MF_FuncInfo WHERE FFuncID = ?",
                         {funcID});
    auto item = trellis::Dictionary::New();
    const char* names[] = {"FClassName", "FClassParam", "FDetailFuncID", "FFuncName", "FFuncType", "FCanRunInInit",
                           "FHelpTitle"};
    for (int i = 0; !rs->Eof() && i < 7; ++i) item->Set(names[i], rs->Value(i));
    return item;
}

TEST_F(CustomReports, TheCashierGetsTheStoreSalesReportAndIsRefusedTheGoodsReport) {
    ui::test::Script script;
    LogIn("收银员01", "123456");
    Open();
    ui::script::OnMsgBox("对不起，你没有相应的权限！", ui::vbOK);
    CallFunc::RunFuncItem(com::Variant(FunctionRow(1068)));
    ui::test::Process();
    EXPECT_EQ(ReportWindow(), nullptr);

    // The keyword report: its dialog answered as it opens.
    ui::script::OnModal("frmSQLFilter", [](ui::Form& f) {
        ui::test::Screenshot(f, "keywords");
        ui::test::Click(*f.FindControl("cmdOK"));
    });
    CallFunc::RunFuncItem(com::Variant(FunctionRow(1067)));
    ui::test::Process();
    ui::Form* window = ReportWindow();
    ASSERT_NE(window, nullptr);
    ui::test::Screenshot(*window, "storesales");
}

}  // namespace
}  // namespace console::test
