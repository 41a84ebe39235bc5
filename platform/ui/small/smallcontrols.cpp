// The maker's small controls: the whole-number box, the number input with
// its caption, the window-skin control and the cloud controls.
#include "platform/ui/small/smallcontrols.h"

#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QWidget>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/vb/error.h"

namespace ui::small {

namespace {

constexpr int32_t errInvalidPropertyValue = 380;

std::string Trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

[[noreturn]] void BadValue(const char* source, const std::string& text) {
    vb::Raise(errInvalidPropertyValue, source, "无效的属性值：" + text);
}

com::Variant Nothing() { return com::Variant::Nothing(); }

}  // namespace

// ---------------------------------------------------------------- IntText3D

struct IntText3D::View {
    QPointer<QSpinBox> box;
};

IntText3D::IntText3D() : view_(std::make_unique<View>()) {}
IntText3D::~IntText3D() = default;

void IntText3D::Show() {
    if (!view_->box) return;
    CodeSet code(*this);
    view_->box->setRange(min_, max_);
    view_->box->setValue(value_);
}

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
    if (t.empty()) return Value(min_);
    int32_t n = 0;
    const char* end = t.data() + t.size();
    const auto r = std::from_chars(t.data() + (t[0] == '+' ? 1 : 0), end, n);
    if (r.ec != std::errc() || r.ptr != end) BadValue("IntText3D", v);
    Value(n);
}

void IntText3D::Min(int32_t v) {
    min_ = v;
    if (max_ < min_) max_ = min_;
    Value(value_);
    Show();
}

void IntText3D::Max(int32_t v) {
    max_ = v;
    if (min_ > max_) min_ = max_;
    Value(value_);
    Show();
}

QWidget* IntText3D::CreateWidget(QWidget* parent) {
    auto* box = new QSpinBox(parent);
    view_->box = box;
    Show();
    QObject::connect(box, &QSpinBox::valueChanged, Context(), [this](int v) {
        if (InCodeSet()) return;
        Guard([&] { Value(v); });
    });
    return box;
}

const com::Members* IntText3D::GetMembers() const {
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
    QPointer<QLabel> label;
    QPointer<QLineEdit> edit;
};

InputTool::InputTool() : view_(std::make_unique<View>()) {}
InputTool::~InputTool() = default;

void InputTool::Show() {
    if (view_->label) {
        view_->label->setText(QString::fromStdString(caption_));
        view_->label->setVisible(!caption_.empty());
    }
    if (view_->edit) {
        CodeSet code(*this);
        view_->edit->setText(QString::fromStdString(Text()));
    }
}

void InputTool::Value(double v) {
    if (!std::isfinite(v)) BadValue("InputTool", std::to_string(v));
    const bool changed = v != value_;
    value_ = v;
    Show();
    if (changed) Fire(Change, "Change");
}

std::string InputTool::Text() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals_, value_);
    return buf;
}

void InputTool::Text(const std::string& v) {
    const std::string t = Trimmed(v);
    if (t.empty()) return Value(0);
    double d = 0;
    const char* end = t.data() + t.size();
    const auto r = std::from_chars(t.data() + (t[0] == '+' ? 1 : 0), end, d);
    if (r.ec != std::errc() || r.ptr != end) BadValue("InputTool", v);
    Value(d);
}

void InputTool::Caption(const std::string& v) { caption_ = v; Show(); }

void InputTool::DecimalPlaces(int v) {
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
    w->setFocusProxy(view_->edit);
    w->setFocusPolicy(Qt::StrongFocus);
    Show();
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
    w->resize(0, 0);
    return w;
}

const com::Members* CloudSearch::GetMembers() const {
    static const com::Members m = com::MakeMembers<CloudSearch>({
        {"BoundPanel", com::PropGet, [](CloudSearch& c, com::Args&) -> com::Variant {
             return c.BoundPanel.IsEmpty() ? Nothing() : c.BoundPanel;
         }},
        {"BoundPanel", com::PropSet | com::PropLet, [](CloudSearch& c, com::Args& a) -> com::Variant { c.BoundPanel = a.Value(); return {}; }},
    }, Control::BaseMembers());
    return &m;
}

void CloudView::ShowCloud(bool show) {
    shown_ = show;
    if (Parent()) Visible(show);
}

QWidget* CloudView::CreateWidget(QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setAutoFillBackground(true);
    return w;
}

void CloudView::Attached() { Visible(shown_); }

const com::Members* CloudView::GetMembers() const {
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
