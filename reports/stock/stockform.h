#pragma once
// The shape every stock filter form shares, driven by the form's data.
//
// A stock filter form is a modal form hosting the filter-scheme control
// TEVRptFilter, which carries the scheme list and OK and Cancel and asks the
// form through its events. A FormDef describes what one report's form holds:
//   - the date frame: frmPeriod ("即时库存" and the stock date), frmDate (a
//     begin and an end date) or none,
//   - the rows of the condition frame frmCondition (caption, one box or a
//     range of two, look-up buttons, and the base-data class and condition
//     the look-up of the boxes uses),
//   - the display switches of Frame3 (or the frame the form names), the
//     level summary of Frame4 and 304's period option,
//   - the filter keys in the order SaveScheme writes them (and, where it
//     differs, the order LoadScheme reads them), each with the control it
//     comes from and how its value is written and read back.
// StockFilterForm builds the controls from the data and handles the
// control's events and the dependent enabling of its own controls. A form
// with a behaviour of its own derives from it.
//
// At a branch the forms that fix the branch range hide it and send the
// branch's own number for both ends; a scheme saved elsewhere does not widen
// it when loaded. Date keys are restored whenever the saved value is a date,
// end dates included.
#include <cstdint>
#include <span>
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "report_framework/filterform.h"
#include "report_framework/records.h"

namespace ui::filter { class ReportFilter; }
namespace ui::small { class IntText3D; class Chameleon; }
namespace ui { class DTPicker; }

namespace stockrpt {

// One row of the condition frame.
struct ConditionRow {
    const char* caption;                      // "商品编码"
    bool range;                               // two boxes with "至" between them
    bool lookup;                              // look-up buttons after the boxes
    const char* note = nullptr;               // a label after the box ("(包含)")
    int32_t itemClass = 0;                    // the look-up's item class; 0 leaves the arguments as they came
    const char* condition = nullptr;          // the look-up's condition on x2 (nullptr: left as it came)
    std::string (*conditionFn)() = nullptr;   // a condition that depends on the session
    int boxes[2] = {-1, -1};                  // the txtItem indexes of the boxes; -1: the next in order
};

// One display switch of Frame3.
struct SwitchDef {
    const char* name;            // "chkByStock"
    const char* caption;         // "按仓库展开"
    bool clearedByReset = true;  // ResetControls clears it
};

// How a filter key is written from its control and read back.
enum class KeyKind {
    Date,        // date picker: "YYYY-MM-DD"; read back only when the saved value is a date
    EndDate,     // the range's end picker: as Date, read back only while the begin date on the form
                 // (restored just before, or kept) is later than today
    Text,        // text box: trimmed text; read back with the default ""
    BranchText,  // a box of the branch range: at a branch, where the form fixes the range, the branch number
    Check,       // check box: Value (Integer 0 or 1); read back with the default 0
    LevelBase,   // the level-base combo: ItemData of the selected entry; read back through its item data (default 1)
    DisLevel,    // the display-level box: its text; read back into its value (default 1)
    PeriodDays,  // 304's day box: its value (Long); read back as text when the period option is ticked, else "30"
    Custom,      // written and read by the form's own code (SaveCustomKey, LoadCustomKey); control may be null
};

struct KeyDef {
    const char* key;
    KeyKind kind;
    const char* control;      // the control's name ("txtItem", "chkStock" ...)
    int index = -1;           // the element of a control array
    const char* loadKey = nullptr;   // the key LoadScheme asks for, when it is spelt otherwise
};

enum class DateFrame {
    None,
    Stock,   // frmPeriod: chkStock "即时库存" and the stock date DtpBDate
    Range,   // frmDate: DtpBDate and DtpEDate with the form's captions ("起始日期", "截至日期")
};

struct FormDef {
    const char* name;                        // "frmFilter302"
    const char* designReportID;              // the control's design setting "reportid"
    const char* skinName;                    // the skin control ("cmlVELD", "Chameleon1")
    DateFrame dateFrame;
    std::span<const ConditionRow> rows;
    std::span<const SwitchDef> switches;
    bool levelFrame;                         // Frame4: chkByLevel, chkDisSumOnly, cboLevelBase, intDisLevel
    bool periodOption;                       // Chkperiod and PeriodDay
    bool fixesBranchAtBranch;                // the first row is the branch range, hidden and fixed at a branch
    std::span<const KeyDef> saveKeys;
    std::span<const KeyDef> loadKeys = {};   // empty: the order of saveKeys
    bool skinAttach = false;                 // the form hands itself to the skin control at load
    bool writesOpenNew = true;               // FilterOK adds "OpenNew"
    const char* switchFrame = "Frame3";      // the frame of the display switches
    const char* conditionFrame = "frmCondition";
    const char* dateFrameName = nullptr;     // the date frame the control names; nullptr: frmDate or frmPeriod
    const char* dateCaption = "起始日期";     // a range's label before the begin picker
    const char* dateUntil = "截至日期";       // its label before the end picker; nullptr: a short line between them
};

class StockFilterForm : public rpt::FilterFormFrame {
public:
    explicit StockFilterForm(const FormDef& def);
    ~StockFilterForm() override;

    const FormDef& Def() const { return def_; }

    // The controls (those the form's data asks for; others stay null).
    com::Ptr<ui::filter::ReportFilter> TEVRptFilter;
    com::Ptr<ui::Frame> frmPeriod, frmDate, frmCondition, Frame3, Frame4;
    com::Ptr<ui::CheckBox> chkStock, chkByLevel, chkDisSumOnly, Chkperiod;
    com::Ptr<ui::DTPicker> DtpBDate, DtpEDate;
    com::Ptr<ui::Label> Label1, Label2, Label3, Label4;
    com::Ptr<ui::Line> linUntil;   // between a range's pickers where no label stands there
    ui::ControlArray<ui::Label> lbl, lbl2;
    ui::ControlArray<ui::TextBox> txtItem;
    ui::ControlArray<ui::CommandButton> cmdItem;
    ui::ControlArray<ui::Line> Line2;
    com::Ptr<ui::ComboBox> cboLevelBase;
    com::Ptr<ui::small::IntText3D> intDisLevel, PeriodDay;
    com::Ptr<ui::small::Chameleon> skin;
    // A display switch by name (null when the form has none of that name).
    ui::CheckBox* Switch(std::string_view name) const;
    // The first txtItem index of a condition row.
    int RowIndex(int row) const;
    // The txtItem index of a box (end 0 or 1) of a condition row.
    int BoxIndex(int row, int end) const;

protected:
    void Form_Load() override;
    void Form_Activate() override;

    // The filter-scheme control's events.
    void ResetControls() override;
    void FilterOK(bool& Cancel) override;
    void LoadScheme(trellis::Dictionary& dict) override;
    void SaveScheme(trellis::Dictionary& dict) override;
    void GetLookupInfo(ui::Control* ctl, int& lItemClass, std::string& sCondition) override;

    // Keys of the kind Custom: a form with such keys overrides these.
    virtual void SaveCustomKey(trellis::Dictionary& dict, const KeyDef& k) { (void)dict; (void)k; }
    virtual void LoadCustomKey(trellis::Dictionary& dict, const KeyDef& k) { (void)dict; (void)k; }

    void RefreshControlStates();
    virtual void FillLevelBaseCombo();
    // The level base whose display level the user picks (the goods class).
    virtual int32_t ClassLevelBase() const { return 1; }
    void RefreshDisplayLevel();
    // Makes room for a frame of the form's own below the others, above the
    // filter-scheme control; gives the frame's top.
    int AddBand(int height);
    // The form fixes the branch range and runs at a branch.
    bool BranchFixed() const;

    bool m_bLayoutChanged = false;

private:
    void Build();
    int BuildDateFrame(int top);
    const char* DateFrameName() const;
    void BuildConditionRows();
    void SaveKey(trellis::Dictionary& dict, const KeyDef& k);
    void LoadKey(trellis::Dictionary& dict, const KeyDef& k);
    ui::Control* KeyControl(const KeyDef& k) const;

    const FormDef& def_;
};

// Look-up conditions that depend on the session.
std::string OwnBranchWarehouses();      // at a branch its own warehouses, else every warehouse
std::string OtherBranches();            // every branch but the user's own
std::string NotOwnBranchWarehouses();   // every entry whose parent is not the user's own branch

}  // namespace stockrpt
