#pragma once
// The menu and toolbar control (ProgID "ActiveBar3LibraryCtl.ActiveBar3"):
// bands of tools shown as the menu bar, toolbars and pop-up menus.
//
//   bar->Bands()->Add("mnuFile")->Type(ui::bars::BandMenuBar) ...
//   bar->Bands()->Item("mnuView")->Tools()->Add(4711, "iRefresh")->Caption("刷新");
//   bar->Tools()->Item("iFilter")->Visible(false);   // the tool wherever it is shown
//
// A tool belongs to one bar and may be shown on several of its bands (the
// same key in the menu and on the toolbar is the same tool). Late-bound the
// control offers the same: Bar.Bands("Menu").Tools("mnuSystem").Caption.
//
// Events (to the object's sinks): ToolClick(Tool) for every click of a
// visible, enabled tool; BandOpen(Band, Cancel) before a pop-up band opens,
// where Cancel is a ReturnBool object (Cancel.Value = True keeps it closed).
//
// Whole-number settings whose values are the control's own:
//   Band.Type: 0 toolbar, 1 menu bar, 2 pop-up.
//   Band.DockingArea: 0 top, 1 bottom, 2 left, 3 right.
//   Band.Flags: kept as given (the hosts set bits 64 and 512).
//   Tool.ControlType: 0 button, 5 separator (others are shown as buttons).
//   Tool.CaptionMode: 0 as the band shows it, 1 text only, 2 picture only,
//     3 picture and text.
//   Tool.PlacementStyle: 0 standard, 1 and 3 leading tools, 2 and 4 trailing
//     tools (4: the caption under a large picture); merging uses them.
//   Tool.ButtonSize: picture size in pixels on toolbars (0: the band's own).
// Positions in Bands and Tools count from 0; Insert at -1 appends.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/object.h"
#include "platform/ui/control.h"

class QWidget;
class QAction;
class QMenu;

namespace ui::small { class StdFont; }

namespace ui::bars {

enum : int { BandNormal = 0, BandMenuBar = 1, BandPopup = 2 };
enum : int { ToolButton = 0, ToolSeparator = 5 };
enum : int { DockTop = 0, DockBottom = 1, DockLeft = 2, DockRight = 3 };

class ActiveBar;
class Band;
class Tools;

// The cancel flag of BandOpen: handlers set Value to True.
class ReturnBool : public com::Object {
    COM_DECLARE_MEMBERS(ReturnBool)
public:
    bool Value() const { return value_; }
    void Value(bool v) { value_ = v; }
private:
    bool value_ = false;
};

class Tool : public com::Object {
    COM_DECLARE_MEMBERS(Tool)
public:
    Tool(int32_t id, std::string name);
    ~Tool() override;

    int32_t ID() const { return id_; }
    void ID(int32_t v) { id_ = v; }
    const std::string& Name() const { return name_; }
    void Name(std::string v) { name_ = std::move(v); }
    // "&" before a letter marks the access key.
    const std::string& Caption() const { return caption_; }
    void Caption(std::string v);
    const std::string& Description() const { return description_; }
    void Description(std::string v);
    // The text the tool shows on a toolbar, where it differs from the menu's
    // (empty: the caption, without its access-key mark).
    const std::string& BarCaption() const { return barCaption_; }
    void BarCaption(std::string v);
    const std::string& ToolTipText() const { return tip_; }
    void ToolTipText(std::string v);
    const vb::Variant& Tag() const { return tag_; }
    void Tag(vb::Variant v) { tag_ = std::move(v); }
    int ControlType() const { return controlType_; }
    void ControlType(int v);
    bool Visible() const { return visible_; }
    void Visible(bool v);
    bool Enabled() const { return enabled_; }
    void Enabled(bool v);
    bool Checked() const { return checked_; }
    void Checked(bool v);
    // The name of the pop-up band this tool opens ("" for none).
    const std::string& SubBand() const { return subBand_; }
    void SubBand(std::string v);
    int CaptionMode() const { return captionMode_; }
    void CaptionMode(int v);
    int PlacementStyle() const { return placement_; }
    void PlacementStyle(int v);
    int ButtonSize() const { return buttonSize_; }
    void ButtonSize(int v);
    // A picture object (Nothing for none).
    const vb::Variant& Picture() const { return picture_; }
    void Picture(vb::Variant v);

    // The bar the tool belongs to (nullptr once the bar is gone).
    ActiveBar* Bar() const { return bar_; }
    // The tool's action in the bar's menus and toolbars (made on first use).
    QAction* Action();
    bool IsMerged() const { return merged_; }

private:
    friend class ActiveBar;
    friend class Tools;
    void Apply();              // pushes the settings into the action
    void Restyle();            // the toolbar buttons' look
    void CopySettings(const Tool& from);
    int32_t id_;
    std::string name_, caption_, description_, barCaption_, tip_, subBand_;
    vb::Variant tag_, picture_;
    int controlType_ = ToolButton, captionMode_ = 0, placement_ = 0, buttonSize_ = 0;
    bool visible_ = true, enabled_ = true, checked_ = false;
    bool merged_ = false;
    ActiveBar* bar_ = nullptr;
    std::unique_ptr<QAction> action_;
};

using ToolPtr = com::Ptr<Tool>;

// The tools of a band, or all tools of the bar.
class Tools : public com::Object {
    COM_DECLARE_MEMBERS(Tools)
public:
    int Count() const { return int(items_.size()); }
    // By 0-based position, or by name (the first of that name, any case).
    // An unknown name or position raises 35601.
    Tool* Item(const vb::Variant& indexOrName) const;
    Tool* Item(int index) const;
    Tool* Item(std::string_view name) const;
    Tool* Item(const char* name) const { return Item(std::string_view(name)); }
    // The first tool of the ID; raises 35601 when there is none.
    Tool* ItemByID(int32_t id) const;
    // nullptr instead of an error.
    Tool* Find(std::string_view name) const;
    int IndexOf(const Tool* tool) const;
    // A new tool of the bar, at the end of this collection.
    Tool* Add(int32_t id, std::string name);
    // Puts a tool at the position (-1 or Count appends). A tool of another
    // bar arrives as a copy; a tool of this bar is shown here as well.
    // Returns the tool as this collection holds it.
    Tool* Insert(int position, Tool* tool);
    // By position or name; the bar's collection also takes the tool off
    // every band.
    void Remove(const vb::Variant& indexOrName);
    void RemoveAt(int index);
    void Clear();
    const std::vector<ToolPtr>& items() const { return items_; }
    std::vector<vb::Variant> Enumerate() override;

private:
    friend class ActiveBar;
    friend class Band;
    Tools(ActiveBar* bar, Band* band) : bar_(bar), band_(band) {}
    int Resolve(const vb::Variant& indexOrName) const;
    void Changed();
    ActiveBar* bar_;
    Band* band_;               // nullptr for the bar's own collection
    std::vector<ToolPtr> items_;
};

class Band : public com::Object {
    COM_DECLARE_MEMBERS(Band)
public:
    ~Band() override;
    const std::string& Name() const { return name_; }
    void Name(std::string v);
    const std::string& Caption() const { return caption_; }
    void Caption(std::string v);
    int Type() const { return type_; }
    void Type(int v);
    int Flags() const { return flags_; }
    void Flags(int v) { flags_ = v; }
    int DockingArea() const { return dock_; }
    void DockingArea(int v);
    bool Visible() const { return visible_; }
    void Visible(bool v);
    Tools* GetTools() const { return tools_.get(); }
    // Shows the band as a pop-up menu at screen pixels (x, y); -1 for both
    // places it at the pointer. BandOpen may cancel it. Returns at once:
    // the chosen tool arrives as ToolClick.
    void PopupMenu(int flags = 0, int x = -1, int y = -1);
    ActiveBar* Bar() const { return bar_; }
    bool IsMerged() const { return merged_; }

private:
    friend class ActiveBar;
    friend class Bands;
    Band(ActiveBar* bar, std::string name);
    ActiveBar* bar_;
    std::string name_, caption_;
    int type_ = BandNormal, flags_ = 0, dock_ = DockTop;
    bool visible_ = true, merged_ = false;
    com::Ptr<Tools> tools_;
};

using BandPtr = com::Ptr<Band>;

class Bands : public com::Object {
    COM_DECLARE_MEMBERS(Bands)
public:
    int Count() const { return int(items_.size()); }
    // By 0-based position or by name (any case); unknown raises 35601.
    Band* Item(const vb::Variant& indexOrName) const;
    Band* Item(int index) const;
    Band* Item(std::string_view name) const;
    Band* Item(const char* name) const { return Item(std::string_view(name)); }
    Band* Find(std::string_view name) const;
    // A new band at the end; a name that is taken raises 35602.
    Band* Add(std::string name);
    void Remove(const vb::Variant& indexOrName);
    void RemoveAt(int index);
    const std::vector<BandPtr>& items() const { return items_; }
    std::vector<vb::Variant> Enumerate() override;

private:
    friend class ActiveBar;
    explicit Bands(ActiveBar* bar) : bar_(bar) {}
    ActiveBar* bar_;
    std::vector<BandPtr> items_;
};

class ActiveBar : public ui::Control {
    COM_DECLARE_MEMBERS(ActiveBar)
public:
    ActiveBar();
    ~ActiveBar() override;

    Bands* GetBands() const { return bands_.get(); }
    // Every tool of the bar, on a band or not.
    Tools* GetTools() const { return tools_.get(); }
    ui::small::StdFont* Font() const;

    // Builds the menus and toolbars again from the bands (structural changes
    // are also picked up on their own once the event loop runs).
    void RecalcLayout();

    // Raises ToolClick when the tool may be clicked (visible and enabled);
    // false when it was not raised.
    bool ClickTool(Tool* tool);
    // Raises BandOpen; true when the band may open.
    bool OpenBand(Band* band);
    // The control's own keys, handed on by its host: F10 opens the menu bar.
    void OnKeyUp(int& keyCode, int& shift);

    // Layout files: the named band ("" for all) with its tools.
    void Save(std::string_view bandName, const std::string& fileName, int flags = 0) const;
    // Reads the named band ("" for all) from the file; a band of the same
    // name is replaced, the others are added after the existing bands.
    void Load(std::string_view bandName, const std::string& fileName, int flags = 0);

    // Takes a child's menus in: every band of the child that is not a
    // toolbar either joins as a copy (a band this bar does not have) or
    // lends its tools to the band of the same name (tools this band lacks,
    // placed by their PlacementStyle). Merged bands and tools are marked; an
    // earlier merge is undone first.
    void MergeBands(ActiveBar* child);
    // Removes every merged band and tool: the bar's own bands are as before.
    void UnmergeBands();

    // The window of the control: the menu bar with the toolbars below it.
    // On a form the control keeps to the form's top edge. Outside a form it
    // is made on first call (under parent when given); a QMainWindow host
    // carries it at its menu position.
    QWidget* Widget(QWidget* parent = nullptr);
    // The pop-up menu of a band (for hosts and tests); nullptr without a widget.
    QMenu* MenuOf(Band* band);

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void Attached() override;

private:
    friend class Tool;
    friend class Tools;
    friend class Band;
    friend class Bands;
    void StructureChanged();
    void ToolRemoved(Tool* tool);
    void DestroyView();
    void StyleTool(Tool* tool);
    void AddToolTo(QWidget* w, Tool* tool);
    void FillMenu(Band* band, QMenu* menu);
    struct View;
    com::Ptr<Bands> bands_;
    com::Ptr<Tools> tools_;
    com::Ptr<ui::small::StdFont> font_;
    std::unique_ptr<View> view_;
};

using ActiveBarPtr = com::Ptr<ActiveBar>;

}  // namespace ui::bars
