// From the console to the report window: the function row of 库存查询表 run
// as the console's menus run it, its filter form answered, its rows shown in
// the report window.
#include <gtest/gtest.h>

#include <QPushButton>

#include "accountset/accountset.h"
#include "console/callfunc.h"
#include "console/mdlmain.h"
#include "console/mmts.h"
#include "console/tests/demo_acctset.h"
#include "console/tevpublic.h"
#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/app.h"
#include "platform/ui/comctl.h"
#include "platform/vb/dates.h"
#include "platform/vb/format.h"
#include "platform/ui/bars/activebar.h"
#include "platform/ui/controls.h"
#include "platform/ui/grid/grid_state.h"
#include "platform/ui/grid/gridmere.h"
#include "platform/ui/tests/harness.h"

namespace {

using com::Variant;
using console::test::Demo;

// The function row as the console's menus hand it to the runner.
com::Ptr<trellis::Dictionary> FunctionRow(const char* param) {
    auto cn = com::New<ado::Connection>();
    cn->Open(accountset::ConnectionText(Demo().file));
    auto rs = ado::Query(*cn,
                         "SELECT FClassName, FClassParam, FDetailFuncID, FFuncName, FFuncType, FCanRunInInit, "
                         "FHelpTitle FROM t_MF_FuncInfo WHERE FClassParam = ?",
                         {std::string(param)});
    auto item = trellis::Dictionary::New();
    for (int i = 0; !rs->Eof() && i < rs->FieldCount(); ++i) item->Set(rs->Fields()->Item(i)->Name(), rs->Value(i));
    return item;
}

// The report window as the component made it (reached by its controls).
ui::Form* ReportWindow() {
    for (const ui::FormPtr& f : ui::Forms())
        if (f->Name() == "frmReportData") return f.get();
    return nullptr;
}
template <class T>
T& Control(ui::Form& f, const char* name, int index = -1) {
    auto* c = dynamic_cast<T*>(f.FindControl(name, index));
    if (!c) throw std::runtime_error(std::string("no control ") + name);
    return *c;
}

class ConsoleToViewer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Demo(); }
    void SetUp() override {
        console::MMTS::ResetSession();
        console::MdlMain::ResetStart();
        console::TEVPublic::InitAppEnvironment(0);
        auto info = trellis::Dictionary::New();
        info->Set("AcctID", Demo().id);
        info->Set("Username", console::test::kAdmin);
        info->Set("Password", console::test::kAdminPassword);
        console::MdlMain::LoginWithoutDialog(info);
    }
    void TearDown() override {
        for (const ui::FormPtr& f : ui::Forms()) f->Unload();
    }
    ui::test::Script script;
};

TEST_F(ConsoleToViewer, StockQueryOpensInTheReportWindow) {
    auto item = FunctionRow("Rpt302");
    ASSERT_EQ(item->Item("FFuncName").Str(), "库存查询表");
    ui::script::OnModal("frmFilter302", [](ui::Form& f) {
        ui::test::Click(f.widget()->findChild<QPushButton*>("OK"));
    });
    console::CallFunc::RunFuncItem(Variant(item.get()));

    ui::Form* w = ReportWindow();
    ASSERT_NE(w, nullptr) << "no report window";
    EXPECT_TRUE(w->Visible());
    EXPECT_EQ(Control<ui::Label>(*w, "lblTitle").Caption(), "库存查询表");
    EXPECT_EQ(w->Caption(), "库存查询表");
    ui::test::Process(200);

    auto& grid = Control<ui::Gridmere>(*w, "ldgMain");
    const auto& s = grid.State();
    ASSERT_GT(s.rows, 3) << "rows shown";
    EXPECT_GT(s.cols, 3);
    EXPECT_EQ(s.fixedRows, 2);
    // The first header row names the columns; its markers are gone.
    std::string header;
    for (int c = 1; c <= s.cols; ++c) header += grid.CellText(1, c).toStdString() + "|";
    EXPECT_EQ(header.find('$'), std::string::npos) << header;
    EXPECT_NE(header.find("商品"), std::string::npos) << header;
    EXPECT_FALSE(s.merges.empty()) << "header merges";
    // The total row has its own colour.
    int total = 0;
    for (int r = 3; r <= s.rows && !total; ++r)
        for (int c = 1; c <= s.cols && !total; ++c)
            if (grid.CellText(r, c).contains(QStringLiteral("合计"))) total = r;
    ASSERT_GT(total, 0) << "a 合计 row";
    EXPECT_NE(s.cache.value(total).color, s.cache.value(3 == total ? 4 : 3).color);
    // Title lines and tools.
    int captions = 0;
    for (int i = 0; i <= 10; ++i) captions += Control<ui::Label>(*w, "lblCpt", i).Visible() ? 1 : 0;
    EXPECT_GT(captions, 0);
    EXPECT_GT(Control<ui::PictureBox>(*w, "PicTop").Height(), 675);
    auto& bar = Control<ui::bars::ActiveBar>(*w, "BarList");
    auto* tools = bar.GetTools();
    for (const char* key : {"iFilter", "iRefresh", "iExport", "iPrint", "iExit"})
        EXPECT_TRUE(tools->Item(key)->Visible()) << key;
    for (const char* key : {"iFirst", "iFindItem", "iOutBill"}) EXPECT_FALSE(tools->Item(key)->Visible()) << key;
    ui::test::Screenshot(*w, "库存查询表");

    // Filtered again: the same window shows the new run.
    ui::script::OnModal("frmFilter302", [](ui::Form& f) {
        ui::test::Click(f.widget()->findChild<QPushButton*>("OK"));
    });
    EXPECT_TRUE(bar.ClickTool(tools->Item("iFilter")));
    EXPECT_EQ(ReportWindow(), w);
    EXPECT_GT(grid.State().rows, 3);
}

// The navigation tools' enabled states: iFirst, iPrevious, iNext, iLast.
std::string NavStates(ui::bars::ActiveBar& bar) {
    std::string r;
    for (const char* key : {"iFirst", "iPrevious", "iNext", "iLast"}) r += bar.GetTools()->Item(key)->Enabled() ? "1" : "0";
    return r;
}

TEST_F(ConsoleToViewer, SummaryReportStepsThroughItsBranches) {
    auto item = FunctionRow("Rpt10412");
    ASSERT_EQ(item->Item("FFuncName").Str(), "商品收发汇总表");
    const std::string from = vb::Format(Variant(vb::DateAdd("d", -30, vb::Date())), "YYYY-MM-DD");
    ui::script::OnModal("frmFilter10412", [from](ui::Form& f) {
        Control<ui::DTPicker>(f, "DtpBDate").Value(from);
        ui::test::Type(Control<ui::TextBox>(f, "txtItem", 0), "02");
        ui::test::Type(Control<ui::TextBox>(f, "txtItem", 1), "04");
        ui::test::Click(f.widget()->findChild<QPushButton*>("OK"));
    });
    console::CallFunc::RunFuncItem(Variant(item.get()));
    ui::Form* w = ReportWindow();
    ASSERT_NE(w, nullptr);
    auto& bar = Control<ui::bars::ActiveBar>(*w, "BarList");
    // The report's rules hide the tools; the menu information of a report may show them.
    for (const char* key : {"iFirst", "iPrevious", "iNext", "iLast"}) bar.GetTools()->Item(key)->Visible(true);
    auto click = [&](const char* key) { EXPECT_TRUE(bar.ClickTool(bar.GetTools()->Item(key))) << key; };
    // The items: 所含店综合, 02, 03, 04.
    click("iFirst");
    EXPECT_EQ(NavStates(bar), "0011");   // 1: at the first
    click("iNext");
    EXPECT_EQ(NavStates(bar), "1111");   // 2: between
    click("iLast");
    EXPECT_EQ(NavStates(bar), "1100");   // 1: at the last
    click("iPrevious");
    EXPECT_EQ(NavStates(bar), "1111");
    EXPECT_GT(Control<ui::Gridmere>(*w, "ldgMain").State().rows, 2);
}

TEST_F(ConsoleToViewer, ReportWithoutItemsDisablesNavigation) {
    auto item = FunctionRow("Rpt302");
    ui::script::OnModal("frmFilter302", [](ui::Form& f) {
        ui::test::Click(f.widget()->findChild<QPushButton*>("OK"));
    });
    console::CallFunc::RunFuncItem(Variant(item.get()));
    ui::Form* w = ReportWindow();
    ASSERT_NE(w, nullptr);
    auto& bar = Control<ui::bars::ActiveBar>(*w, "BarList");
    auto* first = bar.GetTools()->Item("iFirst");
    first->Visible(true);
    EXPECT_TRUE(bar.ClickTool(first));
    EXPECT_EQ(NavStates(bar), "0000");   // -1: no item
}

}  // namespace
