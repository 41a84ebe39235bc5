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
#include "platform/ui/bars/activebar.h"
#include "platform/ui/controls.h"
#include "platform/ui/grid/grid_state.h"
#include "platform/ui/grid/gridmere.h"
#include "platform/ui/tests/harness.h"
#include "viewer/window/frmreportdata.h"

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

viewer::frmReportData* ReportWindow() {
    for (const ui::FormPtr& f : ui::Forms())
        if (auto* w = dynamic_cast<viewer::frmReportData*>(f.get())) return w;
    return nullptr;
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

    viewer::frmReportData* w = ReportWindow();
    ASSERT_NE(w, nullptr) << "no report window";
    EXPECT_TRUE(w->Visible());
    EXPECT_EQ(w->lblTitle->Caption(), "库存查询表");
    EXPECT_EQ(w->Caption(), "库存查询表");
    ui::test::Process(200);

    auto& grid = *w->ldgMain;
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
    for (int i = 0; i <= 10; ++i) captions += w->lblCpt(i)->Visible() ? 1 : 0;
    EXPECT_GT(captions, 0);
    EXPECT_GT(w->PicTop->Height(), 675);
    auto* tools = w->BarList->GetTools();
    for (const char* key : {"iFilter", "iRefresh", "iExport", "iPrint", "iExit"})
        EXPECT_TRUE(tools->Item(key)->Visible()) << key;
    for (const char* key : {"iFirst", "iFindItem", "iOutBill"}) EXPECT_FALSE(tools->Item(key)->Visible()) << key;
    ui::test::Screenshot(*w, "库存查询表");

    // Filtered again: the same window shows the new run.
    ui::script::OnModal("frmFilter302", [](ui::Form& f) {
        ui::test::Click(f.widget()->findChild<QPushButton*>("OK"));
    });
    w->BarList_ToolClick(tools->Item("iFilter"));
    EXPECT_EQ(ReportWindow(), w);
    EXPECT_GT(w->ldgMain->State().rows, 3);
}

}  // namespace
