#pragma once
// The common part of every control on a form: its name and index in a
// control array, twips geometry relative to its container, the properties
// every control has (Visible, Enabled, Tag, font, colours ...) and the events
// every control may raise. Each event runs the handler the form assigned
// (typed, e.g. txtItem.KeyDown) and then reaches the object's event sinks by
// name, so a class holding the control "with events" sees it too.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/object.h"
#include "platform/ui/event.h"

class QObject;
class QWidget;

namespace ui {

class Form;
class Control;
class Picture;

// Mouse buttons and shift-key states as VB reports them.
enum : int { vbLeftButton = 1, vbRightButton = 2, vbMiddleButton = 4 };
enum : int { vbShiftMask = 1, vbCtrlMask = 2, vbAltMask = 4 };

// Mouse pointers (Screen.MousePointer and each control's MousePointer).
enum : int {
    vbDefault = 0, vbArrow = 1, vbCrosshair = 2, vbIbeam = 3, vbSizeNESW = 6, vbSizeNS = 7,
    vbSizeNWSE = 8, vbSizeWE = 9, vbUpArrow = 10, vbHourglass = 11, vbNoDrop = 12,
    vbArrowHourglass = 13, vbArrowQuestion = 14, vbSizeAll = 15, vbCustom = 99
};

// Where a control is placed: on the form (no container), inside a container
// control (Frame, PictureBox), or on one tab of an SSTab.
struct Where {
    Where() = default;
    Where(Control* c, int tabNo = -1) : container(c), tab(tabNo) {}
    template <class T>
    Where(const com::Ptr<T>& c, int tabNo = -1) : container(c.get()), tab(tabNo) {}
    Control* container = nullptr;
    int tab = -1;
};

namespace detail {
// Arguments of one event on their way to the object's sinks: by-reference
// arguments are written back after the sinks ran.
class SinkArgs {
public:
    void Add(int& v);
    void Add(bool& v);
    void Add(int16_t& v);
    void Add(const int& v) { args.Add(com::Variant(v)); }
    void Add(const bool& v) { args.Add(com::Variant(v)); }
    void Add(const float& v) { args.Add(com::Variant(v)); }
    void Add(const double& v) { args.Add(com::Variant(v)); }
    void Add(const std::string& v) { args.Add(com::Variant(v)); }
    void Add(const com::Variant& v) { args.Add(v); }
    void Add(com::Object* o) { args.Add(com::Variant(o)); }
    void WriteBack();
    com::Args args;
private:
    std::deque<com::Variant> store_;
    std::vector<std::function<void()>> back_;
};
}  // namespace detail

class Control : public com::Object {
public:
    ~Control() override;
    std::string TypeName() const override;

    // Identity.
    const std::string& Name() const;
    // The index in its control array; raises 343 for a control outside any array.
    int Index() const;
    bool IsInArray() const;
    Form* Parent() const;
    Control* Container() const;
    // The tab of the SSTab container the control lies on (-1 elsewhere).
    int ContainerTab() const;

    // Geometry in twips relative to the container. A value set is read back
    // unchanged while the control still has the pixel size it gave.
    int Left() const;
    void Left(int v);
    int Top() const;
    void Top(int v);
    int Width() const;
    void Width(int v);
    int Height() const;
    void Height(int v);
    void Move(int left, std::optional<int> top = {}, std::optional<int> width = {},
              std::optional<int> height = {});

    // The control's own Visible setting (a control in a hidden frame keeps True).
    bool Visible() const;
    void Visible(bool v);
    bool Enabled() const;
    void Enabled(bool v);
    const std::string& Tag() const;
    void Tag(std::string v);
    std::string ToolTipText() const;
    void ToolTipText(const std::string& v);
    int TabIndex() const;
    void TabIndex(int v);
    bool TabStop() const;
    void TabStop(bool v);
    bool CausesValidation() const;
    void CausesValidation(bool v);

    std::string FontName() const;
    void FontName(const std::string& v);
    double FontSize() const;
    void FontSize(double points);
    bool FontBold() const;
    void FontBold(bool v);
    bool FontItalic() const;
    void FontItalic(bool v);
    bool FontUnderline() const;
    void FontUnderline(bool v);
    bool FontStrikethru() const;
    void FontStrikethru(bool v);
    // Colours as VB longs (&HBBGGRR, or &H800000xx for a system colour).
    int32_t ForeColor() const;
    void ForeColor(int32_t v);
    int32_t BackColor() const;
    void BackColor(int32_t v);
    int MousePointer() const;
    void MousePointer(int v);
    void MouseIcon(const com::Ptr<Picture>& p);

    void SetFocus();
    // 0 brings the control to the front, 1 sends it to the back.
    void ZOrder(int position = 0);
    void Refresh();
    // The control's window: for tests, and for the maker's controls built on it.
    QWidget* widget() const;

    // Events every control may raise (a control raises those that apply to it).
    Event<> Click;
    Event<> DblClick;
    Event<> GotFocus;
    Event<> LostFocus;
    Event<bool&> Validate;                          // Cancel
    Event<int&, int&> KeyDown;                      // KeyCode, Shift
    Event<int&> KeyPress;                           // KeyAscii
    Event<int&, int&> KeyUp;                        // KeyCode, Shift
    Event<int, int, float, float> MouseDown;        // Button, Shift, X, Y (twips)
    Event<int, int, float, float> MouseMove;
    Event<int, int, float, float> MouseUp;

    // Runs the typed handler, then the object's sinks (with the Index first
    // for an element of a control array).
    template <class... A, class... V>
    void Fire(const Event<A...>& ev, std::string_view name, V&&... v) {
        ev(v...);
        detail::SinkArgs s;
        if (IsInArray()) s.Add(Index());
        (s.Add(v), ...);
        RaiseEvent(name, s.args);
        s.WriteBack();
    }

    // The member table shared by every control (Name, Index, Left ... SetFocus).
    static const com::Members* BaseMembers();

protected:
    Control();
    // Creates the control's window under parent; called once by the form.
    virtual QWidget* CreateWidget(QWidget* parent) = 0;
    // Called once the control sits on its form.
    virtual void Attached() {}
    // Where contained controls go (containers only).
    virtual QWidget* ClientWidget(int tab);
    // Copies the design of another element of the same array (Load of an element).
    virtual void CopyDesign(const Control& from);
    // Mouse presses on display-only controls stop here instead of reaching the form.
    void ConsumeMouse(bool v);
    // The colours the control reports before code sets any (text boxes and
    // lists: the window colours; the rest: the button face).
    void DefaultColors(int32_t fore, int32_t back);
    // Whether BackColor paints the control's background (a transparent label does not).
    virtual bool OpaqueBackground() const { return true; }
    bool BackColorSet() const;
    // The object that connections from the control's window are made for:
    // they end with the control.
    QObject* Context() const;
    // Puts another window in the control's place (design settings that need
    // another kind of window, such as a multi-line text box).
    void ReplaceWidget(QWidget* w);
    // True while a property is being set by code: the Qt signal it causes is
    // not a user action.
    bool InCodeSet() const;
    class CodeSet {
    public:
        explicit CodeSet(const Control& c);
        ~CodeSet();
    private:
        const Control& c_;
    };
    // Runs a handler called from Qt: an error there cannot return to any caller.
    void Guard(const std::function<void()>& f) const;
    const com::Members* GetMembers() const override;

private:
    friend class Form;
    friend class ControlArrayCore;
    friend class ControlEvents;
    void Attach(Form* form, std::string name, int index, Where where);
    struct Impl;
    std::unique_ptr<Impl> d_;
};

using ControlPtr = com::Ptr<Control>;

// The elements of one control array, shared by the form and every handle.
class ControlArrayCore : public com::Object {
    COM_DECLARE_MEMBERS(ControlArrayCore)
public:
    ControlArrayCore(Form* form, std::string name, std::function<Control*()> make);
    ~ControlArrayCore() override;
    const std::string& Name() const { return name_; }
    // Element by index; raises 340 when it does not exist.
    Control* Item(int index) const;
    Control* Find(int index) const;
    int Count() const { return int(items_.size()); }
    int LBound() const;
    int UBound() const;
    std::vector<int> Indexes() const;
    // A designed element at the given place.
    Control* Add(int index, Where where);
    // Load of a further element: a copy of the lowest element's design, hidden.
    Control* Load(int index);
    // Unload of an element added at run time.
    void Unload(int index);
    bool IsRuntime(int index) const;
    void Bind(std::function<void(Control&)> binder);
    std::vector<com::Variant> Enumerate() override;
private:
    friend class Form;
    struct Element {
        int index;
        com::Ptr<Control> control;
        bool runtime;
    };
    Control* Place(Control* c, int index, Where where, bool runtime);
    Form* form_;
    std::string name_;
    std::function<Control*()> make_;
    std::vector<Element> items_;   // sorted by index
    std::vector<std::function<void(Control&)>> binders_;
};

// A control array as the form's code uses it: txtItem(3), txtItem.Load(4),
// and handlers that receive the Index of the element that raised the event:
//   txtItem.On(&ui::TextBox::KeyDown, [this](int Index, int& KeyCode, int& Shift) { ... });
template <class T>
class ControlArray {
public:
    ControlArray() = default;
    explicit ControlArray(com::Ptr<ControlArrayCore> core) : core_(std::move(core)) {}
    T* operator()(int index) const { return static_cast<T*>(core_->Item(index)); }
    T* operator[](int index) const { return static_cast<T*>(core_->Item(index)); }
    bool Exists(int index) const { return core_->Find(index) != nullptr; }
    int Count() const { return core_->Count(); }
    int LBound() const { return core_->LBound(); }
    int UBound() const { return core_->UBound(); }
    std::vector<int> Indexes() const { return core_->Indexes(); }
    T* Add(int index, Where where = {}) { return static_cast<T*>(core_->Add(index, where)); }
    T* Load(int index) { return static_cast<T*>(core_->Load(index)); }
    void Unload(int index) { core_->Unload(index); }
    ControlArrayCore* core() const { return core_.get(); }

    template <class C, class... A, class F>
    void On(Event<A...> C::*ev, F f) {
        core_->Bind([ev, f](Control& c) {
            T& t = static_cast<T&>(c);
            int index = t.Index();
            (t.*ev) = [f, index](A... a) { f(index, std::forward<A>(a)...); };
        });
    }

private:
    com::Ptr<ControlArrayCore> core_;
};

}  // namespace ui
