// The maker's small controls: the whole-number box, the number input with
// its caption, the window-skin control and the cloud controls.
#include "platform/ui/small/smallcontrols.h"

#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QListWidget>
#include <QPointer>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>

#include "platform/ado/ado.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/platframe/platframe.h"
#include "platform/vb/error.h"
#include "platform/win/process.h"
#include "platform/win/winprops.h"

namespace ui::small {

namespace {

constexpr int32_t errInvalidPropertyValue = 380;

// Strips only spaces and tabs: for " 12" followed by a tab, b is 1 and the last kept position is
// 2, which gives "12". All-blank text comes back empty, and the Text setters take that as a reset,
// not as an error.
std::string Trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Never returns, so the setters need no else branch: a check that calls it comes before the new
// value is stored.
[[noreturn]] void BadValue(const char* source, const std::string& text) {
    vb::Raise(errInvalidPropertyValue, source, "无效的属性值：" + text);
}

// The value that an unset BoundPanel or BoundFrame answers with, so that a host reads an object
// reference and not Empty.
com::Variant Nothing() { return com::Variant::Nothing(); }

}  // namespace

// ---------------------------------------------------------------- IntText3D

struct IntText3D::View {
    // Null until CreateWidget runs, and null again once Qt has destroyed the box; the number
    // itself lives in the control and can be set at either time.
    QPointer<QSpinBox> box;
};

IntText3D::IntText3D() : view_(std::make_unique<View>()) {}
// Defined here because destroying the unique_ptr needs the complete View, which the header only
// declares.
IntText3D::~IntText3D() = default;

void IntText3D::Show() {
    if (!view_->box) return;
    // Setting the range or the value makes the box emit valueChanged; the mark lets the handler in
    // CreateWidget tell this from the user's input.
    CodeSet code(*this);
    // The range goes first because the box clamps to the range it has: with an old range of 0 to
    // 10, setting 50 before the new limit would show 10.
    view_->box->setRange(min_, max_);
    view_->box->setValue(value_);
}

// Every change of the number, from code, text or the box, ends here. The number is clamped and
// shown before Change fires, so a handler reads the new one. With Max 10 and the number already
// 10, Value(15) clamps to 10 and fires nothing.
void IntText3D::Value(int32_t v) {
    v = std::clamp(v, min_, max_);
    const bool changed = v != value_;
    value_ = v;
    Show();
    if (changed) Fire(Change, "Change");
}

std::string IntText3D::Text() const { return std::to_string(value_); }

void IntText3D::Text(const std::string& v) {
    const std::string t = Trimmed(v);
    // Blank text sets the lower limit, which need not be 0.
    if (t.empty()) return Value(min_);
    int32_t n = 0;
    const char* end = t.data() + t.size();
    // from_chars accepts no leading plus sign, so it is skipped. It stops at the first character
    // that doesn't fit, so "12a" leaves r.ptr short of end and raises. A number too big for 32
    // bits raises too, whereas one that fits but lies outside the limits is clamped by Value.
    const auto r = std::from_chars(t.data() + (t[0] == '+' ? 1 : 0), end, n);
    if (r.ec != std::errc() || r.ptr != end) BadValue("IntText3D", v);
    Value(n);
}

void IntText3D::Min(int32_t v) {
    min_ = v;
    // The limits must never cross, as std::clamp requires the lower one to be no greater than the
    // upper. With limits 0 to 10 and the number 3, Min(20) moves both limits to 20; Value then
    // lifts the number to 20 and fires Change.
    if (max_ < min_) max_ = min_;
    Value(value_);
    Show();
}

void IntText3D::Max(int32_t v) {
    max_ = v;
    // The mirror of Min: with limits 0 to 10, Max(-5) takes the lower limit down to -5 and the
    // number with it.
    if (min_ > max_) min_ = max_;
    Value(value_);
    Show();
}

QWidget* IntText3D::CreateWidget(QWidget* parent) {
    auto* box = new QSpinBox(parent);
    view_->box = box;
    // Fills the box before the signal is connected, so creating the widget raises no Change.
    Show();
    QObject::connect(box, &QSpinBox::valueChanged, Context(), [this](int v) {
        if (InCodeSet()) return;
        // User input takes the same way as code, through Value, so clamping and the Change event
        // hold for both.
        Guard([&] { Value(v); });
    });
    return box;
}

const com::Members* IntText3D::GetMembers() const {
    // The table is built once, on the first call, and shared by all instances; each entry gets its
    // control as an argument, so nothing of one instance may be captured. A property that can be
    // read and written has two entries under one name.
    static const com::Members m = com::MakeMembers<IntText3D>({
        {"Value", com::PropGet | com::Default, [](IntText3D& c, com::Args&) -> com::Variant { return int(c.Value()); }},
        {"Value", com::PropLet, [](IntText3D& c, com::Args& a) -> com::Variant { c.Value(a.Value().ToLong()); return {}; }},
        {"Text", com::PropGet, [](IntText3D& c, com::Args&) -> com::Variant { return c.Text(); }},
        {"Text", com::PropLet, [](IntText3D& c, com::Args& a) -> com::Variant { c.Text(a.Value().Str()); return {}; }},
        {"Min", com::PropGet, [](IntText3D& c, com::Args&) -> com::Variant { return int(c.Min()); }},
        {"Min", com::PropLet, [](IntText3D& c, com::Args& a) -> com::Variant { c.Min(a.Value().ToLong()); return {}; }},
        {"Max", com::PropGet, [](IntText3D& c, com::Args&) -> com::Variant { return int(c.Max()); }},
        {"Max", com::PropLet, [](IntText3D& c, com::Args& a) -> com::Variant { c.Max(a.Value().ToLong()); return {}; }},
    }, Control::BaseMembers());
    return &m;
}

// ---------------------------------------------------------------- InputTool

struct InputTool::View {
    // Both are children of the control's widget and vanish with it, which the guarded pointers
    // notice.
    QPointer<QLabel> label;
    QPointer<QLineEdit> edit;
};

InputTool::InputTool() : view_(std::make_unique<View>()) {}
InputTool::~InputTool() = default;

void InputTool::Show() {
    if (view_->label) {
        view_->label->setText(QString::fromStdString(caption_));
        // A hidden label takes no room in the row, so without a caption the edit fills the whole
        // width.
        view_->label->setVisible(!caption_.empty());
    }
    if (view_->edit) {
        CodeSet code(*this);
        // Shows the formatted text, not what was typed: an entry of 1.5 with two decimals turns
        // into "1.50".
        view_->edit->setText(QString::fromStdString(Text()));
    }
}

void InputTool::Value(double v) {
    // Number texts such as "inf" and "nan" pass from_chars, so this check also covers Text. A NaN
    // differs even from itself and would count as a change on each assignment.
    if (!std::isfinite(v)) BadValue("InputTool", std::to_string(v));
    const bool changed = v != value_;
    value_ = v;
    Show();
    if (changed) Fire(Change, "Change");
}

std::string InputTool::Text() const {
    char buf[64];
    // Only the text is rounded; value_ keeps its full precision. With two decimals, 2.346 reads
    // "2.35" while Value still returns 2.346.
    std::snprintf(buf, sizeof buf, "%.*f", decimals_, value_);
    return buf;
}

void InputTool::Text(const std::string& v) {
    const std::string t = Trimmed(v);
    if (t.empty()) return Value(0);
    double d = 0;
    const char* end = t.data() + t.size();
    // The decimal sign is a point whatever the locale, so "1,5" stops at the comma and raises,
    // while "1e3" is read as 1000. As in IntText3D, a leading plus is skipped and the whole text
    // must be used up.
    const auto r = std::from_chars(t.data() + (t[0] == '+' ? 1 : 0), end, d);
    if (r.ec != std::errc() || r.ptr != end) BadValue("InputTool", v);
    Value(d);
}

void InputTool::Caption(const std::string& v) { caption_ = v; Show(); }

void InputTool::DecimalPlaces(int v) {
    // Checked before storing, so a refused count leaves the old one in force. A new count only
    // reformats the text: the value stays and Change does not fire.
    if (v < 0 || v > 10) BadValue("InputTool", std::to_string(v));
    decimals_ = v;
    Show();
}

QWidget* InputTool::CreateWidget(QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    view_->label = new QLabel(w);
    view_->edit = new QLineEdit(w);
    view_->edit->setValidator(new QDoubleValidator(view_->edit));
    view_->edit->setAlignment(Qt::AlignRight);
    row->addWidget(view_->label);
    row->addWidget(view_->edit, 1);
    // Focus given to the outer widget goes on to the edit, so the host can treat the control as
    // one field.
    w->setFocusProxy(view_->edit);
    w->setFocusPolicy(Qt::StrongFocus);
    Show();
    // Waits for the end of editing, not each keystroke, so a half-typed number is neither parsed
    // nor reformatted under the user's cursor.
    QObject::connect(view_->edit, &QLineEdit::editingFinished, Context(), [this] {
        if (InCodeSet()) return;
        Guard([&] { Text(view_->edit->text().toStdString()); });
    });
    return w;
}

const com::Members* InputTool::GetMembers() const {
    static const com::Members m = com::MakeMembers<InputTool>({
        {"Value", com::PropGet | com::Default, [](InputTool& c, com::Args&) -> com::Variant { return c.Value(); }},
        {"Value", com::PropLet, [](InputTool& c, com::Args& a) -> com::Variant { c.Value(a.Value().ToDouble()); return {}; }},
        {"Text", com::PropGet, [](InputTool& c, com::Args&) -> com::Variant { return c.Text(); }},
        {"Text", com::PropLet, [](InputTool& c, com::Args& a) -> com::Variant { c.Text(a.Value().Str()); return {}; }},
        {"Caption", com::PropGet, [](InputTool& c, com::Args&) -> com::Variant { return c.Caption(); }},
        {"Caption", com::PropLet, [](InputTool& c, com::Args& a) -> com::Variant { c.Caption(a.Value().Str()); return {}; }},
        {"DecimalPlaces", com::PropGet, [](InputTool& c, com::Args&) -> com::Variant { return c.DecimalPlaces(); }},
        {"DecimalPlaces", com::PropLet, [](InputTool& c, com::Args& a) -> com::Variant { c.DecimalPlaces(a.Value().ToLong()); return {}; }},
    }, Control::BaseMembers());
    return &m;
}

// ---------------------------------------------------------------- Chameleon

QWidget* Chameleon::CreateWidget(QWidget* parent) {
    auto* w = new QWidget(parent);
    w->resize(0, 0);
    // The control has no surface of its own, so its widget has no size and lets mouse events pass
    // to what lies beneath.
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    return w;
}

const com::Members* Chameleon::GetMembers() const {
    // The hosts' calls, by role: start, mode, parameters, frame bitmap,
    // frame window, close query, release; and the two calls that hand it a
    // hosted control's object (by dispatch id), and a form at load.
    static const com::Members m = com::MakeMembers<Chameleon>({
        {"PaintBar", com::PropGet, [](Chameleon& c, com::Args&) -> com::Variant { return c.PaintBar; }},
        {"PaintBar", com::PropLet, [](Chameleon& c, com::Args& a) -> com::Variant { c.PaintBar = a.Value().ToBool(); return {}; }},
        {"MdiChildForm", com::PropGet, [](Chameleon& c, com::Args&) -> com::Variant { return c.MdiChildForm; }},
        {"MdiChildForm", com::PropLet, [](Chameleon& c, com::Args& a) -> com::Variant { c.MdiChildForm = a.Value().ToBool(); return {}; }},
        {"OpenNewAction", com::PropGet, [](Chameleon& c, com::Args&) -> com::Variant { return c.OpenNewAction; }},
        {"OpenNewAction", com::PropLet, [](Chameleon& c, com::Args& a) -> com::Variant { c.OpenNewAction = a.Value().ToLong(); return {}; }},
        {"SkinMode", com::PropGet, [](Chameleon& c, com::Args&) -> com::Variant { return c.SkinMode; }},
        {"SkinMode", com::PropLet, [](Chameleon& c, com::Args& a) -> com::Variant { c.SkinMode = a.Value().ToLong(); return {}; }},
        {"StartSkin", com::Method, [](Chameleon&, com::Args&) -> com::Variant { return {}; }},
        {"ApplyParameters", com::Method, [](Chameleon&, com::Args&) -> com::Variant { return {}; }},
        {"LoadFrameBitmap", com::Method, [](Chameleon& c, com::Args& a) -> com::Variant { c.FrameBitmap = a.Opt(0, "").Str(); return {}; }},
        {"FrameWindow", com::PropGet, [](Chameleon&, com::Args&) -> com::Variant { return 0; }},
        {"QueryClose", com::Method, [](Chameleon& c, com::Args&) -> com::Variant { return c.QueryClose(); }},
        {"ReleaseSkin", com::Method, [](Chameleon&, com::Args&) -> com::Variant { return {}; }},
        {"AttachObject", com::Method, [](Chameleon&, com::Args&) -> com::Variant { return {}; }, 0x60030002},
        {"SkinObject", com::Method, [](Chameleon&, com::Args&) -> com::Variant { return {}; }, 0x6003005c},
        {"AttachForm", com::Method, [](Chameleon&, com::Args&) -> com::Variant { return {}; }},
        {"Repaint", com::Method, [](Chameleon&, com::Args&) -> com::Variant { return {}; }},
    }, Control::BaseMembers());
    return &m;
}

// ---------------------------------------------------------------- cloud controls

QWidget* CloudSearch::CreateWidget(QWidget* parent) {
    auto* w = new QWidget(parent);
    // Kept at no size, since the search draws nothing; it exists so that the control has a widget
    // to be hosted with.
    w->resize(0, 0);
    return w;
}

const com::Members* CloudSearch::GetMembers() const {
    static const com::Members m = com::MakeMembers<CloudSearch>({
        {"BoundPanel", com::PropGet, [](CloudSearch& c, com::Args&) -> com::Variant {
             // Empty means that no panel was ever assigned.
             return c.BoundPanel.IsEmpty() ? Nothing() : c.BoundPanel;
         }},
        {"BoundPanel", com::PropSet | com::PropLet, [](CloudSearch& c, com::Args& a) -> com::Variant { c.BoundPanel = a.Value(); return {}; }},
    }, Control::BaseMembers());
    return &m;
}

// ---------------------------------------------------------------- cloud view

namespace {

// The application type of the process: the environment dictionary that the
// host publishes on the desktop window under the process id; 2 without one.
int32_t EnvironmentAppType() {
    // The property holds the plain address of a Dictionary, which is valid only inside the process
    // that set it; the process id as the property name keeps each process to its own.
    const intptr_t address = win::GetProp(win::GetDesktopWindow(), std::to_string(win::GetCurrentProcessId()));
    vb::Variant v;
    if (address) reinterpret_cast<const trellis::Dictionary*>(address)->Lookup("AppType", &v);
    // v stays Empty when no dictionary was published, so that case and a Null entry both end in
    // the default 2.
    return v.IsEmpty() || v.IsNull() ? 2 : v.ToLong();
}

// The connection text inside the first pair of braces of host properties.
std::string BracedConnection(const std::string& props) {
    // Takes the text up to the first closing brace, so nested braces are not matched. In
    // "a={DSN=x}" the braces are at 2 and 8, and the 5 characters from 3 on give "DSN=x". A
    // missing brace gives empty text, which Reload reports as an error.
    const size_t open = props.find('{');
    if (open == std::string::npos) return {};
    const size_t close = props.find('}', open + 1);
    if (close == std::string::npos) return {};
    return props.substr(open + 1, close - open - 1);
}

// The console frame's panel that shows function rows of a show area.
const char* PanelOfArea(int32_t area) {
    // The names are the keys by which OpenApp finds the panel in the frame. A null result must be
    // tested before use, as Entry keeps the name in a std::string, which can't be made from null.
    switch (area) {
    case 1: return "SubFunction";
    case 2: return "BaseInfo";
    case 3: return "Remark";
    case 4: return "Report";
    default: return nullptr;
    }
}

// Hands a widget's events to a function first; it returns true for an
// event it has taken.
class EventHook : public QObject {
public:
    // The watched widget becomes the hook's parent and deletes it, so callers create hooks with
    // new and keep no pointer.
    EventHook(QObject* watched, std::function<bool(QEvent*)> hook) : QObject(watched), hook_(std::move(hook)) {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* e) override { return hook_(e) || QObject::eventFilter(watched, e); }

private:
    std::function<bool(QEvent*)> hook_;
};

com::Ptr<ui::frame::PlatFrame> FrameOf(const vb::Variant& bound) {
    com::Ptr<ui::frame::PlatFrame> frame = com::QueryInterface<ui::frame::PlatFrame>(bound);
    // Inside Reload this error becomes the view's text; from OpenApp it reaches the caller.
    if (!frame) vb::Raise(vb::errObjectVariableNotSet, "CloudView", "应用视图没有绑定面板框架");
    return frame;
}

}  // namespace

struct CloudView::Apps {
    // An app's item together with the name of the frame panel that opens it. The position in
    // entries is also the row in the list widget, so the two must be filled in the same order.
    struct Entry {
        com::Ptr<ui::frame::ViewItem> item;
        std::string panel;
    };
    std::vector<Entry> entries;
    QPointer<QWidget> body;
    QPointer<QListWidget> list;
    QPointer<QLabel> label;
};

CloudView::CloudView() : apps_(std::make_unique<Apps>()) {}
CloudView::~CloudView() = default;

void CloudView::ShowCloud(bool show) {
    shown_ = show;
    // Reads before the area becomes visible, so old apps don't appear first.
    if (show) Reload();
    // Without a parent only shown_ is set; Attached applies it later.
    if (Parent()) Visible(show);
}

void CloudView::Reload() {
    // Collected apart from the current entries, which are replaced only after the read has ended,
    // whether it failed or not.
    std::vector<Apps::Entry> entries;
    const vb::Error e = vb::TryRun([&] {
        const com::Ptr<ui::frame::PlatFrame> frame = FrameOf(BoundFrame);
        const std::string conn = BracedConnection(frame->HostProps());
        if (conn.empty()) vb::Raise(vb::errInvalidProcedureCall, "CloudView", "面板框架的宿主属性中没有账套连接");
        auto cn = com::New<ado::Connection>();
        cn->Open(conn);
        // The console's function rows of a module, for the application module.
        com::Ptr<ado::Recordset> rs = cn->Execute(
            "Select a.*,b.* From t_MF_FuncInfo a inner join t_MF_ModuleFunc b on a.FFuncID=b.FFuncID Where  b.FAppType = " +
            std::to_string(EnvironmentAppType()) + " and b.FModuleID=16 and b.FShowArea<>0 Order By b.FModuleID, b.FIndex");
        for (; !rs->Eof(); rs->MoveNext()) {
            const char* panel = PanelOfArea(rs->Value("FShowArea").ToLong());
            if (!panel) continue;   // no panel of the frame shows such a row
            auto item = com::New<ui::frame::ViewItem>(rs->Value("FName").Str());
            item->Caption(rs->Value("FCaption").Str());
            trellis::Dictionary& d = *item->Data();
            // Copies each column of the joined row under its field name, so the item carries what
            // the host needs to run the function. FFuncID comes from both tables, with equal
            // values because of the join.
            for (int i = 0; i < rs->FieldCount(); ++i) {
                const vb::Variant& v = rs->Value(i);
                d.Set(rs->Fields()->Item(i)->Name(), v.IsNull() ? vb::Variant(std::string()) : v);
            }
            entries.push_back({item, panel});
        }
        cn->Close();
    });
    if (e.Number() != 0 || !e.Description().empty()) {
        // An error may strike halfway through the rows; the part already read is dropped, so the
        // view shows either the full list or the reason.
        entries.clear();
        text_ = "读取应用失败：" + e.Description();
    } else {
        // The text stays empty when there are apps, and Show hides the label by that.
        text_ = entries.empty() ? "尚未安装应用" : "";
    }
    apps_->entries = std::move(entries);
    Show();
}

int CloudView::AppCount() const { return int(apps_->entries.size()); }

ui::frame::ViewItem* CloudView::App(int index) const {
    if (index < 0 || index >= AppCount()) return nullptr;
    // The pointer is borrowed: the entries hold the reference, and the next Reload replaces them.
    return apps_->entries[size_t(index)].item.get();
}

void CloudView::OpenApp(int index) {
    // Also absorbs the -1 that the list widget gives as its current row when none is selected.
    if (index < 0 || index >= AppCount()) return;
    const Apps::Entry entry = apps_->entries[size_t(index)];   // opening it may read the apps anew
    ui::frame::FramePanel* panel = FrameOf(BoundFrame)->Item(entry.panel);
    if (!panel) vb::Raise(vb::errObjectVariableNotSet, "CloudView", "面板框架没有面板：" + entry.panel);
    panel->OpenItem(entry.item.get(), 0);
}

void CloudView::Show() {
    QListWidget* list = apps_->list;
    // Before the widget exists there is nothing to fill; CreateWidget calls Show again. The label
    // is made along with the list under the same body, so this one test covers both.
    if (!list) return;
    list->clear();
    const QIcon icon = list->style()->standardIcon(QStyle::SP_FileDialogDetailedView);
    for (const Apps::Entry& e : apps_->entries)
        list->addItem(new QListWidgetItem(icon, QString::fromStdString(e.item->Caption())));
    // After a Reload exactly one of list and label is visible. Before the first one there are
    // neither apps nor text, and both stay hidden.
    list->setVisible(!apps_->entries.empty());
    apps_->label->setText(QString::fromStdString(text_));
    apps_->label->setVisible(!text_.empty());
}

// The apps lie over the bound frame only: what the view covers above the
// frame (the host's title bar) shows through.
void CloudView::Place() {
    QWidget* w = widget();
    QWidget* body = apps_->body;
    if (!w || !body) return;
    // Both positions count from the same parent, which is why a frame with another parent is
    // ignored and the body covers the whole view. With the view at 0, 400 high, and the frame at
    // 60, the body starts at 60 and is 340 high. The clamp keeps it inside the view when the frame
    // begins above or below it.
    int top = 0;
    if (const auto frame = com::QueryInterface<ui::frame::PlatFrame>(BoundFrame))
        if (QWidget* f = frame->widget(); f && f->parentWidget() == w->parentWidget())
            top = std::clamp(f->geometry().top() - w->geometry().top(), 0, w->height());
    body->setGeometry(0, top, w->width(), w->height() - top);
}

QWidget* CloudView::CreateWidget(QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* body = new QWidget(w);
    // Only the body paints a background; the outer widget stays unfilled so that the host shows
    // through above it. The body is not in a layout, because Place sets its geometry.
    body->setAutoFillBackground(true);
    body->setBackgroundRole(QPalette::Base);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 24);
    auto* list = new QListWidget(body);
    list->setViewMode(QListView::IconMode);
    list->setIconSize(QSize(48, 48));
    list->setGridSize(QSize(140, 96));
    list->setMovement(QListView::Static);
    list->setResizeMode(QListView::Adjust);
    list->setWordWrap(true);
    list->setFrameShape(QFrame::NoFrame);
    auto* label = new QLabel(body);
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(list, 1);
    // Both have the same stretch, but a hidden widget takes no space, so the visible one fills the
    // column.
    column->addWidget(label, 1);
    apps_->body = body;
    apps_->list = list;
    apps_->label = label;
    Show();
    new EventHook(w, [this](QEvent* e) {
        // Place reads the current geometry each time, and the Show event lets it take in a frame
        // that was bound after the widget was made. The hook returns false, so the widget still
        // handles these events itself.
        if (e->type() == QEvent::Resize || e->type() == QEvent::Move || e->type() == QEvent::Show) Place();
        return false;
    });
    QObject::connect(list, &QListWidget::itemClicked, Context(), [this, list](QListWidgetItem* it) {
        // The row serves as the app's index, since Show adds one list item per entry in order.
        Guard([&] { OpenApp(list->row(it)); });
    });
    // Enter opens the current app, as a click does.
    new EventHook(list, [this, list](QEvent* e) {
        if (e->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Other keys go on to the list, which needs them for moving the selection.
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        Guard([&] { OpenApp(list->currentRow()); });
        return true;
    });
    return w;
}

// Brings the widget in line with a ShowCloud call made before there was a parent; without such a
// call shown_ is false and the view starts hidden.
void CloudView::Attached() { Visible(shown_); }

const com::Members* CloudView::GetMembers() const {
    // ShowCloud called without an argument shows the view. Start only records that it was called;
    // the apps are read by ShowCloud.
    static const com::Members m = com::MakeMembers<CloudView>({
        {"BoundFrame", com::PropGet, [](CloudView& c, com::Args&) -> com::Variant {
             return c.BoundFrame.IsEmpty() ? Nothing() : c.BoundFrame;
         }},
        {"BoundFrame", com::PropSet | com::PropLet, [](CloudView& c, com::Args& a) -> com::Variant { c.BoundFrame = a.Value(); return {}; }},
        {"Start", com::Method, [](CloudView& c, com::Args&) -> com::Variant { c.Started = true; return {}; }},
        {"ShowCloud", com::Method, [](CloudView& c, com::Args& a) -> com::Variant { c.ShowCloud(a.Opt(0, true).ToBool()); return {}; }, 0x60030004},
        {"CloudShown", com::PropGet, [](CloudView& c, com::Args&) -> com::Variant { return c.CloudShown(); }},
    }, Control::BaseMembers());
    return &m;
}

}  // namespace ui::small
