/*
 * Builds and runs a report's filter dialog from a definition table instead of a hand-made form.
 * Build lays out the date, item and option frames and hooks up the filter-scheme control;
 * Form_Load then fills the combos, configures that control and sets the opening dates. From there
 * the control calls back: LoadScheme and SaveScheme move values between the controls and a
 * dictionary key by key, and FilterOK takes the finished scheme as the result. The caller reads
 * the outcome from the result dictionary, whose OK entry stays False until a scheme has been
 * taken.
 */
#include "report_framework/filterform.h"

#include <QFontMetrics>
#include <QGuiApplication>

#include <algorithm>
#include <array>

#include "platform/trellis/dictionary.h"
#include "platform/ui/app.h"
#include "platform/ui/comctl.h"
#include "platform/ui/filterscheme/reportfilter.h"
#include "platform/ui/small/smallcontrols.h"
#include "platform/vb/convert.h"
#include "platform/vb/dates.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"
#include "platform/vb/strings.h"
#include "report_framework/session.h"

namespace rpt {

using com::Args;
using com::Variant;

namespace {

// The design settings of the filter-scheme control on every data-driven form:
// its date and condition frames and its one visible filter page.
void DesignSettings(ui::filter::ReportFilter& f, int32_t reportID, const char* dateFrame, const char* itemFrame) {
    // The size is written out and must match the list: an entry removed without lowering the 21
    // would leave a null name for the loop below to pass on.
    const std::array<std::pair<const char*, Variant>, 21> settings = {{
        {"reportid", reportID}, {"versiontype", 2}, {"moduletype", 0},
        {"limitmindate", true}, {"autofilter", true}, {"autosave", true},
        {"filtervisible0", true}, {"filtervisible1", false}, {"filtervisible2", false},
        {"filtervisible3", false}, {"filtervisible4", false}, {"filtervisible5", false},
        {"date:control", true}, {"date:controlname", dateFrame},
        {"ccode:control", true}, {"ccode:controlname", itemFrame},
        {"period:control", false}, {"summary:control", false}, {"acode:control", false},
        {"query:control", false}, {"activetab", 0},
    }};
    for (const auto& [name, value] : settings) f.Setting(name, value);
}

}  // namespace

// Measures in the application's default font and converts pixels to twips, the unit of the form's
// layout numbers.
int FilterFormFrame::CaptionWidth(const std::string& caption) {
    return ui::PixelsToTwipsX(QFontMetrics(QGuiApplication::font()).horizontalAdvance(QString::fromStdString(caption)));
}

// ---------------------------------------------------------------- the shared frame

FilterFormFrame::FilterFormFrame(const char* name, const char* caption) : Form(name) {
    Caption(caption);
    BorderStyle(ui::vbFixedDialog);
    MinButton(false);
    MaxButton(false);
    ShowInTaskbar(false);
    StartUpPosition(ui::vbStartUpOwner);
    // The filter switch sees the keys first: Enter moves on, no apostrophe gets in.
    KeyPreview(true);
}

FilterFormFrame::~FilterFormFrame() = default;

std::string FilterFormFrame::Today() { return vb::Format(Variant(vb::Now()), "YYYY-MM-DD"); }

Variant FilterFormFrame::Result() const { return m_Result ? Variant(m_Result) : Variant::Nothing(); }

// The callbacks hold a raw this, so the control must not raise them after the form is gone.
// GetLookupInfo's last argument is dropped here, since the form's own handler has no use for it.
void FilterFormFrame::Connect(ui::filter::ReportFilter& filter) {
    filter.ResetControls = [this] { ResetControls(); };
    filter.FilterOK = [this](bool& Cancel) { FilterOK(Cancel); };
    filter.LoadScheme = [this](trellis::Dictionary& d) { LoadScheme(d); };
    filter.SaveScheme = [this](trellis::Dictionary& d) { SaveScheme(d); };
    filter.GetLookupInfo = [this](ui::Control* ctl, int& cls, std::string& cond, Variant&) {
        GetLookupInfo(ctl, cls, cond);
    };
}

// Starts the result with OK False, so a form closed without confirming reads as not confirmed. It
// has to run after DesignSettings, which turns autofilter on; here it is turned off again when the
// filter is to be shown.
void FilterFormFrame::OpenResult(ui::filter::ReportFilter& filter) {
    filter.LookupConnection = LoginConnection();
    m_Result = trellis::Dictionary::New();
    m_Result->Set("OK", false);
    if (m_ShowFilter) filter.AutoFilter(false);
}

// Reads the filter text before replacing m_Result, so an error there leaves the earlier dictionary
// in place. OK is set last, once both reads have succeeded.
void FilterFormFrame::TakeScheme(ui::filter::ReportFilter& filter, int page) {
    m_FilterString = filter.FilterText(page);
    m_Result = DictPtr(filter.GetSchemeDict());
    m_Result->Set("OK", true);
}

// ---------------------------------------------------------------- the data-driven form

FilterForm::FilterForm(const FilterFormDef& def) : FilterFormFrame(def.name, def.caption), def_(def) { Build(); }

FilterForm::~FilterForm() = default;

// Lays the form out from top to bottom in twips, with top as the running position. Each frame
// advances it by its own height plus a gap of 120, so a change to a frame's height needs the same
// change in the matching step of top.
void FilterForm::Build() {
    int top = 120;
    // DayTime shows a day-only picker like Day, but SaveKey still writes its time part; the two
    // modes differ only in what is saved.
    const bool dayOnly = def_.dateMode == DateMode::Day || def_.dateMode == DateMode::DayTime;
    const std::string pickerFormat = dayOnly ? "yyyy-MM-dd" : "yyyy-MM-dd HH:mm:ss";
    const int pickerWidth = dayOnly ? 1800 : 2400;
    fraPeriod = Placed(Add<ui::Frame>(def_.dateFrame), kFrameLeft, top, kFrameWidth, 720);
    lblPeriod = Placed(Add<ui::Label>("lblPeriod", fraPeriod), 240, 315, 900, 255);
    lblPeriod->Caption(def_.period.caption);
    auto picker = [&](const char* name, int left) {
        auto p = Placed(Add<ui::DTPicker>(name, fraPeriod), left, 255, pickerWidth, 315);
        p->Format(ui::dtpCustom);
        p->CustomFormat(pickerFormat);
        return p;
    };
    // The positions to the right follow from the picker width. With 1800 the begin picker spans
    // 1140 to 2940, the line runs from 3180 to 3660 and the end picker starts at 3900; with 2400
    // the end picker starts at 4500.
    DtpBDate = picker("DtpBDate", 1140);
    DtpBDate->Value(kStoredBeginDate);
    if (def_.period.until) {
        lblUntil = Placed(Add<ui::Label>("lblUntil", fraPeriod), 1200 + pickerWidth, 315, 840, 255);
        lblUntil->Caption(def_.period.until);
    } else {
        linUntil = Add<ui::Line>("linUntil", fraPeriod);
        linUntil->Points(1380 + pickerWidth, 412, 1860 + pickerWidth, 412);
    }
    DtpEDate = picker("DtpEDate", 2100 + pickerWidth);
    DtpEDate->Value(kStoredEndDate);
    top += 840;

    lbl = Array<ui::Label>("lbl");
    lblTo = Array<ui::Label>("lblTo");
    txtItem = Array<ui::TextBox>("txtItem");
    cmdItem = Array<ui::CommandButton>("cmdItem");
    Line2 = Array<ui::Line>("Line2");
    const int rows = int(def_.rows.size());
    // The boxes start after the longest caption, with a gap.
    int boxLeft = 1140;
    // The 240 is the caption's left edge and the 90 the gap after it. A widest caption of 1000
    // gives 1330, while one of 700 would give 1030 and so leaves the boxes at 1140.
    for (const ItemRow& row : def_.rows) boxLeft = std::max(boxLeft, 240 + CaptionWidth(row.caption) + 90);
    fraItem = Placed(Add<ui::Frame>(def_.itemFrame), kFrameLeft, top, kFrameWidth, 360 + rows * kRowHeight);
    for (int r = 0; r < rows; ++r) {
        const ItemRow& row = def_.rows[size_t(r)];
        const int y = 240 + r * kRowHeight;
        // Captions are indexed by the row's own label number, but the "至" labels below by the
        // row's position. HideRow relies on the same split.
        lbl.Add(row.label, fraItem)->Move(240, y + 45, boxLeft - 240, 255);
        lbl(row.label)->Caption(row.caption);
        int x = boxLeft;
        for (int end = 0; end < 2; ++end) {
            const int box = row.boxes[end];
            // A negative index means that the row lacks this box. A row with only an end box still
            // gets the gap and its marks, so that box starts 480 to the right of boxLeft.
            if (box < 0) continue;
            if (end == 1) {
                // The gap before the end box holds "至", a short line, or
                // both: the line first, then "至" right before the box.
                const bool dash = row.dash && row.line >= 0;
                const bool to = !dash || row.dashTo;
                if (dash)
                    Line2.Add(row.line, fraItem)
                        ->Points(x + (to ? 45 : 120), y + 157, x + (to ? 195 : 360), y + 157);
                if (to) {
                    // Both variants fit the 480 gap. With a dash, the line covers 45 to 195 and
                    // the label 255 to 480, ending where the box begins; alone, the label covers
                    // 120 to 420.
                    lblTo.Add(r, fraItem)->Move(x + (dash ? 255 : 120), y + 45, dash ? 225 : 300, 255);
                    lblTo(r)->Caption("至");
                }
                x += 480;
            }
            txtItem.Add(box, fraItem)->Move(x, y, kBoxWidth, 315);
            if (row.lookup) {
                // The button shares its box's index, which lets HideRow and GetLookupInfo treat
                // the two as a pair. It is kept out of the tab order, so Tab goes from box to box.
                cmdItem.Add(box, fraItem)->Move(x + kBoxWidth, y, 300, 315);
                cmdItem(box)->Caption("...");
                cmdItem(box)->TabStop(false);
            }
            // The 300 reserves the lookup button's width even in rows without one, which keeps the
            // end boxes of all two-box rows in one column.
            x += kBoxWidth + 300;
        }
        if (row.note) {
            auto note = Placed(Add<ui::Label>("lblNote", fraItem), x - 180, y + 45, 1200, 255);
            note->Caption(row.note);
        }
        // Without the dash flag the row's line is a separator across the frame below the row, not
        // a mark between the boxes.
        if (row.line >= 0 && !row.dash)
            Line2.Add(row.line, fraItem)->Points(240, y + 375, kFrameWidth - 240, y + 375);
    }
    // The frame's height of 360 plus its rows, and the 120 gap.
    top += 480 + rows * kRowHeight;

    if (!def_.options.empty()) {
        const int optionRows = int(def_.options.size());
        // Two options give a frame 1140 high and move top on by 1260.
        Frame1 = Placed(Add<ui::Frame>("Frame1"), kFrameLeft, top, kFrameWidth, 300 + optionRows * 420);
        int y = 240;
        for (const OptionDef& o : def_.options) {
            if (o.kind == OptionKind::Check) {
                auto check = Placed(Add<ui::CheckBox>(o.name, Frame1), 240, y, 3000, 300);
                check->Caption(o.caption);
                check->Click = [this] { OptionsChanged(); };
            } else {
                Placed(Add<ui::Label>(std::string("lbl") + o.name, Frame1), 240, y + 45, 900, 255)->Caption(o.caption);
                if (o.kind == OptionKind::Combo) {
                    auto combo = Placed(Add<ui::ComboBox>(o.name, Frame1), 1140, y, 2400, 315);
                    combo->Click = [this] { OptionsChanged(); };
                } else {
                    auto number = Placed(Add<ui::small::IntText3D>(o.name, Frame1), 1140, y, 900, 315);
                    number->Min(1);
                    number->Max(o.max);
                    number->Value(o.def);
                    number->Enabled(false);
                }
            }
            y += 420;
        }
        top += 420 + optionRows * 420;
    }

    RptFilter = Placed(Add<ui::filter::ReportFilter>(def_.filterName), kFrameLeft - 60, top, kFrameWidth + 120, kBarHeight);
    skin = Placed(Add<ui::small::Chameleon>(def_.skinName), 0, 0, 0, 0);
    // The form's height comes from the final top, so added rows or options enlarge the window by
    // themselves.
    ClientSize(kFormWidth, top + kBarHeight + kBarMargin);

    // Connected during construction, so the handlers are in place before Form_Load configures the
    // control.
    Connect(*RptFilter);
}

// Gives null when the name is unknown or belongs to another kind of control. SaveKey and LoadKey
// use the result unchecked, so a key's control must name an option of the matching kind; the same
// holds for Check and Number.
ui::ComboBox* FilterForm::Combo(std::string_view name) const {
    return dynamic_cast<ui::ComboBox*>(FindControl(name));
}

ui::CheckBox* FilterForm::Check(std::string_view name) const {
    return dynamic_cast<ui::CheckBox*>(FindControl(name));
}

ui::small::IntText3D* FilterForm::Number(std::string_view name) const {
    return dynamic_cast<ui::small::IntText3D*>(FindControl(name));
}

const OptionDef* FilterForm::Option(std::string_view name) const {
    for (const OptionDef& o : def_.options)
        if (name == o.name) return &o;
    return nullptr;
}

// Asks for the branch state only when the form has a branch row; without one the answer is False
// even at a branch.
bool FilterForm::BranchFixed() const {
    for (const ItemRow& row : def_.rows)
        if (row.branch) return ISBranch();
    return false;
}

// ---------------------------------------------------------------- load

void FilterForm::Form_Load() {
    const bool atBranch = ISBranch();
    // The lists are filled before the filter control is set up, because loading a scheme looks its
    // values up in them. At a branch, an option's branchRows replace its rows unless they are
    // empty.
    for (const OptionDef& o : def_.options)
        if (o.kind == OptionKind::Combo)
            FillCombo(Variant(Combo(o.name)), atBranch && !o.branchRows.empty() ? o.branchRows : o.rows, o.def);
    RptFilter->ReportID(m_RptID);
    DesignSettings(*RptFilter, m_RptID, def_.dateFrame, def_.itemFrame);
    OpenResult(*RptFilter);
    const std::string today = Today();
    switch (def_.dateOpen) {
    // The pickers keep the stored dates that Build gave them.
    case DateOpen::Stored: break;
    case DateOpen::Today:
        DtpBDate->Value(today);
        DtpEDate->Value(today);
        break;
    case DateOpen::DayToNow:
        DtpBDate->Value(today + " 00:00");
        DtpEDate->Value(vb::Format(Variant(vb::Now()), "YYYY-MM-DD hh:nn"));
        break;
    case DateOpen::DayToNowSecond:
        DtpBDate->Value(today + " 00:00:00");
        DtpEDate->Value(vb::Format(Variant(vb::Now()), "YYYY-MM-DD hh:nn:ss"));
        break;
    case DateOpen::NowMinute:
    // Both ends get the same text, taken from one reading of the clock, so they cannot differ by a
    // tick.
    case DateOpen::NowSecond: {
        const std::string now =
            vb::Format(Variant(vb::Now()), def_.dateOpen == DateOpen::NowMinute ? "YYYY-MM-DD hh:nn" : "YYYY-MM-DD hh:nn:ss");
        DtpBDate->Value(now);
        DtpEDate->Value(now);
        break;
    }
    }
    // The hidden rows keep their place in the layout and their controls still exist, so LoadKey
    // can go on writing to them.
    if (BranchFixed())
        for (size_t r = 0; r < def_.rows.size(); ++r)
            if (def_.rows[r].branch) HideRow(r);
    OptionsChanged();
}

void FilterForm::HideRow(size_t r) {
    const ItemRow& row = def_.rows[r];
    lbl(row.label)->Visible(false);
    // A row with no end box, or with a dash and no "至", has no such label, and touching a missing
    // array element must be avoided.
    if (lblTo.Exists(int(r))) lblTo(int(r))->Visible(false);
    if (row.line >= 0) Line2(row.line)->Visible(false);
    for (int box : row.boxes) {
        if (box < 0) continue;
        txtItem(box)->Visible(false);
        if (cmdItem.Exists(box)) cmdItem(box)->Visible(false);
    }
}

// ---------------------------------------------------------------- the control's events

void FilterForm::ResetControls() {
    const std::string today = Today();
    switch (def_.dateReset) {
    // With None the dates stay as they are, and the combo below is still reset.
    case DateReset::None: break;
    case DateReset::EndToday: DtpEDate->Value(today); break;
    case DateReset::EndLastMinute: DtpEDate->Value(today + " 23:59"); break;
    case DateReset::BothToday:
        DtpBDate->Value(today);
        DtpEDate->Value(today);
        break;
    case DateReset::WholeDay:
        DtpEDate->Value(today + " 23:59");
        DtpBDate->Value(today + " 00:00");
        break;
    }
    // An empty list has no entry 0 to select.
    if (def_.resetCombo && Combo(def_.resetCombo)->ListCount() > 0) Combo(def_.resetCombo)->ListIndex(0);
}

void FilterForm::FilterOK(bool& Cancel) {
    // A confirmation already cancelled leaves the result untouched, so OK keeps its earlier value.
    if (Cancel) return;
    try {
        TakeScheme(*RptFilter, 0);
        // Has to follow TakeScheme, which replaces m_Result; set earlier, the key would go into
        // the discarded dictionary.
        if (def_.openNewFalse) m_Result->Set("OpenNew", false);
    } catch (const vb::Error&) {
        // The error ends here and shows up only as OK False, written to whichever dictionary
        // m_Result holds at that moment.
        if (m_Result) m_Result->Set("OK", false);
    }
}

// Writes one control's value under its key, in the form that its kind asks for. Errors pass to
// SaveScheme, which decides whether they stop the save.
void FilterForm::SaveKey(trellis::Dictionary& dict, const KeyDef& k) {
    switch (k.kind) {
    case KeyKind::BeginDate:
    case KeyKind::EndDate: {
        const Variant v = (k.kind == KeyKind::BeginDate ? DtpBDate : DtpEDate)->Value();
        switch (def_.dateMode) {
        case DateMode::Day: dict.Set(k.key, vb::Format(v, "YYYY-MM-DD")); break;
        // Stores the date value itself, where the other modes store formatted text.
        case DateMode::DateTime: dict.Set(k.key, v); break;
        case DateMode::Minutes:
            // The range covers whole minutes: 10:25:40 is saved as 10:25:00 for the begin date and
            // as 10:25:59 for the end date.
            dict.Set(k.key, vb::Format(v, "YYYY-MM-DD hh:nn") + (k.kind == KeyKind::BeginDate ? ":00" : ":59"));
            break;
        case DateMode::Seconds:
        case DateMode::DayTime: dict.Set(k.key, vb::Format(v, "YYYY-MM-DD hh:nn:ss")); break;
        }
        break;
    }
    case KeyKind::BranchText:
        // At a branch the row's box is hidden, so the session's branch number is saved in place of
        // its text. Elsewhere the key is saved like plain text.
        if (BranchFixed()) {
            dict.Set(k.key, k.untrimmed ? BranchNum() : vb::Trim(BranchNum()));
            break;
        }
        [[fallthrough]];
    case KeyKind::Text: dict.Set(k.key, vb::Trim(txtItem(k.index)->Text())); break;
    case KeyKind::Combo: {
        ui::ComboBox* combo = Combo(k.control);
        // ItemData needs a selected entry. Having none raises an error, which SaveScheme handles
        // by the form's saveFailure rule.
        if (combo->ListIndex() < 0) vb::Raise(vb::errInvalidProcedureCall);
        dict.Set(k.key, Variant::Long(combo->ItemData(combo->ListIndex())));
        break;
    }
    case KeyKind::Check: dict.Set(k.key, Variant::Integer(int16_t(Check(k.control)->Value()))); break;
    case KeyKind::Number: dict.Set(k.key, Variant::Long(Number(k.control)->Value())); break;
    case KeyKind::NumberText: dict.Set(k.key, Number(k.control)->Text()); break;
    // Saves the place in the list, -1 when nothing is selected, where the Combo kind saves the
    // entry's ItemData.
    case KeyKind::Position: dict.Set(k.key, Variant::Integer(int16_t(Combo(k.control)->ListIndex()))); break;
    }
}

void FilterForm::LoadKey(trellis::Dictionary& dict, const KeyDef& def) {
    // Works on a copy, so the shared definition keeps its save key when loadKey names another key
    // to read from.
    KeyDef k = def;
    if (def.loadKey) k.key = def.loadKey;
    switch (k.kind) {
    case KeyKind::BeginDate: {
        const Variant v = dict.GetValue(k.key, "");
        // A missing key gives an empty text, which is no date, so the picker keeps its present
        // value.
        if (vb::IsDate(v)) DtpBDate->Value(v);
        break;
    }
    case KeyKind::EndDate: {
        if (!EndDateComesBack()) break;
        const Variant v = dict.GetValue(k.key, "");
        if (vb::IsDate(v)) DtpEDate->Value(v);
        break;
    }
    case KeyKind::Text:
    case KeyKind::BranchText: txtItem(k.index)->Text(dict.GetValue(k.key, "").ToString()); break;
    case KeyKind::Combo: {
        ui::ComboBox* combo = Combo(k.control);
        const OptionDef* o = Option(k.control);
        // A loadDefault of 0 counts as not given, so the option's own default is used instead.
        const int32_t missing = k.loadDefault != 0 ? k.loadDefault : o->def;
        int16_t index = FindComboIndex(Variant(combo), dict.GetValue(k.key, missing).ToLong());
        // A value the list does not offer selects the default entry, so the
        // next save writes a whole filter; or no entry, where the form says so.
        if (index < 0 && def_.comboMiss == ComboMiss::Default) {
            index = FindComboIndex(Variant(combo), o->def);
            // When the default is not in the list either, the first entry is taken; an empty list
            // keeps -1.
            if (index < 0 && combo->ListCount() > 0) index = 0;
        }
        combo->ListIndex(index);
        break;
    }
    case KeyKind::Check: Check(k.control)->Value(dict.GetValue(k.key, k.loadDefault).ToInteger()); break;
    case KeyKind::Number: Number(k.control)->Value(dict.GetValue(k.key, k.loadDefault).ToLong()); break;
    case KeyKind::NumberText: Number(k.control)->Text(dict.GetValue(k.key, k.loadDefault).ToString()); break;
    case KeyKind::Position: {
        ui::ComboBox* combo = Combo(k.control);
        int32_t index = dict.GetValue(k.key, Option(k.control)->def).ToLong();
        // A stored position 5 in a list of three falls back to the default. The default is checked
        // against the list too, and if it does not fit, the selection stays as it was.
        if (index < 0 || index >= combo->ListCount()) index = Option(k.control)->def;
        if (index >= 0 && index < combo->ListCount()) combo->ListIndex(index);
        break;
    }
    }
}

bool FilterForm::EndDateComesBack() const {
    switch (def_.period.endDate) {
    case EndDateRule::Always: return true;
    // Year-first text sorts in date order, so comparing strings is enough. The test is strict: a
    // range beginning today does not bring its end date back.
    case EndDateRule::BeginAfterToday:
        // A range that began in the past ends where the form stands (today).
        return vb::Format(DtpBDate->Value(), "YYYY-MM-DD") > Today();
    case EndDateRule::BeginAfterNow: {
        // The two moments compared as text, to the second.
        constexpr const char* kMoment = "YYYY-MM-DD  HH:mm:ss";
        return vb::Format(DtpBDate->Value(), kMoment) > vb::Format(Variant(vb::Now()), kMoment);
    }
    }
    return false;
}

void FilterForm::SaveScheme(trellis::Dictionary& dict) {
    for (const KeyDef& k : def_.keys) {
        // If the second of three keys fails, Raise passes the error on with only the first
        // written, Stop ends quietly at the same point, and Skip also writes the third.
        switch (def_.saveFailure) {
        case SaveFailure::Raise: SaveKey(dict, k); break;
        case SaveFailure::Stop:
            if (vb::TryRun([&] { SaveKey(dict, k); }).Number() != 0) return;
            break;
        case SaveFailure::Skip: vb::TryRun([&] { SaveKey(dict, k); }); break;
        }
    }
}

void FilterForm::LoadScheme(trellis::Dictionary& dict) {
    // The begin date is read before the end date, whose rule depends on it.
    for (const KeyDef& k : def_.keys)
        if (k.kind == KeyKind::BeginDate) LoadKey(dict, k);
    for (const KeyDef& k : def_.keys)
        if (k.kind != KeyKind::BeginDate) LoadKey(dict, k);
    // Called once after the last key, so it sees the loaded options together and not a half-loaded
    // form.
    OptionsChanged();
}

void FilterForm::GetLookupInfo(ui::Control* ctl, int& lItemClass, std::string& sCondition) {
    // Only members of control arrays carry an index that can be matched to a row.
    if (!ctl || !ctl->IsInArray()) return;
    const int index = ctl->Index();
    for (const ItemRow& row : def_.rows) {
        // Only the index is compared, not the array it belongs to, and the first matching row
        // wins, so box numbers must be unique across the rows.
        if (index != row.boxes[0] && index != row.boxes[1]) continue;
        // Class 0 means no lookup class: both outputs keep what the caller put in them.
        if (row.itemClass == 0) return;
        lItemClass = row.itemClass;
        if (row.condition) sCondition = row.condition;
        return;
    }
}

// ---------------------------------------------------------------- late binding

const com::Members* FilterFormFrame::GetMembers() const {
    using com::PropGet;
    using com::PropLet;
    static const com::Members m = com::MakeMembers<FilterFormFrame>({
        {"RptID", PropGet | PropLet, [](FilterFormFrame& f, Args& a) -> Variant {
             // One argument means an assignment, none a read; ShowFilter below tells them apart in
             // the same way.
             if (a.size() == 1) {
                 f.RptID(a.Value().ToLong());
                 return {};
             }
             return Variant::Long(f.RptID());
         }},
        {"ShowFilter", PropGet | PropLet, [](FilterFormFrame& f, Args& a) -> Variant {
             if (a.size() == 1) {
                 f.ShowFilter(a.Value().ToBool());
                 return {};
             }
             return f.ShowFilter();
         }},
        {"FilterString", PropGet, [](FilterFormFrame& f, Args&) -> Variant { return f.FilterString(); }},
        {"Result", PropGet | com::NoArgs, [](FilterFormFrame& f, Args&) -> Variant { return f.Result(); }},
    }, BaseMembers());
    return &m;
}

}  // namespace rpt
