#pragma once
// A VB-style form: a top-level window, a modal dialog or an MDI child, with
// named controls and event handlers. A form's class derives from ui::Form,
// creates its controls as named members in its constructor (the design), and
// overrides the Form_ handlers it needs:
//
//   class frmFind : public ui::Form {
//   public:
//       frmFind() : Form("frmFind") {
//           Caption("查找");
//           cmdOK = Add<ui::CommandButton>("cmdOK");
//           cmdOK->Move(1200, 900, 1080, 315);
//           cmdOK->Click = [this] { cmdOK_Click(); };
//       }
//       com::Ptr<ui::CommandButton> cmdOK;
//   private:
//       void Form_Load() override { ... }
//       void cmdOK_Click() { Unload(); }
//   };
//
// Forms are objects too: their public members can be reached late-bound (a
// derived class extends the table from BaseMembers()), a control is reached
// by its name, and the form's events reach its sinks after its own handler.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/object.h"
#include "platform/ui/control.h"

class QWidget;

namespace ui {

class MDIForm;
class CommandButton;
class HostedControl;

enum : int { vbModeless = 0, vbModal = 1 };
// Why a form is being unloaded (QueryUnload's UnloadMode).
enum : int {
    vbFormControlMenu = 0, vbFormCode = 1, vbAppWindows = 2, vbAppTaskManager = 3,
    vbFormMDIForm = 4, vbFormOwner = 5
};
enum : int { vbNormal = 0, vbMinimized = 1, vbMaximized = 2 };
enum : int { vbStartUpManual = 0, vbStartUpOwner = 1, vbStartUpScreen = 2, vbStartUpWindowsDefault = 3 };
enum : int {
    vbBSNone = 0, vbFixedSingle = 1, vbSizable = 2, vbFixedDialog = 3, vbFixedToolWindow = 4,
    vbSizableToolWindow = 5
};
// Align of a control on its form.
enum : int { vbAlignNone = 0, vbAlignTop = 1, vbAlignBottom = 2, vbAlignLeft = 3, vbAlignRight = 4 };

class Form : public com::Object {
public:
    ~Form() override;
    std::string TypeName() const override;
    const std::string& Name() const;

    // Design settings.
    void ClientSize(int scaleWidth, int scaleHeight);   // twips
    int BorderStyle() const;
    void BorderStyle(int v);
    void ControlBox(bool v);
    void MinButton(bool v);
    void MaxButton(bool v);
    void ShowInTaskbar(bool v);
    int StartUpPosition() const;
    void StartUpPosition(int v);
    // An MDI child lives in the MDI form's client area (set before it loads).
    bool MDIChild() const;
    void MDIChild(bool v);

    std::string Caption() const;
    void Caption(const std::string& v);
    // Outer geometry in twips (relative to the screen, or to the MDI client area).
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
    // Inner (client) size in twips.
    int ScaleWidth() const;
    int ScaleHeight() const;

    bool Visible() const;
    void Visible(bool v);
    bool Enabled() const;
    void Enabled(bool v);
    com::Ptr<Picture> Icon() const;
    void Icon(const com::Ptr<Picture>& p);
    int WindowState() const;
    void WindowState(int v);
    bool KeyPreview() const;
    void KeyPreview(bool v);
    int32_t BackColor() const;
    void BackColor(int32_t v);
    int32_t ForeColor() const;
    void ForeColor(int32_t v);
    std::string FontName() const;
    void FontName(const std::string& v);
    double FontSize() const;
    void FontSize(double points);
    bool FontBold() const;
    void FontBold(bool v);
    const std::string& Tag() const;
    void Tag(std::string v);
    int MousePointer() const;
    void MousePointer(int v);
    // The control that has (or last had) the focus on this form.
    Control* ActiveControl() const;
    // Width and height of a text in the form's font, in twips.
    int TextWidth(const std::string& text) const;
    int TextHeight(const std::string& text) const;

    // Life cycle. Load runs Form_Load once (an error there unloads the form
    // again and goes on to the caller); Show loads and shows the form, modal
    // (a nested event loop until the form hides or unloads) or modeless.
    bool IsLoaded() const;
    void Load();
    void Show(int modal = vbModeless, Form* owner = nullptr);
    void Hide();
    // Unload asks QueryUnload and Unload; false when one of them cancelled.
    bool Unload(int unloadMode = vbFormCode);
    bool IsModal() const;
    void SetFocus();
    void ZOrder(int position = 0);
    void Refresh();

    // Controls in the order they were created (elements of arrays included).
    std::vector<ControlPtr> Controls() const;
    // A control by name (and index for an array element), or nullptr.
    Control* FindControl(std::string_view name, int index = -1) const;
    ControlArrayCore* FindArray(std::string_view name) const;
    // Controls.Add: puts an object that can sit on a form (ui::Hostable) on
    // the form under name; it starts invisible. Raises 5 for another object.
    com::Ptr<HostedControl> AddHosted(const com::Ptr<com::Object>& object, std::string name, Where where = {});
    // Controls.Remove of a control added at run time; 730 for a designed one.
    void RemoveControl(std::string_view name);
    // The form's window (for an MDI child, its window inside the MDI area).
    QWidget* widget() const;
    // Where the form's own controls go.
    QWidget* clientWidget() const;

    static const com::Members* BaseMembers();

    // Events raised from outside the form's own code (by its controls and the
    // window); they run the handler and then the sinks.
    void RaiseKeyDown(int& KeyCode, int& Shift);
    void RaiseKeyPress(int& KeyAscii);
    void RaiseKeyUp(int& KeyCode, int& Shift);
    // Default and Cancel buttons (set by CommandButton::Default/Cancel).
    void SetDefaultButton(CommandButton* b, bool on);
    void SetCancelButton(CommandButton* b, bool on);
    CommandButton* DefaultButton() const;
    CommandButton* CancelButton() const;
    // Keeps a control at an edge of the form (Align of picture boxes and bars).
    void AlignControl(Control* c, int align);

    // Runs a late-bound call; a name the form lacks is looked up among its controls.
    com::Variant Invoke(std::string_view name, com::CallType type, com::Args& args) override;

protected:
    explicit Form(std::string name);
    enum class Kind { Plain, MDI };
    Form(std::string name, Kind kind);

    template <class T>
    com::Ptr<T> Add(std::string name, Where where = {}) {
        com::Ptr<T> p = com::New<T>();
        AddControl(p.get(), std::move(name), where);
        return p;
    }
    template <class T>
    ControlArray<T> Array(std::string name) {
        return ControlArray<T>(NewArray(std::move(name), [] { return static_cast<Control*>(new T()); }));
    }
    void AddControl(Control* c, std::string name, Where where);
    com::Ptr<ControlArrayCore> NewArray(std::string name, std::function<Control*()> make);

    // The form's own event handlers.
    virtual void Form_Load() {}
    virtual void Form_Activate() {}
    virtual void Form_Deactivate() {}
    virtual void Form_Paint() {}
    virtual void Form_Resize() {}
    virtual void Form_Click() {}
    virtual void Form_DblClick() {}
    virtual void Form_KeyDown(int& KeyCode, int& Shift) { (void)KeyCode; (void)Shift; }
    virtual void Form_KeyPress(int& KeyAscii) { (void)KeyAscii; }
    virtual void Form_KeyUp(int& KeyCode, int& Shift) { (void)KeyCode; (void)Shift; }
    virtual void Form_MouseDown(int Button, int Shift, float X, float Y) { (void)Button; (void)Shift; (void)X; (void)Y; }
    virtual void Form_MouseMove(int Button, int Shift, float X, float Y) { (void)Button; (void)Shift; (void)X; (void)Y; }
    virtual void Form_MouseUp(int Button, int Shift, float X, float Y) { (void)Button; (void)Shift; (void)X; (void)Y; }
    virtual void Form_QueryUnload(int& Cancel, int& UnloadMode) { (void)Cancel; (void)UnloadMode; }
    virtual void Form_Unload(int& Cancel) { (void)Cancel; }

    const com::Members* GetMembers() const override;

private:
    friend class FormWindow;
    friend class FormClient;
    friend class MDIForm;
    friend class Control;
    friend class ControlEvents;
    friend class Interaction;
    friend class ControlArrayCore;
    friend void ReleaseForms();
    static void Activate(Form* f);
    void RaiseActivate();
    void RaiseDeactivate();
    void RaiseResize();
    void RaisePaint();
    void RaiseMouse(int kind, int button, int shift, float x, float y);
    bool CloseRequested(int unloadMode);
    void FinishUnload();
    void Attach(Control* c, std::string name, int index, Where where);
    void ControlFocused(Control* c);
    void ControlGone(Control* c);
    void SetTabIndex(Control* c, int index);
    bool QueryUnloadStep(int unloadMode);
    bool UnloadStep();
    struct Impl;
    std::unique_ptr<Impl> d_;
};

using FormPtr = com::Ptr<Form>;

// The loaded forms of the process, in the order they were loaded.
std::vector<FormPtr> Forms();
// The form that is active (last activated and still loaded), or nullptr;
// for the MDI frame, its active child.
Form* ActiveForm();
// Drops the process's hold on every form, loaded or waiting to be released
// (at the end of the program, before the application object goes).
void ReleaseForms();
// Unload of a form or of an element of a control array given as an object.
void Unload(com::Object* formOrControl);

}  // namespace ui
