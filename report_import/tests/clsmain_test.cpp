/*
 * Tests clsMain, through which a caller starts the import: version and choice live in state shared
 * by its instances, and Import shows the modal dialog and then tells whether anything was changed.
 * The dialog test queues a handler that works the form while Import is waiting on it, so the
 * checks after Import see the outcome of the whole session.
 */
#include <gtest/gtest.h>

#include "platform/ui/interaction.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tests/harness.h"
#include "report_import/clsmain.h"
#include "report_import/frmadd.h"
#include "report_import/modbasic.h"
#include "report_import/tests/importfixture.h"

namespace {

using report_import::State;

TEST(ClsMain, VersionAndChoiceAreComponentWide) {
    importtest::AcctSet set;
    State().whichImport = 5;
    auto a = com::New<report_import::clsMain>();
    EXPECT_EQ(a->WhichImport(), 0);   // reset by every new instance
    com::Variant v(static_cast<com::Object*>(a.get()));
    com::Let(v, "Version", com::Variant::Integer(1));
    auto b = com::New<report_import::clsMain>();
    EXPECT_EQ(b->Version(), 1);
    EXPECT_FALSE(com::Get(v, "HasChanged").ToBool());
}

TEST(ClsMain, ImportShowsTheDialogAndTakesItsChangedFlag) {
    importtest::AcctSet set;
    const std::string text = State().connText;
    auto main = com::New<report_import::clsMain>();
    main->Version(2);
    ui::test::Script script;
    ui::script::OnModalAs<report_import::frmAdd>("frmAdd", [](report_import::frmAdd& f) {
        EXPECT_EQ(f.RptCbo->ListCount(), 2);
        f.fpReport->SetActiveCell(1, 1);
        // The answer is queued before the click that asks the question. The click on cmdExit then
        // closes the dialog and lets Import return.
        ui::script::OnMsgBox("确定要删除选中的报表吗?", ui::vbYes);
        f.cmdDelete[0]->Click();
        f.cmdExit->Click();
    });
    main->Import(text);
    EXPECT_TRUE(main->HasChanged());
    EXPECT_FALSE(State().cn);   // the dialog closed its connection
    State().cn = report_import::modBasic::OpenAccountConnection();
    // The dialog listed two reports, so one remaining row means the deletion took just the
    // selected one.
    EXPECT_EQ(set.Count("select * from t_MF_FuncInfo where FClassParam like 'VOSKReportLyr.Rpt/%'"), 1);
}

}  // namespace
