#pragma once
// The intrinsic controls: Label, TextBox, CommandButton, CheckBox,
// OptionButton, ComboBox, ListBox, Frame, PictureBox, Image, Timer, Line and
// Shape, with the properties, methods and events the system's forms use.
//
// As in VB, a value set by code raises Click where the user's click would
// (CheckBox.Value, OptionButton.Value, ComboBox/ListBox.ListIndex), and only
// when the value changes; Change comes from typing, and from code that sets
// a text box's Text (or a drop-down combo's Text) to a different text.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/picture.h"

namespace ui {

enum : int { vbLeftJustify = 0, vbRightJustify = 1, vbCenter = 2 };
enum : int { vbUnchecked = 0, vbChecked = 1, vbGrayed = 2 };
// ComboBox.Style
enum : int { vbComboDropdown = 0, vbComboSimple = 1, vbComboDropdownList = 2 };
// ListBox.Style and MultiSelect
enum : int { vbListBoxStandard = 0, vbListBoxCheckbox = 1 };
enum : int { vbMultiSelectNone = 0, vbMultiSelectSimple = 1, vbMultiSelectExtended = 2 };
// Shape.Shape
enum : int {
    vbShapeRectangle = 0, vbShapeSquare = 1, vbShapeOval = 2, vbShapeCircle = 3,
    vbShapeRoundedRectangle = 4, vbShapeRoundedSquare = 5
};
// BorderStyle of lines and shapes
enum : int { vbTransparent = 0, vbBSSolid = 1, vbBSDash = 2, vbBSDot = 3, vbBSDashDot = 4, vbBSDashDotDot = 5 };
// FillStyle
enum : int { vbFSSolid = 0, vbFSTransparent = 1 };

class Label : public Control {
    COM_DECLARE_MEMBERS(Label)
public:
    Label();
    ~Label() override;
    std::string Caption() const;
    void Caption(const std::string& v);
    int Alignment() const;
    void Alignment(int v);
    bool AutoSize() const;
    void AutoSize(bool v);
    bool WordWrap() const;
    void WordWrap(bool v);
    // 0 transparent, 1 opaque.
    int BackStyle() const;
    void BackStyle(int v);
    int BorderStyle() const;
    void BorderStyle(int v);
    Event<> Change;
protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void CopyDesign(const Control& from) override;
    bool OpaqueBackground() const override;
private:
    void Fit();
    struct Impl;
    std::unique_ptr<Impl> p_;
};

class TextBox : public Control {
    COM_DECLARE_MEMBERS(TextBox)
public:
    TextBox();
    ~TextBox() override;
    std::string Text() const;
    void Text(const std::string& v);
    int SelStart() const;
    void SelStart(int v);
    int SelLength() const;
    void SelLength(int v);
    std::string SelText() const;
    void SelText(const std::string& v);
    bool Locked() const;
    void Locked(bool v);
    // 0: no limit.
    int MaxLength() const;
    void MaxLength(int v);
    std::string PasswordChar() const;
    void PasswordChar(const std::string& v);
    int Alignment() const;
    void Alignment(int v);
    // Design setting: a multi-line box (Enter starts a new line).
    bool MultiLine() const;
    void MultiLine(bool v);
    // 0 none, 1 horizontal, 2 vertical, 3 both.
    int ScrollBars() const;
    void ScrollBars(int v);
    int BorderStyle() const;
    void BorderStyle(int v);
    Event<> Change;
protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void CopyDesign(const Control& from) override;
private:
    void Wire();
    struct Impl;
    std::unique_ptr<Impl> p_;
};

class CommandButton : public Control {
    COM_DECLARE_MEMBERS(CommandButton)
public:
    CommandButton();
    ~CommandButton() override;
    // "&" marks the access key: "确定(&O)".
    std::string Caption() const;
    void Caption(const std::string& v);
    // The button Enter presses anywhere on the form.
    bool Default() const;
    void Default(bool v);
    // The button Esc presses.
    bool Cancel() const;
    void Cancel(bool v);
    // Setting Value to True presses the button (raises Click).
    bool Value() const;
    void Value(bool v);
    // 0 standard, 1 graphical (shows Picture).
    int Style() const;
    void Style(int v);
    PicturePtr Picture() const;
    void Picture(const PicturePtr& p);
protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void CopyDesign(const Control& from) override;
private:
    struct Impl;
    std::unique_ptr<Impl> p_;
};

class CheckBox : public Control {
    COM_DECLARE_MEMBERS(CheckBox)
public:
    CheckBox();
    ~CheckBox() override;
    std::string Caption() const;
    void Caption(const std::string& v);
    // vbUnchecked 0, vbChecked 1, vbGrayed 2; setting a new value raises Click.
    int Value() const;
    void Value(int v);
    int Alignment() const;
    void Alignment(int v);
protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void CopyDesign(const Control& from) override;
};

class OptionButton : public Control {
    COM_DECLARE_MEMBERS(OptionButton)
public:
    OptionButton();
    ~OptionButton() override;
    std::string Caption() const;
    void Caption(const std::string& v);
    // Option buttons in one container form a group: one of them is True.
    // Setting True by code clears the others and raises Click.
    bool Value() const;
    void Value(bool v);
    int Alignment() const;
    void Alignment(int v);
protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void CopyDesign(const Control& from) override;
};

// The list part shared by ComboBox and ListBox.
class ListControl : public Control {
public:
    ~ListControl() override;
    // Adds an item at the end (or at index); in a sorted list at its place.
    void AddItem(const std::string& item, int index = -1);
    void RemoveItem(int index);
    void Clear();
    // The item text; "" past the end.
    std::string List(int index) const;
    void List(int index, const std::string& v);
    int ListCount() const;
    // -1 when nothing is selected; setting a new index raises Click.
    int ListIndex() const;
    void ListIndex(int v);
    int32_t ItemData(int index) const;
    void ItemData(int index, int32_t v);
    // The index of the item added last.
    int NewIndex() const;
    bool Sorted() const;
    void Sorted(bool v);
    int TopIndex() const;
    void TopIndex(int v);
    static const com::Members* ListMembers();
protected:
    ListControl();
    virtual int RawCount() const = 0;
    virtual std::string RawText(int i) const = 0;
    virtual void RawSetText(int i, const std::string& v) = 0;
    virtual void RawInsert(int i, const std::string& v) = 0;
    virtual void RawRemove(int i) = 0;
    virtual void RawClear() = 0;
    virtual int RawIndex() const = 0;
    virtual void RawSetIndex(int i) = 0;
    virtual int32_t RawData(int i) const = 0;
    virtual void RawSetData(int i, int32_t v) = 0;
    virtual int RawTop() const { return 0; }
    virtual void RawSetTop(int) {}
    void CopyList(const ListControl& from);
private:
    int newIndex_ = -1;
    bool sorted_ = false;
};

class ComboBox : public ListControl {
    COM_DECLARE_MEMBERS(ComboBox)
public:
    ComboBox();
    ~ComboBox() override;
    // vbComboDropdown 0 (typing allowed), vbComboSimple 1, vbComboDropdownList 2.
    int Style() const;
    void Style(int v);
    // Style 0: the edit text (setting a different text raises Change).
    // Style 2: the selected item; setting selects the item of that text
    // (raises Click), or raises 383 when no item has it.
    std::string Text() const;
    void Text(const std::string& v);
    int SelStart() const;
    void SelStart(int v);
    int SelLength() const;
    void SelLength(int v);
    std::string SelText() const;
    bool Locked() const;
    void Locked(bool v);
    Event<> Change;
    Event<> DropDown;
protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void CopyDesign(const Control& from) override;
    int RawCount() const override;
    std::string RawText(int i) const override;
    void RawSetText(int i, const std::string& v) override;
    void RawInsert(int i, const std::string& v) override;
    void RawRemove(int i) override;
    void RawClear() override;
    int RawIndex() const override;
    void RawSetIndex(int i) override;
    int32_t RawData(int i) const override;
    void RawSetData(int i, int32_t v) override;
private:
    struct Impl;
    std::unique_ptr<Impl> p_;
};

class ListBox : public ListControl {
    COM_DECLARE_MEMBERS(ListBox)
public:
    ListBox();
    ~ListBox() override;
    // The selected item's text.
    std::string Text() const;
    // vbListBoxStandard 0, vbListBoxCheckbox 1 (a check box per item).
    int Style() const;
    void Style(int v);
    int MultiSelect() const;
    void MultiSelect(int v);
    // Selected (or, with check boxes, ticked).
    bool Selected(int index) const;
    void Selected(int index, bool v);
    int SelCount() const;
    Event<int> ItemCheck;   // Item
protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void CopyDesign(const Control& from) override;
    int RawCount() const override;
    std::string RawText(int i) const override;
    void RawSetText(int i, const std::string& v) override;
    void RawInsert(int i, const std::string& v) override;
    void RawRemove(int i) override;
    void RawClear() override;
    int RawIndex() const override;
    void RawSetIndex(int i) override;
    int32_t RawData(int i) const override;
    void RawSetData(int i, int32_t v) override;
    int RawTop() const override;
    void RawSetTop(int v) override;
private:
    struct Impl;
    std::unique_ptr<Impl> p_;
};

class Frame : public Control {
    COM_DECLARE_MEMBERS(Frame)
public:
    Frame();
    ~Frame() override;
    std::string Caption() const;
    void Caption(const std::string& v);
    int BorderStyle() const;
    void BorderStyle(int v);
protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void CopyDesign(const Control& from) override;
};

class PictureBox : public Control {
    COM_DECLARE_MEMBERS(PictureBox)
public:
    PictureBox();
    ~PictureBox() override;
    PicturePtr Picture() const;
    void Picture(const PicturePtr& p);
    // Sizes the box to its picture.
    bool AutoSize() const;
    void AutoSize(bool v);
    int BorderStyle() const;
    void BorderStyle(int v);
    // On a form: vbAlignTop ... keeps the box at that edge.
    int Align() const;
    void Align(int v);
    int ScaleWidth() const;
    int ScaleHeight() const;
    // Clears what was painted and shows the picture again.
    void Cls();
    Event<> Paint;
    Event<> Resize;
protected:
    QWidget* CreateWidget(QWidget* parent) override;
    QWidget* ClientWidget(int tab) override;
    void CopyDesign(const Control& from) override;
private:
    struct Impl;
    std::unique_ptr<Impl> p_;
};

class Image : public Control {
    COM_DECLARE_MEMBERS(Image)
public:
    Image();
    ~Image() override;
    PicturePtr Picture() const;
    void Picture(const PicturePtr& p);
    // True: the picture fills the control; False: the control takes the picture's size.
    bool Stretch() const;
    void Stretch(bool v);
    int BorderStyle() const;
    void BorderStyle(int v);
protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void CopyDesign(const Control& from) override;
private:
    void Fit();
    struct Impl;
    std::unique_ptr<Impl> p_;
};

class Timer : public Control {
    COM_DECLARE_MEMBERS(Timer)
public:
    Timer();
    ~Timer() override;
    // Milliseconds between Timer events; 0 stops the timer.
    int Interval() const;
    void Interval(int v);
    bool Enabled() const;
    void Enabled(bool v);
    Event<> TimerEvent;   // VB's Timer event
protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void CopyDesign(const Control& from) override;
private:
    void Restart();
    struct Impl;
    std::unique_ptr<Impl> p_;
};

class Line : public Control {
    COM_DECLARE_MEMBERS(Line)
public:
    Line();
    ~Line() override;
    // End points in twips relative to the container.
    int X1() const;
    void X1(int v);
    int Y1() const;
    void Y1(int v);
    int X2() const;
    void X2(int v);
    int Y2() const;
    void Y2(int v);
    void Points(int x1, int y1, int x2, int y2);
    int32_t BorderColor() const;
    void BorderColor(int32_t v);
    int BorderWidth() const;
    void BorderWidth(int v);
    int BorderStyle() const;
    void BorderStyle(int v);
protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void CopyDesign(const Control& from) override;
private:
    void Place();
    struct Impl;
    std::unique_ptr<Impl> p_;
};

class Shape : public Control {
    COM_DECLARE_MEMBERS(Shape)
public:
    Shape();
    ~Shape() override;
    int ShapeKind() const;   // VB's Shape property
    void ShapeKind(int v);
    int32_t BorderColor() const;
    void BorderColor(int32_t v);
    int BorderWidth() const;
    void BorderWidth(int v);
    int BorderStyle() const;
    void BorderStyle(int v);
    int32_t FillColor() const;
    void FillColor(int32_t v);
    int FillStyle() const;
    void FillStyle(int v);
    int BackStyle() const;
    void BackStyle(int v);
protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void CopyDesign(const Control& from) override;
private:
    struct Impl;
    std::unique_ptr<Impl> p_;
};

}  // namespace ui
