/*
 * Wraps a Qt widget as a control with Visual Basic style properties and events: property calls go
 * to the widget or to the state in d_, and Qt events come back as control events. Attach creates
 * the widget, tags it with the control's address and installs one event filter on it and its
 * children, so it must run before anything that needs widget(). Handlers get some arguments by
 * reference, so they can change or swallow a key or cancel a focus change, and their errors are
 * reported before they can reach Qt. Control arrays build elements with a factory, attach them
 * through the form and keep them sorted by index.
 */
#include "platform/ui/control.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "platform/ui/control_detail.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/interaction.h"
#include "platform/ui/members_detail.h"
#include "platform/ui/picture.h"
#include "platform/ui/qt_detail.h"
#include "platform/vb/error.h"

namespace ui {

using detail::Q;
using detail::S;

// ---------------------------------------------------------------- sink arguments

namespace detail {

// Copies v into a stored variant that the handler gets by reference, and records how to copy it
// back. The closure refers to both v and the slot, so v must outlive WriteBack and store_ must not
// move its elements as it grows.
void SinkArgs::Add(int& v) {
    store_.emplace_back(v);
    com::Variant& slot = store_.back();
    args.AddRef(slot);
    back_.push_back([&v, &slot] { v = slot.Lng(); });
}

// The slot is made as an Integer, so a handler sees a 16-bit value and not a Long; the result is
// read as a Long and cast down.
void SinkArgs::Add(int16_t& v) {
    store_.emplace_back(com::Variant::Integer(v));
    com::Variant& slot = store_.back();
    args.AddRef(slot);
    back_.push_back([&v, &slot] { v = int16_t(slot.Lng()); });
}

void SinkArgs::Add(bool& v) {
    store_.emplace_back(v);
    com::Variant& slot = store_.back();
    args.AddRef(slot);
    back_.push_back([&v, &slot] { v = slot.Bool(); });
}

// Call this after the handlers have run. Until then the caller's variables still hold the values
// they had when they were added.
void SinkArgs::WriteBack() {
    for (auto& b : back_) b();
}

}  // namespace detail

// ---------------------------------------------------------------- the window events of a control

// Focus, keys and mouse of a control's window (and the windows inside it)
// become the control's events; the form sees keys first when KeyPreview is on.
class ControlEvents : public QObject {
public:
    // c is not owned. The control creates this filter in its constructor and deletes it in its
    // destructor, so the pointer stays valid for the filter's whole life.
    explicit ControlEvents(Control* c) : c_(c) {}
    bool eventFilter(QObject* o, QEvent* e) override;
    bool HandleMouse(QWidget* target, QMouseEvent* me);
    void FocusIn(Qt::FocusReason reason);
    void FocusOut(Qt::FocusReason reason);
    Control* c_;
};

namespace {
[[noreturn]] void InvalidPropertyValue(const std::string& name) { vb::Raise(380, name, "Invalid property value"); }
// Name of the dynamic property that holds the Control's address on its outermost widget;
// ControlOfWidget reads it to get from a Qt widget back to its control.
const char* kControlProperty = "qel_control";
// The control whose Validate cancelled keeps the focus while it is given back.
QPointer<QObject> g_validationHold;

// Climbs from w to the nearest tagged widget, so focus in an inner editor is credited to the
// control around it. The window itself is still checked before the climb stops; null means that no
// control owns the widget.
Control* ControlOfWidget(QWidget* w) {
    for (; w; w = w->parentWidget()) {
        QVariant v = w->property(kControlProperty);
        if (v.isValid()) return reinterpret_cast<Control*>(v.value<quintptr>());
        if (w->isWindow()) break;
    }
    return nullptr;
}
}  // namespace


// There is no widget yet, so widget() raises 364 until Attach has run.
Control::Control() : d_(std::make_unique<Impl>()) { d_->events = new ControlEvents(this); }

// The form is told first, while the control's state still exists. Clearing the tag then keeps
// ControlOfWidget from returning a dead pointer if the widget lives on. A widget with a parent is
// left for that parent to delete.
Control::~Control() {
    if (d_->form) d_->form->ControlGone(this);
    delete d_->events;
    if (d_->w) {
        d_->w->setProperty(kControlProperty, QVariant());
        if (!d_->w->parentWidget()) d_->w->deleteLater();
    }
}

std::string Control::TypeName() const { return "Control"; }

// Name, form and place are stored before CreateWidget, so an override can already use them.
// Attached comes last, when the widget is tagged, filtered and shown.
void Control::Attach(Form* form, std::string name, int index, Where where) {
    d_->form = form;
    d_->name = std::move(name);
    d_->index = index;
    d_->container = where.container;
    d_->tab = where.tab;
    QWidget* parent = where.container ? where.container->ClientWidget(where.tab) : form->clientWidget();
    QWidget* w = CreateWidget(parent);
    d_->w = w;
    w->setProperty(kControlProperty, QVariant::fromValue(quintptr(this)));
    w->setMouseTracking(true);
    // The widget's natural policy is remembered so that TabStop(true) can restore it after
    // TabStop(false) has replaced it.
    d_->focusPolicy = w->focusPolicy();
    w->installEventFilter(d_->events);
    // Qt sends mouse and key events to the innermost widget, so the children need the filter too.
    // Only those that exist now get it, so CreateWidget has to build them before it returns.
    for (QWidget* child : w->findChildren<QWidget*>()) {
        child->installEventFilter(d_->events);
        child->setMouseTracking(true);
    }
    // Qt keeps a child hidden when it is added to a parent that is already on screen, so it is
    // shown explicitly.
    w->setVisible(true);
    Attached();
}

const std::string& Control::Name() const { return d_->name; }

// A negative index marks a control outside any array; IsInArray uses the same test without
// raising.
int Control::Index() const {
    if (d_->index < 0) vb::Raise(343, d_->name, "Object not an array");
    return d_->index;
}

bool Control::IsInArray() const { return d_->index >= 0; }
Form* Control::Parent() const { return d_->form; }
Control* Control::Container() const { return d_->container; }
int Control::ContainerTab() const { return d_->tab; }

// Accessors reach the widget through here, so a control without one raises a catchable error 364
// where a null pointer would be used.
QWidget* Control::widget() const {
    if (!d_->w) vb::Raise(364, d_->name, "Object was unloaded");
    return d_->w;
}

// By default the control's own widget is the parent for contained controls, and the tab number is
// ignored.
QWidget* Control::ClientWidget(int) { return widget(); }

// The store gets the widget's real pixel position along with its own value. The flag picks the
// axis: true for Left and Width, false for Top and Height.
int Control::Left() const { return d_->left.Get(widget()->x(), true); }
void Control::Left(int v) {
    d_->left.Set(v, true);
    // Set has to come first, because it works out the px value used here. The other coordinate is
    // passed back unchanged.
    widget()->move(d_->left.px, widget()->y());
}
int Control::Top() const { return d_->top.Get(widget()->y(), false); }
void Control::Top(int v) {
    d_->top.Set(v, false);
    widget()->move(widget()->x(), d_->top.px);
}
int Control::Width() const { return d_->width.Get(widget()->width(), true); }
void Control::Width(int v) {
    // Zero is allowed. The check comes before Set, so a rejected value leaves both the stored
    // width and the widget as they were.
    if (v < 0) vb::Raise(380, d_->name, "Invalid property value");
    d_->width.Set(v, true);
    widget()->resize(d_->width.px, widget()->height());
}
int Control::Height() const { return d_->height.Get(widget()->height(), false); }
void Control::Height(int v) {
    if (v < 0) vb::Raise(380, d_->name, "Invalid property value");
    d_->height.Set(v, false);
    widget()->resize(widget()->width(), d_->height.px);
}

// Each argument goes through its own setter in turn, and an omitted one keeps its value. A
// negative width therefore raises only after Left and Top have been applied.
void Control::Move(int left, std::optional<int> top, std::optional<int> width, std::optional<int> height) {
    Left(left);
    if (top) Top(*top);
    if (width) Width(*width);
    if (height) Height(*height);
}

// isHidden tells the control's own setting, so a control on a form that is not yet shown still
// reads as visible; isVisible would say false.
bool Control::Visible() const { return !widget()->isHidden(); }
void Control::Visible(bool v) { widget()->setVisible(v); }
// Qt sets this attribute only when the widget itself was disabled, so a control in a disabled
// container still reports its own setting.
bool Control::Enabled() const { return !widget()->testAttribute(Qt::WA_ForceDisabled); }
void Control::Enabled(bool v) { widget()->setEnabled(v); }
const std::string& Control::Tag() const { return d_->tag; }
void Control::Tag(std::string v) { d_->tag = std::move(v); }
std::string Control::ToolTipText() const { return S(widget()->toolTip()); }
void Control::ToolTipText(const std::string& v) { widget()->setToolTip(Q(v)); }
int Control::TabIndex() const { return d_->tabIndex; }
// With a form, the form assigns the number, since it concerns the other controls too; without one
// it is simply stored.
void Control::TabIndex(int v) {
    if (v < 0) InvalidPropertyValue(d_->name);
    if (d_->form) d_->form->SetTabIndex(this, v);
    else d_->tabIndex = v;
}
bool Control::TabStop() const { return d_->tabStop; }
void Control::TabStop(bool v) {
    d_->tabStop = v;
    // A widget that never took focus stays that way. For others, False means ClickFocus: Tab skips
    // the control but a mouse click can still focus it.
    if (d_->focusPolicy == Qt::NoFocus) return;
    widget()->setFocusPolicy(v ? d_->focusPolicy : Qt::ClickFocus);
}
bool Control::CausesValidation() const { return d_->causesValidation; }
void Control::CausesValidation(bool v) { d_->causesValidation = v; }

std::string Control::FontName() const { return S(widget()->font().family()); }
// The font setters copy the current font, change one attribute and set it back, so the other
// attributes survive.
void Control::FontName(const std::string& v) {
    QFont f = widget()->font();
    f.setFamily(Q(v));
    widget()->setFont(f);
}
// Qt returns -1 here when the font size was set in pixels and not in points.
double Control::FontSize() const { return widget()->font().pointSizeF(); }
void Control::FontSize(double points) {
    if (points <= 0) vb::Raise(380, d_->name, "Invalid property value");
    QFont f = widget()->font();
    f.setPointSizeF(points);
    widget()->setFont(f);
}
bool Control::FontBold() const { return widget()->font().bold(); }
void Control::FontBold(bool v) { QFont f = widget()->font(); f.setBold(v); widget()->setFont(f); }
bool Control::FontItalic() const { return widget()->font().italic(); }
void Control::FontItalic(bool v) { QFont f = widget()->font(); f.setItalic(v); widget()->setFont(f); }
bool Control::FontUnderline() const { return widget()->font().underline(); }
void Control::FontUnderline(bool v) { QFont f = widget()->font(); f.setUnderline(v); widget()->setFont(f); }
bool Control::FontStrikethru() const { return widget()->font().strikeOut(); }
void Control::FontStrikethru(bool v) { QFont f = widget()->font(); f.setStrikeOut(v); widget()->setFont(f); }

int32_t Control::ForeColor() const { return d_->foreColor; }
// Qt widgets draw their text with different palette roles, so all three get the colour. foreSet
// marks it as chosen explicitly, which CopyDesign checks before copying it.
void Control::ForeColor(int32_t v) {
    d_->foreColor = v;
    d_->foreSet = true;
    QPalette p = widget()->palette();
    QColor c = detail::ToQColor(v);
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::ButtonText, c);
    widget()->setPalette(p);
}
int32_t Control::BackColor() const { return d_->backColor; }
void Control::BackColor(int32_t v) {
    d_->backColor = v;
    d_->backSet = true;
    QPalette p = widget()->palette();
    QColor c = detail::ToQColor(v);
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Button, c);
    widget()->setPalette(p);
    // Qt does not fill a child widget's background by default, so the colour may not show without
    // this. OpaqueBackground lets the control decide.
    widget()->setAutoFillBackground(OpaqueBackground());
}

// This object lasts from constructor to destructor, even when ReplaceWidget swaps the widget, so a
// Qt connection made with it as context ends with the control.
QObject* Control::Context() const { return d_->events; }

// Records the colours to report while none has been set. The palette and the set flags stay
// untouched, so CopyDesign does not treat them as explicit.
void Control::DefaultColors(int32_t fore, int32_t back) {
    d_->foreColor = fore;
    d_->backColor = back;
}
bool Control::BackColorSet() const { return d_->backSet; }

int Control::MousePointer() const { return d_->mousePointer; }
void Control::MousePointer(int v) {
    d_->mousePointer = v;
    if (v == vbDefault) {
        widget()->unsetCursor();
    } else if (v == vbCustom && d_->mouseIcon && !d_->mouseIcon->IsEmpty()) {
        widget()->setCursor(QCursor(d_->mouseIcon->Pixmap()));
    } else {
        widget()->setCursor(detail::CursorFor(v));
    }
}
// The picture takes effect at once only if the custom pointer is active; otherwise it waits until
// MousePointer selects it.
void Control::MouseIcon(const com::Ptr<Picture>& p) {
    d_->mouseIcon = p;
    if (d_->mousePointer == vbCustom) MousePointer(vbCustom);
}

void Control::SetFocus() {
    QWidget* w = widget();
    // isVisibleTo checks the widget and its parents below the window, and leaves the window's own
    // state out; the form's visibility is therefore asked separately.
    if (!w->isVisibleTo(w->window()) || !w->isEnabled() || (d_->form && !d_->form->Visible()))
        vb::Raise(vb::errInvalidProcedureCall, d_->name);
    w->setFocus(Qt::OtherFocusReason);
    // Qt sends no FocusIn while the window is inactive, so the form is told directly which control
    // is now current.
    if (d_->form) d_->form->ControlFocused(this);
}

void Control::ZOrder(int position) {
    // Only 0 brings the control to the front; every other value sends it to the back.
    if (position == 0) widget()->raise(); else widget()->lower();
}

void Control::Refresh() { widget()->repaint(); }

// Copies the look and settings but not name, index, tab order or visibility. Both controls must
// have widgets. The stored coordinates are copied along with the geometry so that the two agree.
void Control::CopyDesign(const Control& from) {
    QWidget* src = from.widget();
    QWidget* w = widget();
    d_->left = from.d_->left;
    d_->top = from.d_->top;
    d_->width = from.d_->width;
    d_->height = from.d_->height;
    w->setGeometry(src->geometry());
    w->setFont(src->font());
    // Colours are copied only if set explicitly, so a control with default colours keeps its
    // widget's natural palette.
    if (from.d_->foreSet) ForeColor(from.d_->foreColor);
    if (from.d_->backSet) BackColor(from.d_->backColor);
    w->setEnabled(!src->testAttribute(Qt::WA_ForceDisabled));
    w->setToolTip(src->toolTip());
    d_->tag = from.d_->tag;
    d_->causesValidation = from.d_->causesValidation;
    d_->mouseIcon = from.d_->mouseIcon;
    // The icon has to be copied before this call, because a custom pointer takes its cursor from
    // it.
    MousePointer(from.d_->mousePointer);
    TabStop(from.d_->tabStop);
}

// Swaps in a widget that the caller has already created under the right parent. It takes over the
// old one's look, tag and filter, and d_->w changes last, so widget() gives the old one until
// then.
void Control::ReplaceWidget(QWidget* neu) {
    QWidget* old = widget();
    neu->setGeometry(old->geometry());
    neu->setFont(old->font());
    neu->setPalette(old->palette());
    neu->setAutoFillBackground(old->autoFillBackground());
    neu->setToolTip(old->toolTip());
    neu->setEnabled(!old->testAttribute(Qt::WA_ForceDisabled));
    // Only a cursor set on the old widget itself is copied; an inherited one will be inherited
    // again.
    if (old->testAttribute(Qt::WA_SetCursor)) neu->setCursor(old->cursor());
    neu->setProperty(kControlProperty, QVariant::fromValue(quintptr(this)));
    neu->setMouseTracking(true);
    neu->installEventFilter(d_->events);
    for (QWidget* child : neu->findChildren<QWidget*>()) {
        child->installEventFilter(d_->events);
        child->setMouseTracking(true);
    }
    d_->focusPolicy = neu->focusPolicy();
    // The new widget arrives with its natural policy, so an earlier TabStop(false) has to be
    // applied again.
    if (!d_->tabStop && d_->focusPolicy != Qt::NoFocus) neu->setFocusPolicy(Qt::ClickFocus);
    neu->setVisible(!old->isHidden());
    old->setProperty(kControlProperty, QVariant());
    old->removeEventFilter(d_->events);
    old->hide();
    // Deletion waits for the event loop, because the swap may be running inside one of the old
    // widget's own events.
    old->deleteLater();
    d_->w = neu;
}

// When on, mouse events stop at the filter and never reach the widget, and HandleMouse raises
// Click and DblClick itself.
void Control::ConsumeMouse(bool v) { d_->consumeMouse = v; }
bool Control::InCodeSet() const { return d_->codeSet > 0; }
// A counter and not a flag, so scopes can nest: with two open the count is 2, and InCodeSet stays
// true until the outer one ends.
Control::CodeSet::CodeSet(const Control& c) : c_(c) { ++c_.d_->codeSet; }
Control::CodeSet::~CodeSet() { --c_.d_->codeSet; }

void Control::Guard(const std::function<void()>& f) const { detail::Guarded(f); }

// ---------------------------------------------------------------- event filter

bool ControlEvents::eventFilter(QObject* o, QEvent* e) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || !c_->d_->w) return false;
    switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            // Qt offers a key that the focused widget ignored to its parents, which may carry this
            // filter too. Only the first delivery counts, so one keystroke raises one set of
            // events.
            if (w != QApplication::focusWidget()) return false;
            return detail::DispatchKey(c_->d_->form, c_, w, static_cast<QKeyEvent*>(e), e->type() == QEvent::KeyPress);
        case QEvent::FocusIn:
            FocusIn(static_cast<QFocusEvent*>(e)->reason());
            return false;
        case QEvent::FocusOut:
            FocusOut(static_cast<QFocusEvent*>(e)->reason());
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            return HandleMouse(w, static_cast<QMouseEvent*>(e));
        default:
            return false;
    }
}

namespace detail {

namespace {
bool g_resending = false;   // a key handed on changed: not a new keystroke
}

// Runs f and turns anything derived from std::exception, as well as vb::Error, into a report,
// because exceptions must not pass through Qt's event delivery. The caller carries on as if f had
// returned.
void Guarded(const std::function<void()>& f) {
    try {
        f();
    } catch (const vb::Error& e) {
        Interaction::ReportUnhandled(e);
    } catch (const std::exception& e) {
        Interaction::ReportUnhandled(vb::Error(vb::errInvalidProcedureCall, "", e.what()));
    }
}

// Raises the events of one keystroke and returns true if the widget must not see the original key.
// c is null for a key that belongs to the form itself, and f may be null too.
bool DispatchKey(Form* f, Control* c, QWidget* target, QKeyEvent* ke, bool press) {
    if (g_resending) return false;
    // A handler may unload the control or its form; these references keep both alive until the
    // call returns.
    com::Ptr<Control> keepControl(c);
    com::Ptr<Form> keepForm(f);
    int kc = VbKeyCode(ke->key(), ke->modifiers());
    int shift = ShiftMask(ke->modifiers());
    if (kc == 9) return false;   // Tab moves the focus; VB raises no key events for it
    bool consumed = false;
    // Sends a substitute key straight to the target and swallows the original. g_resending is on
    // during the send, so the filter lets the substitute through without raising events again.
    auto resend = [&](int key, Qt::KeyboardModifiers mods, const QString& text) {
        QKeyEvent again(press ? QEvent::KeyPress : QEvent::KeyRelease, key, mods, text);
        g_resending = true;
        QCoreApplication::sendEvent(target, &again);
        g_resending = false;
        consumed = true;
    };
    Guarded([&] {
        if (!press) {
            int orig = kc;
            // The form comes first and gets kc by reference: if it sets 0, the control gets no
            // KeyUp and the key is swallowed. A new value is resent as another key.
            if (f && (f->KeyPreview() || !c)) f->RaiseKeyUp(kc, shift);
            if (c && kc != 0) c->Fire(c->KeyUp, "KeyUp", kc, shift);
            if (kc == 0) consumed = true;
            else if (kc != orig) {
                Qt::KeyboardModifiers mods;
                int qk = QtKeyFromVb(kc, &mods);
                // The keypad mark describes the original key, so it is removed before the other
                // modifiers are passed on.
                resend(qk, mods | (ke->modifiers() & ~Qt::KeypadModifier), QString());
            }
            return;
        }
        auto* button = dynamic_cast<CommandButton*>(c);
        // A plain Return on a focused button presses that button and not the form's default one,
        // and no KeyDown is raised.
        if (kc == 13 && button && ke->modifiers() == Qt::NoModifier) {
            button->Value(true);
            consumed = true;
            return;
        }
        if (f && kc == 13 && !button) {
            CommandButton* def = f->DefaultButton();
            // A disabled or hidden default button does not take the key; Return then goes on to
            // KeyDown and KeyPress like any other key.
            if (def && def->Enabled() && def->widget()->isVisible()) {
                def->Value(true);
                consumed = true;
                return;
            }
        }
        // Escape works the same way with the cancel button. When that button takes it, neither the
        // form nor the control sees a KeyDown.
        if (f && kc == 27) {
            CommandButton* cancel = f->CancelButton();
            if (cancel && cancel->Enabled() && cancel->widget()->isVisible()) {
                cancel->Value(true);
                consumed = true;
                return;
            }
        }
        int orig = kc;
        if (f && (f->KeyPreview() || !c)) f->RaiseKeyDown(kc, shift);
        if (c && kc != 0) c->Fire(c->KeyDown, "KeyDown", kc, shift);
        QString text = ke->text();
        int ascii = text.isEmpty() ? 0 : int(text[0].unicode());
        // Delete can carry the text code 127. Treating it as no character makes it raise KeyDown
        // only, and lets a changed kc take effect below.
        if (ascii == 127) ascii = 0;
        if (ascii == 0) {
            if (kc == 0) {
                consumed = true;
            } else if (kc != orig) {
                Qt::KeyboardModifiers mods;
                int qk = QtKeyFromVb(kc, &mods);
                resend(qk, mods | (ke->modifiers() & ~Qt::KeypadModifier), QString());
            }
            return;
        }
        // A character key: KeyPress decides whether (and which) character is typed.
        int ka = ascii;
        // ka goes by reference too. If a handler turns 97 (a) into 65 (A), the original is
        // swallowed and an A is resent; 0 types nothing.
        if (f && (f->KeyPreview() || !c)) f->RaiseKeyPress(ka);
        if (c && ka != 0) c->Fire(c->KeyPress, "KeyPress", ka);
        if (ka == 0) {
            consumed = true;
        } else if (ka != ascii) {
            QChar ch{char16_t(ka)};
            // Qt's key codes for letters are their upper-case ASCII codes, so 98 (b) becomes 66.
            // Above 127 only the text identifies the character.
            int qk = ka < 128 ? int(ch.toUpper().unicode()) : int(Qt::Key_unknown);
            resend(qk, ke->modifiers(), QString(ch));
        }
    });
    return consumed;
}

}  // namespace detail

// Raises the mouse events of the control. The return value tells Qt whether to stop the event here
// or pass it on to the widget.
bool ControlEvents::HandleMouse(QWidget* target, QMouseEvent* me) {
    Control* c = c_;
    QWidget* w = c->d_->w;
    com::Ptr<Control> keep(c);
    // The event may come from an inner widget, so its position is mapped to the control's own
    // widget; handlers then always count from the same corner.
    QPoint p = target == w ? me->position().toPoint() : target->mapTo(w, me->position().toPoint());
    float x = float(PixelsToTwipsX(p.x()));
    float y = float(PixelsToTwipsY(p.y()));
    int shift = detail::ShiftMask(me->modifiers());
    // Read before any handler runs, so a change made by a handler counts from the next event on.
    bool consume = c->d_->consumeMouse;
    c->Guard([&] {
        switch (me->type()) {
            case QEvent::MouseButtonPress: {
                int button = detail::ButtonMask(me->button());
                if (me->button() == Qt::LeftButton) c->d_->pressed = true;
                c->Fire(c->MouseDown, "MouseDown", button, shift, x, y);
                break;
            }
            case QEvent::MouseButtonRelease: {
                int button = detail::ButtonMask(me->button());
                c->Fire(c->MouseUp, "MouseUp", button, shift, x, y);
                // A click needs a left press and a left release inside the control, and comes
                // after MouseUp. In a double click the second press arrives as its own event type
                // and leaves pressed false, so its release raises no second Click.
                bool click = consume && c->d_->pressed && me->button() == Qt::LeftButton && w->rect().contains(p);
                if (me->button() == Qt::LeftButton) c->d_->pressed = false;
                if (click) c->Fire(c->Click, "Click");
                break;
            }
            case QEvent::MouseButtonDblClick:
                if (consume) c->Fire(c->DblClick, "DblClick");
                break;
            case QEvent::MouseMove: {
                // buttons() gives all buttons held during the move, where press and release report
                // the single one that changed.
                int button = detail::ButtonMask(me->buttons());
                c->Fire(c->MouseMove, "MouseMove", button, shift, x, y);
                break;
            }
            default:
                break;
        }
    });
    return consume;
}

// The form is always told. GotFocus is skipped while another control holds the focus after a
// cancelled Validate, and when hasFocus is still true, as after a switch between windows.
void ControlEvents::FocusIn(Qt::FocusReason reason) {
    Control* c = c_;
    com::Ptr<Control> keep(c);
    if (c->d_->form) c->d_->form->ControlFocused(c);
    if (g_validationHold && g_validationHold != c->d_->events) return;
    if (c->d_->hasFocus) return;
    c->d_->hasFocus = true;
    (void)reason;
    c->Guard([&] { c->Fire(c->GotFocus, "GotFocus"); });
}

void ControlEvents::FocusOut(Qt::FocusReason reason) {
    Control* c = c_;
    com::Ptr<Control> keep(c);
    // Switching windows or opening a popup does not count as leaving. hasFocus stays true, so
    // coming back raises no GotFocus.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;
    if (!c->d_->hasFocus) return;
    QWidget* now = QApplication::focusWidget();
    QWidget* w = c->d_->w;
    // Qt has already set the new focus widget by now. A move between the inner widgets of one
    // control is not a loss of focus.
    if (now && w && (now == w || w->isAncestorOf(now))) return;
    if (g_validationHold && g_validationHold != this) return;
    Control* next = now ? ControlOfWidget(now) : nullptr;
    bool cancel = false;
    // Validate is skipped only if the focus goes to a control whose CausesValidation is off, such
    // as a Cancel or Help button. It is raised when no control is found.
    if (!next || next->CausesValidation()) {
        c->Guard([&] { c->Fire(c->Validate, "Validate", cancel); });
    }
    if (cancel) {
        // The focus is given back on the next turn of the event loop, after the current change has
        // finished. The hold lasts until then and keeps the other control from raising GotFocus;
        // hasFocus stays true, so this control raises none either.
        g_validationHold = this;
        QPointer<QWidget> back(w);
        QTimer::singleShot(0, w, [back] {
            if (back) back->setFocus(Qt::OtherFocusReason);
            g_validationHold = nullptr;
        });
        return;
    }
    c->d_->hasFocus = false;
    c->Guard([&] { c->Fire(c->LostFocus, "LostFocus"); });
}

// ---------------------------------------------------------------- members


const com::Members* Control::BaseMembers() {
    // Built on the first call and then shared by all controls.
    static const com::Members m = com::MakeMembers<Control>({
        {"Name", com::PropGet, [](Control& c, com::Args&) -> com::Variant { return c.Name(); }},
        {"Index", com::PropGet, [](Control& c, com::Args&) -> com::Variant { return c.Index(); }},
        {"Parent", com::PropGet, [](Control& c, com::Args&) -> com::Variant {
             return com::Variant(static_cast<com::Object*>(c.Parent()));
         }},
        {"Container", com::PropGet, [](Control& c, com::Args&) -> com::Variant {
             // A control placed directly on the form has no container control, so the form is
             // returned.
             if (c.Container()) return com::Variant(static_cast<com::Object*>(c.Container()));
             return com::Variant(static_cast<com::Object*>(c.Parent()));
         }},
        UI_PROP_INT(Control, Left), UI_PROP_INT(Control, Top), UI_PROP_INT(Control, Width),
        UI_PROP_INT(Control, Height), UI_PROP_BOOL(Control, Visible), UI_PROP_BOOL(Control, Enabled),
        UI_PROP_STR(Control, Tag), UI_PROP_STR(Control, ToolTipText), UI_PROP_INT(Control, TabIndex),
        UI_PROP_BOOL(Control, TabStop), UI_PROP_BOOL(Control, CausesValidation),
        UI_PROP_STR(Control, FontName), UI_PROP_DBL(Control, FontSize), UI_PROP_BOOL(Control, FontBold),
        UI_PROP_BOOL(Control, FontItalic), UI_PROP_BOOL(Control, FontUnderline),
        UI_PROP_INT(Control, ForeColor), UI_PROP_INT(Control, BackColor), UI_PROP_INT(Control, MousePointer),
        {"hWnd", com::PropGet, [](Control& c, com::Args&) -> com::Variant {
             // A number taken from the widget's address, not a window system handle. The mask
             // keeps it non-negative, and it changes when ReplaceWidget swaps the widget.
             return int(quintptr(c.widget()) & 0x7FFFFFFF);
         }},
        {"Move", com::Method, [](Control& c, com::Args& a) -> com::Variant {
             auto opt = [&](size_t i) -> std::optional<int> {
                 // An omitted argument becomes an empty optional, which Move leaves alone; a 0
                 // would move or shrink the control.
                 if (a.IsMissing(i)) return std::nullopt;
                 return a[i].ToLong();
             };
             c.Move(a[0].ToLong(), opt(1), opt(2), opt(3));
             return {};
         }},
        {"SetFocus", com::Method, [](Control& c, com::Args&) -> com::Variant { c.SetFocus(); return {}; }},
        {"ZOrder", com::Method, [](Control& c, com::Args& a) -> com::Variant {
             c.ZOrder(a.Opt(0, 0).ToLong());
             return {};
         }},
        {"Refresh", com::Method, [](Control& c, com::Args&) -> com::Variant { c.Refresh(); return {}; }},
    });
    return &m;
}

const com::Members* Control::GetMembers() const { return BaseMembers(); }

// ---------------------------------------------------------------- control arrays

ControlArrayCore::ControlArrayCore(Form* form, std::string name, std::function<Control*()> make)
    : form_(form), name_(std::move(name)), make_(std::move(make)) {}

ControlArrayCore::~ControlArrayCore() = default;

// Returns null for an absent index, for callers that test; Item raises 340 in that case.
Control* ControlArrayCore::Find(int index) const {
    for (const auto& e : items_)
        if (e.index == index) return e.control.get();
    return nullptr;
}

bool ControlArrayCore::IsRuntime(int index) const {
    for (const auto& e : items_)
        if (e.index == index) return e.runtime;
    return false;
}

Control* ControlArrayCore::Item(int index) const {
    Control* c = Find(index);
    if (!c) vb::Raise(340, name_, "Control array element '" + std::to_string(index) + "' doesn't exist");
    return c;
}

// items_ is sorted, so its ends are the bounds. An empty array gives 0 and -1, so a loop from
// LBound to UBound does not run. Gaps are possible: indexes 1 and 5 give bounds 1 and 5 with two
// elements.
int ControlArrayCore::LBound() const { return items_.empty() ? 0 : items_.front().index; }
int ControlArrayCore::UBound() const { return items_.empty() ? -1 : items_.back().index; }

std::vector<int> ControlArrayCore::Indexes() const {
    std::vector<int> r;
    r.reserve(items_.size());
    for (const auto& e : items_) r.push_back(e.index);
    return r;
}

// Shared by Add and Load. All checks come before Attach, so a refused index creates no widget, and
// p holds the new control meanwhile.
Control* ControlArrayCore::Place(Control* c, int index, Where where, bool runtime) {
    com::Ptr<Control> p(c);
    if (!form_) vb::Raise(364, name_, "Object was unloaded");
    if (index < 0 || index > 32767) vb::Raise(vb::errSubscript, name_);
    if (Find(index)) vb::Raise(360, name_, "Object already loaded");
    form_->Attach(c, name_, index, where);
    // Finds the first element not below index, which keeps the order: 2 added to 0, 1, 4 goes in
    // before 4.
    auto pos = std::lower_bound(items_.begin(), items_.end(), index,
                                [](const Element& e, int i) { return e.index < i; });
    items_.insert(pos, Element{index, p, runtime});
    // Binders run last, when the control has its widget and can be found in the array.
    for (const auto& b : binders_) b(*c);
    return c;
}

Control* ControlArrayCore::Add(int index, Where where) { return Place(make_(), index, where, false); }

// The element with the lowest index serves as the pattern, so the array must not be empty. The new
// one goes into the same container and tab and is marked as runtime, which is what Unload
// requires.
Control* ControlArrayCore::Load(int index) {
    if (items_.empty()) vb::Raise(340, name_, "Control array element doesn't exist");
    if (Find(index)) vb::Raise(360, name_, "Object already loaded");
    Control* first = items_.front().control.get();
    Control* c = Place(make_(), index, Where(first->Container(), first->ContainerTab()), true);
    c->CopyDesign(*first);
    // Attach has shown the widget, but a loaded element starts hidden until code makes it visible.
    c->widget()->setVisible(false);
    return c;
}

void ControlArrayCore::Unload(int index) {
    auto it = std::find_if(items_.begin(), items_.end(), [&](const Element& e) { return e.index == index; });
    if (it == items_.end()) vb::Raise(340, name_, "Control array element '" + std::to_string(index) + "' doesn't exist");
    if (!it->runtime) vb::Raise(362, name_, "Can't unload controls created at design time");
    // Erasing the element drops the array's reference; this one keeps the control alive for the
    // steps below.
    com::Ptr<Control> c = it->control;
    items_.erase(it);
    QPointer<QWidget> w(c->d_->w);
    if (w) {
        w->hide();
        w->deleteLater();
    }
    if (form_) form_->ControlGone(c.get());
    // With form cleared, the destructor does not report the control to the form a second time.
    c->d_->form = nullptr;
    // Released once the event that led here has finished with it.
    QTimer::singleShot(0, QCoreApplication::instance(), [c] {});
}

// Applies the binder to the present elements and keeps it for later ones, so an element from Load
// gets the same handlers.
void ControlArrayCore::Bind(std::function<void(Control&)> binder) {
    for (auto& e : items_) binder(*e.control);
    binders_.push_back(std::move(binder));
}

// Returns a copy of the list, so a loop over it is not upset when its body loads or unloads
// elements.
std::vector<com::Variant> ControlArrayCore::Enumerate() {
    std::vector<com::Variant> r;
    for (auto& e : items_) r.emplace_back(static_cast<com::Object*>(e.control.get()));
    return r;
}

const com::Members* ControlArrayCore::GetMembers() const {
    static const com::Members m = com::MakeMembers<ControlArrayCore>({
        {"Item", com::Method | com::PropGet | com::Default, [](ControlArrayCore& a, com::Args& args) -> com::Variant {
             return com::Variant(static_cast<com::Object*>(a.Item(args[0].ToLong())));
         }},
        {"Count", com::PropGet, [](ControlArrayCore& a, com::Args&) -> com::Variant { return a.Count(); }},
        {"LBound", com::PropGet | com::Method, [](ControlArrayCore& a, com::Args&) -> com::Variant { return a.LBound(); }},
        {"UBound", com::PropGet | com::Method, [](ControlArrayCore& a, com::Args&) -> com::Variant { return a.UBound(); }},
    });
    return &m;
}

}  // namespace ui
