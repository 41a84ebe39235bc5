#include "reports/stock/stockform.h"

#include <algorithm>
#include <array>

#include "platform/trellis/dictionary.h"
#include "platform/ui/comctl.h"
#include "platform/ui/filterscheme/reportfilter.h"
#include "platform/ui/small/smallcontrols.h"
#include "platform/vb/convert.h"
#include "platform/vb/dates.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"
#include "platform/vb/strings.h"
#include "report_framework/rptfunctions.h"
#include "report_framework/session.h"

namespace stockrpt {

using com::Variant;

namespace {

constexpr const char* kDateFormat = "YYYY-MM-DD";
// The design settings that the filter-scheme control carries on every
// stock filter form: its date and condition frames, its one filter item.
void DesignSettings(ui::filter::ReportFilter& f, const char* reportID, const char* dateFrame,
                    const char* conditionFrame) {
    const std::array<std::pair<const char*, Variant>, 33> settings = {{
        {"activetab", 0}, {"reportid", reportID}, {"paytypeid", 0}, {"versiontype", 2}, {"moduletype", 0},
        {"limitmindate", true}, {"autofilter", true}, {"autosave", true},
        {"filtervisible0", true}, {"filtervisible1", false}, {"filtervisible2", false},
        {"filtervisible3", false}, {"filtervisible4", false}, {"filtervisible5", false},
        {"date:control", true}, {"date:controlname", dateFrame},
        {"ccode:control", true}, {"ccode:controlname", conditionFrame},
        {"period:control", false}, {"period:controlname", ""}, {"summary:control", false},
        {"summary:controlname", ""}, {"acode:control", false}, {"acode:controlname", ""},
        {"query:control", false}, {"query:controlname", ""},
        {"filteritems", "filteritem1"}, {"filteritem1:name", "FNumber"}, {"filteritem1:caption", "商品编码"},
        {"filteritem1:datatype", 8}, {"filteritem1:basedata", true}, {"filteritem1:basedataid", 4},
        {"filteritem1:f7view", true},
    }};
    for (const auto& [name, value] : settings) f.Setting(name, value);
}

}  // namespace

// ---------------------------------------------------------------- look-up conditions

std::string OwnBranchWarehouses() {
    return rpt::ISBranch() ? "x2.FParentID= " + rpt::BranchID() : " x2.FParentID>0 ";
}

std::string OtherBranches() { return " x2.FParentID=0 and x2.FItemID<>" + rpt::BranchID(); }

std::string NotOwnBranchWarehouses() { return "x2.FParentID<> " + rpt::BranchID(); }

// ---------------------------------------------------------------- building the form

StockFilterForm::StockFilterForm(const FormDef& def) : FilterFormFrame(def.name, "过滤条件"), def_(def) { Build(); }

StockFilterForm::~StockFilterForm() = default;

void StockFilterForm::Build() {
    int top = BuildDateFrame(120);

    const int rows = int(def_.rows.size());
    frmCondition = Placed(Add<ui::Frame>(def_.conditionFrame), kFrameLeft, top, kFrameWidth, 360 + rows * kRowHeight);
    BuildConditionRows();
    top += 480 + rows * kRowHeight;

    if (!def_.switches.empty() || def_.periodOption) {
        const int switchRows = int(def_.switches.size() + 1) / 2 + (def_.periodOption ? 1 : 0);
        Frame3 = Placed(Add<ui::Frame>(def_.switchFrame), kFrameLeft, top, kFrameWidth, 300 + switchRows * 360);
        int k = 0;
        for (const SwitchDef& s : def_.switches) {
            auto c = Placed(Add<ui::CheckBox>(s.name, Frame3), 240 + (k % 2) * 3360, 240 + (k / 2) * 360, 3120, 300);
            c->Caption(s.caption);
            ++k;
        }
        if (def_.periodOption) {
            const int y = 240 + (int(def_.switches.size() + 1) / 2) * 360;
            Chkperiod = Placed(Add<ui::CheckBox>("Chkperiod", Frame3), 240, y, 2160, 300);
            Chkperiod->Caption("显示有效期至在最近");
            PeriodDay = Placed(Add<ui::small::IntText3D>("PeriodDay", Frame3), 2400, y - 15, 900, 315);
            PeriodDay->Min(1);
            PeriodDay->Max(500);
            PeriodDay->Value(1);
            Label3 = Placed(Add<ui::Label>("Label3", Frame3), 3360, y + 45, 1200, 255);
            Label3->Caption("天的商品");
        }
        top += 420 + switchRows * 360;
    }

    if (def_.levelFrame) {
        Frame4 = Placed(Add<ui::Frame>("Frame4"), kFrameLeft, top, kFrameWidth, 1080);
        chkByLevel = Placed(Add<ui::CheckBox>("chkByLevel", Frame4), 240, 240, 3000, 300);
        chkByLevel->Caption("按类汇总");
        chkDisSumOnly = Placed(Add<ui::CheckBox>("chkDisSumOnly", Frame4), 3600, 240, 3000, 300);
        chkDisSumOnly->Caption("仅显示汇总行");
        Label3 = Placed(Add<ui::Label>("Label3", Frame4), 240, 705, 900, 255);
        Label3->Caption("汇总依据");
        cboLevelBase = Placed(Add<ui::ComboBox>("cboLevelBase", Frame4), 1140, 660, 1980, 315);
        Label4 = Placed(Add<ui::Label>("Label4", Frame4), 3600, 705, 900, 255);
        Label4->Caption("显示级别");
        intDisLevel = Placed(Add<ui::small::IntText3D>("intDisLevel", Frame4), 4500, 660, 900, 315);
        intDisLevel->Min(1);
        intDisLevel->Max(5);
        intDisLevel->Value(1);
        intDisLevel->Enabled(false);
        top += 1200;
    }

    TEVRptFilter = Placed(Add<ui::filter::ReportFilter>("TEVRptFilter"), kFrameLeft - 60, top, kFrameWidth + 120, kBarHeight);
    DesignSettings(*TEVRptFilter, def_.designReportID, DateFrameName(), def_.conditionFrame);
    skin = Placed(Add<ui::small::Chameleon>(def_.skinName), 0, 0, 0, 0);
    ClientSize(kFormWidth, top + kBarHeight + kBarMargin);

    Connect(*TEVRptFilter);

    // How the controls depend on each other, where the form has both ends.
    ui::CheckBox* unused = Switch("chkDisUnusedGoods");
    ui::CheckBox* zero = Switch("chkDisZeroStock");
    ui::CheckBox* negative = Switch("ChkOnlyDisNegative");
    if (chkStock && DtpBDate) chkStock->Click = [this] { DtpBDate->Enabled(chkStock->Value() == 0); };
    // Retired goods are shown only together with zero stock.
    if (unused && zero)
        unused->Click = [unused, zero] {
            const bool on = unused->Value() == 1;
            zero->Value(on ? 1 : 0);
            zero->Enabled(!on);
        };
    // Negative stock alone leaves out zero stock and grouping.
    if (zero && negative) zero->Click = [zero, negative] { if (zero->Value() == 1) negative->Value(0); };
    if (negative)
        negative->Click = [this, negative, zero] {
            if (negative->Value() != 1) return;
            if (zero) zero->Value(0);
            if (chkByLevel) chkByLevel->Value(0);
        };
    if (chkByLevel)
        chkByLevel->Click = [this, negative] {
            RefreshControlStates();
            if (negative && chkByLevel->Value() == 1) negative->Value(0);
            m_bLayoutChanged = true;
        };
    if (cboLevelBase) {
        cboLevelBase->Click = [this] { RefreshDisplayLevel(); };
        cboLevelBase->Change = [this] { m_bLayoutChanged = true; };
    }
}

int StockFilterForm::BuildDateFrame(int top) {
    auto picker = [this](const char* name, const com::Ptr<ui::Frame>& frame, int left) {
        auto p = Placed(Add<ui::DTPicker>(name, frame), left, 255, 1800, 315);
        p->Format(ui::dtpCustom);
        p->CustomFormat("yyyy-MM-dd");
        return p;
    };
    switch (def_.dateFrame) {
    case DateFrame::None: return top;
    case DateFrame::Stock:
        frmPeriod = Placed(Add<ui::Frame>("frmPeriod"), kFrameLeft, top, kFrameWidth, 720);
        chkStock = Placed(Add<ui::CheckBox>("chkStock", frmPeriod), 240, 270, 1400, 300);
        chkStock->Caption("即时库存");
        chkStock->Value(1);
        Label1 = Placed(Add<ui::Label>("Label1", frmPeriod), 1900, 315, 900, 255);
        Label1->Caption("截至日期");
        DtpBDate = picker("DtpBDate", frmPeriod, 2820);
        break;
    case DateFrame::Range:
        frmDate = Placed(Add<ui::Frame>(DateFrameName()), kFrameLeft, top, kFrameWidth, 720);
        Label1 = Placed(Add<ui::Label>("Label1", frmDate), 240, 315, 900, 255);
        Label1->Caption(def_.dateCaption);
        DtpBDate = picker("DtpBDate", frmDate, 1140);
        if (def_.dateUntil) {
            Label2 = Placed(Add<ui::Label>("Label2", frmDate), 3600, 315, 900, 255);
            Label2->Caption(def_.dateUntil);
        } else {
            linUntil = Add<ui::Line>("linUntil", frmDate);
            linUntil->Points(3300, 412, 4200, 412);
        }
        DtpEDate = picker("DtpEDate", frmDate, 4500);
        break;
    }
    return top + 840;
}

void StockFilterForm::BuildConditionRows() {
    lbl = Array<ui::Label>("lbl");
    lbl2 = Array<ui::Label>("lbl2");
    txtItem = Array<ui::TextBox>("txtItem");
    cmdItem = Array<ui::CommandButton>("cmdItem");
    Line2 = Array<ui::Line>("Line2");
    int ranges = 0;
    for (size_t r = 0; r < def_.rows.size(); ++r) {
        const ConditionRow& row = def_.rows[r];
        const int y = 240 + int(r) * kRowHeight;
        lbl.Add(int(r), frmCondition)->Move(240, y + 45, 900, 255);
        lbl(int(r))->Caption(row.caption);
        int x = 1140;
        for (int end = 0; end < (row.range ? 2 : 1); ++end) {
            if (end == 1) {
                lbl2.Add(ranges, frmCondition)->Move(x + 120, y + 45, 300, 255);
                lbl2(ranges)->Caption("至");
                x += 480;
            }
            const int box = BoxIndex(int(r), end);
            txtItem.Add(box, frmCondition)->Move(x, y, kBoxWidth, 315);
            if (row.lookup) {
                cmdItem.Add(box, frmCondition)->Move(x + kBoxWidth, y, 300, 315);
                cmdItem(box)->Caption("...");
                cmdItem(box)->TabStop(false);
            }
            x += kBoxWidth + 300;
        }
        if (row.range) ++ranges;
        if (row.note) {
            // "Label2" on the forms whose date frame does not already use the name.
            auto note = Placed(Add<ui::Label>(Label2 ? "lblNote" : "Label2", frmCondition), x - 180, y + 45, 900, 255);
            note->Caption(row.note);
            if (!Label2) Label2 = note;
        }
        // The lines under the first rows; the first belongs to the branch row.
        if (r < 3) Line2.Add(int(r) + 1, frmCondition)->Points(240, y + 375, kFrameWidth - 240, y + 375);
    }
}

ui::CheckBox* StockFilterForm::Switch(std::string_view name) const {
    return dynamic_cast<ui::CheckBox*>(FindControl(name));
}

int StockFilterForm::RowIndex(int row) const { return BoxIndex(row, 0); }

int StockFilterForm::BoxIndex(int row, int end) const {
    if (row < int(def_.rows.size()) && def_.rows[row].boxes[end] >= 0) return def_.rows[row].boxes[end];
    int box = 0;
    for (int r = 0; r < row && r < int(def_.rows.size()); ++r) box += def_.rows[r].range ? 2 : 1;
    return box + end;
}

const char* StockFilterForm::DateFrameName() const {
    if (def_.dateFrameName) return def_.dateFrameName;
    return def_.dateFrame == DateFrame::Range ? "frmDate" : "frmPeriod";
}

int StockFilterForm::AddBand(int height) {
    const int top = TEVRptFilter->Top();
    TEVRptFilter->Top(top + height + 120);
    ClientSize(kFormWidth, TEVRptFilter->Top() + kBarHeight + kBarMargin);
    return top;
}

bool StockFilterForm::BranchFixed() const { return def_.fixesBranchAtBranch && rpt::ISBranch(); }

// ---------------------------------------------------------------- load and activation

void StockFilterForm::Form_Load() {
    // The stock date starts at day 0, a range at today; ResetControls and
    // LoadScheme put the dates the user sees.
    if (def_.dateFrame == DateFrame::Stock) DtpBDate->Value(vb::Format(Variant(0), kDateFormat));
    if (def_.dateFrame == DateFrame::Range) {
        DtpBDate->Value(Today());
        DtpEDate->Value(Today());
    }
    if (cboLevelBase) FillLevelBaseCombo();
    TEVRptFilter->ReportID(m_RptID);
    OpenResult(*TEVRptFilter);
    if (PeriodDay) PeriodDay->Text("30");
    if (BranchFixed()) {
        for (ui::Control* c : std::initializer_list<ui::Control*>{lbl(0), txtItem(0), txtItem(1), Switch("chkByBranch"),
                                                                   Line2.Exists(1) ? Line2(1) : nullptr})
            if (c) c->Visible(false);
        for (int i : {0, 1}) {
            if (cmdItem.Exists(i)) cmdItem(i)->Visible(false);
            txtItem(i)->Text(rpt::BranchNum());
        }
    }
    if (def_.skinAttach) com::Call(Variant(skin), "AttachForm", Variant(static_cast<com::Object*>(this)));
}

void StockFilterForm::Form_Activate() { RefreshControlStates(); }

void StockFilterForm::FillLevelBaseCombo() {
    static const rpt::ComboRow kHeadOffice[] = {
        {5, "分店", 7}, {1, "商品类别", 7}, {2, "仓库", 7}, {3, "供应商", 7}, {4, "品牌", 7}};
    static const rpt::ComboRow kBranch[] = {{1, "商品类别", 7}, {2, "仓库", 7}, {3, "供应商", 7}, {4, "品牌", 7}};
    if (rpt::ISBranch()) rpt::FillCombo(Variant(cboLevelBase), kBranch, 0);
    else rpt::FillCombo(Variant(cboLevelBase), kHeadOffice, 0);
}

void StockFilterForm::RefreshControlStates() {
    vb::StepRunner steps;
    if (chkStock && DtpBDate) steps.Step([&] { DtpBDate->Enabled(chkStock->Value() == 0); });
    if (chkByLevel) {
        steps.Step([&] { chkDisSumOnly->Enabled(chkByLevel->Value() == 1); });
        steps.Step([&] { cboLevelBase->Enabled(chkByLevel->Value() == 1); });
        steps.Step([&] { intDisLevel->Enabled(chkByLevel->Value() == 1); });
    }
    if (cboLevelBase) steps.Step([&] { RefreshDisplayLevel(); });
}

void StockFilterForm::RefreshDisplayLevel() {
    const int index = cboLevelBase->ListIndex();
    // A scheme may name a level base the list does not offer (the branch, at a
    // branch): then no entry is selected and the level stays at 1.
    const int32_t base = index >= 0 ? cboLevelBase->ItemData(index) : 0;
    const bool byClass = base == ClassLevelBase();
    int32_t highest = 1;
    if (byClass) {
        try {
            highest = rpt::GetMaxItemLevel(4);
        } catch (const vb::Error&) {
            highest = 0;   // the deepest level cannot be read
        }
    }
    intDisLevel->Enabled(byClass);
    intDisLevel->Min(1);
    intDisLevel->Max(highest);
    if (!byClass) intDisLevel->Value(1);
}

// ---------------------------------------------------------------- the control's events

void StockFilterForm::ResetControls() {
    if (DtpBDate) DtpBDate->Value(Today());
    if (DtpEDate) DtpEDate->Value(Today());
    if (chkStock) chkStock->Value(1);
    if (chkByLevel) chkByLevel->Value(0);
    for (const SwitchDef& s : def_.switches)
        if (s.clearedByReset) Switch(s.name)->Value(0);
    RefreshControlStates();
}

void StockFilterForm::FilterOK(bool& Cancel) {
    if (Cancel) {
        m_bLayoutChanged = false;
        return;
    }
    TakeScheme(*TEVRptFilter, 3);
    if (def_.writesOpenNew) m_Result->Set("OpenNew", m_bLayoutChanged);
}

ui::Control* StockFilterForm::KeyControl(const KeyDef& k) const {
    ui::Control* c = FindControl(k.control, k.index);
    if (!c) vb::Raise(vb::errObjectVariableNotSet, Name(), std::string("no control ") + k.control);
    return c;
}

void StockFilterForm::SaveKey(trellis::Dictionary& dict, const KeyDef& k) {
    if (k.kind == KeyKind::Custom) return SaveCustomKey(dict, k);
    ui::Control* c = KeyControl(k);
    switch (k.kind) {
    case KeyKind::Custom: break;
    case KeyKind::Date:
    case KeyKind::EndDate: dict.Set(k.key, vb::Format(static_cast<ui::DTPicker*>(c)->Value(), kDateFormat)); break;
    case KeyKind::BranchText:
        if (BranchFixed()) {
            dict.Set(k.key, rpt::BranchNum());
            break;
        }
        [[fallthrough]];
    case KeyKind::Text: dict.Set(k.key, vb::Trim(static_cast<ui::TextBox*>(c)->Text())); break;
    case KeyKind::Check: dict.Set(k.key, Variant::Integer(int16_t(static_cast<ui::CheckBox*>(c)->Value()))); break;
    case KeyKind::LevelBase: {
        auto* combo = static_cast<ui::ComboBox*>(c);
        // No entry selected: the key is left out.
        if (combo->ListIndex() < 0) vb::Raise(vb::errInvalidProcedureCall);
        dict.Set(k.key, Variant::Long(combo->ItemData(combo->ListIndex())));
        break;
    }
    case KeyKind::DisLevel: dict.Set(k.key, static_cast<ui::small::IntText3D*>(c)->Text()); break;
    case KeyKind::PeriodDays: dict.Set(k.key, Variant::Long(static_cast<ui::small::IntText3D*>(c)->Value())); break;
    }
}

void StockFilterForm::LoadKey(trellis::Dictionary& dict, const KeyDef& k) {
    if (k.kind == KeyKind::Custom) return LoadCustomKey(dict, k);
    ui::Control* c = KeyControl(k);
    const char* key = k.loadKey ? k.loadKey : k.key;
    switch (k.kind) {
    case KeyKind::Custom: break;
    case KeyKind::Date: {
        const Variant v = dict.GetValue(key, "");
        if (vb::IsDate(v)) static_cast<ui::DTPicker*>(c)->Value(v);
        break;
    }
    case KeyKind::EndDate: {
        // A scheme keeps "from this date on": a range that has begun runs to
        // the end date already on the form (today after opening or resetting).
        const bool begunLater = DtpBDate && vb::Format(DtpBDate->Value(), kDateFormat) > Today();
        const Variant v = dict.GetValue(key, "");
        if (begunLater && vb::IsDate(v)) static_cast<ui::DTPicker*>(c)->Value(v);
        break;
    }
    case KeyKind::BranchText:
        // A fixed range stays the branch's own, whatever the scheme holds.
        if (BranchFixed()) break;
        [[fallthrough]];
    case KeyKind::Text: static_cast<ui::TextBox*>(c)->Text(dict.GetValue(key, "").ToString()); break;
    case KeyKind::Check: static_cast<ui::CheckBox*>(c)->Value(dict.GetValue(key, 0).ToInteger()); break;
    case KeyKind::LevelBase: {
        auto* combo = static_cast<ui::ComboBox*>(c);
        combo->ListIndex(rpt::FindComboIndex(Variant(combo), dict.GetValue(key, 1).ToLong()));
        break;
    }
    case KeyKind::DisLevel: static_cast<ui::small::IntText3D*>(c)->Value(dict.GetValue(key, 1).ToLong()); break;
    case KeyKind::PeriodDays:
        static_cast<ui::small::IntText3D*>(c)->Text(Chkperiod && Chkperiod->Value() == 1
                                                        ? dict.GetValue(key, "30").ToString()
                                                        : std::string("30"));
        break;
    }
}

void StockFilterForm::SaveScheme(trellis::Dictionary& dict) {
    // A key that cannot be written is left out; the next one is written.
    vb::StepRunner steps;
    for (const KeyDef& k : def_.saveKeys) steps.Step([&] { SaveKey(dict, k); });
}

void StockFilterForm::LoadScheme(trellis::Dictionary& dict) {
    for (const KeyDef& k : def_.loadKeys.empty() ? def_.saveKeys : def_.loadKeys) LoadKey(dict, k);
}

void StockFilterForm::GetLookupInfo(ui::Control* ctl, int& lItemClass, std::string& sCondition) {
    if (!ctl || !ctl->IsInArray()) return;
    const int index = ctl->Index();
    for (size_t r = 0; r < def_.rows.size(); ++r) {
        const ConditionRow& row = def_.rows[r];
        if (index != BoxIndex(int(r), 0) && !(row.range && index == BoxIndex(int(r), 1))) continue;
        if (row.itemClass == 0) return;
        lItemClass = row.itemClass;
        if (row.conditionFn) sCondition = row.conditionFn();
        else if (row.condition) sCondition = row.condition;
        return;
    }
}

}  // namespace stockrpt
