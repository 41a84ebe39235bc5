#include "report_engine/frmcondition.h"

#include "platform/trellis/dictionary.h"
#include "platform/trellis/vector.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/dates.h"
#include "platform/vb/format.h"
#include "platform/vb/strings.h"
#include "platform/win/settings.h"
#include "report_engine/modglobal.h"
#include "report_engine/sqlfill.h"

namespace eng {

using com::Variant;
using trellis::Dictionary;
using trellis::Vector;

namespace {

constexpr const char* kApp = "TEVReportCenter";
constexpr int kF7 = 118;

// The columns of a T_RepFilter row that the groups use.
struct FilterRow {
    std::string caption, markFrom, filterFrom, to, markTo, filterTo, ctrlType, ctrlSel, groupStr;
};

FilterRow ReadRow(const Variant& rows) {
    auto col = [&](const char* name) { return NullToValue(FieldValue(rows, name)).ToString(); };
    return {col("FCaption"), col("FMarkNameFrom"), col("FFilterFrom"), col("FTo"),    col("FMarkNameTo"),
            col("FFilterTo"), col("FCtrlType"),     col("FCtrlSel"),    col("FGroupStr")};
}

std::string DayText(const Variant& date) { return vb::Format(date, "yyyy-mm-dd"); }

}  // namespace

FrmCondition::FrmCondition() : Form("FrmCondition") {
    Caption("过滤");
    BorderStyle(ui::vbFixedDialog);
    MinButton(false);
    MaxButton(false);
    ShowInTaskbar(false);
    StartUpPosition(ui::vbStartUpScreen);
    ClientSize(6465, 5925);
    KeyPreview(true);
    FontName("宋体");
    FontSize(9);

    lblProject = Add<ui::Label>("lblProject");
    lblProject->Move(120, 120, 450, 180);
    lblProject->Visible(false);
    tlbProject = Add<ui::PictureBox>("tlbProject");
    tlbProject->Move(105, 345, 1575, 390);
    tlbProject->Visible(false);
    lvwProject = Add<ui::ListView>("lvwProject");
    lvwProject->Move(90, 705, 2340, 2145);
    lvwProject->Visible(false);

    mstFilter = Add<ui::SSTab>("mstFilter");
    mstFilter->Move(90, 90, 6300, 5325);
    mstFilter->Tabs(1);
    mstFilter->TabCaption(0, "条件");
    cmdOK = Add<ui::CommandButton>("cmdOK");
    cmdOK->Move(4050, 5520, 1080, 315);
    cmdOK->Caption("确定(&O)");
    cmdCacel = Add<ui::CommandButton>("cmdCacel");
    cmdCacel->Move(5280, 5520, 1080, 315);
    cmdCacel->Caption("取消(&E)");

    auto frame = [&](const char* name, int l, int t, int w, int h) {
        auto f = Add<ui::Frame>(name, ui::Where(mstFilter, 0));
        f->Move(l, t, w, h);
        f->Caption("");
        f->Visible(false);
        return f;
    };
    fradate = frame("fradate", 120, 480, 6045, 1140);
    fraItem = frame("fraItem", 120, 1830, 6045, 930);
    fracmb = frame("fracmb", 240, 3240, 5600, 960);

    auto label = [](ui::Label* l, int x, int y, int w, int h, const char* caption, bool autoSize) {
        l->Move(x, y, w, h);
        l->Caption(caption);
        l->AutoSize(autoSize);
        l->Visible(false);
    };
    auto hide = [](ui::Control* c, int x, int y, int w, int h) {
        c->Move(x, y, w, h);
        c->Visible(false);
    };
    lblDateFrom = Array<ui::Label>("lblDateFrom");
    label(lblDateFrom.Add(0, fradate), 120, 285, 1050, 180, "起始日期:", true);
    DtpBDate = Array<ui::DTPicker>("DtpBDate");
    hide(DtpBDate.Add(0, fradate), 1170, 240, 1710, 300);
    lblDateTo = Array<ui::Label>("lblDateTo");
    label(lblDateTo.Add(0, fradate), 2985, 285, 990, 180, "截止日期:", true);
    DtpEDate = Array<ui::DTPicker>("DtpEDate");
    hide(DtpEDate.Add(0, fradate), 4065, 240, 1710, 300);

    lblcap = Array<ui::Label>("lblcap");
    label(lblcap.Add(0, fraItem), 120, 300, 1050, 180, "物料代码:", true);
    txtItemf = Array<ui::TextBox>("txtItemf");
    hide(txtItemf.Add(0, fraItem), 1200, 255, 1365, 270);
    cmdItemf = Array<ui::CommandButton>("cmdItemf");
    hide(cmdItemf.Add(0, fraItem), 2565, 255, 315, 285);
    lblcapt = Array<ui::Label>("lblcapt");
    label(lblcapt.Add(0, fraItem), 3015, 300, 990, 180, "至:", true);
    txtItemt = Array<ui::TextBox>("txtItemt");
    hide(txtItemt.Add(0, fraItem), 4065, 255, 1365, 270);
    cmdItemt = Array<ui::CommandButton>("cmdItemt");
    hide(cmdItemt.Add(0, fraItem), 5430, 255, 315, 285);
    cmdItemf(0)->Caption("…");
    cmdItemt(0)->Caption("…");

    lblcmb = Array<ui::Label>("lblcmb");
    cmb = Array<ui::ComboBox>("cmb");
    const int slots[4][4] = {{120, 240, 1200, 195}, {2835, 225, 3915, 180}, {120, 630, 1200, 585}, {2835, 600, 3915, 585}};
    for (int k = 0; k < 4; ++k) {
        label(lblcmb.Add(k, fracmb), slots[k][0], slots[k][1], 975, 255, "排序项目", false);
        ui::ComboBox* c = cmb.Add(k, fracmb);
        c->Style(ui::vbComboDropdownList);
        hide(c, slots[k][2], slots[k][3], 1575, 300);
    }

    cmdOK->Click = [this] { cmdOK_Click(); };
    cmdCacel->Click = [this] { cmdCacel_Click(); };
    cmdItemf.On(&ui::CommandButton::Click, [this](int Index) { LookUp(true, Index); });
    cmdItemt.On(&ui::CommandButton::Click, [this](int Index) { LookUp(false, Index); });
    txtItemf.On(&ui::TextBox::KeyDown, [this](int Index, int& KeyCode, int&) {
        if (KeyCode == kF7) LookUp(true, Index);
    });
    txtItemt.On(&ui::TextBox::KeyDown, [this](int Index, int& KeyCode, int&) {
        if (KeyCode == kF7) LookUp(false, Index);
    });
}

FrmCondition::~FrmCondition() = default;

// ---------------------------------------------------------------- tags

void FrmCondition::SetTag(ui::Control& c, std::vector<std::string> fields) {
    std::string text;
    for (size_t i = 0; i < fields.size(); ++i) text += (i ? "/" : "") + fields[i];
    c.Tag(text);
    tags_[&c] = std::move(fields);
}

std::string FrmCondition::TagField(const ui::Control& c, int field) const {
    auto it = tags_.find(&c);
    if (it != tags_.end() && it->second.size() > 1)
        return size_t(field) < it->second.size() ? it->second[size_t(field)] : std::string();
    return SplitItem(c.Tag(), "/", field);
}

FrmCondition::Kind FrmCondition::ConditionKind(const ui::Control& c) const {
    if (c.Tag().empty()) return Kind::None;
    const std::string& n = c.Name();
    if (n == "DtpBDate" || n == "DtpEDate") return Kind::Date;
    if (n == "txtItemf" || n == "txtItemt") return Kind::Item;
    if (n == "cmb") return Kind::List;
    return Kind::None;
}

// Design elements first, then the added ones in the order they were added.
std::vector<ui::Control*> FrmCondition::ConditionControls() const {
    std::vector<ui::Control*> r;
    for (const ui::ControlPtr& c : Controls())
        if (ConditionKind(*c) != Kind::None) r.push_back(c.get());
    return r;
}

// ---------------------------------------------------------------- opening

bool FrmCondition::InitData(std::string& sKey, std::string& sVal) {
    (void)sVal;
    try {
        key_ = sKey;
        Variant list = OpenRecordset("Select * From T_RepList Where FRepKey=" + Quote(key_));
        repName_ = NullToValue(FieldValue(list, "FRepName")).ToString();
        pluginSvr_ = NullToValue(FieldValue(list, "FRepPluginSvr")).ToString();
        repSub_ = NullToValue(FieldValue(list, "FRepSub")).ToString();
        if (pluginSvr_.empty() && repSub_ != "1") {
            ShowMsg("报表由插件实现,插件名不可为空，请修改报表信息!");
            return false;
        }
        EnsureColumn(LocDBConn(), "T_RepFilter", "FGroupStr");
        Variant rows = OpenRecordset("Select * From T_RepFilter Where FRepKey=" + Quote(key_) + " Order By FIndex");
        if (AtEof(rows)) {
            ShowMsg("过滤条件为空，请为报表添加过滤条件!");
            return false;
        }
        BuildControls(rows);
        LoadSaveValues(key_, 0);
        return true;
    } catch (...) {
        return false;
    }
}

void FrmCondition::LoadSaveValues(const std::string& section, int mode) {
    for (ui::Control* c : ConditionControls()) {
        const Kind kind = ConditionKind(*c);
        if (kind == Kind::Date) {
            auto* d = static_cast<ui::DTPicker*>(c);
            if (mode == 0) {
                const std::string today = DayText(Variant(vb::Date()));
                const std::string saved = win::GetSetting(kApp, section, c->Name(), today);
                // A stored text the picker cannot take leaves today's date.
                try {
                    d->Value(Variant(saved));
                } catch (const vb::Error&) {
                    d->Value(Variant(vb::Date()));
                }
            } else {
                win::SaveSetting(kApp, section, c->Name(), DayText(d->Value()));
            }
        } else if (kind == Kind::Item) {
            auto* t = static_cast<ui::TextBox*>(c);
            const std::string key = c->Name() + std::to_string(c->Index());
            if (mode == 0) t->Text(win::GetSetting(kApp, section, key, ""));
            else win::SaveSetting(kApp, section, key, t->Text());
        }
    }
}

// ---------------------------------------------------------------- results

Variant FrmCondition::ReturnVal() { return BuildReturn(); }

Variant FrmCondition::BuildReturn() {
    auto dict = Dictionary::New();
    std::string filter, groups;
    for (ui::Control* c : ConditionControls()) {
        const Kind kind = ConditionKind(*c);
        const std::string fragment = TagField(*c, 0), name = TagField(*c, 2), group = TagField(*c, 4);
        std::string condition = "1=1";
        if (kind == Kind::Date) {
            auto* d = static_cast<ui::DTPicker*>(c);
            const Variant value = d->Value();
            dict->Set(name, value);
            if (!value.IsNull() && !value.IsEmpty())
                condition = FillValue(fragment, "?",
                                      DayText(value) + (c->Name() == "DtpBDate" ? " 00:00:00" : " 23:59:59"));
        } else if (kind == Kind::Item) {
            const std::string text = static_cast<ui::TextBox*>(c)->Text();
            dict->Set(name, text);
            if (!text.empty()) condition = FillValue(fragment, "?", text);
            else if (!group.empty()) groups += name + "|" + group + ";";
        } else {
            dict->Set(c->Tag(), static_cast<ui::ComboBox*>(c)->Text());
            continue;
        }
        filter += name + "|" + condition + "&";
    }
    if (!filter.empty()) filter.pop_back();
    dict->Set("FGroupStr", groups);
    dict->Set("strFilter", filter);
    dict->Set("REP_KEY_Ex", "");
    dict->Set("RPT_SUB", "");
    dict->Set("Name", repName_);
    dict->Set("FRepPluginSvr", pluginSvr_);
    dict->Set("FRepSub", repSub_);
    return dict;
}

void FrmCondition::BuildTitle() {
    auto list = Vector::New();
    auto line = [&](int index, const std::string& caption) {
        auto d = Dictionary::New();
        d->Set("Findex", index);
        d->Set("FCaption", caption);
        list->Add(Variant(d));
    };
    for (int i = 0; i < DtpBDate.Count(); ++i) {
        ui::DTPicker* b = DtpBDate(i);
        ui::DTPicker* e = DtpEDate(i);
        if (!b->Visible() && !e->Visible()) continue;
        line(0, TagField(*b, 3) + DayText(b->Value()));
        line(1, TagField(*e, 3) + DayText(e->Value()));
    }
    int counter = 2;
    for (int i = 0; i < txtItemf.Count(); ++i) {
        ui::TextBox* f = txtItemf(i);
        ui::TextBox* t = txtItemt(i);
        if (!f->Visible() && !t->Visible()) continue;
        const std::string p = TagField(*f, 3), from = f->Text(), to = t->Text();
        const bool hasF = !vb::Trim(from).empty(), hasT = !vb::Trim(to).empty();
        std::string caption;
        if (!hasF && !hasT) caption = p + "全部";
        else if (hasF && !hasT) caption = p + "从" + from + "到--";
        else if (!hasF) caption = p + "从--" + "到" + to;
        else caption = p + "从" + from + "到" + to;
        line(counter++, caption);
    }
    title_ = list;
}

// ---------------------------------------------------------------- events

void FrmCondition::cmdOK_Click() {
    LoadSaveValues(key_, 1);
    BuildTitle();
    Tag("OK");
    Hide();
}

void FrmCondition::cmdCacel_Click() {
    Tag("CANCEL");
    Hide();
}

void FrmCondition::LookUp(bool from, int index) {
    ui::TextBox* box = from ? txtItemf(index) : txtItemt(index);
    const std::string answer = LookUpItem(TagField(*box, 1));
    if (!answer.empty()) box->Text(answer);
}

void FrmCondition::Form_Unload(int& Cancel) {
    (void)Cancel;
    title_ = Variant::Nothing();
}

// ---------------------------------------------------------------- building the groups

void FrmCondition::ClearControls() {
    auto clear = [](ui::ControlArrayCore* a) {
        std::vector<int> idx = a->Indexes();
        for (auto it = idx.rbegin(); it != idx.rend(); ++it)
            if (*it >= 1) a->Unload(*it);
    };
    for (ui::ControlArrayCore* a : {lblDateFrom.core(), DtpBDate.core(), lblDateTo.core(), DtpEDate.core(),
                                    lblcap.core(), txtItemf.core(), cmdItemf.core(), lblcapt.core(),
                                    txtItemt.core(), cmdItemt.core()})
        clear(a);
}

void FrmCondition::Line(bool date, const std::vector<std::string>& r) {
    const FilterRow row{r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]};
    std::vector<ui::ControlArrayCore*> arrays =
        date ? std::vector<ui::ControlArrayCore*>{lblDateFrom.core(), DtpBDate.core(), lblDateTo.core(), DtpEDate.core()}
             : std::vector<ui::ControlArrayCore*>{lblcap.core(), txtItemf.core(), cmdItemf.core(),
                                                  lblcapt.core(), txtItemt.core(), cmdItemt.core()};
    ui::ControlArrayCore* firstLabel = arrays[0];
    ui::ControlArrayCore* secondLabel = date ? arrays[2] : arrays[3];
    (date ? dateMet_ : itemMet_) = true;
    int line = 0;
    if (firstLabel->Item(0)->Visible() || secondLabel->Item(0)->Visible()) {
        for (ui::ControlArrayCore* a : arrays) {
            const int index = a->Count();
            ui::Control* c = a->Load(index);
            c->Visible(false);
            c->Tag("");
            ui::Control* above = a->Item(index - 1);
            c->Move(above->Left(), above->Top() + 300);
        }
        line = firstLabel->Count() - 1;
    }
    const std::string sel = vb::Trim(row.ctrlSel);
    if (!row.filterFrom.empty() && !row.markFrom.empty()) {
        auto* l = static_cast<ui::Label*>(arrays[0]->Item(line));
        l->Caption(row.caption);
        l->Visible(true);
        ui::Control* input = arrays[1]->Item(line);
        input->Visible(true);
        SetTag(*input, {row.filterFrom, row.ctrlSel, row.markFrom, row.caption, row.groupStr});
        if (!date) arrays[2]->Item(line)->Visible(!sel.empty());
    }
    if (!row.filterTo.empty() && !row.markTo.empty()) {
        auto* l = static_cast<ui::Label*>(secondLabel->Item(line));
        l->Caption(row.to);
        l->Visible(true);
        ui::Control* input = arrays[date ? 3 : 4]->Item(line);
        input->Visible(true);
        SetTag(*input, {row.filterTo, row.ctrlSel, row.markTo, row.to, row.groupStr});
        if (!date) arrays[5]->Item(line)->Visible(!sel.empty());
    }
}

void FrmCondition::ListRow(const std::vector<std::string>& r) {
    fracmb->Visible(true);
    for (int k = 0; k < 4; ++k) {
        if (lblcmb(k)->Visible()) continue;
        lblcmb(k)->Visible(true);
        cmb(k)->Visible(true);
        lblcmb(k)->Caption(r[0]);
        cmb(k)->Clear();
        cmb(k)->Tag(r[1]);
        tags_.erase(cmb(k));
        if (!r[2].empty()) {
            const vb::Array items = vb::Split(r[2], ",");
            for (const Variant& item : items.items()) cmb(k)->AddItem(item.Str());
        }
        return;
    }
}

void FrmCondition::BuildControls(const Variant& rows) {
    try {
        ClearControls();
        auto read = [&] {
            const FilterRow f = ReadRow(rows);
            return std::vector<std::string>{f.caption, f.markFrom, f.filterFrom, f.to,      f.markTo,
                                            f.filterTo, f.ctrlType, f.ctrlSel,    f.groupStr};
        };
        const int count = com::Get(rows, "RecordCount").ToLong();
        for (int i = 0; i < count; ++i) {
            const std::vector<std::string> row = read();
            const std::string kind = vb::UCase(row[6]);
            if (kind == "DTP") Line(true, row);
            else if (kind == "CDTXT") Line(false, row);
            com::Call(rows, "MoveNext");
        }
        fracmb->Move(fraItem->Left(), fraItem->Top() + fraItem->Height() + 600, fraItem->Width());
        com::Call(rows, "MoveFirst");
        while (!AtEof(rows)) {
            const std::vector<std::string> row = read();
            if (vb::UCase(row[6]) == "CMB") ListRow(row);
            com::Call(rows, "MoveNext");
        }
        if (!dateMet_) {
            fradate->Visible(false);
            fraItem->Top(fradate->Top());
        } else {
            fradate->Visible(true);
            ui::DTPicker* last = DtpBDate(DtpBDate.UBound());
            fradate->Height(last->Top() + last->Height() + 200);
            fraItem->Top(fradate->Top() + fradate->Height() + 150);
        }
        if (!itemMet_) {
            fraItem->Visible(false);
        } else {
            fraItem->Visible(true);
            ui::TextBox* last = txtItemf(txtItemf.UBound());
            fraItem->Height(last->Top() + last->Height() + 200);
        }
    } catch (...) {
        ui::MsgBox(vb::CaughtError().Description(), ui::vbOKOnly, "");
    }
}

// ---------------------------------------------------------------- late binding

const com::Members* FrmCondition::GetMembers() const {
    using com::Args;
    static const com::Members m = com::MakeMembers<FrmCondition>(
        {
            {"InitData", com::Method,
             [](FrmCondition& f, Args& a) -> Variant {
                 std::string key = a[0].Str(), val = a.Opt(1, "").Str();
                 const bool ok = f.InitData(key, val);
                 return ok;
             }},
            {"ReturnVal", com::Method | com::PropGet, [](FrmCondition& f, Args&) { return f.ReturnVal(); }},
            {"ReturnFilterTitle", com::PropGet | com::NoArgs,
             [](FrmCondition& f, Args&) { return f.ReturnFilterTitle(); }},
        },
        Form::BaseMembers());
    return &m;
}

}  // namespace eng
