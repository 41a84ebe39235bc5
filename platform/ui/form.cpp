/*
 * Implements forms as reference-counted objects, each wrapping a Qt window that is created with
 * the form and turns window events into form events. A shared registry holds a reference to each
 * loaded form and remembers the active one. Showing a form loads it first; unloading asks the
 * handlers, hides the window and parks the reference until the event loop runs again, so a handler
 * still on the stack keeps its form. An MDI frame puts its children's windows into sub-windows of
 * a QMdiArea and tracks its own active child. Both kinds answer calls by name through member
 * tables, and a plain name can also reach a control.
 */
#include "platform/ui/form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QIcon>
#include <QPixmap>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "platform/ui/control_detail.h"
#include "platform/ui/controls.h"
#include "platform/ui/host.h"
#include "platform/ui/interaction.h"
#include "platform/ui/mdi.h"
#include "platform/ui/members_detail.h"
#include "platform/ui/picture.h"
#include "platform/ui/qt_detail.h"
#include "platform/vb/error.h"

namespace ui {

using detail::Q;
using detail::S;

// ---------------------------------------------------------------- registry of loaded forms

namespace {

// Owns the loaded forms through FormPtr, while active is a bare pointer. Whoever takes a form out
// of use must therefore clear active as well, as FinishUnload, Hide and ReleaseForms do.
struct Registry {
    std::vector<FormPtr> loaded;
    Form* active = nullptr;
    // Forms unloaded while one of their own handlers may still run: released
    // when the event loop comes back.
    std::vector<FormPtr> graveyard;
    bool sweepQueued = false;
};

Registry& Reg() {
    static Registry r;
    return r;
}

// The flag is reset and the list swapped out before the forms are released. A destructor that
// leads to another burial then adds to a fresh list and queues a new sweep, instead of changing
// the vector being destroyed.
void Sweep() {
    Registry& r = Reg();
    r.sweepQueued = false;
    std::vector<FormPtr> dead;
    dead.swap(r.graveyard);
}

// Several burials before the next turn of the event loop share one timer. Without an application
// object no timer is started, and the forms wait for a direct Sweep, such as the one in
// ReleaseForms.
void Bury(FormPtr f) {
    Registry& r = Reg();
    r.graveyard.push_back(std::move(f));
    if (!r.sweepQueued && QCoreApplication::instance()) {
        r.sweepQueued = true;
        QTimer::singleShot(0, QCoreApplication::instance(), [] { Sweep(); });
    }
}

bool AppAlive() { return QCoreApplication::instance() && !QCoreApplication::closingDown(); }

// Brings a window to the front; the offscreen platform has no stacking.
void BringToFront(QWidget* w) {
    if (w->isWindow() && QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    w->raise();
}

}  // namespace

// Returns a copy that holds references, so a caller can loop over it while forms load and unload.
std::vector<FormPtr> Forms() { return Reg().loaded; }


// When the active form is an MDI frame, its active child is reported instead; the frame itself is
// returned only while it has no active child.
Form* ActiveForm() {
    Form* f = Reg().active;
    if (auto* mdi = dynamic_cast<MDIForm*>(f)) {
        if (Form* child = mdi->ActiveForm()) return child;
    }
    return f;
}

// ---------------------------------------------------------------- the form's window

class FormWindow : public QWidget {
public:
    // Closing must not delete the window, because the form keeps using it and may be loaded and
    // shown again. The form's destructor disposes of it.
    explicit FormWindow(Form* f) : form(f) {
        setAttribute(Qt::WA_DeleteOnClose, false);
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
    }
    // Set to null by the form's destructor. The window is deleted later than the form, so event
    // handlers must test this pointer first.
    Form* form;
    // Set just for an MDI frame; it gets whatever space LayoutEdges leaves over.
    QMdiArea* area = nullptr;
    // Docked controls with their alignment, in docking order. The QPointer turns null by itself
    // when a widget is deleted, and LayoutEdges skips such entries.
    std::vector<std::pair<QPointer<QWidget>, int>> aligned;
    // True between a left press and its release on the form's own surface; it decides whether the
    // release counts as a click.
    bool pressed = false;

    // Each docked control takes a strip off the rectangle left by those before it, so list order
    // matters. In a 400 by 300 window, a top bar 30 high gets 400 by 30, then a left bar 100 wide
    // gets 100 by 270 at (0, 30), and an MDI area would be given 300 by 270 at (100, 30).
    void LayoutEdges() {
        QRect r = rect();
        for (auto& [w, align] : aligned) {
            if (!w || w->isHidden()) continue;
            switch (align) {
                case vbAlignTop:
                    w->setGeometry(r.x(), r.y(), r.width(), w->height());
                    r.setTop(r.top() + w->height());
                    break;
                case vbAlignBottom:
                    // QRect::bottom() is the last row inside the rectangle, hence the + 1. With
                    // height 300 bottom() is 299, so a bar 20 high starts at 280 and the remaining
                    // rectangle ends at row 279.
                    w->setGeometry(r.x(), r.bottom() + 1 - w->height(), r.width(), w->height());
                    r.setBottom(r.bottom() - w->height());
                    break;
                case vbAlignLeft:
                    w->setGeometry(r.x(), r.y(), w->width(), r.height());
                    r.setLeft(r.left() + w->width());
                    break;
                case vbAlignRight:
                    w->setGeometry(r.right() + 1 - w->width(), r.y(), w->width(), r.height());
                    r.setRight(r.right() - w->width());
                    break;
                default:
                    break;
            }
        }
        if (area) area->setGeometry(r);
    }

protected:
    // AlignControl installs this filter on docked controls. A control that changes size or
    // visibility makes its neighbours move up or give way. Returning false lets the control still
    // receive the event. The nested layouts come to rest because setting an unchanged geometry
    // sends no resize.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Resize || e->type() == QEvent::Show || e->type() == QEvent::Hide) {
            for (auto& a : aligned)
                if (a.first == o) { LayoutEdges(); break; }
        }
        return false;
    }
    void closeEvent(QCloseEvent* e) override {
        // A window whose form is gone or not loaded closes without asking, as there are no
        // handlers to consult.
        if (!form || !form->IsLoaded()) { e->accept(); return; }
        bool ok = true;
        // The handlers may unload the form and drop the last other reference to it; this one keeps
        // it alive until the event is finished. The other event handlers here do the same.
        com::Ptr<Form> keep(form);
        detail::Guarded([&] { ok = form->CloseRequested(vbFormControlMenu); });
        if (ok) e->accept(); else e->ignore();
    }
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        // Docked controls are placed before the Resize event goes out, so that its handler sees
        // their new positions.
        LayoutEdges();
        if (form && form->IsLoaded()) {
            com::Ptr<Form> keep(form);
            detail::Guarded([&] { form->RaiseResize(); });
        }
    }
    void changeEvent(QEvent* e) override {
        QWidget::changeEvent(e);
        if (!form || !form->IsLoaded()) return;
        com::Ptr<Form> keep(form);
        // Only top-level windows activate their form here. An MDI child's window is not a window
        // in Qt's sense and is activated through the subWindowActivated signal of its area.
        if (e->type() == QEvent::ActivationChange && isWindow() && isActiveWindow()) {
            Form* f = form;
            detail::Guarded([&] { Form::Activate(f); });
        } else if (e->type() == QEvent::WindowStateChange) {
            // Minimising, maximising and restoring are reported as a Resize too, separately from
            // the size change itself.
            detail::Guarded([&] { form->RaiseResize(); });
        }
    }
    void paintEvent(QPaintEvent*) override {
        if (!form) return;
        // In an MDI frame the QMdiArea paints the background colour, so filling here is left to
        // forms without one.
        if (!area) {
            QPainter p(this);
            p.fillRect(rect(), detail::ToQColor(form->BackColor()));
        }
        if (form->IsLoaded()) {
            com::Ptr<Form> keep(form);
            detail::Guarded([&] { form->RaisePaint(); });
        }
    }
    void keyPressEvent(QKeyEvent* e) override {
        // Handles the key only if the form's window has the focus or nothing has. A key that a
        // focused child ignored also travels up to this window, and is not to be dispatched a
        // second time on its behalf.
        if (form && (QApplication::focusWidget() == this || !QApplication::focusWidget()) &&
            detail::DispatchKey(form, nullptr, this, e, true))
            return;
        QWidget::keyPressEvent(e);
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        if (form && (QApplication::focusWidget() == this || !QApplication::focusWidget()) &&
            detail::DispatchKey(form, nullptr, this, e, false))
            return;
        QWidget::keyReleaseEvent(e);
    }
    void mousePressEvent(QMouseEvent* e) override { Mouse(e, 0); }
    void mouseReleaseEvent(QMouseEvent* e) override { Mouse(e, 1); }
    void mouseMoveEvent(QMouseEvent* e) override { Mouse(e, 2); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { Mouse(e, 3); }

private:
    // The kind is 0 for press, 1 for release, 2 for move and 3 for double click; RaiseMouse uses
    // the same numbers and adds 4 for a click. Events over a child widget are ignored here.
    void Mouse(QMouseEvent* e, int kind) {
        QPoint p = e->position().toPoint();
        if (!form || !form->IsLoaded() || childAt(p)) { e->ignore(); return; }
        com::Ptr<Form> keep(form);
        // A move event has no button of its own, so the buttons held down are reported; the other
        // kinds report the one button that caused them.
        int button = detail::ButtonMask(kind == 2 ? e->buttons() : Qt::MouseButtons(e->button()));
        int shift = detail::ShiftMask(e->modifiers());
        float x = float(PixelsToTwipsX(p.x()));
        float y = float(PixelsToTwipsY(p.y()));
        bool click = false;
        if (kind == 0 && e->button() == Qt::LeftButton) pressed = true;
        if (kind == 1 && e->button() == Qt::LeftButton) {
            // A click needs press and release on the form, with the release still inside it. Qt
            // sends press, release, double click, release for a double click; as kind 3 does not
            // set pressed, the last release gives no second Click.
            click = pressed && rect().contains(p);
            pressed = false;
        }
        detail::Guarded([&] {
            form->RaiseMouse(kind, button, shift, x, y);
            // Click follows MouseUp within the same guarded call, so an error raised by the
            // MouseUp handler also drops the Click.
            if (click) form->RaiseMouse(4, 0, 0, 0, 0);
        });
    }
};

// The frame of an MDI child that scrolls when it is smaller than its form's
// design: closing the frame is closing the form.
class ScrollFrame : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
protected:
    void closeEvent(QCloseEvent* e) override {
        QWidget* w = widget();
        // Closing the inner window runs the form's unload questions through its closeEvent. If a
        // handler refuses, close() returns false and the frame stays open too.
        if (!w || w->close()) e->accept();
        else e->ignore();
    }
};

// The least client size (pixels) of a child that scrolls in a smaller frame.
constexpr const char* kScrollMinimum = "qelScrollMinimum";
// A child that stays maximised beneath the others when they are arranged.
constexpr const char* kStayMaximised = "qelStayMaximised";

// An MDI child's icon: the form's, else the program's; never the toolkit's own.
QIcon ChildIcon(const PicturePtr& picture) {
    QIcon icon = picture ? picture->Icon() : QApplication::windowIcon();
    if (!icon.isNull()) return icon;
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    return QIcon(blank);
}

// The form window an MDI child frame shows, inside its scrolling frame or not.
FormWindow* WindowIn(QMdiSubWindow* s) {
    QWidget* w = s ? s->widget() : nullptr;
    // A child with a scrolling frame sits one level deeper in the sub-window. The result is null
    // when the sub-window is null or holds something other than a form window.
    if (auto* scroll = dynamic_cast<ScrollFrame*>(w)) w = scroll->widget();
    return dynamic_cast<FormWindow*>(w);
}

// ---------------------------------------------------------------- Form

// The windows a form's window owns (modeless forms shown with it as their
// owner) are let go before it goes: a Qt window takes its child windows with
// it, and their forms may live on.
static void ReleaseOwnedWindows(QWidget* owner) {
    if (!owner) return;
    for (QObject* o : owner->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // Ordinary child widgets, and windows that are not form windows, stay with the owner.
        if (!w || !w->isWindow() || !dynamic_cast<FormWindow*>(w)) continue;
        // setParent hides the widget it moves, so visibility is noted first and restored
        // afterwards.
        const bool shown = w->isVisible();
        w->setParent(nullptr, w->windowFlags());
        if (shown) w->show();
    }
}

// The state behind a form. The Qt objects are held by QPointer, since Qt can delete them
// independently, while controls and arrays are held by reference.
struct Form::Impl {
    std::string name;
    Kind kind = Kind::Plain;
    QPointer<FormWindow> window;
    // Null until an MDI child is first shown. It then survives unloading, and ShowChild uses it
    // again.
    QPointer<QMdiSubWindow> sub;
    bool loaded = false;
    // Set while CloseRequested runs, so that a handler which unloads its own form does not start
    // the sequence again.
    bool closing = false;
    bool mdiChild = false;
    MDIForm* mdi = nullptr;   // the frame that holds this child's window
    bool keyPreview = false;
    bool everShown = false;
    bool owned = false;   // the window is an owner's, as a modeless form shown with it
    bool modal = false;
    // Points to a local variable of the modal Show and is valid only while that loop exists. Hide
    // and FinishUnload end the modal call through it.
    QEventLoop* modalLoop = nullptr;
    int borderStyle = vbSizable;
    bool controlBox = true, minButton = true, maxButton = true, showInTaskbar = true;
    int startUp = vbStartUpWindowsDefault;
    // The state asked for. It is applied when the window is shown, and WindowState returns it
    // while the window is hidden.
    int windowState = vbNormal;
    // Measures assigned by code. A px of INT_MIN means no value was assigned, which ShowChild
    // relies on when it first sizes a child's frame.
    detail::Twips left, top, width, height;
    bool geometrySet = false;
    int32_t backColor = vbButtonFace;
    int32_t foreColor = vbButtonText;
    std::string tag;
    int mousePointer = vbDefault;
    PicturePtr icon;
    std::vector<ControlPtr> controls;
    std::vector<com::Ptr<ControlArrayCore>> arrays;
    // These three pointers do not own their controls; ControlGone clears them when a control
    // leaves the form.
    Control* activeControl = nullptr;
    CommandButton* defaultButton = nullptr;
    CommandButton* cancelButton = nullptr;
};

// Drops the loaded forms without raising their unload events. They are marked unloaded before the
// first one is released, so window events during the teardown raise nothing, and the registry is
// already empty when destructors run. The final sweep releases forms buried earlier.
void ReleaseForms() {
    Registry& r = Reg();
    r.active = nullptr;
    std::vector<FormPtr> loaded;
    loaded.swap(r.loaded);
    for (auto& f : loaded) f->d_->loaded = false;
    loaded.clear();
    Sweep();
}

Form::Form(std::string name) : Form(std::move(name), Kind::Plain) {}

// The window exists from construction on, hidden, so that properties and controls can be set
// before the form is loaded.
Form::Form(std::string name, Kind kind) : d_(std::make_unique<Impl>()) {
    d_->name = std::move(name);
    d_->kind = kind;
    auto* w = new FormWindow(this);
    d_->window = w;
    w->setWindowTitle(Q(d_->name));
    // The system's dialogs are designed in 宋体 9 pt.
    QFont font = w->font();
    font.setFamily(QStringLiteral("宋体"));
    font.setPointSizeF(9);
    w->setFont(font);
    if (kind == Kind::MDI) {
        w->area = new QMdiArea(w);
        w->area->setBackground(detail::ToQColor(vbApplicationWorkspace));
        d_->backColor = vbApplicationWorkspace;
    }
    // Default size until the design sets another: at 15 twips a pixel, 320 by 240 pixels.
    w->resize(TwipsToPixelsX(4800), TwipsToPixelsY(3600));
}

// The frame is told first, then the back pointers in the window, controls and arrays are cleared.
// Those objects can outlive the form, the window because it is deleted later and the others
// because someone else may hold them, and must not reach back into it.
Form::~Form() {
    if (d_->mdi) d_->mdi->ChildDestroyed(this);
    if (d_->window) d_->window->form = nullptr;
    for (auto& c : d_->controls) c->d_->form = nullptr;
    for (auto& a : d_->arrays) a->form_ = nullptr;
    d_->controls.clear();
    d_->arrays.clear();
    if (!AppAlive()) return;   // the windows go with the application
    ReleaseOwnedWindows(d_->window);
    // The sub-window contains the form's window and takes it along, so just the outermost of the
    // two is scheduled for deletion.
    if (d_->sub) d_->sub->deleteLater();
    else if (d_->window) d_->window->deleteLater();
}

std::string Form::TypeName() const { return d_->name; }
const std::string& Form::Name() const { return d_->name; }

QWidget* Form::widget() const { return d_->window; }
QWidget* Form::clientWidget() const { return d_->window; }

// ---- design settings

void Form::ClientSize(int w, int h) {
    d_->window->resize(TwipsToPixelsX(w), TwipsToPixelsY(h));
    // The client size replaces an outer size assigned earlier. An MDI child keeps its assigned
    // Width and Height, because ShowChild sizes the frame from them.
    if (!d_->mdiChild) {
        d_->width = {};
        d_->height = {};
    }
}

int Form::BorderStyle() const { return d_->borderStyle; }
// Fixed dialogs and both tool window styles switch off the minimise and maximise buttons, so
// MinButton and MaxButton take effect for them only when set afterwards. The style reaches the
// window when Show builds its flags for a hidden window.
void Form::BorderStyle(int v) {
    if (v < 0 || v > 5) vb::Raise(380, d_->name, "Invalid property value");
    d_->borderStyle = v;
    if (v == vbFixedDialog || v == vbFixedToolWindow || v == vbSizableToolWindow) {
        d_->minButton = false;
        d_->maxButton = false;
    }
}
void Form::ControlBox(bool v) { d_->controlBox = v; }
void Form::MinButton(bool v) { d_->minButton = v; }
void Form::MaxButton(bool v) { d_->maxButton = v; }
void Form::ShowInTaskbar(bool v) { d_->showInTaskbar = v; }
int Form::StartUpPosition() const { return d_->startUp; }
void Form::StartUpPosition(int v) { d_->startUp = v; }
bool Form::MDIChild() const { return d_->mdiChild; }
void Form::MDIChild(bool v) {
    // The frame itself cannot be a child; this raises even when the value is false.
    if (d_->kind == Kind::MDI) vb::Raise(383, d_->name, "'MDIChild' property is read-only");
    d_->mdiChild = v;
}

// ---- properties

std::string Form::Caption() const { return S(d_->window->windowTitle()); }
void Form::Caption(const std::string& v) {
    d_->window->setWindowTitle(Q(v));
    // The sub-window has a title of its own that does not follow the inner window's by this call.
    if (d_->sub) d_->sub->setWindowTitle(Q(v));
}

namespace {
// The widget whose position and size count as the form's: the MDI sub-window if there is one,
// otherwise the form's own window.
QWidget* Outer(QMdiSubWindow* sub, QWidget* window) { return sub ? static_cast<QWidget*>(sub) : window; }
}  // namespace

int Form::Left() const {
    QWidget* o = Outer(d_->sub, d_->window);
    // For a top-level window the position includes the system's frame. A sub-window draws its
    // frame inside its own rectangle, so x() already is the outer position. Top, Width and Height
    // follow the same split.
    return d_->left.Get(o->isWindow() ? o->frameGeometry().x() : o->x(), true);
}
int Form::Top() const {
    QWidget* o = Outer(d_->sub, d_->window);
    return d_->top.Get(o->isWindow() ? o->frameGeometry().y() : o->y(), false);
}
int Form::Width() const {
    QWidget* o = Outer(d_->sub, d_->window);
    return d_->width.Get(o->isWindow() ? o->frameGeometry().width() : o->width(), true);
}
int Form::Height() const {
    QWidget* o = Outer(d_->sub, d_->window);
    return d_->height.Get(o->isWindow() ? o->frameGeometry().height() : o->height(), false);
}

void Form::Left(int v) {
    d_->left.Set(v, true);
    QWidget* o = Outer(d_->sub, d_->window);
    // move() places the outer frame of a top-level window, so the coordinate that stays is read
    // from frameGeometry() too. Using y() there would shift the window by its title bar.
    o->move(d_->left.px, o->isWindow() ? o->frameGeometry().y() : o->y());
    d_->geometrySet = true;
}
void Form::Top(int v) {
    d_->top.Set(v, false);
    QWidget* o = Outer(d_->sub, d_->window);
    o->move(o->isWindow() ? o->frameGeometry().x() : o->x(), d_->top.px);
    d_->geometrySet = true;
}
void Form::Width(int v) {
    if (v < 0) vb::Raise(380, d_->name, "Invalid property value");
    d_->width.Set(v, true);
    QWidget* o = Outer(d_->sub, d_->window);
    // The width includes the frame but resize() takes the client size of a top-level window, so
    // the frame is subtracted. With 320 pixels asked and a 16 pixel frame the client becomes 304.
    // The lower limit of 0 covers a width smaller than the frame.
    int frame = o->isWindow() ? o->frameGeometry().width() - o->width() : 0;
    o->resize(std::max(0, d_->width.px - frame), o->height());
}
void Form::Height(int v) {
    if (v < 0) vb::Raise(380, d_->name, "Invalid property value");
    d_->height.Set(v, false);
    QWidget* o = Outer(d_->sub, d_->window);
    int frame = o->isWindow() ? o->frameGeometry().height() - o->height() : 0;
    o->resize(o->width(), std::max(0, d_->height.px - frame));
}
// Omitted arguments leave their measure alone. The measures are applied one after another through
// the setters, so the window may be moved and resized in several steps.
void Form::Move(int left, std::optional<int> top, std::optional<int> width, std::optional<int> height) {
    Left(left);
    if (top) Top(*top);
    if (width) Width(*width);
    if (height) Height(*height);
}

int Form::ScaleWidth() const {
    FormWindow* w = d_->window;
    // An MDI frame reports the visible part of its area, without docked controls or scroll bars.
    return PixelsToTwipsX(w->area ? w->area->viewport()->width() : w->width());
}
int Form::ScaleHeight() const {
    FormWindow* w = d_->window;
    return PixelsToTwipsY(w->area ? w->area->viewport()->height() : w->height());
}

bool Form::Visible() const {
    // A child that has not been shown yet has no sub-window and counts as hidden. Its own window
    // is not asked, since that one is just the content of the sub-window.
    if (d_->mdiChild) return d_->sub && d_->sub->isVisible();
    return d_->window->isVisible();
}
void Form::Visible(bool v) {
    if (v) Show(vbModeless);
    else Hide();
}
bool Form::Enabled() const { return d_->window->isEnabled(); }
void Form::Enabled(bool v) { d_->window->setEnabled(v); }
PicturePtr Form::Icon() const { return d_->icon; }
void Form::Icon(const PicturePtr& p) {
    d_->icon = p;
    QIcon icon = p ? p->Icon() : QIcon();
    d_->window->setWindowIcon(icon);
    // The sub-window goes through ChildIcon, so clearing the icon gives it the program's or a
    // blank one.
    if (d_->sub) d_->sub->setWindowIcon(ChildIcon(p));
}

int Form::WindowState() const {
    QWidget* o = Outer(d_->sub, d_->window);
    // While the form is hidden the remembered state counts. Once visible, the window is asked,
    // since the user may have minimised or maximised it.
    if (!o->isVisible()) return d_->windowState;
    Qt::WindowStates s = o->windowState();
    if (s & Qt::WindowMinimized) return vbMinimized;
    if (s & Qt::WindowMaximized) return vbMaximized;
    return vbNormal;
}

void Form::WindowState(int v) {
    if (v < 0 || v > 2) vb::Raise(380, d_->name, "Invalid property value");
    d_->windowState = v;
    QWidget* o = Outer(d_->sub, d_->window);
    // A hidden form is not shown by this; the stored state is used by the next Show.
    if (!o->isVisible()) return;
    if (v == vbMinimized) o->showMinimized();
    else if (v == vbMaximized) o->showMaximized();
    else o->showNormal();
}

bool Form::KeyPreview() const { return d_->keyPreview; }
void Form::KeyPreview(bool v) { d_->keyPreview = v; }
int32_t Form::BackColor() const { return d_->backColor; }
void Form::BackColor(int32_t v) {
    d_->backColor = v;
    if (d_->window->area) d_->window->area->setBackground(detail::ToQColor(v));
    d_->window->update();
}
int32_t Form::ForeColor() const { return d_->foreColor; }
void Form::ForeColor(int32_t v) {
    d_->foreColor = v;
    QPalette p = d_->window->palette();
    p.setColor(QPalette::WindowText, detail::ToQColor(v));
    d_->window->setPalette(p);
}
std::string Form::FontName() const { return S(d_->window->font().family()); }
void Form::FontName(const std::string& v) {
    QFont f = d_->window->font();
    f.setFamily(Q(v));
    d_->window->setFont(f);
}
double Form::FontSize() const { return d_->window->font().pointSizeF(); }
void Form::FontSize(double points) {
    if (points <= 0) vb::Raise(380, d_->name, "Invalid property value");
    QFont f = d_->window->font();
    f.setPointSizeF(points);
    d_->window->setFont(f);
}
bool Form::FontBold() const { return d_->window->font().bold(); }
void Form::FontBold(bool v) {
    QFont f = d_->window->font();
    f.setBold(v);
    d_->window->setFont(f);
}
const std::string& Form::Tag() const { return d_->tag; }
void Form::Tag(std::string v) { d_->tag = std::move(v); }
int Form::MousePointer() const { return d_->mousePointer; }
void Form::MousePointer(int v) {
    d_->mousePointer = v;
    if (v == vbDefault) d_->window->unsetCursor();
    else d_->window->setCursor(detail::CursorFor(v));
}
Control* Form::ActiveControl() const { return d_->activeControl; }

int Form::TextWidth(const std::string& text) const {
    QFontMetrics fm(d_->window->font());
    int w = 0;
    // The pair \r\n comes first in the pattern so that it counts as one break. The widest line
    // decides the result.
    for (const QString& line : Q(text).split(QRegularExpression("\r\n|\n|\r")))
        w = std::max(w, fm.horizontalAdvance(line));
    return PixelsToTwipsX(w);
}

int Form::TextHeight(const std::string& text) const {
    QFontMetrics fm(d_->window->font());
    // Empty parts are kept, so a trailing break counts as a further line: "a\r\n" is two lines
    // high, and an empty text is still one.
    int lines = int(Q(text).split(QRegularExpression("\r\n|\n|\r")).size());
    return PixelsToTwipsY(fm.height() * std::max(1, lines));
}

// ---- controls

void Form::Attach(Control* c, std::string name, int index, Where where) {
    c->Attach(this, std::move(name), index, where);
    // The new control goes to the end of the tab order: its index is the number of controls before
    // it joins the list.
    c->d_->tabIndex = int(d_->controls.size());
    d_->controls.emplace_back(c);
}

void Form::AddControl(Control* c, std::string name, Where where) {
    // Controls and control arrays share one set of names, compared without regard to case.
    if (FindControl(name) || FindArray(name)) vb::Raise(727, d_->name, "There is already a control with the name '" + name + "'");
    // The index -1 marks a control that belongs to no array.
    Attach(c, std::move(name), -1, where);
}

com::Ptr<ControlArrayCore> Form::NewArray(std::string name, std::function<Control*()> make) {
    if (FindControl(name) || FindArray(name)) vb::Raise(727, d_->name, "There is already a control with the name '" + name + "'");
    // The function is stored, not called, here. The form and the caller both hold the array.
    auto core = com::New<ControlArrayCore>(this, std::move(name), std::move(make));
    d_->arrays.push_back(core);
    return core;
}

std::vector<ControlPtr> Form::Controls() const { return d_->controls; }

com::Ptr<HostedControl> Form::AddHosted(const com::Ptr<com::Object>& object, std::string name, Where where) {
    if (!object) vb::Raise(vb::errObjectVariableNotSet, d_->name, "Object variable not set");
    auto c = com::New<HostedControl>(object);
    AddControl(c.get(), std::move(name), where);
    // A control added at run time starts hidden, and the caller has to make it visible.
    c->widget()->setVisible(false);
    return c;
}

void Form::RemoveControl(std::string_view name) {
    Control* c = FindControl(name);
    if (!c) vb::Raise(730, d_->name, "Control '" + std::string(name) + "' not found");
    if (!dynamic_cast<HostedControl*>(c))
        vb::Raise(730, d_->name, "Control '" + std::string(name) + "' is not a dynamically added control");
    // ControlGone drops the form's reference, and the control is still used after that.
    ControlPtr keep(c);
    if (QWidget* w = c->d_->w) {
        w->hide();
        // Deletion is deferred, so the widget still exists when ControlGone looks for it among the
        // docked ones.
        w->deleteLater();
    }
    ControlGone(c);
    // Cleared last; someone else may still hold the control, which from now on has no form.
    c->d_->form = nullptr;
}

namespace {
bool SameName(std::string_view a, std::string_view b) {
    // The sizes are compared first, because std::equal reads as many characters from b as a has.
    // The casts are needed since tolower is undefined for negative values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}
}  // namespace

Control* Form::FindControl(std::string_view name, int index) const {
    for (const auto& c : d_->controls) {
        if (!SameName(c->Name(), name)) continue;
        // A negative index finds only a control outside arrays. An array element is found only by
        // its exact index, so a bare array name does not pick one of its elements.
        if (index < 0 ? !c->IsInArray() : (c->IsInArray() && c->Index() == index)) return c.get();
    }
    return nullptr;
}

ControlArrayCore* Form::FindArray(std::string_view name) const {
    for (const auto& a : d_->arrays)
        if (SameName(a->Name(), name)) return a.get();
    return nullptr;
}

void Form::ControlFocused(Control* c) { d_->activeControl = c; }

// Removes the traces of a control: focus, default and cancel roles, docking entry, list entry and
// tab position. A control that is not in the list changes no tab positions.
void Form::ControlGone(Control* c) {
    if (d_->activeControl == c) d_->activeControl = nullptr;
    if (d_->defaultButton == c) d_->defaultButton = nullptr;
    if (d_->cancelButton == c) d_->cancelButton = nullptr;
    auto& al = d_->window->aligned;
    al.erase(std::remove_if(al.begin(), al.end(), [c](const auto& a) { return a.first == c->d_->w; }), al.end());
    auto& v = d_->controls;
    auto it = std::find_if(v.begin(), v.end(), [c](const ControlPtr& p) { return p.get() == c; });
    if (it != v.end()) {
        // Keeps the control alive after the erase, as its tab index is still needed to close the
        // gap. When the control at 1 leaves 0, 1, 2, 3, the others become 0, 1, 2.
        ControlPtr keep = *it;
        v.erase(it);
        for (auto& o : v)
            if (o->d_->tabIndex > c->d_->tabIndex) --o->d_->tabIndex;
    }
}

// Takes the control out of the order, inserts it at the new place and numbers the controls again
// from 0. With A, B, C, D, moving D to 1 gives A, D, B, C. An index past the end means last; it
// must not be negative.
void Form::SetTabIndex(Control* c, int index) {
    std::vector<Control*> order;
    for (auto& p : d_->controls)
        if (p.get() != c) order.push_back(p.get());
    std::stable_sort(order.begin(), order.end(), [](Control* a, Control* b) { return a->d_->tabIndex < b->d_->tabIndex; });
    index = std::min<int>(index, int(order.size()));
    order.insert(order.begin() + index, c);
    QWidget* prev = nullptr;
    for (int i = 0; i < int(order.size()); ++i) {
        Control* o = order[i];
        o->d_->tabIndex = i;
        QWidget* w = o->d_->w;
        // Controls without a widget or without keyboard focus keep a number but are left out of
        // Qt's chain, which links the previous focusable widget to the next.
        if (!w || w->focusPolicy() == Qt::NoFocus) continue;
        if (prev) QWidget::setTabOrder(prev, w);
        prev = w;
    }
}

void Form::SetDefaultButton(CommandButton* b, bool on) {
    if (on) {
        // A form has one default button at most, so the earlier one is switched off through its
        // own property. Switching off a button that is not the current one changes nothing. The
        // cancel button follows the same rule.
        if (d_->defaultButton && d_->defaultButton != b) d_->defaultButton->Default(false);
        d_->defaultButton = b;
    } else if (d_->defaultButton == b) {
        d_->defaultButton = nullptr;
    }
}

void Form::SetCancelButton(CommandButton* b, bool on) {
    if (on) {
        if (d_->cancelButton && d_->cancelButton != b) d_->cancelButton->Cancel(false);
        d_->cancelButton = b;
    } else if (d_->cancelButton == b) {
        d_->cancelButton = nullptr;
    }
}

CommandButton* Form::DefaultButton() const { return d_->defaultButton; }
CommandButton* Form::CancelButton() const { return d_->cancelButton; }

void Form::AlignControl(Control* c, int align) {
    FormWindow* w = d_->window;
    QWidget* cw = c->widget();
    auto& al = w->aligned;
    // The old entry goes first, so a control has one entry at most, and aligning it again puts it
    // last in the docking order.
    al.erase(std::remove_if(al.begin(), al.end(), [cw](const auto& a) { return a.first == cw; }), al.end());
    if (align != vbAlignNone) {
        if (cw->parentWidget() != w) {
            cw->setParent(w);
            // setParent has hidden the widget, so it has to be shown again.
            cw->show();
        }
        al.emplace_back(cw, align);
        // Qt keeps a filter once per widget, so repeated alignment does not multiply the calls.
        // After a return to vbAlignNone the filter stays installed but finds no entry to act on.
        cw->installEventFilter(w);
        cw->raise();
    }
    w->LayoutEdges();
}

// ---- events

void Form::RaiseActivate() {
    // As with the other events, the form's own handler runs first and outside listeners after it.
    // The two Interaction calls enclose both.
    Interaction::FormActivating(*this);
    Form_Activate();
    RaiseEvent("Activate");
    Interaction::FormActivated(*this);
}

void Form::RaiseDeactivate() {
    Form_Deactivate();
    RaiseEvent("Deactivate");
}

void Form::RaiseResize() {
    Form_Resize();
    RaiseEvent("Resize");
}

void Form::RaisePaint() {
    Form_Paint();
    RaiseEvent("Paint");
}

void Form::RaiseMouse(int kind, int button, int shift, float x, float y) {
    // Arguments for the listeners, in the order button, shift, x, y. DblClick and Click carry
    // none.
    detail::SinkArgs s;
    s.Add(button);
    s.Add(shift);
    s.Add(x);
    s.Add(y);
    switch (kind) {
        case 0: Form_MouseDown(button, shift, x, y); RaiseEvent("MouseDown", s.args); break;
        case 1: Form_MouseUp(button, shift, x, y); RaiseEvent("MouseUp", s.args); break;
        case 2: Form_MouseMove(button, shift, x, y); RaiseEvent("MouseMove", s.args); break;
        case 3: Form_DblClick(); RaiseEvent("DblClick"); break;
        case 4: Form_Click(); RaiseEvent("Click"); break;
        default: break;
    }
}

void Form::RaiseKeyDown(int& KeyCode, int& Shift) {
    Form_KeyDown(KeyCode, Shift);
    // The arguments are collected after the form's own handler, so listeners see the key as that
    // handler left it. WriteBack carries their changes into the caller's variables. The other key
    // events work alike.
    detail::SinkArgs s;
    s.Add(KeyCode);
    s.Add(Shift);
    RaiseEvent("KeyDown", s.args);
    s.WriteBack();
}

void Form::RaiseKeyPress(int& KeyAscii) {
    Form_KeyPress(KeyAscii);
    detail::SinkArgs s;
    s.Add(KeyAscii);
    RaiseEvent("KeyPress", s.args);
    s.WriteBack();
}

void Form::RaiseKeyUp(int& KeyCode, int& Shift) {
    Form_KeyUp(KeyCode, Shift);
    detail::SinkArgs s;
    s.Add(KeyCode);
    s.Add(Shift);
    RaiseEvent("KeyUp", s.args);
    s.WriteBack();
}

void Form::Activate(Form* f) {
    Registry& r = Reg();
    // The same activation can be reported repeatedly; only a change raises events.
    if (r.active == f) return;
    Form* prev = r.active;
    // Changed before the events, so a handler that asks for the active form gets the new one.
    r.active = f;
    if (prev && prev->IsLoaded()) {
        com::Ptr<Form> keep(prev);
        prev->RaiseDeactivate();
    }
    // Tested after the Deactivate handler of the other form has run, as that may have unloaded
    // this one.
    if (f && f->IsLoaded()) f->RaiseActivate();
}

// ---- life cycle

bool Form::IsLoaded() const { return d_->loaded; }
bool Form::IsModal() const { return d_->modal; }

void Form::Load() {
    // Loading a loaded form does nothing. The flag is set before the handlers run, so a Load
    // handler that shows or hides its own form does not start a second load.
    if (d_->loaded) return;
    com::Ptr<Form> keep(this);
    d_->loaded = true;
    Reg().loaded.emplace_back(this);
    try {
        Form_Load();
        RaiseEvent("Load");
    } catch (...) {
        // A form whose load failed is not left loaded and hidden: the error
        // goes to the code that loaded it, and the form goes away.
        FinishUnload();
        throw;
    }
}

namespace {
Qt::WindowFlags FlagsFor(int border, bool modal, bool controlBox, bool minButton, bool maxButton) {
    Qt::WindowFlags f = modal || border == vbFixedDialog ? Qt::Dialog : Qt::Window;
    // A tool window style outranks the dialog type, even when shown modally.
    if (border == vbFixedToolWindow || border == vbSizableToolWindow) f = Qt::Tool;
    if (border == vbBSNone) return f | Qt::FramelessWindowHint;
    // CustomizeWindowHint turns off the default decorations, so the window has just the parts
    // listed here. Without a control box there are no buttons, whatever the other two flags say.
    f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (controlBox) {
        f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (minButton) f |= Qt::WindowMinimizeButtonHint;
        if (maxButton) f |= Qt::WindowMaximizeButtonHint;
    }
    if (border == vbFixedSingle || border == vbFixedDialog || border == vbFixedToolWindow)
        f |= Qt::MSWindowsFixedSizeDialogHint;
    return f;
}
}  // namespace

// Modeless calls return once the window is up, modal ones after the form is hidden or unloaded.
// The first checks come before Load, so a call they refuse does not load the form.
void Form::Show(int modal, Form* owner) {
    if (modal != vbModeless && modal != vbModal) vb::Raise(vb::errInvalidProcedureCall, d_->name);
    if (modal == vbModal && d_->mdiChild) vb::Raise(vb::errInvalidProcedureCall, d_->name, "Can't show an MDI child form modally");
    if (modal == vbModal && Visible()) vb::Raise(400, d_->name, "Form already displayed; can't show modally");
    com::Ptr<Form> keep(this);
    Load();
    if (!d_->loaded) return;   // Form_Load unloaded the form again
    if (d_->mdiChild) {
        MDIForm* mdi = MDIForm::Instance();
        if (!mdi) vb::Raise(vb::errInvalidProcedureCall, d_->name, "No MDI form to show the child in");
        mdi->ShowChild(this);
        return;
    }
    FormWindow* w = d_->window;
    // Flags, owner and position are settled only while the window is hidden, because changing the
    // flags or the parent of a visible window would hide it.
    if (!w->isVisible()) {
        Qt::WindowFlags flags = FlagsFor(d_->borderStyle, modal == vbModal, d_->controlBox, d_->minButton, d_->maxButton);
        // A modeless form shown with an owner is the owner's window: it stays
        // above the owner, also when the owner is clicked, and goes with it.
        QWidget* ownerWindow = modal == vbModeless && owner && owner != this && owner->widget()
                                   ? owner->widget()->window()
                                   : nullptr;
        if (ownerWindow == w) ownerWindow = nullptr;
        // A form shown earlier with an owner and now without one is detached here, since
        // ownerWindow is null then.
        if (modal == vbModeless && (ownerWindow || d_->owned) && w->parentWidget() != ownerWindow) {
            w->setParent(ownerWindow, flags);
            d_->owned = ownerWindow != nullptr;
        }
        if (w->windowFlags() != flags) w->setWindowFlags(flags);
        // The start position applies to the first show; later the form comes back where it was
        // left.
        if (!d_->everShown) {
            QWidget* ref = nullptr;
            if (d_->startUp == vbStartUpOwner && owner) ref = owner->widget()->window();
            if (d_->startUp == vbStartUpScreen || (d_->startUp == vbStartUpOwner && !ref)) {
                if (QScreen* s = QGuiApplication::primaryScreen()) {
                    QRect a = s->availableGeometry();
                    // Centres the window in the usable part of the screen. With 1920 by 1040
                    // available, center() is (959, 519), so a 400 by 300 window goes to (759,
                    // 369).
                    w->move(a.center() - QPoint(w->width() / 2, w->height() / 2));
                }
            } else if (ref) {
                w->move(ref->frameGeometry().center() - QPoint(w->width() / 2, w->height() / 2));
            }
        }
        d_->everShown = true;
    }
    if (modal == vbModeless) {
        if (d_->windowState == vbMinimized) w->showMinimized();
        else if (d_->windowState == vbMaximized) w->showMaximized();
        else w->show();
        BringToFront(w);
        w->activateWindow();
        return;
    }
    // The window active before may be destroyed while the modal form is open; the QPointer then
    // turns null and activation is skipped.
    QPointer<QWidget> previous = QApplication::activeWindow();
    // Qt applies the modality when a window is shown, so it is set while the window is hidden.
    w->setWindowModality(Qt::ApplicationModal);
    d_->modal = true;
    if (d_->windowState == vbMaximized) w->showMaximized(); else w->show();
    BringToFront(w);
    w->activateWindow();
    Interaction::RunModal(*this, [this] {
        QEventLoop loop;
        d_->modalLoop = &loop;
        // A handler run while the window was being shown may already have hidden or unloaded the
        // form. Its exit would have come before the loop existed, so no loop is entered then.
        if (Visible()) loop.exec(QEventLoop::DialogExec);
        d_->modalLoop = nullptr;
    });
    d_->modal = false;
    if (w->isVisible()) w->hide();
    // The form may be shown modeless later, and the earlier window can take input again only once
    // this one is no longer modal.
    w->setWindowModality(Qt::NonModal);
    if (previous && previous->isVisible()) previous->activateWindow();
}

void Form::Hide() {
    // Hiding a form that is not loaded loads it, including its Load event.
    if (!d_->loaded) Load();
    if (Reg().active == this) Reg().active = nullptr;   // shown again, it is activated again
    if (d_->sub) d_->sub->hide();
    else d_->window->hide();
    // Hiding is also how a modal form returns: its Show call continues while the form stays
    // loaded.
    if (d_->modalLoop) d_->modalLoop->exit();
}

// Returns false if a handler set cancel to something other than 0. Listeners start from the value
// the form's own handler left and can change it either way. A changed mode is not passed on.
bool Form::QueryUnloadStep(int mode) {
    int cancel = 0;
    int um = mode;
    Form_QueryUnload(cancel, um);
    detail::SinkArgs s;
    s.Add(cancel);
    s.Add(um);
    RaiseEvent("QueryUnload", s.args);
    s.WriteBack();
    return cancel == 0;
}

bool Form::UnloadStep() {
    int cancel = 0;
    Form_Unload(cancel);
    detail::SinkArgs s;
    s.Add(cancel);
    RaiseEvent("Unload", s.args);
    s.WriteBack();
    return cancel == 0;
}

bool Form::Unload(int unloadMode) { return CloseRequested(unloadMode); }

// Asks first and tears down afterwards: QueryUnload, then Unload, then FinishUnload. A false
// result means the form stays loaded. Forms not loaded, or already closing, answer true without
// raising events.
bool Form::CloseRequested(int mode) {
    if (!d_->loaded) return true;
    if (d_->closing) return true;
    com::Ptr<Form> keep(this);
    // Clears the flag on each way out, including an error raised by a handler; otherwise the form
    // could not be closed again.
    struct Closing {
        bool& flag;
        explicit Closing(bool& f) : flag(f) { flag = true; }
        ~Closing() { flag = false; }
    } closing(d_->closing);
    if (!QueryUnloadStep(mode)) return false;
    auto* mdi = dynamic_cast<MDIForm*>(this);
    std::vector<FormPtr> children;
    if (mdi) {
        // A list of references taken beforehand, since unloading changes the frame's state. The
        // children are all asked before the first is unloaded, so a refusal at QueryUnload leaves
        // them loaded. A refusal at Unload stops the sequence, but children already unloaded stay
        // so.
        children = mdi->Children();
        for (auto& c : children)
            if (c->IsLoaded() && !c->QueryUnloadStep(vbFormMDIForm)) return false;
        for (auto& c : children) {
            if (!c->IsLoaded()) continue;
            if (!c->UnloadStep()) return false;
            c->FinishUnload();
        }
    }
    if (!UnloadStep()) return false;
    FinishUnload();
    return true;
}

// The teardown without questions, also used when loading fails. The form object, its window and
// its design controls remain, so it can be loaded again.
void Form::FinishUnload() {
    if (!d_->loaded) return;
    com::Ptr<Form> keep(this);
    // Cleared before anything else, so window events caused by the hiding below no longer reach
    // the handlers.
    d_->loaded = false;
    ReleaseOwnedWindows(d_->window);
    if (d_->sub) d_->sub->hide();
    else if (d_->window) d_->window->hide();
    if (d_->modalLoop) d_->modalLoop->exit();
    for (auto& c : d_->controls) c->d_->hasFocus = false;
    // Elements loaded at run time go with the form; the design stays.
    for (auto& a : d_->arrays) {
        // A copy of the indexes, since unloading changes the array. The loop starts at 1, which
        // keeps the first listed element, and of the rest only those created at run time are
        // unloaded.
        std::vector<int> idx = a->Indexes();
        for (size_t i = 1; i < idx.size(); ++i)
            if (a->Find(idx[i]) && a->IsRuntime(idx[i])) a->Unload(idx[i]);
    }
    Registry& r = Reg();
    if (r.active == this) r.active = nullptr;
    if (d_->mdi) d_->mdi->ChildGone(this);
    auto it = std::find_if(r.loaded.begin(), r.loaded.end(), [this](const FormPtr& p) { return p.get() == this; });
    if (it != r.loaded.end()) {
        FormPtr p = *it;
        r.loaded.erase(it);
        // The registry's reference moves to the graveyard instead of being dropped, as this may be
        // running inside one of the form's own handlers.
        Bury(std::move(p));
    }
}

void Form::SetFocus() {
    if (!Visible() || !Enabled()) vb::Raise(vb::errInvalidProcedureCall, d_->name);
    if (d_->sub) {
        // Going through the area lets its activation signal raise the form events.
        if (auto* area = d_->sub->mdiArea()) area->setActiveSubWindow(d_->sub);
        return;
    }
    BringToFront(d_->window);
    d_->window->activateWindow();
}

void Form::ZOrder(int position) {
    QWidget* o = Outer(d_->sub, d_->window);
    // Position 0 brings the form to the front. Other values send an MDI child to the back and
    // leave top-level windows where they are.
    if (position == 0) BringToFront(o); else if (!o->isWindow()) o->lower();
}

// repaint() paints before it returns, while the update() used for BackColor waits for the event
// loop.
void Form::Refresh() { d_->window->repaint(); }

// ---- late binding

com::Variant Form::Invoke(std::string_view name, com::CallType type, com::Args& args) {
    // A name is looked up among the form's members first, then its arrays, then its controls. A
    // control that shares a member's name is therefore not reachable this way.
    if (!name.empty() && !HasMember(name)) {
        if (ControlArrayCore* a = FindArray(name)) {
            // With an argument the array yields that element, without one the array itself.
            if (args.size() > 0 && type != com::PropLet && type != com::PropSet)
                return com::Variant(static_cast<com::Object*>(a->Item(args[0].ToLong())));
            return com::Variant(static_cast<com::Object*>(a));
        }
        if (Control* c = FindControl(name)) {
            // Assigning to a control's name is handed to the control, with the assigned value as
            // sole argument; other uses return the control.
            if (type == com::PropLet) {
                com::Args rest;
                rest.Add(args.Value());
                return c->Invoke("", com::PropLet, rest);
            }
            return com::Variant(static_cast<com::Object*>(c));
        }
    }
    return com::Object::Invoke(name, type, args);
}

const com::Members* Form::BaseMembers() {
    // Built on the first call and shared by the forms; MDIMembers extends it.
    static const com::Members m = com::MakeMembers<Form>({
        {"Name", com::PropGet, [](Form& f, com::Args&) -> com::Variant { return f.Name(); }},
        UI_PROP_STR(Form, Caption), UI_PROP_INT(Form, Left), UI_PROP_INT(Form, Top), UI_PROP_INT(Form, Width),
        UI_PROP_INT(Form, Height), UI_PROP_BOOL(Form, Visible), UI_PROP_BOOL(Form, Enabled),
        UI_PROP_INT(Form, WindowState), UI_PROP_BOOL(Form, KeyPreview), UI_PROP_INT(Form, BackColor),
        UI_PROP_INT(Form, ForeColor), UI_PROP_STR(Form, FontName), UI_PROP_DBL(Form, FontSize),
        UI_PROP_BOOL(Form, FontBold), UI_PROP_STR(Form, Tag), UI_PROP_INT(Form, MousePointer),
        {"ScaleWidth", com::PropGet, [](Form& f, com::Args&) -> com::Variant { return f.ScaleWidth(); }},
        {"ScaleHeight", com::PropGet, [](Form& f, com::Args&) -> com::Variant { return f.ScaleHeight(); }},
        {"Icon", com::PropGet, [](Form& f, com::Args&) -> com::Variant { return com::Variant(static_cast<com::Object*>(f.Icon().get())); }},
        {"Icon", com::PropSet | com::PropLet, [](Form& f, com::Args& a) -> com::Variant {
             // Assigning something that is not an object clears the icon.
             f.Icon(a.Value().IsObject() ? com::QueryInterface<Picture>(a.Value()) : PicturePtr());
             return {};
         }},
        {"ActiveControl", com::PropGet, [](Form& f, com::Args&) -> com::Variant {
             return com::Variant(static_cast<com::Object*>(f.ActiveControl()));
         }},
        {"hWnd", com::PropGet, [](Form& f, com::Args&) -> com::Variant { return int(quintptr(f.widget()) & 0x7FFFFFFF); }},
        {"Show", com::Method, [](Form& f, com::Args& a) -> com::Variant {
             Form* owner = nullptr;
             // An owner that is missing, or is not a Form, is treated as no owner.
             if (!a.IsMissing(1) && a[1].IsObject()) owner = dynamic_cast<Form*>(a[1].RawObject().get());
             f.Show(a.Opt(0, 0).ToLong(), owner);
             return {};
         }},
        UI_METHOD0(Form, Hide), UI_METHOD0(Form, SetFocus), UI_METHOD0(Form, Refresh),
        {"ZOrder", com::Method, [](Form& f, com::Args& a) -> com::Variant { f.ZOrder(a.Opt(0, 0).ToLong()); return {}; }},
        {"Move", com::Method, [](Form& f, com::Args& a) -> com::Variant {
             // Turns an omitted argument into an empty optional, which Move takes as no change.
             auto opt = [&](size_t i) -> std::optional<int> {
                 if (a.IsMissing(i)) return std::nullopt;
                 return a[i].ToLong();
             };
             f.Move(a[0].ToLong(), opt(1), opt(2), opt(3));
             return {};
         }},
        {"TextWidth", com::Method, [](Form& f, com::Args& a) -> com::Variant { return f.TextWidth(a[0].ToString()); }},
        {"TextHeight", com::Method, [](Form& f, com::Args& a) -> com::Variant { return f.TextHeight(a[0].ToString()); }},
    });
    return &m;
}

const com::Members* Form::GetMembers() const { return BaseMembers(); }

// Accepts a form or an element of a control array. Other controls raise 362, and anything else,
// null included, is a type mismatch. A form whose handler refuses stays loaded, and the caller is
// not told.
void Unload(com::Object* o) {
    if (auto* f = dynamic_cast<Form*>(o)) {
        f->Unload();
        return;
    }
    if (auto* c = dynamic_cast<Control*>(o)) {
        Form* f = c->Parent();
        ControlArrayCore* a = f && c->IsInArray() ? f->FindArray(c->Name()) : nullptr;
        if (!a) vb::Raise(362, c->Name(), "Can't unload controls created at design time");
        a->Unload(c->Index());
        return;
    }
    vb::Raise(vb::errTypeMismatch);
}

// ---------------------------------------------------------------- MDIForm

struct MDIForm::Impl {
    // Plain pointers, so a child does not live longer through its frame; its destructor takes it
    // out through ChildDestroyed. Unloaded children stay listed.
    std::vector<Form*> children;   // shown at least once, still alive
    Form* activeChild = nullptr;
    QObject context;               // the frame's connections end with it
};

namespace {
// Set by the constructor, so the frame can be found before it is loaded. If several are created,
// the latest counts.
MDIForm* g_mdi = nullptr;
}

MDIForm::MDIForm(std::string name) : Form(std::move(name), Kind::MDI), m_(std::make_unique<Impl>()) {
    g_mdi = this;
    QMdiArea* area = d_->window->area;
    area->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    // Tied to the context object, which goes before the base class destroys the window. Late
    // signals of the area therefore do not reach a frame that is half gone.
    QObject::connect(area, &QMdiArea::subWindowActivated, &m_->context, [this](QMdiSubWindow* s) {
        Form* child = nullptr;
        if (s) {
            if (auto* fw = WindowIn(s)) child = fw->form;
        }
        detail::Guarded([&] { ChildActivated(child); });
    });
    d_->window->resize(TwipsToPixelsX(12000), TwipsToPixelsY(9000));
}

MDIForm::~MDIForm() {
    if (g_mdi == this) g_mdi = nullptr;
    // Children that outlive the frame must not report to it from their own destructors.
    for (Form* c : m_->children) c->d_->mdi = nullptr;
}

// Must be called before the child is first shown: ShowChild reads the property only when it
// creates the child's frame.
void ScrollWhenSmaller(Form& child, int scaleWidth, int scaleHeight) {
    child.widget()->setProperty(kScrollMinimum, QSize(TwipsToPixelsX(scaleWidth), TwipsToPixelsY(scaleHeight)));
}

void StayMaximised(Form& child) { child.widget()->setProperty(kStayMaximised, true); }

// In global coordinates, from the best source down: the visible MDI area, the main window's
// geometry, the primary screen, and a fixed rectangle if there is no screen.
QRect WorkArea() {
    if (MDIForm* main = MDIForm::Instance()) {
        if (QWidget* w = main->widget(); w && w->isVisible()) {
            if (auto* area = w->findChild<QMdiArea*>(); area && area->isVisible() && !area->rect().isEmpty())
                return QRect(area->mapToGlobal(QPoint(0, 0)), area->size());
            return w->geometry();
        }
    }
    if (QScreen* s = QGuiApplication::primaryScreen()) return s->availableGeometry();
    return QRect(0, 0, 1024, 768);
}

// Centres a form in the work area and steps aside for visible forms of the same name. In a 1000 by
// 700 area at (0, 0), a 600 by 400 form counts as 608 by 432 and is centred at (195, 133). The
// room below is 134, giving 134 / 28 + 1 = 5 places, so with two already open it goes to (251,
// 189), and with five open it starts again at the centre.
void PlaceInWorkArea(Form& form) {
    const QRect area = WorkArea();
    int open = 0;
    for (const FormPtr& f : Forms())
        if (f.get() != &form && f->Name() == form.Name() && f->Visible()) ++open;
    QWidget* w = form.widget();
    // The window's frame is not known before it is shown: allow for a title bar.
    const QSize frame = w->size() + QSize(8, 32);
    QSize fitted = frame.boundedTo(area.size());
    // A form larger than the area is shrunk to fit, but not below 200 by 150.
    if (fitted != frame) w->resize((fitted - QSize(8, 32)).expandedTo(QSize(200, 150)));
    const QPoint middle = area.center() - QPoint(fitted.width() / 2, fitted.height() / 2);
    const int room = std::min(area.right() - (middle.x() + fitted.width()), area.bottom() - (middle.y() + fitted.height()));
    constexpr int kStep = 28;
    const int steps = room >= kStep ? room / kStep + 1 : 1;
    const QPoint at = middle + QPoint(kStep, kStep) * (open % steps);
    // Without this the first Show could move the form to its start position again.
    form.StartUpPosition(vbStartUpManual);
    // Keeps the left and top edges inside the area, even for a form that does not fit.
    form.Move(PixelsToTwipsX(std::max(area.left(), at.x())), PixelsToTwipsY(std::max(area.top(), at.y())));
}

MDIForm* MDIForm::Instance() { return g_mdi; }

Form* MDIForm::ActiveForm() const { return m_->activeChild; }

// Holds references, so the children can be unloaded while the caller goes through the list.
std::vector<FormPtr> MDIForm::Children() const {
    std::vector<FormPtr> r;
    for (Form* f : m_->children)
        if (f->IsLoaded()) r.emplace_back(f);
    return r;
}

void MDIForm::ShowChild(Form* child) {
    // The frame has to be loaded and visible before a child can be seen in it, so showing a child
    // may show the frame.
    if (!IsLoaded()) Load();
    if (!Visible()) Show(vbModeless);
    QMdiArea* area = d_->window->area;
    Form::Impl& cd = *child->d_;
    // The sub-window is made on the first show and found again later, keeping its place and size.
    if (!cd.sub) {
        // Read before the window is put into the area, which gives it another size.
        QSize client = cd.window->size();
        QWidget* content = cd.window;
        const QSize scrollMin = cd.window->property(kScrollMinimum).toSize();
        if (scrollMin.isValid()) {
            auto* scroll = new ScrollFrame();
            scroll->setFrameShape(QFrame::NoFrame);
            // The window grows with the frame, but its minimum size keeps it from shrinking below
            // the design; scroll bars appear from there on.
            scroll->setWidgetResizable(true);
            cd.window->setMinimumSize(scrollMin);
            scroll->setWidget(cd.window);
            scroll->resize(client);
            content = scroll;
        }
        cd.sub = area->addSubWindow(content);
        cd.sub->setAttribute(Qt::WA_DeleteOnClose, false);
        cd.sub->setWindowTitle(cd.window->windowTitle());
        cd.sub->setWindowIcon(ChildIcon(cd.icon));
        // The frame around the child's window: its caption bar and borders.
        cd.sub->resize(client + QSize(64, 64));
        if (cd.sub->layout()) cd.sub->layout()->activate();
        QSize frame = cd.sub->size() - content->size();
        // Geometry set before the child had its window inside the frame.
        QRect g = cd.sub->geometry();
        int w = cd.width.px != INT_MIN ? cd.width.px : client.width() + frame.width();
        int h = cd.height.px != INT_MIN ? cd.height.px : client.height() + frame.height();
        int x = cd.left.px != INT_MIN ? cd.left.px : g.x();
        int y = cd.top.px != INT_MIN ? cd.top.px : g.y();
        cd.sub->setGeometry(x, y, std::max(w, 0), std::max(h, 0));
        // A child whose sub-window was lost and is made anew is already in the list and must not
        // be added twice.
        if (std::find(m_->children.begin(), m_->children.end(), child) == m_->children.end())
            m_->children.push_back(child);
        cd.mdi = this;
    }
    cd.window->show();
    if (cd.windowState == vbMinimized) cd.sub->showMinimized();
    else if (cd.windowState == vbMaximized) cd.sub->showMaximized();
    else cd.sub->show();
    area->setActiveSubWindow(cd.sub);
    // Inside a scrolling frame the window took its size before it was
    // shown; the form lays itself out once more now that it is.
    if (dynamic_cast<ScrollFrame*>(cd.sub->widget()) && child->IsLoaded()) {
        com::Ptr<Form> keep(child);
        detail::Guarded([&] { child->RaiseResize(); });
    }
    // The area's signal normally has done this already. The call covers a sub-window that was
    // active before and so gave no signal.
    if (m_->activeChild != child && area->activeSubWindow() == cd.sub) ChildActivated(child);
}

void MDIForm::ChildActivated(Form* child) {
    if (child == m_->activeChild) return;
    // The area also reports no active window when the frame itself loses the focus. A child that
    // is still shown then stays the active one, and no events are raised.
    if (!child && m_->activeChild && m_->activeChild->IsLoaded() && m_->activeChild->Visible()) return;
    Form* prev = m_->activeChild;
    m_->activeChild = child;
    if (prev && prev->IsLoaded()) {
        com::Ptr<Form> keep(prev);
        prev->RaiseDeactivate();
    }
    if (child && child->IsLoaded()) {
        com::Ptr<Form> keep(child);
        child->RaiseActivate();
    }
}

// Chooses a successor when the active child is unloaded. The departing child gets no Deactivate
// event.
void MDIForm::ChildGone(Form* child) {
    if (m_->activeChild != child) return;
    m_->activeChild = nullptr;
    // The most recently active child still shown takes over, as in the frame
    // of the original platform.
    QMdiArea* area = d_->window->area;
    QList<QMdiSubWindow*> order = area->subWindowList(QMdiArea::ActivationHistoryOrder);
    // The history lists the most recently active window last, so the search runs backwards.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        auto* fw = WindowIn(*it);
        if (!fw || !fw->form || fw->form == child || !fw->form->IsLoaded() || !(*it)->isVisible()) continue;
        area->setActiveSubWindow(*it);
        // Needed when activating the sub-window gave no signal; after a signal the child is
        // already active and this is skipped.
        if (m_->activeChild != fw->form) ChildActivated(fw->form);
        return;
    }
}

// Called from the child's destructor, so the pointer is only compared here, not followed.
void MDIForm::ChildDestroyed(Form* child) {
    m_->children.erase(std::remove(m_->children.begin(), m_->children.end(), child), m_->children.end());
    if (m_->activeChild == child) m_->activeChild = nullptr;
}

void MDIForm::Arrange(int arrangement) {
    QMdiArea* area = d_->window->area;
    // The children arranged, in the order they were made. One that stays
    // maximised is not arranged: it is maximised again (switching to another
    // child from it restored it) and lies beneath them.
    std::vector<QMdiSubWindow*> subs;
    for (QMdiSubWindow* s : area->subWindowList(QMdiArea::CreationOrder)) {
        // Hidden and minimised children keep their place; vbArrangeIcons collects the minimised
        // ones itself.
        if (!s->isVisible() || s->isMinimized()) continue;
        const FormWindow* fw = WindowIn(s);
        if (fw && fw->property(kStayMaximised).toBool()) {
            if (arrangement == vbCascade || arrangement == vbTileHorizontal || arrangement == vbTileVertical) {
                if (!s->isMaximized()) s->showMaximized();
                s->lower();
            }
            continue;
        }
        subs.push_back(s);
    }
    QRect r = area->viewport()->rect();
    switch (arrangement) {
        case vbCascade: {
            // Each child three quarters of the client area, one caption
            // bar further down and to the right than the one before.
            const int step = std::max(20, area->style()->pixelMetric(QStyle::PM_TitleBarHeight));
            const int w = std::max(r.width() * 3 / 4, 1), h = std::max(r.height() * 3 / 4, 1);
            int offset = 0;
            for (QMdiSubWindow* s : subs) {
                s->showNormal();
                // Starts again at the corner once a child would stick out. In an 800 by 600
                // viewport each child is 600 by 450; with a step of 30, six fit at offsets 0 to
                // 150, and the seventh, which would reach 630, goes back to 0.
                if (offset + w > r.width() || offset + h > r.height()) offset = 0;
                s->setGeometry(offset, offset, w, h);
                s->raise();
                offset += step;
            }
            break;
        }
        case vbTileHorizontal:
        case vbTileVertical: {
            int n = int(subs.size());
            for (int i = 0; i < n; ++i) {
                subs[i]->showNormal();
                subs[i]->raise();
                if (arrangement == vbTileHorizontal) {
                    int h = r.height() / n;
                    // The last child takes the remainder of the division. With a height of 500 and
                    // three children, two get 166 and the last, starting at 332, gets 168. With no
                    // children the loop does not run, so there is no division by zero. Vertical
                    // tiling does the same with widths.
                    subs[i]->setGeometry(0, i * h, r.width(), i == n - 1 ? r.height() - i * h : h);
                } else {
                    int w = r.width() / n;
                    subs[i]->setGeometry(i * w, 0, i == n - 1 ? r.width() - i * w : w, r.height());
                }
            }
            break;
        }
        case vbArrangeIcons: {
            // Lines up the minimised children along the bottom edge from the left, and leaves the
            // active child as it is.
            int x = 0;
            for (QMdiSubWindow* s : area->subWindowList(QMdiArea::CreationOrder)) {
                if (!s->isVisible() || !s->isMinimized()) continue;
                s->move(x, r.height() - s->height());
                x += s->width();
            }
            return;
        }
        default:
            vb::Raise(vb::errInvalidProcedureCall, Name());
    }
    if (subs.empty()) return;
    // The active child ends on top; when that is a child left maximised,
    // the arranged child used last takes its place, so the arrangement is
    // seen, and keeps the size it was given.
    QMdiSubWindow* active = area->activeSubWindow();
    if (!active || std::find(subs.begin(), subs.end(), active) == subs.end()) {
        const QList<QMdiSubWindow*> order = area->subWindowList(QMdiArea::ActivationHistoryOrder);
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            if (std::find(subs.begin(), subs.end(), *it) != subs.end()) {
                active = *it;
                break;
            }
    }
    // Qt maximises a newly activated sub-window when the one active before was maximised, which
    // would undo the arrangement. The option prevents that during the activation and is then put
    // back to its earlier value.
    const bool maximising = !area->testOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
    active->raise();
    area->setActiveSubWindow(active);
    area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, !maximising);
}

const com::Members* MDIForm::MDIMembers() {
    static const com::Members m = com::MakeMembers<MDIForm>({
        {"ActiveForm", com::PropGet, [](MDIForm& f, com::Args&) -> com::Variant {
             return com::Variant(static_cast<com::Object*>(f.ActiveForm()));
         }},
        {"Arrange", com::Method, [](MDIForm& f, com::Args& a) -> com::Variant { f.Arrange(a[0].ToLong()); return {}; }},
    }, BaseMembers());
    return &m;
}

const com::Members* MDIForm::GetMembers() const { return MDIMembers(); }

}  // namespace ui
