#pragma once
// The report window's small grid dialogs: frmSetColume shows and hides the
// grid's columns, frmSetDecimal sets the decimals of total rows,
// frmFrozenColumn the number of frozen columns, frmDlg offers the print
// header and footer keywords. The caller fills the public members, shows the
// dialog modally and reads them afterwards.
#include <cstdint>
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace viewer {

class frmSetColume : public ui::Form {
public:
    frmSetColume();

    com::Variant Ledger;   // the report window's grid (Gridmere), reached late-bound
    com::Variant Header;   // the report's Header: a Trellis.Vector of ColumnRecord

    com::Ptr<ui::Label> Label1;
    com::Ptr<ui::ListBox> ColList;   // item data: the grid column
    ui::ControlArray<ui::CommandButton> Command;   // 0 确定, 1 应用, 2 取消

private:
    void Form_Load() override;
    void Form_Resize() override;
    void AddColumn(int col, const std::string& caption);
    void Apply();
};

class frmSetDecimal : public ui::Form {
public:
    frmSetDecimal();
    // The one instance that every report window of the process shares.
    static frmSetDecimal& Shared();

    int16_t QtyDecimal = 0;     // -1 automatic
    int16_t PriceDecimal = 0;   // -1 automatic

    ui::ControlArray<ui::Label> Label1, Label2;
    ui::ControlArray<ui::ComboBox> cmbQtyDecimal, cmbPricedecimal;
    com::Ptr<ui::CommandButton> cmdOK, cmdCancel;

private:
    void Form_Load() override;
};

class frmFrozenColumn : public ui::Form {
public:
    frmFrozenColumn();

    int32_t lColumnTotalNumber = 0;   // the highest count offered
    int32_t lColumnNumber = 0;        // in: the current count; out: the chosen one, -1 after cancel

    com::Ptr<ui::Label> lblNote;
    com::Ptr<ui::ComboBox> cobColNumber;
    com::Ptr<ui::CommandButton> cmdOK, cmdCancel;

private:
    void Form_Load() override;
};

class frmDlg : public ui::Form {
public:
    frmDlg();

    int32_t x = 0;         // 2 after loading, 1 after OK, 0 after cancel or unload
    std::string KeyWord;   // the chosen keyword

    com::Ptr<ui::ListBox> lstKeyWord;
    com::Ptr<ui::CommandButton> cmdOK, cmdCancel;

private:
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void Choose();
    void Cancelled();
};

}  // namespace viewer
