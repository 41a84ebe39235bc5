#pragma once
// FrmCondition: the condition dialog of a custom report. Each T_RepFilter
// row of the report becomes a date group, an item group (from and to boxes
// with look-up buttons) or a drop-down list on the one tab "条件"; the
// entered values are kept per user and report, and the confirmed values
// become the condition dictionary and the title lines.
#include <map>
#include <string>
#include <vector>

#include "platform/ui/comctl.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace eng {

class FrmCondition : public ui::Form {
public:
    FrmCondition();
    ~FrmCondition() override;

    com::Ptr<ui::SSTab> mstFilter;
    com::Ptr<ui::CommandButton> cmdOK, cmdCacel;
    com::Ptr<ui::Label> lblProject;
    com::Ptr<ui::PictureBox> tlbProject;
    com::Ptr<ui::ListView> lvwProject;
    com::Ptr<ui::Frame> fradate, fraItem, fracmb;
    ui::ControlArray<ui::Label> lblDateFrom, lblDateTo, lblcap, lblcapt, lblcmb;
    ui::ControlArray<ui::DTPicker> DtpBDate, DtpEDate;
    ui::ControlArray<ui::TextBox> txtItemf, txtItemt;
    ui::ControlArray<ui::CommandButton> cmdItemf, cmdItemt;
    ui::ControlArray<ui::ComboBox> cmb;

    // Reads the report's definition and builds its groups; false when the
    // dialog must not be shown.
    bool InitData(std::string& sKey, std::string& sVal);
    com::Variant ReturnVal();
    com::Variant ReturnFilterTitle() const { return title_; }

    void LoadSaveValues(const std::string& section, int mode);
    com::Variant BuildReturn();
    void BuildTitle();
    void ClearControls();
    void BuildControls(const com::Variant& rows);

    // A field of a condition control's tag (SqlFragment 0 ... GroupText 4).
    std::string TagField(const ui::Control& c, int field) const;

private:
    void cmdOK_Click();
    void cmdCacel_Click();
    void LookUp(bool from, int index);
    void Form_Unload(int& Cancel) override;
    const com::Members* GetMembers() const override;

    enum class Kind { None, Date, Item, List };
    Kind ConditionKind(const ui::Control& c) const;
    std::vector<ui::Control*> ConditionControls() const;
    void SetTag(ui::Control& c, std::vector<std::string> fields);
    void Line(bool date, const std::vector<std::string>& row);
    void ListRow(const std::vector<std::string>& row);

    std::string key_, repName_, pluginSvr_, repSub_;
    com::Variant title_ = com::Variant::Nothing();
    // The fields of each tag as written: a "/" inside a definition's value
    // must not shift the fields that follow it.
    std::map<const ui::Control*, std::vector<std::string>> tags_;
    bool dateMet_ = false, itemMet_ = false;
};

}  // namespace eng
