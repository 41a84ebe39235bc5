#pragma once
// frmFind: asks for the item code the report window jumps to. The caller
// sets gbLongNumber, shows it modally and reads OK and ItemNumber.
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace viewer {

class frmFind : public ui::Form {
public:
    frmFind();

    bool OK = false;
    std::string ItemNumber;      // the confirmed code, trimmed
    bool gbLongNumber = false;   // the look-up fills the full number (True) or the short one

    com::Ptr<ui::Frame> fraInput;
    com::Ptr<ui::Label> Label4;
    com::Ptr<ui::TextBox> txtItem;
    com::Ptr<ui::CommandButton> cmdItem, cmdOK, cmdCancel;

private:
    void Form_Load() override;
    void txtItem_KeyDown(int& KeyCode, int& Shift);
    void cmdItem_Click();
    int m_Key = 0;   // the function key of the pending look-up: 0, 118 (F7) or 119 (F8)
};

}  // namespace viewer
