#pragma once
// The filter forms of the report components.
//
// FilterFormFrame is what every report filter form shares: a fixed modal
// dialog hosting the filter-scheme control, the four members the component's
// Application reads and writes (RptID, ShowFilter, FilterString, Result), the
// control's events handed to the form's handlers, and the result a load
// opens and an accepted filter fills.
//
// FilterForm is the data-driven form of the retail, sales, member and
// purchase reports: a modal form hosting the filter-scheme control
// (PAZRptFilter, or TEVRptFilter), which carries the scheme list and OK and
// Cancel and asks the form through its events. A FilterFormDef describes
// what one report's form holds:
//   - the date frame fraPeriod: DtpBDate and DtpEDate, and how their values
//     become the filter's "BDate" and "EDate" (day text, the pickers' date
//     values, or a minute range), what the form opens with and what a reset
//     puts back,
//   - the rows of the condition frame fraItem (caption, the txtItem boxes
//     with their look-up buttons, the look-up's item class and condition;
//     the branch row is hidden at a branch),
//   - the options of Frame1 (combo boxes and check boxes),
//   - the filter keys in the order the save handler writes them, each with
//     the control it comes from.
// FilterForm builds the controls from the data and handles the
// control's events. The date frame carries the form's own captions, and a
// saved end date comes back by the form's own rule (PeriodDef): most forms
// take it only when the saved range begins after today, so a range in the
// past ends where the form stands (today); some compare the begin with the
// present moment; some always take it. A saved combo value that the list
// does not offer selects the list's default entry, or, on the forms that say
// so (ComboMiss::None), leaves the list without a selection; the save handler
// then meets an error at that key, which it raises, ends on quietly, or steps
// over, as the form says (SaveFailure).
#include <cstdint>
#include <span>
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "report_framework/records.h"
#include "report_framework/reportdefs.h"
#include "report_framework/rptfunctions.h"

namespace ui::filter { class ReportFilter; }
namespace ui::small { class Chameleon; class IntText3D; }
namespace ui { class DTPicker; }

namespace rpt {

enum class DateMode {
    Day,       // pickers "yyyy-MM-dd"; keys "YYYY-MM-DD" text
    DateTime,  // pickers "yyyy-MM-dd HH:mm:ss"; keys the pickers' date values
    Minutes,   // pickers "yyyy-MM-dd HH:mm:ss"; keys "YYYY-MM-DD HH:MM:00" and "... HH:MM:59"
    Seconds,   // pickers "yyyy-MM-dd HH:mm:ss"; keys "YYYY-MM-DD HH:MM:SS" text
    DayTime,   // pickers "yyyy-MM-dd"; keys "YYYY-MM-DD HH:MM:SS" text (the time as set)
};

enum class DateOpen {
    Stored,       // the pickers keep the values stored with the form (2008-08-08 and 2008-08-24)
    Today,        // both pickers today
    DayToNow,     // today 00:00 to the current minute
    DayToNowSecond,  // today 00:00:00 to the current second
    NowMinute,    // both pickers the current minute
    NowSecond,    // both pickers the current second
};

enum class DateReset {
    None,           // a reset leaves the dates
    EndToday,       // the end picker becomes today
    EndLastMinute,  // the end picker becomes today 23:59
    BothToday,      // both pickers become today
    WholeDay,       // today 00:00 to today 23:59
};

// When a loaded scheme's end date comes back.
enum class EndDateRule {
    BeginAfterToday,  // only when the begin picker's day lies after today
    BeginAfterNow,    // only when the begin picker's moment lies after now, to the second
    Always,           // whenever the saved value is a date
};

// The date frame's captions and its end-date rule.
struct PeriodDef {
    const char* caption;   // the label before the begin picker ("日期范围")
    const char* until;     // the label before the end picker ("截至日期"); nullptr: a short line between them
    EndDateRule endDate;
};

// One row of the condition frame.
struct ItemRow {
    const char* caption;            // "分    店"
    int label;                      // the index of its lbl
    int boxes[2];                   // its txtItem indexes; boxes[1] -1 for one box
    bool lookup = true;             // look-up buttons cmdItem beside the boxes
    int32_t itemClass = 0;          // the look-up's item class (0: none)
    const char* condition = nullptr;   // the look-up's condition on x2 (nullptr: left as it came)
    const char* note = nullptr;     // a label after the box ("（包含）")
    bool branch = false;            // the branch row, hidden at a branch
    int line = -1;                  // the index of its Line2, a separator under the row (-1: none)
    bool dash = false;              // its Line2 is a short line between the boxes instead, in place of "至"
    bool dashTo = false;            // with dash: "至" stays too, between the short line and the end box
};

// A saved combo value that the list does not offer.
enum class ComboMiss {
    Default,   // selects the list's default entry
    None,      // leaves the list without a selection (index -1)
};

// An error while the save handler writes the keys.
enum class SaveFailure {
    Raise,   // reaches whoever raised the event
    Stop,    // ends the handler quietly: the keys after it stay unwritten
    Skip,    // the key stays unwritten, the others are written
};

enum class OptionKind { Combo, Check, Number };

// One option of Frame1.
struct OptionDef {
    OptionKind kind;
    const char* name;                        // "cboGroup", "chkShowSumOnly", "itClassLevel"
    const char* caption;                     // the check box's caption, or the label before the control
    std::span<const ComboRow> rows = {};
    int32_t def = 0;                         // the combo's default item data; the number box's value
    std::span<const ComboRow> branchRows = {};   // the combo's rows at a branch (empty: rows)
    int32_t max = 0;                         // the number box's maximum (its minimum is 1)
};

enum class KeyKind {
    BeginDate,   // DtpBDate by the form's DateMode
    EndDate,     // DtpEDate by the form's DateMode
    Text,        // txtItem(index), trimmed
    BranchText,  // txtItem(index); at a branch the branch's own number
    Combo,       // the item data of the selected entry of the option control
    Check,       // the option check box's value (16-bit); read back with loadDefault
    Number,      // the option number box's value (32-bit); read back with loadDefault
    NumberText,  // the option number box's text; read back with loadDefault
    Position,    // the position of the option combo's selected entry (16-bit, -1 none);
                 // a saved position the list lacks selects the entry at the option's default
};

struct KeyDef {
    const char* key;
    KeyKind kind;
    int index = -1;                 // txtItem index
    const char* control = nullptr;  // Combo, Check: the option's name
    int32_t loadDefault = 0;        // Check: the value when the scheme lacks the key; Combo: the
                                    // same when not 0 (0: the option's default)
    bool untrimmed = false;         // BranchText: the branch number as the session holds it
    const char* loadKey = nullptr;  // the key a scheme is read back from (nullptr: key)
};

struct FilterFormDef {
    const char* name;              // "frmFilter10818"
    const char* caption;           // the form's caption ("" none)
    const char* filterName;        // "PAZRptFilter" or "TEVRptFilter"
    const char* skinName;          // "cmlVELD" or "Chameleon1"
    DateMode dateMode;
    DateOpen dateOpen;
    DateReset dateReset;
    PeriodDef period;
    std::span<const ItemRow> rows;
    std::span<const OptionDef> options;
    std::span<const KeyDef> keys;
    const char* resetCombo = nullptr;        // a reset selects the first entry of this combo
    bool openNewFalse = false;               // OK adds "OpenNew" = False
    const char* dateFrame = "fraPeriod";     // the frames the filter-scheme control names
    const char* itemFrame = "fraItem";
    ComboMiss comboMiss = ComboMiss::Default;
    SaveFailure saveFailure = SaveFailure::Raise;
};

// The dates the pickers hold until the form's code or a scheme sets them.
inline constexpr const char* kStoredBeginDate = "2008-08-08 00:00:00";
inline constexpr const char* kStoredEndDate = "2008-08-24 00:00:00";

// The frame shared by every report filter form.
class FilterFormFrame : public ui::Form {
public:
    FilterFormFrame(const char* name, const char* caption);
    ~FilterFormFrame() override;

    int32_t RptID() const { return m_RptID; }
    void RptID(int32_t v) { m_RptID = v; }
    bool ShowFilter() const { return m_ShowFilter; }
    void ShowFilter(bool v) { m_ShowFilter = v; }
    const std::string& FilterString() const { return m_FilterString; }
    com::Variant Result() const;

    // Geometry of the forms, in twips.
    static constexpr int kFormWidth = 7440;
    static constexpr int kFrameLeft = 120;
    static constexpr int kFrameWidth = kFormWidth - 2 * kFrameLeft;
    static constexpr int kRowHeight = 420;
    static constexpr int kBoxWidth = 1980;
    static constexpr int kBarHeight = 480;
    // Below the bar of buttons, so they stand clear of the window's edge.
    static constexpr int kBarMargin = 120;
    // The width of a caption, in twips, in the dialogs' font.
    static int CaptionWidth(const std::string& caption);

protected:
    const com::Members* GetMembers() const override;

    // The filter-scheme control's events.
    virtual void ResetControls() = 0;
    virtual void FilterOK(bool& Cancel) = 0;
    virtual void LoadScheme(trellis::Dictionary& dict) = 0;
    virtual void SaveScheme(trellis::Dictionary& dict) = 0;
    virtual void GetLookupInfo(ui::Control* ctl, int& lItemClass, std::string& sCondition) = 0;

    // Hands the control's events to the handlers above.
    void Connect(ui::filter::ReportFilter& filter);
    // At load: the look-up connection, a result that is not OK, and no
    // automatic filtering when the form is shown to be filtered.
    void OpenResult(ui::filter::ReportFilter& filter);
    // An accepted filter: the text of a filter page and the scheme as the
    // result, "OK" True.
    void TakeScheme(ui::filter::ReportFilter& filter, int page);

    // Today as "YYYY-MM-DD".
    static std::string Today();
    template <class T>
    static com::Ptr<T> Placed(com::Ptr<T> c, int left, int top, int width, int height) {
        c->Move(left, top, width, height);
        return c;
    }

    int32_t m_RptID = 0;
    bool m_ShowFilter = false;
    std::string m_FilterString;
    DictPtr m_Result;
};

class FilterForm : public FilterFormFrame {
public:
    explicit FilterForm(const FilterFormDef& def);
    ~FilterForm() override;

    const FilterFormDef& Def() const { return def_; }

    com::Ptr<ui::filter::ReportFilter> RptFilter;   // named by the definition
    com::Ptr<ui::Frame> fraPeriod, fraItem, Frame1;
    com::Ptr<ui::DTPicker> DtpBDate, DtpEDate;
    com::Ptr<ui::Label> lblPeriod, lblUntil;   // lblUntil null where a short line stands between the pickers
    com::Ptr<ui::Line> linUntil;
    ui::ControlArray<ui::Label> lbl, lblTo;
    ui::ControlArray<ui::TextBox> txtItem;
    ui::ControlArray<ui::CommandButton> cmdItem;
    ui::ControlArray<ui::Line> Line2;
    com::Ptr<ui::small::Chameleon> skin;
    // An option control by name (null when the form has none of that name).
    ui::ComboBox* Combo(std::string_view name) const;
    ui::CheckBox* Check(std::string_view name) const;
    ui::small::IntText3D* Number(std::string_view name) const;

protected:
    void Form_Load() override;

    void ResetControls() override;
    void FilterOK(bool& Cancel) override;
    void LoadScheme(trellis::Dictionary& dict) override;
    void SaveScheme(trellis::Dictionary& dict) override;
    void GetLookupInfo(ui::Control* ctl, int& lItemClass, std::string& sCondition) override;

    bool BranchFixed() const;
    // Whether a loaded scheme's end date comes back, by the form's rule and
    // the begin date now on the form.
    bool EndDateComesBack() const;
    // Hides a row of the condition frame: its label, boxes, look-up buttons
    // and separator.
    void HideRow(size_t row);
    // The options changed (loaded, clicked, read from a scheme): a form whose
    // controls depend on each other puts their states right.
    virtual void OptionsChanged() {}

private:
    void Build();
    void SaveKey(trellis::Dictionary& dict, const KeyDef& k);
    void LoadKey(trellis::Dictionary& dict, const KeyDef& k);
    const OptionDef* Option(std::string_view name) const;

    const FilterFormDef& def_;
};

// The names of the form tables, with the report tables' names.
namespace defs {
using rpt::DateMode;
using rpt::DateOpen;
using rpt::ComboMiss;
using rpt::DateReset;
using rpt::EndDateRule;
using rpt::FilterForm;
using rpt::FilterFormDef;
using rpt::ItemRow;
using rpt::KeyDef;
using rpt::KeyKind;
using rpt::OptionDef;
using rpt::OptionKind;
using rpt::PeriodDef;
using rpt::SaveFailure;
}  // namespace defs

}  // namespace rpt
