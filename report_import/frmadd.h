#pragma once
// frmAdd, "自定义报表维护": lists the imported custom reports and the reports
// registered as menu functions, registers a report in a module and removes
// registered reports from the menu or completely.
#include <memory>
#include <string>

#include "platform/ui/comctl.h"
#include "platform/ui/commondialog.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/grid/spread.h"
#include "report_import/clsimport.h"
#include "report_import/editions.h"

namespace report_import {

// Fills the combo box of imported reports from T_RepList.
class ClsLyrReport {
public:
    void RptCbo(ui::ComboBox* combo) { combo_ = combo; }
    void FillRptComboBox();

private:
    ui::ComboBox* combo_ = nullptr;
};

class frmAdd : public ui::Form {
public:
    frmAdd();
    ~frmAdd() override;

    // Prepares the form for the account set: connection, definition tables,
    // edition object. Always true.
    bool Init(const std::string& sConnStr);
    bool HasChanged() const;
    IClsReportInterface* EditionObject() const { return edition_.get(); }

    com::Ptr<ui::SSTab> SSTab1;
    com::Ptr<ui::Frame> fraTable, fraAddRpt, fraList;
    ui::ControlArray<ui::Label> lblLabels;
    com::Ptr<ui::Label> lblCaption, Label1, Label2;
    com::Ptr<ui::TextBox> txtAIS;
    com::Ptr<ui::CommandButton> cmdOpen, CmdImport, cmdSave, cmdRefresh, cmdExit;
    ui::ControlArray<ui::CommandButton> cmdDelete;
    com::Ptr<ui::CommonDialog> dlgX;
    com::Ptr<ui::ComboBox> RptCbo, MdlCbo;
    com::Ptr<ui::vaSpread> fpReport;

private:
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void SetUpGrid();
    void CmdImport_Click();
    void cmdSave_Click();
    void cmdRefresh_Click();
    void cmdDelete_Click(int index);

    std::unique_ptr<ClsLyrReport> lyr_;
    std::unique_ptr<IClsReportInterface> edition_;
    com::Ptr<clsImport> import_;
};

}  // namespace report_import
