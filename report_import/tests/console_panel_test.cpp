// A report registered in the maintenance dialog is a report of the console
// page's module, on the same account set.
#include <gtest/gtest.h>

#include <algorithm>

#include "console/page/tests/page_fixture.h"
#include "platform/ui/interaction.h"
#include "report_import/frmadd.h"
#include "report_import/modbasic.h"
#include "report_import/tests/importfixture.h"

namespace {

using report_import::State;

class ImportConsoleTest : public pagetest::PageTest {};

TEST_F(ImportConsoleTest, AReportAddedInTheDialogShowsInTheModulesReportPanel) {
    Exec("insert into T_RepList(FRepKey,FRepName) values('QEL_PANEL','面板自定义报表')");
    // The state is filled by hand here because the page fixture, not AcctSet, supplies the account
    // set. Pointing connText at the fixture's file makes the dialog write to the database the page
    // reads later.
    State() = report_import::ImportState();
    State().edition = 2;
    State().connText = importtest::ConnText(file);
    auto form = com::New<report_import::frmAdd>();
    form->Show();
    // Report entries carry their key after a bar, and module entries start with their number and a
    // colon. The rfind call with position 0 tests for that prefix, so 11: is not found in the
    // middle of an entry.
    for (int i = 0; i < form->RptCbo->ListCount(); ++i)
        if (form->RptCbo->List(i).find("|QEL_PANEL") != std::string::npos) form->RptCbo->ListIndex(i);
    for (int i = 0; i < form->MdlCbo->ListCount(); ++i)
        if (form->MdlCbo->List(i).rfind("11:", 0) == 0) form->MdlCbo->ListIndex(i);
    ASSERT_GE(form->RptCbo->ListIndex(), 0);
    ASSERT_EQ(form->MdlCbo->List(form->MdlCbo->ListIndex()), "11:零售管理");
    form->cmdSave->Click();
    form->Unload();

    ShowPage();
    ClickModule("零售管理");
    const auto reports = Captions("Report");
    ASSERT_FALSE(reports.empty());
    // Looking at the last caption checks the place as well: a new registration goes behind the
    // reports the module already shows.
    EXPECT_EQ(reports.back(), "面板自定义报表");
}

}  // namespace
