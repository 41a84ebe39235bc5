// The report window's commands that go through the viewer's dialogs:
// frozen columns, decimals and find.
#include <gtest/gtest.h>

#include "platform/ui/bars/activebar.h"
#include "platform/ui/controls.h"
#include "platform/ui/grid/grid_state.h"
#include "platform/ui/grid/gridmere.h"
#include "platform/ui/interaction.h"
#include "platform/ui/msgbox.h"
#include "viewer/window/tests/windowfixture.h"

namespace {

using com::Variant;
using viewertest::Dict;
using viewertest::Rows;
using viewertest::SampleReport;
using viewertest::Settle;
using viewertest::WindowTest;

TEST_F(WindowTest, FrozenColumnDialogCancelledChangesNothing) {
    auto f = Open(SampleReport(Rows(2)));
    Settle(*f);
    const int saves = f->LayoutSaves();
    com::Let(f->List(), "m_FrozenColumn", 1);
    f->ApplyFrozenColumns();
    Settle(*f);
    const int savedOnce = f->LayoutSaves();
    EXPECT_EQ(savedOnce, saves + 1);
    ui::script::OnModal("frmFrozenColumn", [](ui::Form& d) {
        dynamic_cast<ui::CommandButton*>(d.FindControl("cmdCancel"))->Value(true);
    });
    f->BarList_ToolClick(f->BarList->GetTools()->Item("mnuFrozenColumn"));
    Settle(*f);
    EXPECT_EQ(com::Get(f->List(), "m_FrozenColumn").ToLong(), 1);
    EXPECT_EQ(f->ldgMain->State().fixedCols, 1);
    EXPECT_EQ(f->LayoutSaves(), savedOnce);
    f->Unload();
}


TEST_F(WindowTest, DecimalsCancelledAreStillSavedAndRebuilt) {
    auto report = SampleReport(Rows(2));
    auto f = Open(report);
    com::Let(f->List(), "m_QtyDecimal", 3);
    com::Let(f->List(), "m_PriceDecimal", 2);
    const Variant before = f->List();
    ui::script::OnModal("frmSetDecimal", [](ui::Form& d) {
        dynamic_cast<ui::CommandButton*>(d.FindControl("cmdCancel"))->Value(true);
    });
    f->BarList_ToolClick(f->BarList->GetTools()->Item("iDecimal"));
    EXPECT_NE(f->List().RawObject().get(), before.RawObject().get());   // a new list object
    EXPECT_EQ(com::Get(f->List(), "m_QtyDecimal").ToLong(), 3);        // read back from the store
    EXPECT_EQ(com::Get(f->List(), "m_PriceDecimal").ToLong(), 2);
    f->Unload();
}


TEST_F(WindowTest, FindThroughTheReport) {
    auto report = SampleReport(Rows(2));
    report->Prop("bLongNumber", true);
    std::vector<std::string> asked;
    report->On("FindItem", [&](com::Args& a) -> Variant {
        asked.push_back(a[0].ToString());
        report->Value("Result", Variant(Dict({{"OK", a[0].ToString() == "A1"}, {"Error", "没有找到物料"}}).get()));
        return Variant();
    });
    auto f = Open(report);
    auto find = [&](const char* code) {
        ui::script::OnModal("frmFind", [code](ui::Form& d) {
            dynamic_cast<ui::TextBox*>(d.FindControl("txtItem"))->Text(code);
            dynamic_cast<ui::CommandButton*>(d.FindControl("cmdOK"))->Value(true);
        });
        f->FindReportItem();
    };
    ui::script::OnMsgBox("没有找到物料", ui::vbOK);
    find("  B9 ");
    find("A1");
    EXPECT_EQ(asked, (std::vector<std::string>{"B9", "A1"}));
    EXPECT_EQ(f->StatusText(), "就绪");
    // The report asks for no find tool: the rules keep it hidden.
    EXPECT_FALSE(f->BarList->GetTools()->Item("iFindItem")->Visible());
    f->Unload();
}

}  // namespace
