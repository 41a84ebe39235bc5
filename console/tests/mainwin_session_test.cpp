// A re-login as another user in the real main window: the windows the first
// user opened (a report, its chart, a dialog of the report) close with the
// first session, so nothing the first user could see or do stays with the
// second. The report is run from its function row through the report
// component and the report viewer of the demo account set.
#include <QApplication>
#include <QPushButton>

#include <set>

#include "console/callfunc.h"
#include "console/tests/mainwin_fixture.h"
#include "platform/ui/grid/grid_state.h"
#include "platform/ui/grid/gridmere.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tests/harness.h"

namespace console::test {
namespace {

using com::Variant;

using ui::test::ControlNamed;

ui::Form* FormNamed(const std::string& name) {
    for (const ui::FormPtr& f : ui::Forms())
        if (f->Name() == name && f->IsLoaded()) return f.get();
    return nullptr;
}

std::set<std::string> LoadedForms() {
    std::set<std::string> names;
    for (const ui::FormPtr& f : ui::Forms())
        if (f->IsLoaded()) names.insert(f->Name());
    return names;
}


// The first header row of the report window's grid, joined.
std::string Header(ui::Form& w) {
    auto& grid = ControlNamed<ui::Gridmere>(w, "ldgMain");
    std::string header;
    for (int c = 1; c <= grid.State().cols; ++c)
        if (!grid.State().Column(c).Hidden()) header += grid.CellText(1, c).toStdString() + "|";
    return header;
}

class SessionWindows : public MainWindowTest {
protected:
    // 库存查询表 from its function row, its filter confirmed.
    ui::Form* OpenStockQuery() {
        auto item = FunctionItem("Rpt302");
        ui::script::OnModal("frmFilter302", [](ui::Form& f) {
            ui::test::Click(f.widget()->findChild<QPushButton*>("OK"));
        });
        CallFunc::RunFuncItem(Variant(item.get()));
        ui::test::Process(100);
        return FormNamed("frmReportData");
    }
    // A chart of the first rows through a new plan made in the chart wizard.
    void DrawChart(ui::Form& w) {
        auto& grid = ControlNamed<ui::Gridmere>(w, "ldgMain");
        const int first = grid.State().fixedRows + 1;
        ::ui::test::ClickRow(grid, first);
        ::ui::test::ClickRow(grid, first + 3, Qt::ShiftModifier);
        ASSERT_EQ(grid.SelectedRows().size(), 4u);
        ui::script::OnModal("frmCustomChart", [&](ui::Form& d) {
            ui::script::OnModal("frmWizard", [&](ui::Form& wz) {
                ControlNamed<ui::TextBox>(wz, "txtPlan").Text("换人图");
                ControlNamed<ui::ListBox>(wz, "lstChart").ListIndex(2);
                ui::test::Click(ControlNamed<ui::CommandButton>(wz, "cmdNav", 3));
                ControlNamed<ui::OptionButton>(wz, "OptSerial", 0).Value(true);
                ui::test::Click(ControlNamed<ui::CommandButton>(wz, "cmdNav", 3));
                ControlNamed<ui::ListBox>(wz, "lstSource").ListIndex(0);
                ui::test::Click(ControlNamed<ui::CommandButton>(wz, "cmdSelect", 0));
                ui::test::Click(ControlNamed<ui::CommandButton>(wz, "cmdNav", 4));
            });
            ui::test::Click(ControlNamed<ui::CommandButton>(d, "cmdFun", 2));
            ui::test::Click(ControlNamed<ui::CommandButton>(d, "cmdFun", 0));
        });
        ui::script::OnModal("frmCustomChart", [](ui::Form& d) { ui::test::Click(ControlNamed<ui::CommandButton>(d, "cmdFun", 4)); });
        auto& bar = ControlNamed<ui::bars::ActiveBar>(w, "BarList");
        ASSERT_TRUE(bar.ClickTool(bar.GetTools()->Item("iShowChart")));
    }
};

TEST_F(SessionWindows, ALoginAsAnotherUserClosesEveryWindowOfTheFirst) {
    ui::test::Script s;
    Open();
    ui::Form* report = OpenStockQuery();
    ASSERT_NE(report, nullptr);
    // Held, so that the cashier's window cannot be given the freed address
    // of this one and pass for it.
    const ui::FormPtr first(report);
    const std::string adminHeader = Header(*report);
    EXPECT_NE(adminHeader.find("金额"), std::string::npos) << adminHeader;
    DrawChart(*report);
    ASSERT_NE(FormNamed("frmChart"), nullptr);

    // The column dialog is still open when the console logs in anew (as the
    // service object's Refresh would have it, from any component).
    std::set<std::string> openAtLogin;
    ui::script::OnModal("frmSetColume", [&](ui::Form&) {
        openAtLogin = LoadedForms();
        AnswerLoginDialog("收银员01", "123456");
        main_->sb->PanelClick(main_->sb->Panels(5));
    });
    auto& bar = ControlNamed<ui::bars::ActiveBar>(*report, "BarList");
    bar.ClickTool(bar.GetTools()->Item("iHideCol"));
    ui::test::Process(100);

    for (const char* name : {"frmReportData", "frmChart", "frmSetColume"})
        EXPECT_TRUE(openAtLogin.count(name)) << name;
    EXPECT_EQ(MMTS::UserName(), "收银员01");
    EXPECT_EQ(Panel("User"), "收银员01");
    // Only the main window and its page are left, and nothing else shows.
    EXPECT_EQ(LoadedForms(), (std::set<std::string>{"MDIMain", "frmMainConsole"}));
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) EXPECT_EQ(w, main_->widget()->window()) << w->windowTitle().toStdString();
    ui::test::Screenshot(*main_, "after-relogin-as-cashier");

    // The cashier's own 302 shows neither amounts nor an export.
    ui::Form* own = OpenStockQuery();
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own, report);
    const std::string cashierHeader = Header(*own);
    EXPECT_EQ(cashierHeader.find("金额"), std::string::npos) << cashierHeader;
    ui::script::OnMsgBox("对不起，你没有相应的权限！", ui::vbOK);
    auto& ownBar = ControlNamed<ui::bars::ActiveBar>(*own, "BarList");
    ownBar.ClickTool(ownBar.GetTools()->Item("iExport"));
    EXPECT_TRUE(ui::script::Unused().empty());
    own->Unload();
    Exec("delete from t_UserMainIsShow where FUserID=16395");
}

TEST_F(SessionWindows, AWindowThatWillNotCloseKeepsTheSession) {
    ui::test::Script s;
    Open();
    // A window whose user keeps it open when asked to close.
    class Keeps : public ui::Form {
    public:
        Keeps() : Form("frmKeeps") {}
        bool keep = true;
        void Form_QueryUnload(int& Cancel, int&) override { Cancel = keep ? 1 : 0; }
    };
    auto keeps = com::New<Keeps>();
    keeps->Show();
    auto other = com::New<TestSub>();
    other->Show();
    main_->RefreshEnvironment(true);
    // No login was asked for; the others closed.
    EXPECT_TRUE(ui::script::Messages().empty());
    EXPECT_EQ(MMTS::UserName(), kAdmin);
    EXPECT_TRUE(keeps->IsLoaded());
    EXPECT_FALSE(other->IsLoaded());
    keeps->keep = false;
    keeps->Unload();
}

}  // namespace
}  // namespace console::test
