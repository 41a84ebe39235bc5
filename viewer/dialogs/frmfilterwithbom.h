#pragma once
// frmFilterWithBOM: narrows a report to the batches of one configured item
// (ERP class 7) under one customer BOM (type 3). The caller may preset
// ItemNumber, ItemID and ISPZL, shows it modally and, when OK is True, reads
// ItemID and VectBatch.
#include <cstdint>
#include <string>

#include "platform/trellis/vector.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace viewer {

class frmFilterWithBOM : public ui::Form {
public:
    frmFilterWithBOM();

    int32_t ItemID = 0;
    bool ISPZL = false;        // the item code was found as a configured item
    std::string ItemNumber;    // in: the code shown at load; out: the code picked with the look-up
    com::Ptr<trellis::Vector> VectBatch = trellis::Vector::New();   // the batch numbers found
    bool OK = false;           // at least one batch was found
    bool gbLongNumber = false;   // not used: the look-up always fills the full number

    com::Ptr<ui::Frame> fraInput;
    com::Ptr<ui::Label> lblItem, lblBOM;
    com::Ptr<ui::TextBox> txtItem, txtBOM;
    com::Ptr<ui::CommandButton> cmdItem, cmdBOM, cmdOK, cmdCancel;

private:
    void Form_Load() override;
    void Form_KeyPress(int& KeyAscii) override;
    void cmdItem_Click();
    void cmdBOM_Click();
    void cmdOK_Click();
    void txtItem_Validate(bool& Cancel);
    void txtBOM_Validate(bool& Cancel);
    // The checks against the account set; each gives its message or "".
    std::string CheckItem();
    std::string CheckBOM();
    int32_t m_BomID = 0;   // FInterID of the BOM last confirmed
};

}  // namespace viewer
