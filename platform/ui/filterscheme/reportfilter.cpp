// The filter-scheme control: its bar of scheme list and buttons, the
// events it asks the form through, the schemes kept per report in the
// user's settings, and the look-ups of the form's condition boxes.
#include "platform/ui/filterscheme/reportfilter.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QWidget>

#include "platform/com/names.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/filterscheme/lookup.h"
#include "platform/ui/form.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/small/json.h"
#include "platform/vb/error.h"
#include "platform/win/settings.h"

namespace ui::filter {

namespace {

constexpr const char* kApp = "TEV_ZIRV";
constexpr const char* kDefaults = "（缺省）";
constexpr int kKeyF7 = 118;

com::Variant Obj(com::Object* o) { return com::Variant(o); }

std::function<vb::Variant()>& ConnectionSource() {
    static std::function<vb::Variant()> source;
    return source;
}

// The named schemes of a report: [{"name": ..., "entries": [[key, value] ...]} ...].
QJsonArray ReadSchemes(const std::string& section) {
    const std::string text = win::GetSetting(kApp, section, "Schemes", "");
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text));
    return doc.isArray() ? doc.array() : QJsonArray();
}

void WriteSchemes(const std::string& section, const QJsonArray& schemes) {
    win::SaveSetting(kApp, section, "Schemes", QJsonDocument(schemes).toJson(QJsonDocument::Compact).toStdString());
}

int FindScheme(const QJsonArray& schemes, const std::string& name) {
    for (int i = 0; i < schemes.size(); ++i)
        if (schemes[i].toObject()["name"].toString().toStdString() == name) return i;
    return -1;
}

std::string Compact(const QJsonValue& v) {
    return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact).toStdString();
}

}  // namespace

struct ReportFilter::View {
    QPointer<QWidget> bar;
    QComboBox* schemes = nullptr;
    bool filling = false;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

ReportFilter::ReportFilter() : scheme_(trellis::Dictionary::New()), view_(std::make_unique<View>()) {}

ReportFilter::~ReportFilter() { *view_->alive = false; }

void ReportFilter::SetConnectionSource(std::function<vb::Variant()> source) { ConnectionSource() = std::move(source); }

std::string ReportFilter::Section() const { return "Report" + std::to_string(reportID_); }

// ---------------------------------------------------------------- design settings

vb::Variant ReportFilter::Setting(std::string_view name) const {
    const std::string key = com::FoldName(name);
    if (key == "reportid") return int(reportID_);
    if (key == "autofilter") return autoFilter_;
    if (key == "autosave") return autoSave_;
    if (key == "limitmindate") return limitMinDate_;
    if (key == "date:controlname") return dateContainer_;
    if (key == "ccode:controlname") return conditionContainer_;
    auto it = settings_.find(key);
    return it == settings_.end() ? vb::Variant() : it->second;
}

void ReportFilter::Setting(std::string_view name, vb::Variant value) {
    const std::string key = com::FoldName(name);
    if (key == "reportid") reportID_ = value.Str().empty() ? 0 : value.ToLong();
    else if (key == "autofilter") autoFilter_ = value.ToBool();
    else if (key == "autosave") autoSave_ = value.ToBool();
    else if (key == "limitmindate") limitMinDate_ = value.ToBool();
    else if (key == "date:controlname") dateContainer_ = value.Str();
    else if (key == "ccode:controlname") conditionContainer_ = value.Str();
    else settings_[key] = std::move(value);
}

// ---------------------------------------------------------------- events

void ReportFilter::RaiseReset() {
    ResetControls();
    RaiseEvent("ResetControls");
}

void ReportFilter::RaiseDict(Event<trellis::Dictionary&>& ev, std::string_view name,
                             com::Ptr<trellis::Dictionary>& dict) {
    ev(*dict);
    com::Variant arg = Obj(dict.get());
    com::Args args;
    args.AddRef(arg);
    RaiseEvent(name, args);
    // The handler's by-reference argument may hand back another dictionary.
    if (auto* other = dynamic_cast<trellis::Dictionary*>(arg.IsObject() ? arg.RawObject().get() : nullptr))
        dict = com::Ptr<trellis::Dictionary>(other);
}

// ---------------------------------------------------------------- OK and Cancel

trellis::Dictionary* ReportFilter::GetSchemeDict() { return scheme_.get(); }

std::string ReportFilter::FilterText(int kind) {
    (void)kind;
    std::string text;
    for (int i = 1; i <= scheme_->Count(); ++i) {
        const vb::Variant& v = scheme_->ItemAt(i);
        if (v.IsObject() || v.IsArray()) continue;
        const std::string s = v.Str();
        if (s.empty()) continue;
        if (!text.empty()) text += "; ";
        text += scheme_->Key(i) + "=" + s;
    }
    return text;
}

bool ReportFilter::OK() {
    com::Ptr<trellis::Dictionary> dict = trellis::Dictionary::New();
    RaiseDict(SaveScheme, "SaveScheme", dict);
    scheme_ = dict;
    // What the user confirmed, before the form adds its own keys.
    const std::string confirmed = Compact(ui::small::DictionaryToJson(*dict));
    bool cancel = false;
    FilterOK(cancel);
    com::Variant flag(cancel);
    com::Args args;
    args.AddRef(flag);
    RaiseEvent("FilterOK", args);
    if (flag.Bool()) return false;
    if (autoSave_) win::SaveSetting(kApp, Section(), "Last", confirmed);
    if (Form* f = Parent()) f->Hide();
    return true;
}

void ReportFilter::Cancel() {
    if (Form* f = Parent()) f->Hide();
}

// ---------------------------------------------------------------- schemes

std::vector<std::string> ReportFilter::SchemeNames() const {
    std::vector<std::string> names;
    for (const QJsonValue& s : ReadSchemes(Section())) names.push_back(s.toObject()["name"].toString().toStdString());
    return names;
}

void ReportFilter::ApplyScheme(const std::string& name) {
    com::Ptr<trellis::Dictionary> dict;
    if (!name.empty()) {
        const QJsonArray schemes = ReadSchemes(Section());
        const int at = FindScheme(schemes, name);
        if (at < 0) vb::Raise(vb::errInvalidProcedureCall, "ReportFilter", "没有这个过滤方案：" + name);
        dict = trellis::Dictionary::New();
        ui::small::DictionaryFromJson(schemes[at].toObject()["entries"], *dict);
    }
    RaiseReset();
    if (dict) RaiseDict(LoadScheme, "LoadScheme", dict);
}

void ReportFilter::SaveSchemeAs(const std::string& name) {
    if (name.find_first_not_of(' ') == std::string::npos)
        vb::Raise(vb::errInvalidProcedureCall, "ReportFilter", "过滤方案名称不能为空");
    com::Ptr<trellis::Dictionary> dict = trellis::Dictionary::New();
    RaiseDict(SaveScheme, "SaveScheme", dict);
    QJsonArray schemes = ReadSchemes(Section());
    QJsonObject entry;
    entry["name"] = QString::fromStdString(name);
    entry["entries"] = ui::small::DictionaryToJson(*dict);
    const int at = FindScheme(schemes, name);
    if (at < 0) schemes.append(entry);
    else schemes[at] = entry;
    WriteSchemes(Section(), schemes);
    FillSchemeList();
}

void ReportFilter::DeleteScheme(const std::string& name) {
    QJsonArray schemes = ReadSchemes(Section());
    const int at = FindScheme(schemes, name);
    if (at < 0) return;
    schemes.removeAt(at);
    WriteSchemes(Section(), schemes);
    FillSchemeList();
}

void ReportFilter::FillSchemeList() {
    if (!view_->schemes) return;
    view_->filling = true;
    const QString current = view_->schemes->currentText();
    view_->schemes->clear();
    view_->schemes->addItem(QString::fromUtf8(kDefaults));
    for (const std::string& n : SchemeNames()) view_->schemes->addItem(QString::fromStdString(n));
    const int at = view_->schemes->findText(current);
    view_->schemes->setCurrentIndex(at < 0 ? 0 : at);
    view_->filling = false;
}

// ---------------------------------------------------------------- opening and look-ups

void ReportFilter::Attached() {
    Form* f = Parent();
    if (!f) return;
    std::weak_ptr<bool> alive = view_->alive;
    f->Advise([this, alive](std::string_view ev, com::Args&) {
        if (ev == "Activate" && !alive.expired() && !opened_) Opened();
    });
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), f->widget());
    QObject::connect(esc, &QShortcut::activated, Context(), [this] { Guard([&] { Cancel(); }); });
    for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* enter = new QShortcut(QKeySequence(key), f->widget());
        QObject::connect(enter, &QShortcut::activated, Context(), [this] { Guard([&] { OK(); }); });
    }
}

void ReportFilter::Opened() {
    opened_ = true;
    HookLookups();
    FillSchemeList();
    com::Ptr<trellis::Dictionary> last;
    if (autoFilter_) {
        const std::string text = win::GetSetting(kApp, Section(), "Last", "");
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text));
        last = trellis::Dictionary::New();
        if (!ui::small::DictionaryFromJson(doc.array(), *last) || doc.array().isEmpty()) last = nullptr;
    }
    RaiseReset();
    if (last) RaiseDict(LoadScheme, "LoadScheme", last);
}

void ReportFilter::HookLookups() {
    Form* f = Parent();
    if (!f) return;
    // Only the boxes inside the condition frame, when the form has that frame.
    Control* frame = conditionContainer_.empty() ? nullptr : f->FindControl(conditionContainer_);
    auto inside = [frame](Control* c) {
        if (!frame) return true;
        for (Control* p = c->Container(); p; p = p->Container())
            if (p == frame) return true;
        return false;
    };
    std::weak_ptr<bool> alive = view_->alive;
    for (const ControlPtr& c : f->Controls()) {
        if (!c->IsInArray() || c->Name().size() < 4 || !com::SameName(c->Name().substr(0, 3), "cmd")) continue;
        ControlArrayCore* boxes = f->FindArray("txt" + c->Name().substr(3));
        Control* box = boxes ? boxes->Find(c->Index()) : nullptr;
        if (!box || !inside(c.get())) continue;
        ControlPtr target(box);
        c->Advise([this, alive, target](std::string_view ev, com::Args&) {
            if (ev == "Click" && !alive.expired()) Lookup(target.get());
        });
        box->Advise([this, alive, target](std::string_view ev, com::Args& a) {
            // An element of an array reports its Index first: KeyCode is the second argument.
            if (ev != "KeyDown" || alive.expired() || a.size() < 2 || a[1].Lng() != kKeyF7) return;
            a[1] = 0;
            Lookup(target.get());
        });
    }
}

bool ReportFilter::Lookup(ui::Control* textBox) {
    if (!textBox) return false;
    ControlPtr keep(textBox);
    int itemClass = 0;
    std::string condition;
    vb::Variant extra;
    GetLookupInfo(textBox, itemClass, condition, extra);
    {
        com::Variant cls(itemClass), cond(condition);
        com::Args args;
        args.Add(Obj(textBox));
        args.AddRef(cls);
        args.AddRef(cond);
        args.AddRef(extra);
        RaiseEvent("GetLookupInfo", args);
        itemClass = cls.Lng();
        condition = cond.Str();
    }
    if (itemClass <= 0) return false;
    vb::Variant connection = LookupConnection;
    if ((connection.IsEmpty() || connection.IsNothing()) && ConnectionSource()) connection = ConnectionSource()();
    if (connection.IsEmpty() || connection.IsNothing() || connection.IsNull()) {
        ui::MsgBox("没有账套连接，无法查询基础资料。", ui::vbInformation, "过滤");
        return false;
    }
    std::vector<LookupItem> items;
    try {
        items = QueryLookupItems(connection, itemClass, condition);
    } catch (const vb::Error& e) {
        ui::MessageHelper::ShowError(e, "过滤");
        return false;
    }
    const std::string current = com::Get(Obj(textBox), "Text").Str();
    com::Ptr<frmLookup> picker = com::New<frmLookup>(std::move(items), current);
    picker->Show(ui::vbModal);
    const bool chosen = picker->Chosen;
    if (picker->IsLoaded()) picker->Unload();
    if (!chosen) return false;
    com::Let(Obj(textBox), "Text", picker->Number);
    return true;
}

// ---------------------------------------------------------------- the bar

QWidget* ReportFilter::CreateWidget(QWidget* parent) {
    auto* bar = new QWidget(parent);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 2);
    auto* label = new QLabel(QStringLiteral("方案："), bar);
    auto* schemes = new QComboBox(bar);
    schemes->setMinimumContentsLength(10);
    auto* save = new QPushButton(QStringLiteral("保存方案"), bar);
    auto* remove = new QPushButton(QStringLiteral("删除方案"), bar);
    auto* ok = new QPushButton(QStringLiteral("确定"), bar);
    auto* cancel = new QPushButton(QStringLiteral("取消"), bar);
    ok->setObjectName(QStringLiteral("OK"));
    cancel->setObjectName(QStringLiteral("Cancel"));
    save->setObjectName(QStringLiteral("SaveScheme"));
    remove->setObjectName(QStringLiteral("DeleteScheme"));
    schemes->setObjectName(QStringLiteral("Schemes"));
    for (QWidget* w : std::initializer_list<QWidget*>{label, schemes, save, remove}) row->addWidget(w);
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    view_->bar = bar;
    view_->schemes = schemes;
    QObject::connect(schemes, &QComboBox::currentIndexChanged, Context(), [this](int index) {
        if (view_->filling || index < 0) return;
        Guard([&] { ApplyScheme(index == 0 ? std::string() : view_->schemes->itemText(index).toStdString()); });
    });
    QObject::connect(save, &QPushButton::clicked, Context(), [this] {
        Guard([&] {
            const QString current = view_->schemes->currentIndex() > 0 ? view_->schemes->currentText() : QString();
            const std::string name = ui::InputBox("请输入过滤方案的名称：", "保存过滤方案", current.toStdString());
            if (name.find_first_not_of(' ') == std::string::npos) return;
            SaveSchemeAs(name);
            view_->filling = true;
            view_->schemes->setCurrentIndex(view_->schemes->findText(QString::fromStdString(name)));
            view_->filling = false;
        });
    });
    QObject::connect(remove, &QPushButton::clicked, Context(), [this] {
        Guard([&] {
            if (view_->schemes->currentIndex() <= 0) return;
            const std::string name = view_->schemes->currentText().toStdString();
            if (ui::MsgBox("确定要删除过滤方案“" + name + "”吗？", ui::vbYesNo + ui::vbQuestion, "删除过滤方案") != ui::vbYes)
                return;
            DeleteScheme(name);
        });
    });
    QObject::connect(ok, &QPushButton::clicked, Context(), [this] { Guard([&] { OK(); }); });
    QObject::connect(cancel, &QPushButton::clicked, Context(), [this] { Guard([&] { Cancel(); }); });
    FillSchemeList();
    return bar;
}

// ---------------------------------------------------------------- late binding

const com::Members* ReportFilter::GetMembers() const {
    static const com::Members m = com::MakeMembers<ReportFilter>({
        {"ReportID", com::PropGet, [](ReportFilter& f, com::Args&) -> com::Variant { return int(f.ReportID()); }, 0x68030012},
        {"ReportID", com::PropLet, [](ReportFilter& f, com::Args& a) -> com::Variant { f.ReportID(a.Value().ToLong()); return {}; }, 0x68030012},
        {"AutoFilter", com::PropGet, [](ReportFilter& f, com::Args&) -> com::Variant { return f.AutoFilter(); }, 0x68030010},
        {"AutoFilter", com::PropLet, [](ReportFilter& f, com::Args& a) -> com::Variant { f.AutoFilter(a.Value().ToBool()); return {}; }, 0x68030010},
        {"AutoSave", com::PropGet, [](ReportFilter& f, com::Args&) -> com::Variant { return f.AutoSave(); }},
        {"AutoSave", com::PropLet, [](ReportFilter& f, com::Args& a) -> com::Variant { f.AutoSave(a.Value().ToBool()); return {}; }},
        {"LimitMinDate", com::PropGet, [](ReportFilter& f, com::Args&) -> com::Variant { return f.LimitMinDate(); }},
        {"LimitMinDate", com::PropLet, [](ReportFilter& f, com::Args& a) -> com::Variant { f.LimitMinDate(a.Value().ToBool()); return {}; }},
        {"DateContainer", com::PropGet, [](ReportFilter& f, com::Args&) -> com::Variant { return f.DateContainer(); }},
        {"DateContainer", com::PropLet, [](ReportFilter& f, com::Args& a) -> com::Variant { f.DateContainer(a.Value().Str()); return {}; }},
        {"ConditionContainer", com::PropGet, [](ReportFilter& f, com::Args&) -> com::Variant { return f.ConditionContainer(); }},
        {"ConditionContainer", com::PropLet, [](ReportFilter& f, com::Args& a) -> com::Variant { f.ConditionContainer(a.Value().Str()); return {}; }},
        {"Setting", com::PropGet, [](ReportFilter& f, com::Args& a) -> com::Variant { return f.Setting(a[0].ToString()); }},
        {"Setting", com::PropLet, [](ReportFilter& f, com::Args& a) -> com::Variant { f.Setting(a[0].ToString(), a.Value()); return {}; }},
        {"FilterText", com::Method, [](ReportFilter& f, com::Args& a) -> com::Variant { return f.FilterText(a.Opt(0, 0).ToLong()); }, 0x60030079},
        {"GetSchemeDict", com::Method, [](ReportFilter& f, com::Args&) -> com::Variant { return Obj(f.GetSchemeDict()); }, 0x60030077},
        {"OK", com::Method, [](ReportFilter& f, com::Args&) -> com::Variant { return f.OK(); }},
        {"Cancel", com::Method, [](ReportFilter& f, com::Args&) -> com::Variant { f.Cancel(); return {}; }},
        {"ApplyScheme", com::Method, [](ReportFilter& f, com::Args& a) -> com::Variant { f.ApplyScheme(a.Opt(0, "").Str()); return {}; }},
        {"SaveSchemeAs", com::Method, [](ReportFilter& f, com::Args& a) -> com::Variant { f.SaveSchemeAs(a[0].Str()); return {}; }},
        {"DeleteScheme", com::Method, [](ReportFilter& f, com::Args& a) -> com::Variant { f.DeleteScheme(a[0].Str()); return {}; }},
        {"LookupConnection", com::PropGet, [](ReportFilter& f, com::Args&) -> com::Variant { return f.LookupConnection; }},
        {"LookupConnection", com::PropLet | com::PropSet, [](ReportFilter& f, com::Args& a) -> com::Variant { f.LookupConnection = a.Value(); return {}; }},
    }, Control::BaseMembers());
    return &m;
}

}  // namespace ui::filter
