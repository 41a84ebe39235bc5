#pragma once
// frmSQLFilter: the keyword filter dialog of keyword reports. One grid row
// per keyword, a value cell whose kind follows the keyword's value type, a
// tick for the keywords that go into the report's title, the item look-up on
// F7 or the drop-down button, and the values kept per user and report.
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/comctl.h"
#include "platform/ui/form.h"
#include "platform/ui/grid/spread.h"

namespace eng {

class frmSQLFilter : public ui::Form {
public:
    frmSQLFilter();
    ~frmSQLFilter() override;

    com::Ptr<ui::SSTab> mstFilter;
    com::Ptr<ui::PictureBox> Picture1, picShow;
    com::Ptr<ui::Image> Drop;
    com::Ptr<ui::vaSpread> vaKeywords;
    com::Ptr<ui::CommandButton> cmdOK, cmdCacel;

    // Set before the dialog is shown.
    void SetKeywords(const com::Variant& v) { keywords_ = v; }
    std::string RptKey;
    int32_t RptID = 0;
    // "OK" True once a confirm completed.
    com::Variant m_Result = com::Variant::Nothing();
    // After a confirm: the KeywordValueRecords and the title lines.
    com::Variant Keywords() const { return keywords_; }
    com::Variant Titles() const { return titles_; }
    std::string GetItemData(const std::string& strKey);

    // The look-up of the current cell (F7 and the drop-down button).
    void LookUpActiveCell();
    // Places the drop-down button for the row the grid moved to.
    void PlaceDropButton(int newRow);

private:
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void FillGrid();
    void cmdOK_Click();
    void cmdCacel_Click();
    const com::Members* GetMembers() const override;

    com::Variant keywords_ = com::Variant::Nothing();
    com::Variant titles_ = com::Variant::Nothing();
};

// What the keyword dialog answered: its m_Result (Nothing when the dialog
// gave none), the keyword values and the title lines.
struct KeywordAnswer {
    com::Variant result = com::Variant::Nothing();
    com::Variant keywords = com::Variant::Nothing();
    com::Variant titles = com::Variant::Nothing();
};
// Shows a new keyword dialog for the keywords of a report; keep, when
// given, receives the dialog (held by the caller after it closed).
KeywordAnswer AskKeywords(const com::Variant& keywords, const std::string& key,
                          com::Ptr<frmSQLFilter>* keep = nullptr);

}  // namespace eng
