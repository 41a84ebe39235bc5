#include "platform/ui/controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QStyledItemDelegate>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>

#include "platform/ui/form.h"
#include "platform/ui/members_detail.h"
#include "platform/ui/qt_detail.h"
#include "platform/vb/error.h"

namespace ui {

using detail::Q;
using detail::S;

namespace {

Qt::Alignment HAlign(int a) {
    switch (a) {
        case vbRightJustify: return Qt::AlignRight;
        case vbCenter: return Qt::AlignHCenter;
        default: return Qt::AlignLeft;
    }
}

int VbAlign(Qt::Alignment a) {
    if (a & Qt::AlignRight) return vbRightJustify;
    if (a & Qt::AlignHCenter) return vbCenter;
    return vbLeftJustify;
}

[[noreturn]] void InvalidValue(const std::string& name) { vb::Raise(380, name, "Invalid property value"); }
[[noreturn]] void InvalidIndex(const std::string& name) { vb::Raise(381, name, "Invalid property array index"); }

PicturePtr PictureArg(const com::Variant& v) {
    if (v.IsObject()) return com::QueryInterface<Picture>(v);
    if (v.IsEmpty() || v.IsNull()) return PicturePtr();
    vb::Raise(vb::errTypeMismatch);
}

com::Variant PictureValue(const PicturePtr& p) { return com::Variant(static_cast<com::Object*>(p.get())); }

#define UI_PROP_PICTURE(Cls)                                                                       \
    {"Picture", com::PropGet, [](Cls& c, com::Args&) -> com::Variant { return PictureValue(c.Picture()); }}, \
    {"Picture", com::PropSet | com::PropLet, [](Cls& c, com::Args& a) -> com::Variant { c.Picture(PictureArg(a.Value())); return {}; }}

}  // namespace

// ---------------------------------------------------------------- Label

struct Label::Impl {
    bool autoSize = false;
    int backStyle = 1;
    int borderStyle = 0;
};

Label::Label() : p_(std::make_unique<Impl>()) { ConsumeMouse(true); }
Label::~Label() = default;

QWidget* Label::CreateWidget(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setTextFormat(Qt::PlainText);
    return l;
}

namespace {
QLabel* AsLabel(const Control& c) { return static_cast<QLabel*>(c.widget()); }

// Everything a one-line label's size hint follows.
struct HintKey {
    QString text;
    QFont font;
    const QStyle* style;
    QString styleName;
    int frameStyle, lineWidth, midLineWidth, margin, indent, alignment, format;
    QMargins contents;
    bool buddy;
    bool operator==(const HintKey& o) const {
        return text == o.text && font == o.font && style == o.style && styleName == o.styleName &&
               frameStyle == o.frameStyle && lineWidth == o.lineWidth && midLineWidth == o.midLineWidth &&
               margin == o.margin && indent == o.indent && alignment == o.alignment && format == o.format &&
               contents == o.contents && buddy == o.buddy;
    }
};
size_t qHash(const HintKey& k, size_t seed = 0) { return qHashMulti(seed, k.text, k.font, k.frameStyle, k.indent); }

// A one-line label's size hint, kept by all it follows: every window made
// anew measures the same captions in the same fonts again, and the label
// lays each text out three times to answer.
QSize OneLineHint(QLabel* l) {
    // A style sheet may change what a label measures as it is polished.
    if (l->testAttribute(Qt::WA_SetStyle) || l->testAttribute(Qt::WA_StyleSheet) || !qApp->styleSheet().isEmpty())
        return l->sizeHint();
    // Never destroyed: the fonts it holds would otherwise go after the application.
    static auto& hints = *new QHash<HintKey, QSize>;
    HintKey key{l->text(),         l->font(),       l->style(),          l->style()->name(),
                l->frameStyle(),   l->lineWidth(),  l->midLineWidth(),   l->margin(),
                l->indent(),       int(l->alignment()), int(l->textFormat()), l->contentsMargins(),
                l->buddy() != nullptr};
    if (auto it = hints.constFind(key); it != hints.cend()) return *it;
    const QSize hint = l->sizeHint();
    if (hints.size() >= 4096) hints.clear();
    hints.insert(std::move(key), hint);
    return hint;
}
}  // namespace

std::string Label::Caption() const { return S(AsLabel(*this)->text()); }
void Label::Caption(const std::string& v) {
    QString t = Q(v);
    QLabel* l = AsLabel(*this);
    if (l->text() == t) return;
    // "&" marks an access key, shown underlined as on the original platform.
    l->setBuddy(t.contains('&') ? l : nullptr);
    l->setText(t);
    Fit();
    Fire(Change, "Change");
}
int Label::Alignment() const { return VbAlign(AsLabel(*this)->alignment()); }
void Label::Alignment(int v) {
    if (v < 0 || v > 2) InvalidValue(Name());
    AsLabel(*this)->setAlignment(HAlign(v) | Qt::AlignTop);
}
bool Label::AutoSize() const { return p_->autoSize; }
void Label::AutoSize(bool v) { p_->autoSize = v; Fit(); }
bool Label::WordWrap() const { return AsLabel(*this)->wordWrap(); }
void Label::WordWrap(bool v) { AsLabel(*this)->setWordWrap(v); Fit(); }
int Label::BackStyle() const { return p_->backStyle; }
void Label::BackStyle(int v) {
    p_->backStyle = v;
    AsLabel(*this)->setAutoFillBackground(v == 1 && BackColorSet());
}
bool Label::OpaqueBackground() const { return p_->backStyle == 1; }
int Label::BorderStyle() const { return p_->borderStyle; }
void Label::BorderStyle(int v) {
    p_->borderStyle = v;
    AsLabel(*this)->setFrameStyle(v ? (QFrame::Box | QFrame::Plain) : QFrame::NoFrame);
}

void Label::Fit() {
    if (!p_->autoSize) return;
    QLabel* l = AsLabel(*this);
    if (l->wordWrap()) l->resize(l->width(), l->heightForWidth(l->width()));
    else l->resize(OneLineHint(l));
}

void Label::CopyDesign(const Control& from) {
    Control::CopyDesign(from);
    const auto& o = static_cast<const Label&>(from);
    *p_ = *o.p_;
    QLabel* l = AsLabel(*this);
    l->setAlignment(AsLabel(o)->alignment());
    l->setWordWrap(AsLabel(o)->wordWrap());
    l->setFrameStyle(AsLabel(o)->frameStyle());
    l->setBuddy(AsLabel(o)->text().contains('&') ? l : nullptr);
    l->setText(AsLabel(o)->text());
}

const com::Members* Label::GetMembers() const {
    static const com::Members m = com::MakeMembers<Label>({
        {"Caption", com::PropGet | com::Default, [](Label& c, com::Args&) -> com::Variant { return c.Caption(); }},
        {"Caption", com::PropLet | com::Default, [](Label& c, com::Args& a) -> com::Variant { c.Caption(a.Value().ToString()); return {}; }},
        UI_PROP_INT(Label, Alignment), UI_PROP_BOOL(Label, AutoSize), UI_PROP_BOOL(Label, WordWrap),
        UI_PROP_INT(Label, BackStyle), UI_PROP_INT(Label, BorderStyle),
    }, BaseMembers());
    return &m;
}

// ---------------------------------------------------------------- TextBox

struct TextBox::Impl {
    bool multiLine = false;
    int scrollBars = 0;
    int maxLength = 0;
    std::string passwordChar;
    int borderStyle = 1;
    int alignment = 0;
};

TextBox::TextBox() : p_(std::make_unique<Impl>()) { DefaultColors(vbWindowText, vbWindowBackground); }
TextBox::~TextBox() = default;

QWidget* TextBox::CreateWidget(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setMaxLength(32767);
    QObject::connect(e, &QLineEdit::textEdited, Context(), [this] { Guard([this] { Fire(Change, "Change"); }); });
    return e;
}

namespace {
QLineEdit* Edit(const Control& c) { return qobject_cast<QLineEdit*>(c.widget()); }
QPlainTextEdit* Plain(const Control& c) { return qobject_cast<QPlainTextEdit*>(c.widget()); }
}

void TextBox::Wire() {
    if (auto* e = Edit(*this)) {
        QObject::connect(e, &QLineEdit::textEdited, Context(), [this] { Guard([this] { Fire(Change, "Change"); }); });
    } else if (auto* pe = Plain(*this)) {
        QObject::connect(pe, &QPlainTextEdit::textChanged, Context(), [this] {
            if (InCodeSet()) return;
            if (p_->maxLength > 0) {
                QPlainTextEdit* pw = Plain(*this);
                QString t = pw->toPlainText();
                if (t.size() > p_->maxLength) {
                    CodeSet cs(*this);
                    QTextCursor cur = pw->textCursor();
                    int pos = cur.position();
                    pw->setPlainText(t.left(p_->maxLength));
                    cur = pw->textCursor();
                    cur.setPosition(std::min(pos, p_->maxLength));
                    pw->setTextCursor(cur);
                }
            }
            Guard([this] { Fire(Change, "Change"); });
        });
    }
}

std::string TextBox::Text() const {
    if (auto* e = Edit(*this)) return S(e->text());
    QString t = Plain(*this)->toPlainText();
    t.replace("\n", "\r\n");
    return S(t);
}

void TextBox::Text(const std::string& v) {
    QString t = Q(v);
    if (auto* e = Edit(*this)) {
        if (p_->maxLength > 0 && t.size() > p_->maxLength) t = t.left(p_->maxLength);
        if (e->text() == t) return;
        {
            CodeSet cs(*this);
            e->setText(t);
        }
    } else {
        QPlainTextEdit* pe = Plain(*this);
        t.replace("\r\n", "\n");
        if (pe->toPlainText() == t) return;
        {
            CodeSet cs(*this);
            pe->setPlainText(t);
        }
    }
    Fire(Change, "Change");
}

int TextBox::SelStart() const {
    if (auto* e = Edit(*this)) return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
    QPlainTextEdit* pe = Plain(*this);
    return detail::QtPosToVb(pe->toPlainText(), pe->textCursor().selectionStart());
}

void TextBox::SelStart(int v) {
    if (v < 0) InvalidValue(Name());
    if (auto* e = Edit(*this)) {
        e->deselect();
        e->setCursorPosition(std::min(v, int(e->text().size())));
        return;
    }
    QPlainTextEdit* pe = Plain(*this);
    QTextCursor c = pe->textCursor();
    c.setPosition(detail::VbPosToQt(pe->toPlainText(), v));
    pe->setTextCursor(c);
}

int TextBox::SelLength() const {
    if (auto* e = Edit(*this)) return e->hasSelectedText() ? int(e->selectedText().size()) : 0;
    QPlainTextEdit* pe = Plain(*this);
    QString plain = pe->toPlainText();
    QTextCursor c = pe->textCursor();
    return detail::QtPosToVb(plain, c.selectionEnd()) - detail::QtPosToVb(plain, c.selectionStart());
}

void TextBox::SelLength(int v) {
    if (v < 0) InvalidValue(Name());
    int start = SelStart();
    if (auto* e = Edit(*this)) {
        int len = std::min(v, int(e->text().size()) - start);
        if (len <= 0) { e->deselect(); e->setCursorPosition(start); return; }
        e->setSelection(start, len);
        return;
    }
    QPlainTextEdit* pe = Plain(*this);
    QString plain = pe->toPlainText();
    QTextCursor c = pe->textCursor();
    c.setPosition(detail::VbPosToQt(plain, start));
    c.setPosition(detail::VbPosToQt(plain, start + v), QTextCursor::KeepAnchor);
    pe->setTextCursor(c);
}

std::string TextBox::SelText() const {
    if (auto* e = Edit(*this)) return S(e->selectedText());
    QString t = Plain(*this)->textCursor().selectedText();
    t.replace(QChar(0x2029), "\r\n");
    return S(t);
}

void TextBox::SelText(const std::string& v) {
    {
        CodeSet cs(*this);
        if (auto* e = Edit(*this)) {
            e->insert(Q(v));
        } else {
            QString t = Q(v);
            t.replace("\r\n", "\n");
            Plain(*this)->textCursor().insertText(t);
        }
    }
    Fire(Change, "Change");
}

bool TextBox::Locked() const {
    if (auto* e = Edit(*this)) return e->isReadOnly();
    return Plain(*this)->isReadOnly();
}
void TextBox::Locked(bool v) {
    if (auto* e = Edit(*this)) e->setReadOnly(v);
    else Plain(*this)->setReadOnly(v);
}

int TextBox::MaxLength() const { return p_->maxLength; }
void TextBox::MaxLength(int v) {
    if (v < 0) InvalidValue(Name());
    p_->maxLength = v;
    if (auto* e = Edit(*this)) e->setMaxLength(v == 0 ? 32767 : v);
}

std::string TextBox::PasswordChar() const { return p_->passwordChar; }
void TextBox::PasswordChar(const std::string& v) {
    p_->passwordChar = v;
    QLineEdit* e = Edit(*this);
    if (!e) return;
    QString c = Q(v);
    if (c.isEmpty()) {
        e->setEchoMode(QLineEdit::Normal);
        e->setStyleSheet(QString());
    } else {
        e->setEchoMode(QLineEdit::Password);
        e->setStyleSheet(QStringLiteral("lineedit-password-character: %1").arg(c[0].unicode()));
    }
}

int TextBox::Alignment() const { return p_->alignment; }
void TextBox::Alignment(int v) {
    if (v < 0 || v > 2) InvalidValue(Name());
    p_->alignment = v;
    if (auto* e = Edit(*this)) e->setAlignment(HAlign(v) | Qt::AlignVCenter);
    else {
        QTextOption o = Plain(*this)->document()->defaultTextOption();
        o.setAlignment(HAlign(v));
        Plain(*this)->document()->setDefaultTextOption(o);
    }
}

bool TextBox::MultiLine() const { return p_->multiLine; }
void TextBox::MultiLine(bool v) {
    if (v == p_->multiLine) return;
    std::string text = Text();
    bool locked = Locked();
    QWidget* parent = widget()->parentWidget();
    QWidget* neu;
    if (v) {
        auto* pe = new QPlainTextEdit(parent);
        pe->setTabChangesFocus(true);
        neu = pe;
    } else {
        auto* e = new QLineEdit(parent);
        e->setMaxLength(p_->maxLength == 0 ? 32767 : p_->maxLength);
        neu = e;
    }
    ReplaceWidget(neu);
    p_->multiLine = v;
    Wire();
    {
        CodeSet cs(*this);
        if (auto* e = Edit(*this)) e->setText(Q(text));
        else Plain(*this)->setPlainText(Q(text).replace("\r\n", "\n"));
    }
    Locked(locked);
    ScrollBars(p_->scrollBars);
    Alignment(p_->alignment);
    BorderStyle(p_->borderStyle);
}

int TextBox::ScrollBars() const { return p_->scrollBars; }
void TextBox::ScrollBars(int v) {
    if (v < 0 || v > 3) InvalidValue(Name());
    p_->scrollBars = v;
    if (auto* pe = Plain(*this)) {
        pe->setHorizontalScrollBarPolicy((v & 1) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        pe->setVerticalScrollBarPolicy((v & 2) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        pe->setLineWrapMode((v & 1) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    }
}

int TextBox::BorderStyle() const { return p_->borderStyle; }
void TextBox::BorderStyle(int v) {
    p_->borderStyle = v;
    if (auto* e = Edit(*this)) e->setFrame(v != 0);
    else Plain(*this)->setFrameStyle(v ? (QFrame::StyledPanel | QFrame::Sunken) : QFrame::NoFrame);
}

void TextBox::CopyDesign(const Control& from) {
    Control::CopyDesign(from);
    const auto& o = static_cast<const TextBox&>(from);
    if (o.p_->multiLine) MultiLine(true);
    MaxLength(o.p_->maxLength);
    PasswordChar(o.p_->passwordChar);
    Alignment(o.p_->alignment);
    ScrollBars(o.p_->scrollBars);
    BorderStyle(o.p_->borderStyle);
    Locked(o.Locked());
    CodeSet cs(*this);
    if (auto* e = Edit(*this)) e->setText(Q(o.Text()));
    else Plain(*this)->setPlainText(Q(o.Text()).replace("\r\n", "\n"));
}

const com::Members* TextBox::GetMembers() const {
    static const com::Members m = com::MakeMembers<TextBox>({
        {"Text", com::PropGet | com::Default, [](TextBox& c, com::Args&) -> com::Variant { return c.Text(); }},
        {"Text", com::PropLet | com::Default, [](TextBox& c, com::Args& a) -> com::Variant { c.Text(a.Value().ToString()); return {}; }},
        UI_PROP_INT(TextBox, SelStart), UI_PROP_INT(TextBox, SelLength), UI_PROP_STR(TextBox, SelText),
        UI_PROP_BOOL(TextBox, Locked), UI_PROP_INT(TextBox, MaxLength), UI_PROP_STR(TextBox, PasswordChar),
        UI_PROP_INT(TextBox, Alignment), UI_PROP_BOOL(TextBox, MultiLine), UI_PROP_INT(TextBox, ScrollBars),
        UI_PROP_INT(TextBox, BorderStyle),
    }, BaseMembers());
    return &m;
}

// ---------------------------------------------------------------- CommandButton

struct CommandButton::Impl {
    bool isDefault = false;
    bool isCancel = false;
    int style = 0;
    PicturePtr picture;
};

CommandButton::CommandButton() : p_(std::make_unique<Impl>()) {}

CommandButton::~CommandButton() {
    if (Form* f = Parent()) {
        if (p_->isDefault) f->SetDefaultButton(this, false);
        if (p_->isCancel) f->SetCancelButton(this, false);
    }
}

QWidget* CommandButton::CreateWidget(QWidget* parent) {
    auto* b = new QPushButton(parent);
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, Context(), [this] { Guard([this] { Fire(Click, "Click"); }); });
    return b;
}

namespace {
QPushButton* Button(const Control& c) { return static_cast<QPushButton*>(c.widget()); }
}

std::string CommandButton::Caption() const { return S(Button(*this)->text()); }
void CommandButton::Caption(const std::string& v) { Button(*this)->setText(Q(v)); }
bool CommandButton::Default() const { return p_->isDefault; }
void CommandButton::Default(bool v) {
    p_->isDefault = v;
    Button(*this)->setDefault(v);
    if (Parent()) Parent()->SetDefaultButton(this, v);
}
bool CommandButton::Cancel() const { return p_->isCancel; }
void CommandButton::Cancel(bool v) {
    p_->isCancel = v;
    if (Parent()) Parent()->SetCancelButton(this, v);
}
bool CommandButton::Value() const { return false; }
void CommandButton::Value(bool v) {
    if (v) Fire(Click, "Click");
}
int CommandButton::Style() const { return p_->style; }
void CommandButton::Style(int v) {
    p_->style = v;
    Picture(p_->picture);
}
PicturePtr CommandButton::Picture() const { return p_->picture; }
void CommandButton::Picture(const PicturePtr& p) {
    p_->picture = p;
    QPushButton* b = Button(*this);
    if (p && p_->style == 1 && !p->IsEmpty()) {
        b->setIcon(p->Icon());
        b->setIconSize(p->Pixmap().size());
    } else {
        b->setIcon(QIcon());
    }
}

void CommandButton::CopyDesign(const Control& from) {
    Control::CopyDesign(from);
    const auto& o = static_cast<const CommandButton&>(from);
    Caption(o.Caption());
    p_->style = o.p_->style;
    Picture(o.p_->picture);
}

const com::Members* CommandButton::GetMembers() const {
    static const com::Members m = com::MakeMembers<CommandButton>({
        {"Value", com::PropGet | com::Default, [](CommandButton& c, com::Args&) -> com::Variant { return c.Value(); }},
        {"Value", com::PropLet | com::Default, [](CommandButton& c, com::Args& a) -> com::Variant { c.Value(a.Value().ToBool()); return {}; }},
        UI_PROP_STR(CommandButton, Caption), UI_PROP_BOOL(CommandButton, Default), UI_PROP_BOOL(CommandButton, Cancel),
        UI_PROP_INT(CommandButton, Style), UI_PROP_PICTURE(CommandButton),
    }, BaseMembers());
    return &m;
}

// ---------------------------------------------------------------- CheckBox

namespace {
// A click moves between unticked and ticked (a grey box becomes ticked).
class VbCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;
protected:
    void nextCheckState() override { setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked); }
};
QCheckBox* Check(const Control& c) { return static_cast<QCheckBox*>(c.widget()); }
}  // namespace

CheckBox::CheckBox() = default;
CheckBox::~CheckBox() = default;

QWidget* CheckBox::CreateWidget(QWidget* parent) {
    auto* b = new VbCheckBox(parent);
    QObject::connect(b, &QCheckBox::clicked, Context(), [this] { Guard([this] { Fire(Click, "Click"); }); });
    return b;
}

std::string CheckBox::Caption() const { return S(Check(*this)->text()); }
void CheckBox::Caption(const std::string& v) { Check(*this)->setText(Q(v)); }

int CheckBox::Value() const {
    switch (Check(*this)->checkState()) {
        case Qt::Checked: return vbChecked;
        case Qt::PartiallyChecked: return vbGrayed;
        default: return vbUnchecked;
    }
}

void CheckBox::Value(int v) {
    if (v < 0 || v > 2) InvalidValue(Name());
    if (v == Value()) return;
    {
        CodeSet cs(*this);
        Check(*this)->setCheckState(v == vbChecked ? Qt::Checked : v == vbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
    }
    Fire(Click, "Click");
}

int CheckBox::Alignment() const { return Check(*this)->layoutDirection() == Qt::RightToLeft ? vbRightJustify : vbLeftJustify; }
void CheckBox::Alignment(int v) { Check(*this)->setLayoutDirection(v == vbRightJustify ? Qt::RightToLeft : Qt::LeftToRight); }

void CheckBox::CopyDesign(const Control& from) {
    Control::CopyDesign(from);
    const auto& o = static_cast<const CheckBox&>(from);
    Caption(o.Caption());
    Alignment(o.Alignment());
    CodeSet cs(*this);
    Check(*this)->setCheckState(Check(o)->checkState());
}

const com::Members* CheckBox::GetMembers() const {
    static const com::Members m = com::MakeMembers<CheckBox>({
        {"Value", com::PropGet | com::Default, [](CheckBox& c, com::Args&) -> com::Variant { return com::Variant::Integer(int16_t(c.Value())); }},
        {"Value", com::PropLet | com::Default, [](CheckBox& c, com::Args& a) -> com::Variant { c.Value(a.Value().ToLong()); return {}; }},
        UI_PROP_STR(CheckBox, Caption), UI_PROP_INT(CheckBox, Alignment),
    }, BaseMembers());
    return &m;
}

// ---------------------------------------------------------------- OptionButton

namespace {
QRadioButton* Radio(const Control& c) { return static_cast<QRadioButton*>(c.widget()); }
}

OptionButton::OptionButton() = default;
OptionButton::~OptionButton() = default;

QWidget* OptionButton::CreateWidget(QWidget* parent) {
    auto* b = new QRadioButton(parent);
    QObject::connect(b, &QRadioButton::toggled, Context(), [this](bool on) {
        if (!on || InCodeSet()) return;
        Guard([this] { Fire(Click, "Click"); });
    });
    return b;
}

std::string OptionButton::Caption() const { return S(Radio(*this)->text()); }
void OptionButton::Caption(const std::string& v) { Radio(*this)->setText(Q(v)); }
bool OptionButton::Value() const { return Radio(*this)->isChecked(); }

void OptionButton::Value(bool v) {
    if (v == Value()) return;
    QRadioButton* r = Radio(*this);
    {
        CodeSet cs(*this);
        if (v) {
            r->setChecked(true);
        } else {
            r->setAutoExclusive(false);
            r->setChecked(false);
            r->setAutoExclusive(true);
        }
    }
    if (v) Fire(Click, "Click");
}

int OptionButton::Alignment() const { return Radio(*this)->layoutDirection() == Qt::RightToLeft ? vbRightJustify : vbLeftJustify; }
void OptionButton::Alignment(int v) { Radio(*this)->setLayoutDirection(v == vbRightJustify ? Qt::RightToLeft : Qt::LeftToRight); }

void OptionButton::CopyDesign(const Control& from) {
    Control::CopyDesign(from);
    const auto& o = static_cast<const OptionButton&>(from);
    Caption(o.Caption());
    Alignment(o.Alignment());
}

const com::Members* OptionButton::GetMembers() const {
    static const com::Members m = com::MakeMembers<OptionButton>({
        {"Value", com::PropGet | com::Default, [](OptionButton& c, com::Args&) -> com::Variant { return c.Value(); }},
        {"Value", com::PropLet | com::Default, [](OptionButton& c, com::Args& a) -> com::Variant { c.Value(a.Value().ToBool()); return {}; }},
        UI_PROP_STR(OptionButton, Caption), UI_PROP_INT(OptionButton, Alignment),
    }, BaseMembers());
    return &m;
}

// ---------------------------------------------------------------- ListControl

ListControl::ListControl() = default;
ListControl::~ListControl() = default;

void ListControl::AddItem(const std::string& item, int index) {
    int count = RawCount();
    int pos;
    if (index >= 0) {
        if (index > count) vb::Raise(vb::errInvalidProcedureCall, Name());
        pos = index;
    } else if (sorted_) {
        QString t = Q(item);
        pos = count;
        for (int i = 0; i < count; ++i) {
            if (QString::compare(Q(RawText(i)), t, Qt::CaseInsensitive) > 0) { pos = i; break; }
        }
    } else {
        pos = count;
    }
    CodeSet cs(*this);
    RawInsert(pos, item);
    newIndex_ = pos;
}

void ListControl::RemoveItem(int index) {
    if (index < 0 || index >= RawCount()) vb::Raise(vb::errInvalidProcedureCall, Name());
    CodeSet cs(*this);
    RawRemove(index);
}

void ListControl::Clear() {
    CodeSet cs(*this);
    RawClear();
    newIndex_ = -1;
}

std::string ListControl::List(int index) const {
    if (index < 0 || index >= RawCount()) return {};
    return RawText(index);
}

void ListControl::List(int index, const std::string& v) {
    if (index < 0 || index >= RawCount()) InvalidIndex(Name());
    CodeSet cs(*this);
    RawSetText(index, v);
}

int ListControl::ListCount() const { return RawCount(); }
int ListControl::ListIndex() const { return RawIndex(); }

void ListControl::ListIndex(int v) {
    if (v < -1 || v >= RawCount()) InvalidValue(Name());
    if (v == RawIndex()) return;
    {
        CodeSet cs(*this);
        RawSetIndex(v);
    }
    Fire(Click, "Click");
}

int32_t ListControl::ItemData(int index) const {
    if (index < 0 || index >= RawCount()) InvalidIndex(Name());
    return RawData(index);
}

void ListControl::ItemData(int index, int32_t v) {
    if (index < 0 || index >= RawCount()) InvalidIndex(Name());
    RawSetData(index, v);
}

int ListControl::NewIndex() const { return newIndex_; }
bool ListControl::Sorted() const { return sorted_; }
void ListControl::Sorted(bool v) { sorted_ = v; }
int ListControl::TopIndex() const { return RawTop(); }
void ListControl::TopIndex(int v) {
    if (v < 0 || v >= std::max(1, RawCount())) InvalidValue(Name());
    RawSetTop(v);
}

void ListControl::CopyList(const ListControl& from) {
    sorted_ = from.sorted_;
    CodeSet cs(*this);
    RawClear();
    for (int i = 0; i < from.RawCount(); ++i) {
        RawInsert(i, from.RawText(i));
        RawSetData(i, from.RawData(i));
    }
}

const com::Members* ListControl::ListMembers() {
    static const com::Members m = com::MakeMembers<ListControl>({
        {"AddItem", com::Method, [](ListControl& c, com::Args& a) -> com::Variant {
             c.AddItem(a[0].ToString(), a.IsMissing(1) ? -1 : a[1].ToLong());
             return {};
         }},
        {"RemoveItem", com::Method, [](ListControl& c, com::Args& a) -> com::Variant { c.RemoveItem(a[0].ToLong()); return {}; }},
        {"Clear", com::Method, [](ListControl& c, com::Args&) -> com::Variant { c.Clear(); return {}; }},
        {"List", com::PropGet, [](ListControl& c, com::Args& a) -> com::Variant { return c.List(a[0].ToLong()); }},
        {"List", com::PropLet, [](ListControl& c, com::Args& a) -> com::Variant { c.List(a[0].ToLong(), a.Value().ToString()); return {}; }},
        {"ItemData", com::PropGet, [](ListControl& c, com::Args& a) -> com::Variant { return c.ItemData(a[0].ToLong()); }},
        {"ItemData", com::PropLet, [](ListControl& c, com::Args& a) -> com::Variant { c.ItemData(a[0].ToLong(), a.Value().ToLong()); return {}; }},
        {"ListCount", com::PropGet, [](ListControl& c, com::Args&) -> com::Variant { return c.ListCount(); }},
        {"NewIndex", com::PropGet, [](ListControl& c, com::Args&) -> com::Variant { return c.NewIndex(); }},
        UI_PROP_INT(ListControl, ListIndex), UI_PROP_BOOL(ListControl, Sorted), UI_PROP_INT(ListControl, TopIndex),
    }, BaseMembers());
    return &m;
}

// ---------------------------------------------------------------- ComboBox

namespace {
class VbComboBox : public QComboBox {
public:
    explicit VbComboBox(QWidget* parent) : QComboBox(parent) {}
    std::function<void()> onDropDown;
    bool locked = false;   // the list shows nothing to choose from
protected:
    void showPopup() override {
        if (onDropDown) onDropDown();
        if (locked) return;
        QComboBox::showPopup();
        // The list is as wide as the box, as the forms were laid out for:
        // the style would widen it to the longest entry, and entries padded
        // to push a key out of sight would then show it.
        QWidget* popup = view()->window();
        if (popup == window() || popup->width() <= width()) return;
        popup->setGeometry(mapToGlobal(QPoint(0, 0)).x(), popup->y(), width(), popup->height());
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (locked && !lineEdit()) return;
        QComboBox::keyPressEvent(e);
    }
    void wheelEvent(QWheelEvent* e) override {
        if (!locked) QComboBox::wheelEvent(e);
    }
};
VbComboBox* Combo(const Control& c) { return static_cast<VbComboBox*>(c.widget()); }
}  // namespace

struct ComboBox::Impl {
    int style = vbComboDropdown;
    bool typed = false;   // the text was typed or set: no item is selected
};

ComboBox::ComboBox() : p_(std::make_unique<Impl>()) { DefaultColors(vbWindowText, vbWindowBackground); }
ComboBox::~ComboBox() = default;

QWidget* ComboBox::CreateWidget(QWidget* parent) {
    auto* c = new VbComboBox(parent);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setCompleter(nullptr);
    c->setMaxVisibleItems(8);
    // Entries wider than the list are cut at its edge, not shortened in the
    // middle, which would bring their end into sight.
    c->setItemDelegate(new QStyledItemDelegate(c));
    c->view()->setTextElideMode(Qt::ElideNone);
    c->onDropDown = [this] { Guard([this] { Fire(DropDown, "DropDown"); }); };
    QObject::connect(c, qOverload<int>(&QComboBox::activated), Context(), [this](int) {
        if (InCodeSet()) return;
        p_->typed = false;
        Guard([this] { Fire(Click, "Click"); });
    });
    QObject::connect(c->lineEdit(), &QLineEdit::textEdited, Context(), [this] {
        p_->typed = true;
        Guard([this] { Fire(Change, "Change"); });
    });
    return c;
}

int ComboBox::Style() const { return p_->style; }

void ComboBox::Style(int v) {
    if (v < 0 || v > 2) InvalidValue(Name());
    if (v == p_->style) return;
    p_->style = v;
    VbComboBox* c = Combo(*this);
    CodeSet cs(*this);
    c->setEditable(v != vbComboDropdownList);
    if (c->lineEdit()) {
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setCompleter(nullptr);
        c->lineEdit()->installEventFilter(Context());
        QObject::connect(c->lineEdit(), &QLineEdit::textEdited, Context(), [this] {
            p_->typed = true;
            Guard([this] { Fire(Change, "Change"); });
        });
    }
}

std::string ComboBox::Text() const {
    VbComboBox* c = Combo(*this);
    if (p_->style == vbComboDropdownList) return c->currentIndex() < 0 ? std::string() : S(c->currentText());
    return S(c->lineEdit()->text());
}

void ComboBox::Text(const std::string& v) {
    VbComboBox* c = Combo(*this);
    QString t = Q(v);
    if (p_->style == vbComboDropdownList) {
        int found = -1;
        for (int i = 0; i < c->count(); ++i)
            if (QString::compare(c->itemText(i), t, Qt::CaseInsensitive) == 0) { found = i; break; }
        if (found < 0) vb::Raise(383, Name(), "'Text' property is read-only");
        ListIndex(found);
        return;
    }
    if (c->lineEdit()->text() == t) return;
    {
        CodeSet cs(*this);
        c->lineEdit()->setText(t);
        p_->typed = true;
    }
    Fire(Change, "Change");
}

int ComboBox::SelStart() const {
    QLineEdit* e = Combo(*this)->lineEdit();
    if (!e) return 0;
    return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
}
void ComboBox::SelStart(int v) {
    if (QLineEdit* e = Combo(*this)->lineEdit()) { e->deselect(); e->setCursorPosition(v); }
}
int ComboBox::SelLength() const {
    QLineEdit* e = Combo(*this)->lineEdit();
    return e && e->hasSelectedText() ? int(e->selectedText().size()) : 0;
}
void ComboBox::SelLength(int v) {
    QLineEdit* e = Combo(*this)->lineEdit();
    if (!e) return;
    int start = SelStart();
    e->setSelection(start, std::min(v, int(e->text().size()) - start));
}
std::string ComboBox::SelText() const {
    QLineEdit* e = Combo(*this)->lineEdit();
    return e ? S(e->selectedText()) : std::string();
}
bool ComboBox::Locked() const { return Combo(*this)->locked; }
void ComboBox::Locked(bool v) {
    VbComboBox* c = Combo(*this);
    c->locked = v;
    if (c->lineEdit()) c->lineEdit()->setReadOnly(v);
}

int ComboBox::RawCount() const { return Combo(*this)->count(); }
std::string ComboBox::RawText(int i) const { return S(Combo(*this)->itemText(i)); }
void ComboBox::RawSetText(int i, const std::string& v) { Combo(*this)->setItemText(i, Q(v)); }

void ComboBox::RawInsert(int i, const std::string& v) {
    VbComboBox* c = Combo(*this);
    int before = RawIndex();
    QString text = c->lineEdit() ? c->lineEdit()->text() : QString();
    c->insertItem(i, Q(v), QVariant(int32_t(0)));
    if (before < 0) {
        c->setCurrentIndex(-1);
        if (c->lineEdit()) c->lineEdit()->setText(text);
    }
}

void ComboBox::RawRemove(int i) {
    VbComboBox* c = Combo(*this);
    bool wasCurrent = c->currentIndex() == i;
    QString text = c->lineEdit() ? c->lineEdit()->text() : QString();
    c->removeItem(i);
    if (wasCurrent) {
        c->setCurrentIndex(-1);
        if (c->lineEdit()) c->lineEdit()->setText(text);
    }
}

void ComboBox::RawClear() {
    VbComboBox* c = Combo(*this);
    c->clear();
    if (c->lineEdit()) c->lineEdit()->clear();
    p_->typed = false;
}

int ComboBox::RawIndex() const {
    if (p_->style != vbComboDropdownList && p_->typed) return -1;
    return Combo(*this)->currentIndex();
}

void ComboBox::RawSetIndex(int i) {
    VbComboBox* c = Combo(*this);
    c->setCurrentIndex(i);
    if (i < 0 && c->lineEdit()) c->lineEdit()->clear();
    p_->typed = false;
}

int32_t ComboBox::RawData(int i) const { return Combo(*this)->itemData(i).toInt(); }
void ComboBox::RawSetData(int i, int32_t v) { Combo(*this)->setItemData(i, QVariant(v)); }

void ComboBox::CopyDesign(const Control& from) {
    Control::CopyDesign(from);
    const auto& o = static_cast<const ComboBox&>(from);
    Style(o.p_->style);
    CopyList(o);
}

const com::Members* ComboBox::GetMembers() const {
    static const com::Members m = com::MakeMembers<ComboBox>({
        {"Text", com::PropGet | com::Default, [](ComboBox& c, com::Args&) -> com::Variant { return c.Text(); }},
        {"Text", com::PropLet | com::Default, [](ComboBox& c, com::Args& a) -> com::Variant { c.Text(a.Value().ToString()); return {}; }},
        UI_PROP_INT(ComboBox, Style), UI_PROP_INT(ComboBox, SelStart), UI_PROP_INT(ComboBox, SelLength),
        UI_PROP_BOOL(ComboBox, Locked),
        {"SelText", com::PropGet, [](ComboBox& c, com::Args&) -> com::Variant { return c.SelText(); }},
    }, ListMembers());
    return &m;
}

// ---------------------------------------------------------------- ListBox

namespace {
QListWidget* ListW(const Control& c) { return static_cast<QListWidget*>(c.widget()); }
}

struct ListBox::Impl {
    int style = vbListBoxStandard;
    int multiSelect = vbMultiSelectNone;
};

ListBox::ListBox() : p_(std::make_unique<Impl>()) { DefaultColors(vbWindowText, vbWindowBackground); }
ListBox::~ListBox() = default;

QWidget* ListBox::CreateWidget(QWidget* parent) {
    auto* l = new QListWidget(parent);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setUniformItemSizes(true);
    QObject::connect(l, &QListWidget::currentRowChanged, Context(), [this](int) {
        if (InCodeSet()) return;
        Guard([this] { Fire(Click, "Click"); });
    });
    QObject::connect(l, &QListWidget::itemDoubleClicked, Context(), [this](QListWidgetItem*) {
        Guard([this] { Fire(DblClick, "DblClick"); });
    });
    QObject::connect(l, &QListWidget::itemChanged, Context(), [this](QListWidgetItem* item) {
        if (InCodeSet() || p_->style != vbListBoxCheckbox) return;
        int row = ListW(*this)->row(item);
        Guard([this, row] { Fire(ItemCheck, "ItemCheck", row); });
    });
    return l;
}

std::string ListBox::Text() const {
    QListWidgetItem* it = ListW(*this)->currentItem();
    return it ? S(it->text()) : std::string();
}

int ListBox::Style() const { return p_->style; }
void ListBox::Style(int v) {
    if (v < 0 || v > 1) InvalidValue(Name());
    p_->style = v;
    QListWidget* l = ListW(*this);
    CodeSet cs(*this);
    for (int i = 0; i < l->count(); ++i) {
        QListWidgetItem* it = l->item(i);
        if (v == vbListBoxCheckbox) {
            it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
            it->setCheckState(Qt::Unchecked);
        } else {
            it->setFlags(it->flags() & ~Qt::ItemIsUserCheckable);
            it->setData(Qt::CheckStateRole, QVariant());
        }
    }
}

int ListBox::MultiSelect() const { return p_->multiSelect; }
void ListBox::MultiSelect(int v) {
    if (v < 0 || v > 2) InvalidValue(Name());
    p_->multiSelect = v;
    ListW(*this)->setSelectionMode(v == vbMultiSelectSimple ? QAbstractItemView::MultiSelection
                                  : v == vbMultiSelectExtended ? QAbstractItemView::ExtendedSelection
                                                               : QAbstractItemView::SingleSelection);
}

bool ListBox::Selected(int index) const {
    QListWidget* l = ListW(*this);
    if (index < 0 || index >= l->count()) InvalidIndex(Name());
    if (p_->style == vbListBoxCheckbox) return l->item(index)->checkState() == Qt::Checked;
    return l->item(index)->isSelected();
}

void ListBox::Selected(int index, bool v) {
    QListWidget* l = ListW(*this);
    if (index < 0 || index >= l->count()) InvalidIndex(Name());
    CodeSet cs(*this);
    if (p_->style == vbListBoxCheckbox) l->item(index)->setCheckState(v ? Qt::Checked : Qt::Unchecked);
    else l->item(index)->setSelected(v);
}

int ListBox::SelCount() const {
    QListWidget* l = ListW(*this);
    int n = 0;
    for (int i = 0; i < l->count(); ++i)
        if (p_->style == vbListBoxCheckbox ? l->item(i)->checkState() == Qt::Checked : l->item(i)->isSelected()) ++n;
    return n;
}

int ListBox::RawCount() const { return ListW(*this)->count(); }
std::string ListBox::RawText(int i) const { return S(ListW(*this)->item(i)->text()); }
void ListBox::RawSetText(int i, const std::string& v) { ListW(*this)->item(i)->setText(Q(v)); }
void ListBox::RawInsert(int i, const std::string& v) {
    auto* it = new QListWidgetItem(Q(v));
    it->setData(Qt::UserRole, QVariant(int32_t(0)));
    if (p_->style == vbListBoxCheckbox) {
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Unchecked);
    }
    ListW(*this)->insertItem(i, it);
}
void ListBox::RawRemove(int i) { delete ListW(*this)->takeItem(i); }
void ListBox::RawClear() { ListW(*this)->clear(); }
int ListBox::RawIndex() const { return ListW(*this)->currentRow(); }
void ListBox::RawSetIndex(int i) {
    QListWidget* l = ListW(*this);
    if (i < 0) {
        l->setCurrentRow(-1);
        l->clearSelection();
    } else {
        l->setCurrentRow(i);
    }
}
int32_t ListBox::RawData(int i) const { return ListW(*this)->item(i)->data(Qt::UserRole).toInt(); }
void ListBox::RawSetData(int i, int32_t v) { ListW(*this)->item(i)->setData(Qt::UserRole, QVariant(v)); }
int ListBox::RawTop() const {
    QListWidget* l = ListW(*this);
    QListWidgetItem* it = l->itemAt(2, 2);
    return it ? l->row(it) : 0;
}
void ListBox::RawSetTop(int v) {
    QListWidget* l = ListW(*this);
    if (v < l->count()) l->scrollToItem(l->item(v), QAbstractItemView::PositionAtTop);
}

void ListBox::CopyDesign(const Control& from) {
    Control::CopyDesign(from);
    const auto& o = static_cast<const ListBox&>(from);
    p_->style = o.p_->style;
    MultiSelect(o.p_->multiSelect);
    CopyList(o);
}

const com::Members* ListBox::GetMembers() const {
    static const com::Members m = com::MakeMembers<ListBox>({
        {"Text", com::PropGet | com::Default, [](ListBox& c, com::Args&) -> com::Variant { return c.Text(); }},
        UI_PROP_INT(ListBox, Style), UI_PROP_INT(ListBox, MultiSelect),
        {"Selected", com::PropGet, [](ListBox& c, com::Args& a) -> com::Variant { return c.Selected(a[0].ToLong()); }},
        {"Selected", com::PropLet, [](ListBox& c, com::Args& a) -> com::Variant { c.Selected(a[0].ToLong(), a.Value().ToBool()); return {}; }},
        {"SelCount", com::PropGet, [](ListBox& c, com::Args&) -> com::Variant { return c.SelCount(); }},
    }, ListMembers());
    return &m;
}

// ---------------------------------------------------------------- Frame

namespace {
QGroupBox* Group(const Control& c) { return static_cast<QGroupBox*>(c.widget()); }
}

Frame::Frame() { ConsumeMouse(true); }
Frame::~Frame() = default;

QWidget* Frame::CreateWidget(QWidget* parent) {
    auto* g = new QGroupBox(parent);
    return g;
}

std::string Frame::Caption() const { return S(Group(*this)->title()); }
void Frame::Caption(const std::string& v) { Group(*this)->setTitle(Q(v)); }
int Frame::BorderStyle() const { return Group(*this)->isFlat() ? 0 : 1; }
void Frame::BorderStyle(int v) {
    QGroupBox* g = Group(*this);
    g->setFlat(v == 0);
    g->setStyleSheet(v == 0 ? QStringLiteral("QGroupBox{border:0px;}") : QString());
}

void Frame::CopyDesign(const Control& from) {
    Control::CopyDesign(from);
    const auto& o = static_cast<const Frame&>(from);
    Caption(o.Caption());
    BorderStyle(o.BorderStyle());
}

const com::Members* Frame::GetMembers() const {
    static const com::Members m = com::MakeMembers<Frame>({
        {"Caption", com::PropGet | com::Default, [](Frame& c, com::Args&) -> com::Variant { return c.Caption(); }},
        {"Caption", com::PropLet | com::Default, [](Frame& c, com::Args& a) -> com::Variant { c.Caption(a.Value().ToString()); return {}; }},
        UI_PROP_INT(Frame, BorderStyle),
    }, BaseMembers());
    return &m;
}

// ---------------------------------------------------------------- PictureBox

namespace {
class PictureWidget : public QFrame {
public:
    explicit PictureWidget(QWidget* parent) : QFrame(parent) {}
    PicturePtr picture;
    std::function<void()> onPaint;
    std::function<void()> onResize;
protected:
    void paintEvent(QPaintEvent* e) override {
        QFrame::paintEvent(e);
        if (picture && !picture->IsEmpty()) {
            QPainter p(this);
            p.drawPixmap(contentsRect().topLeft(), picture->Pixmap());
        }
        if (onPaint) onPaint();
    }
    void resizeEvent(QResizeEvent* e) override {
        QFrame::resizeEvent(e);
        if (onResize) onResize();
    }
};
PictureWidget* Pic(const Control& c) { return static_cast<PictureWidget*>(c.widget()); }
}  // namespace

struct PictureBox::Impl {
    bool autoSize = false;
    int align = vbAlignNone;
};

PictureBox::PictureBox() : p_(std::make_unique<Impl>()) { ConsumeMouse(true); }
PictureBox::~PictureBox() = default;

QWidget* PictureBox::CreateWidget(QWidget* parent) {
    auto* w = new PictureWidget(parent);
    w->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    w->onPaint = [this] { Guard([this] { Fire(Paint, "Paint"); }); };
    w->onResize = [this] { Guard([this] { Fire(Resize, "Resize"); }); };
    return w;
}

QWidget* PictureBox::ClientWidget(int) { return widget(); }

PicturePtr PictureBox::Picture() const { return Pic(*this)->picture; }
void PictureBox::Picture(const PicturePtr& p) {
    Pic(*this)->picture = p;
    if (p_->autoSize && p && !p->IsEmpty()) {
        QWidget* w = widget();
        int f = Pic(*this)->frameWidth() * 2;
        w->resize(p->Pixmap().width() + f, p->Pixmap().height() + f);
    }
    widget()->update();
}
bool PictureBox::AutoSize() const { return p_->autoSize; }
void PictureBox::AutoSize(bool v) { p_->autoSize = v; Picture(Picture()); }
int PictureBox::BorderStyle() const { return Pic(*this)->frameStyle() == QFrame::NoFrame ? 0 : 1; }
void PictureBox::BorderStyle(int v) { Pic(*this)->setFrameStyle(v ? (QFrame::StyledPanel | QFrame::Sunken) : QFrame::NoFrame); }
int PictureBox::Align() const { return p_->align; }
void PictureBox::Align(int v) {
    if (v < 0 || v > 4) InvalidValue(Name());
    p_->align = v;
    if (Parent() && !Container()) Parent()->AlignControl(this, v);
}
int PictureBox::ScaleWidth() const { return PixelsToTwipsX(Pic(*this)->contentsRect().width()); }
int PictureBox::ScaleHeight() const { return PixelsToTwipsY(Pic(*this)->contentsRect().height()); }
void PictureBox::Cls() { widget()->update(); }

void PictureBox::CopyDesign(const Control& from) {
    Control::CopyDesign(from);
    const auto& o = static_cast<const PictureBox&>(from);
    p_->autoSize = o.p_->autoSize;
    BorderStyle(o.BorderStyle());
    Picture(o.Picture());
}

const com::Members* PictureBox::GetMembers() const {
    static const com::Members m = com::MakeMembers<PictureBox>({
        UI_PROP_PICTURE(PictureBox), UI_PROP_BOOL(PictureBox, AutoSize), UI_PROP_INT(PictureBox, BorderStyle),
        UI_PROP_INT(PictureBox, Align), UI_METHOD0(PictureBox, Cls),
        {"ScaleWidth", com::PropGet, [](PictureBox& c, com::Args&) -> com::Variant { return c.ScaleWidth(); }},
        {"ScaleHeight", com::PropGet, [](PictureBox& c, com::Args&) -> com::Variant { return c.ScaleHeight(); }},
    }, BaseMembers());
    return &m;
}

// ---------------------------------------------------------------- Image

namespace {
class ImageWidget : public QWidget {
public:
    explicit ImageWidget(QWidget* parent) : QWidget(parent) {}
    PicturePtr picture;
    bool stretch = false;
    int border = 0;
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (picture && !picture->IsEmpty()) {
            if (stretch) p.drawPixmap(rect(), picture->Pixmap());
            else p.drawPixmap(0, 0, picture->Pixmap());
        }
        if (border) {
            p.setPen(Qt::black);
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }
};
ImageWidget* Img(const Control& c) { return static_cast<ImageWidget*>(c.widget()); }
}  // namespace

struct Image::Impl {};

Image::Image() : p_(std::make_unique<Impl>()) { ConsumeMouse(true); }
Image::~Image() = default;

QWidget* Image::CreateWidget(QWidget* parent) { return new ImageWidget(parent); }

PicturePtr Image::Picture() const { return Img(*this)->picture; }
void Image::Picture(const PicturePtr& p) {
    Img(*this)->picture = p;
    Fit();
    widget()->update();
}
bool Image::Stretch() const { return Img(*this)->stretch; }
void Image::Stretch(bool v) {
    Img(*this)->stretch = v;
    Fit();
    widget()->update();
}
int Image::BorderStyle() const { return Img(*this)->border; }
void Image::BorderStyle(int v) { Img(*this)->border = v; widget()->update(); }

void Image::Fit() {
    ImageWidget* w = Img(*this);
    if (!w->stretch && w->picture && !w->picture->IsEmpty()) w->resize(w->picture->Pixmap().size());
}

void Image::CopyDesign(const Control& from) {
    Control::CopyDesign(from);
    const auto& o = static_cast<const Image&>(from);
    Img(*this)->stretch = Img(o)->stretch;
    Img(*this)->border = Img(o)->border;
    Picture(o.Picture());
}

const com::Members* Image::GetMembers() const {
    static const com::Members m = com::MakeMembers<Image>({
        UI_PROP_PICTURE(Image), UI_PROP_BOOL(Image, Stretch), UI_PROP_INT(Image, BorderStyle),
    }, BaseMembers());
    return &m;
}

// ---------------------------------------------------------------- Timer

struct Timer::Impl {
    QTimer timer;
    int interval = 0;
    bool enabled = true;
    bool inTick = false;
};

Timer::Timer() : p_(std::make_unique<Impl>()) {
    QObject::connect(&p_->timer, &QTimer::timeout, [this] {
        if (p_->inTick) return;   // a handler that lets events run is not entered twice
        p_->inTick = true;
        com::Ptr<Timer> keep(this);
        Guard([this] { Fire(TimerEvent, "Timer"); });
        p_->inTick = false;
    });
}

Timer::~Timer() { p_->timer.stop(); }

QWidget* Timer::CreateWidget(QWidget* parent) {
    auto* w = new QWidget(parent);
    w->resize(0, 0);
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    w->setFocusPolicy(Qt::NoFocus);
    return w;
}

int Timer::Interval() const { return p_->interval; }
void Timer::Interval(int v) {
    if (v < 0 || v > 65535) InvalidValue(Name());
    p_->interval = v;
    Restart();
}
bool Timer::Enabled() const { return p_->enabled; }
void Timer::Enabled(bool v) {
    p_->enabled = v;
    Restart();
}
void Timer::Restart() {
    if (p_->enabled && p_->interval > 0) p_->timer.start(p_->interval);
    else p_->timer.stop();
}

void Timer::CopyDesign(const Control& from) {
    Control::CopyDesign(from);
    const auto& o = static_cast<const Timer&>(from);
    p_->interval = o.p_->interval;
    p_->enabled = o.p_->enabled;
    Restart();
}

const com::Members* Timer::GetMembers() const {
    static const com::Members m = com::MakeMembers<Timer>({
        {"Enabled", com::PropGet | com::Default, [](Timer& c, com::Args&) -> com::Variant { return c.Enabled(); }},
        {"Enabled", com::PropLet | com::Default, [](Timer& c, com::Args& a) -> com::Variant { c.Enabled(a.Value().ToBool()); return {}; }},
        UI_PROP_INT(Timer, Interval),
    }, BaseMembers());
    return &m;
}

// ---------------------------------------------------------------- Line and Shape

namespace {

Qt::PenStyle PenStyle(int s) {
    switch (s) {
        case vbTransparent: return Qt::NoPen;
        case vbBSDash: return Qt::DashLine;
        case vbBSDot: return Qt::DotLine;
        case vbBSDashDot: return Qt::DashDotLine;
        case vbBSDashDotDot: return Qt::DashDotDotLine;
        default: return Qt::SolidLine;
    }
}

class LineWidget : public QWidget {
public:
    explicit LineWidget(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    QPoint a, b;
    QColor color = Qt::black;
    int width = 1;
    int style = vbBSSolid;
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QPen(color, width, PenStyle(style)));
        p.drawLine(a, b);
    }
};

class ShapeWidget : public QWidget {
public:
    explicit ShapeWidget(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    int shape = vbShapeRectangle;
    QColor border = Qt::black, fill = Qt::black, back = Qt::white;
    int width = 1, style = vbBSSolid, fillStyle = vbFSTransparent, backStyle = 0;
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, shape >= vbShapeOval);
        QRect r = rect().adjusted(width / 2, width / 2, -(width + 1) / 2, -(width + 1) / 2);
        if (shape == vbShapeSquare || shape == vbShapeCircle || shape == vbShapeRoundedSquare) {
            int side = std::min(r.width(), r.height());
            r = QRect(r.x() + (r.width() - side) / 2, r.y() + (r.height() - side) / 2, side, side);
        }
        auto draw = [&] {
            switch (shape) {
                case vbShapeOval: case vbShapeCircle: p.drawEllipse(r); break;
                case vbShapeRoundedRectangle: case vbShapeRoundedSquare: p.drawRoundedRect(r, 8, 8); break;
                default: p.drawRect(r);
            }
        };
        p.setPen(Qt::NoPen);
        if (backStyle == 1) { p.setBrush(back); draw(); }
        if (fillStyle == vbFSSolid) { p.setBrush(fill); draw(); }
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(border, width, PenStyle(style)));
        draw();
    }
};

LineWidget* LineW(const Control& c) { return static_cast<LineWidget*>(c.widget()); }
ShapeWidget* ShapeW(const Control& c) { return static_cast<ShapeWidget*>(c.widget()); }

}  // namespace

struct Line::Impl {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int32_t color = vbBlack;
};

Line::Line() : p_(std::make_unique<Impl>()) {}
Line::~Line() = default;

QWidget* Line::CreateWidget(QWidget* parent) {
    auto* w = new LineWidget(parent);
    w->setFocusPolicy(Qt::NoFocus);
    return w;
}

int Line::X1() const { return p_->x1; }
void Line::X1(int v) { p_->x1 = v; Place(); }
int Line::Y1() const { return p_->y1; }
void Line::Y1(int v) { p_->y1 = v; Place(); }
int Line::X2() const { return p_->x2; }
void Line::X2(int v) { p_->x2 = v; Place(); }
int Line::Y2() const { return p_->y2; }
void Line::Y2(int v) { p_->y2 = v; Place(); }
void Line::Points(int x1, int y1, int x2, int y2) {
    p_->x1 = x1; p_->y1 = y1; p_->x2 = x2; p_->y2 = y2;
    Place();
}

void Line::Place() {
    LineWidget* w = LineW(*this);
    QPoint a(TwipsToPixelsX(p_->x1), TwipsToPixelsY(p_->y1));
    QPoint b(TwipsToPixelsX(p_->x2), TwipsToPixelsY(p_->y2));
    int m = w->width + 1;
    QRect r = QRect(a, b).normalized().adjusted(-m, -m, m, m);
    w->setGeometry(r);
    w->a = a - r.topLeft();
    w->b = b - r.topLeft();
    w->update();
}

int32_t Line::BorderColor() const { return p_->color; }
void Line::BorderColor(int32_t v) { p_->color = v; LineW(*this)->color = detail::ToQColor(v); widget()->update(); }
int Line::BorderWidth() const { return LineW(*this)->width; }
void Line::BorderWidth(int v) {
    if (v < 1) InvalidValue(Name());
    LineW(*this)->width = v;
    Place();
}
int Line::BorderStyle() const { return LineW(*this)->style; }
void Line::BorderStyle(int v) { LineW(*this)->style = v; widget()->update(); }

void Line::CopyDesign(const Control& from) {
    Control::CopyDesign(from);
    const auto& o = static_cast<const Line&>(from);
    *p_ = *o.p_;
    LineW(*this)->color = LineW(o)->color;
    LineW(*this)->width = LineW(o)->width;
    LineW(*this)->style = LineW(o)->style;
    Place();
}

const com::Members* Line::GetMembers() const {
    static const com::Members m = com::MakeMembers<Line>({
        UI_PROP_INT(Line, X1), UI_PROP_INT(Line, Y1), UI_PROP_INT(Line, X2), UI_PROP_INT(Line, Y2),
        UI_PROP_INT(Line, BorderColor), UI_PROP_INT(Line, BorderWidth), UI_PROP_INT(Line, BorderStyle),
    }, BaseMembers());
    return &m;
}

struct Shape::Impl {
    int32_t border = vbBlack, fill = vbBlack;
};

Shape::Shape() : p_(std::make_unique<Impl>()) {}
Shape::~Shape() = default;

QWidget* Shape::CreateWidget(QWidget* parent) {
    auto* w = new ShapeWidget(parent);
    w->setFocusPolicy(Qt::NoFocus);
    return w;
}

int Shape::ShapeKind() const { return ShapeW(*this)->shape; }
void Shape::ShapeKind(int v) {
    if (v < 0 || v > 5) InvalidValue(Name());
    ShapeW(*this)->shape = v;
    widget()->update();
}
int32_t Shape::BorderColor() const { return p_->border; }
void Shape::BorderColor(int32_t v) { p_->border = v; ShapeW(*this)->border = detail::ToQColor(v); widget()->update(); }
int Shape::BorderWidth() const { return ShapeW(*this)->width; }
void Shape::BorderWidth(int v) {
    if (v < 1) InvalidValue(Name());
    ShapeW(*this)->width = v;
    widget()->update();
}
int Shape::BorderStyle() const { return ShapeW(*this)->style; }
void Shape::BorderStyle(int v) { ShapeW(*this)->style = v; widget()->update(); }
int32_t Shape::FillColor() const { return p_->fill; }
void Shape::FillColor(int32_t v) { p_->fill = v; ShapeW(*this)->fill = detail::ToQColor(v); widget()->update(); }
int Shape::FillStyle() const { return ShapeW(*this)->fillStyle; }
void Shape::FillStyle(int v) { ShapeW(*this)->fillStyle = v; widget()->update(); }
int Shape::BackStyle() const { return ShapeW(*this)->backStyle; }
void Shape::BackStyle(int v) {
    ShapeW(*this)->backStyle = v;
    ShapeW(*this)->back = detail::ToQColor(BackColor());
    widget()->update();
}

void Shape::CopyDesign(const Control& from) {
    Control::CopyDesign(from);
    const auto& o = static_cast<const Shape&>(from);
    *p_ = *o.p_;
    ShapeWidget* w = ShapeW(*this);
    const ShapeWidget* s = ShapeW(o);
    w->shape = s->shape; w->border = s->border; w->fill = s->fill; w->back = s->back;
    w->width = s->width; w->style = s->style; w->fillStyle = s->fillStyle; w->backStyle = s->backStyle;
}

const com::Members* Shape::GetMembers() const {
    static const com::Members m = com::MakeMembers<Shape>({
        {"Shape", com::PropGet | com::Default, [](Shape& c, com::Args&) -> com::Variant { return c.ShapeKind(); }},
        {"Shape", com::PropLet | com::Default, [](Shape& c, com::Args& a) -> com::Variant { c.ShapeKind(a.Value().ToLong()); return {}; }},
        UI_PROP_INT(Shape, BorderColor), UI_PROP_INT(Shape, BorderWidth), UI_PROP_INT(Shape, BorderStyle),
        UI_PROP_INT(Shape, FillColor), UI_PROP_INT(Shape, FillStyle), UI_PROP_INT(Shape, BackStyle),
    }, BaseMembers());
    return &m;
}

}  // namespace ui
