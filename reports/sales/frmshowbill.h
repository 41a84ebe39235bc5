#pragma once
// FrmShowBill: the wholesale bill picker of the wholesale bill filter form.
// Lists the wholesale bills of a date range; OK hands back the bill numbers
// of the selected rows, separated by single blanks.
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/grid/gridmere.h"

namespace salesrpt {

class FrmShowBill : public ui::Form {
public:
    FrmShowBill();

    void Startdate(const com::Variant& d) { startDate_ = d; }
    void Enddate(const com::Variant& d) { endDate_ = d; }
    const std::string& FilterBillNo() const { return filterBillNo_; }

    com::Ptr<ui::Gridmere> Ldg;
    com::Ptr<ui::CommandButton> CmdOk, CmdCancel;

    void GetBillData();
    void GetReturnString();

protected:
    void Form_Load() override;
    const com::Members* GetMembers() const override;

private:
    void Ldg_GetRowText(int row, std::string& text);
    void Accept();
    void Close();

    com::Variant startDate_, endDate_;
    std::string filterBillNo_;
    com::Variant rs_ = com::Variant::Nothing();
};

}  // namespace salesrpt
