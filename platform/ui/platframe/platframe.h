#pragma once
// The panel frame control (ProgID "TEV_QOLF.PlatFrame") of the console page
// and the work table: a frame of named panels, each showing a view of items
// that the host fills, lays out and decorates through the frame's events.
//
//   frame->FrameTypeID(1); frame->Initialize();      // PanelSetup, PanelItemsNeeded
//   FramePanel* p = frame->Item("MainFunction");     // any case; nullptr when absent
//   ViewItem* it = p->View()->Items()->Add("CG_Order");
//   it->Caption("采购订单"); it->Left(40); it->Top(30);
//
// Events (to the object's sinks), each with the panel first:
//   PanelSetup(Panel), PanelItemsNeeded(Panel), PanelPaint(Panel, hDC),
//   ItemClick(Panel, Item, Button) with Button 0 for the left button,
//   ItemRightClick(Panel), PopupCommand(Panel, Command),
//   TitleButtonClick(Panel, Button).
// hDC is a handle of the drawing under way, valid while PanelPaint runs;
// the panel's Draw* operations take it.
//
// Frame types: 1 the console page (MainFunction, SubFunction, BaseInfo,
// Remark, Report, Alert), 2 the work table (Desktop, BaseInfo, SeqBook,
// Report, PendingRemind, Warning, Schedule).
//
// Pictures of a view by index: BackPicture 3 fills the panel, 0 fills the
// area under the title, 2 runs along the bottom, 1 sits in the lower right
// corner; ItemPicture 0, 1 and 2 are the backgrounds of an item that is
// normal, under the pointer (active) and selected.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/object.h"
#include "platform/ui/control.h"

class QWidget;
class QPainter;
class QRect;

namespace trellis { class Dictionary; }
namespace ui::small { class StdFont; }

namespace ui::frame {

class PlatFrame;
class FramePanel;
class ViewItems;

class ViewItem : public com::Object {
    COM_DECLARE_MEMBERS(ViewItem)
public:
    explicit ViewItem(std::string key);
    ~ViewItem() override;

    const std::string& Key() const { return key_; }
    const std::string& Caption() const { return caption_; }
    void Caption(std::string v);
    // The item's own dictionary (made on first use).
    trellis::Dictionary* Data();
    void Data(com::Ptr<trellis::Dictionary> d);
    // Position in pixels of the panel, for panels that place their items.
    float Left() const { return left_; }
    void Left(float v);
    float Top() const { return top_; }
    void Top(float v);
    bool Placed() const { return placed_; }
    // Where the item was last laid out, in pixels of the panel.
    int RectLeft() const { return rect_[0]; }
    int RectTop() const { return rect_[1]; }
    int RectRight() const { return rect_[2]; }
    int RectBottom() const { return rect_[3]; }
    const vb::Variant& Picture() const { return picture_; }
    void Picture(vb::Variant v);
    const std::string& IconFile() const { return iconFile_; }
    void IconFile(std::string v) { iconFile_ = std::move(v); }
    bool NoText() const { return noText_; }
    void NoText(bool v);
    bool BeginGroup() const { return beginGroup_; }
    void BeginGroup(bool v);
    // Under the pointer.
    bool Active() const { return active_; }
    void Active(bool v);
    // Selected: one item per collection; selecting it clears the others.
    bool Selected() const { return selected_; }
    void Selected(bool v);
    const std::string& SecondText() const { return secondText_; }
    void SecondText(std::string v);
    bool RefreshFlag() const { return refreshFlag_; }
    void RefreshFlag(bool v) { refreshFlag_ = v; }
    // Set while the item's function runs: a click then starts nothing.
    bool RunLock() const { return runLock_; }
    void RunLock(bool v) { runLock_ = v; }
    // The child items (nullptr until NewChildren).
    ViewItems* Children() const { return children_.get(); }
    ViewItems* NewChildren();

    ViewItems* Owner() const { return owner_; }

private:
    friend class ViewItems;
    friend class PlatFrame;
    void Changed();
    std::string key_, caption_, iconFile_, secondText_;
    com::Ptr<trellis::Dictionary> data_;
    float left_ = 0, top_ = 0;
    bool placed_ = false;
    int rect_[4] = {0, 0, 0, 0};
    vb::Variant picture_;
    bool noText_ = false, beginGroup_ = false, active_ = false, selected_ = false;
    bool refreshFlag_ = false, runLock_ = false;
    com::Ptr<ViewItems> children_;
    ViewItems* owner_ = nullptr;
};

using ViewItemPtr = com::Ptr<ViewItem>;

// Items of a view; keys may be empty or repeated.
class ViewItems : public com::Object {
    COM_DECLARE_MEMBERS(ViewItems)
public:
    explicit ViewItems(FramePanel* panel) : panel_(panel) {}
    int Count() const { return int(items_.size()); }
    ViewItem* Add(std::string key);
    // By position 1..Count, or by key (the first item of the key, any case).
    // Raises 35600 for a position out of range, 35601 for an unknown key.
    ViewItem* Item(const vb::Variant& indexOrKey) const;
    ViewItem* Item(int index) const;
    ViewItem* Item(std::string_view key) const;
    ViewItem* Item(const char* key) const { return Item(std::string_view(key)); }
    ViewItem* Find(std::string_view key) const;
    bool Contains(std::string_view key) const { return Find(key) != nullptr; }
    void Remove(const vb::Variant& indexOrKey);
    void Clear();
    // The selected item, or nullptr.
    ViewItem* SelectedItem() const;
    // The item last clicked or right-clicked, or nullptr.
    ViewItem* CurrentItem() const { return current_.get(); }
    void CurrentItem(ViewItem* item) { current_ = ViewItemPtr(item); }
    const std::vector<ViewItemPtr>& items() const { return items_; }
    FramePanel* Panel() const { return panel_; }
    std::vector<vb::Variant> Enumerate() override;

private:
    friend class ViewItem;
    friend class PlatFrame;
    friend class FramePanel;
    friend class PanelView;
    void Changed();
    FramePanel* panel_;
    std::vector<ViewItemPtr> items_;
    ViewItemPtr current_;
};

class PanelView : public com::Object {
    COM_DECLARE_MEMBERS(PanelView)
public:
    explicit PanelView(FramePanel* panel);
    // A VB colour (&HBBGGRR) for the item captions.
    int32_t ForeColor() const { return foreColor_; }
    void ForeColor(int32_t v);
    vb::Variant BackPicture(int index) const;
    void BackPicture(int index, vb::Variant picture);
    vb::Variant ItemPicture(int index) const;
    void ItemPicture(int index, vb::Variant picture);
    ViewItems* Items() const { return items_.get(); }

private:
    friend class PlatFrame;
    FramePanel* panel_;
    int32_t foreColor_ = 0;
    vb::Variant back_[4], item_[3];
    com::Ptr<ViewItems> items_;
};

// A command of a panel's pop-up menu.
class PopupCommand : public com::Object {
    COM_DECLARE_MEMBERS(PopupCommand)
public:
    explicit PopupCommand(std::string name) : name_(std::move(name)) {}
    const std::string& Name() const { return name_; }
    std::string caption;
    bool checked = false, enabled = true, visible = true;
private:
    std::string name_;
};

// A button in a panel's title bar.
class TitleButton : public com::Object {
    COM_DECLARE_MEMBERS(TitleButton)
public:
    explicit TitleButton(std::string key) : key_(std::move(key)) {}
    const std::string& Key() const { return key_; }
    std::string caption, toolTipText;
private:
    std::string key_;
};

// The pop-up commands or the title buttons of a panel: Add(name), Item by
// name (any case) or position 1..Count, Count, Clear.
template <class T>
class NamedList : public com::Object {
public:
    T* Add(std::string name);
    T* Find(std::string_view name) const;
    int Count() const { return int(items_.size()); }
    void Clear();
    const std::vector<com::Ptr<T>>& items() const { return items_; }
    std::vector<vb::Variant> Enumerate() override;
    std::string TypeName() const override;
    std::function<void()> changed;
protected:
    const com::Members* GetMembers() const override;
private:
    std::vector<com::Ptr<T>> items_;
};
using PopupCommands = NamedList<PopupCommand>;
using TitleButtons = NamedList<TitleButton>;

class FramePanel : public com::Object {
    COM_DECLARE_MEMBERS(FramePanel)
public:
    FramePanel(PlatFrame* frame, std::string name, std::string caption);
    ~FramePanel() override;

    const std::string& Name() const { return name_; }
    const std::string& Caption() const { return caption_; }
    void Caption(std::string v);
    ui::small::StdFont* Font() const { return font_.get(); }
    PanelView* View() const { return view_.get(); }
    PopupCommands* Commands() const { return commands_.get(); }
    TitleButtons* Buttons() const { return buttons_.get(); }
    const vb::Variant& Icon() const { return icon_; }
    void Icon(vb::Variant v);
    // Left edge of the panel in pixels of the frame's host window.
    int ContentLeft() const;
    // Top edge of the panel in pixels of the frame's host window.
    int ContentTop() const;
    // Client size of the panel in pixels.
    int ClientWidth() const;
    int ClientHeight() const;
    // A handle of the panel's window (for the hosts that ask for one).
    int32_t hWnd() const { return hwnd_; }
    // Repaints the panel; with reload the host is asked for the items again.
    void Refresh(bool reload = false);
    // The same as a click on the item.
    void OpenItem(ViewItem* item, int button = 0);

    // Drawing on hDC during PanelPaint, in pixels of the panel.
    // The picture scaled to width x height; pixels of colorKey (&HBBGGRR,
    // -1 for none) are left out.
    void DrawPicture(int32_t hdc, const vb::Variant& picture, int x, int y, int width, int height,
                     int32_t colorKey = -1);
    // An arrow across the gap between two items: right, down or up, as
    // their positions say; measure is the arrow's length (nothing for <= 0).
    void DrawArrow(int32_t hdc, double measure, ViewItem* from, ViewItem* to);
    // The flow from one item to two others.
    void DrawFork(int32_t hdc, ViewItem* source, ViewItem* a, ViewItem* b);
    // A bracket joining the right edges of two items, bent out by offset.
    void DrawBracket(int32_t hdc, ViewItem* a, ViewItem* b, double offset);
    void DrawText(int32_t hdc, int left, int top, int right, int bottom, const std::string& text,
                  int32_t color, const std::string& fontName, double size, bool bold = false,
                  bool italic = false, bool underline = false);

    PlatFrame* Frame() const { return frame_; }

    // How far the panel's content is scrolled up, in pixels: an item stands
    // at its Rect* less this. Content taller than the panel scrolls (its
    // scroll bar and the wheel); the title bar stays.
    int ScrollTop() const { return scroll_; }
    void ScrollTop(int v);
    // The largest ScrollTop: 0 when all the content fits.
    int MaxScrollTop() const;
    // How far the content of a panel that places its items (a diagram) is
    // scrolled left, in pixels: a diagram wider than its panel scrolls
    // sideways (its scroll bar along the bottom, the sideways wheel, or the
    // wheel with Shift).
    int ScrollLeft() const { return scrollX_; }
    void ScrollLeft(int v);
    // The largest ScrollLeft: 0 when the content fits the panel's width.
    int MaxScrollLeft() const;
    // The part of the panel the content shows in: its width less a vertical
    // scroll bar, its height less a horizontal one.
    int ViewWidth() const { return geometry_[2] - barV_; }
    int ViewHeight() const { return geometry_[3] - barH_; }
    // Whether the whole item (with its children) shows in the panel, below
    // its title bar and clear of its scroll bars.
    bool Shows(const ViewItem& item) const;
    // Height of a panel's title bar, which stays when the content scrolls.
    static constexpr int kTitleHeight = 24;

private:
    friend class PlatFrame;
    friend class ViewItems;
    PlatFrame* frame_;
    std::string name_, caption_;
    com::Ptr<ui::small::StdFont> font_;
    com::Ptr<PanelView> view_;
    com::Ptr<PopupCommands> commands_;
    com::Ptr<TitleButtons> buttons_;
    vb::Variant icon_;
    int32_t hwnd_;
    int geometry_[4] = {0, 0, 0, 0};   // x, y, width, height in the frame
    int content_ = 0;                  // bottom of the lowest item
    int contentRight_ = 0;             // right edge of the rightmost placed item
    int scroll_ = 0, scrollX_ = 0;
    int barV_ = 0, barH_ = 0;          // room taken by the scroll bars shown
};

using FramePanelPtr = com::Ptr<FramePanel>;

// Receives usage counts (code, count as decimal text) and keeps the totals
// per code in the per-user settings.
class UsageRecorder : public com::Object {
    COM_DECLARE_MEMBERS(UsageRecorder)
public:
    void RecordUsage(const std::string& code, const std::string& count);
    // The total recorded for a code.
    int64_t Total(const std::string& code) const;
};

class PlatFrame : public ui::Control {
    COM_DECLARE_MEMBERS(PlatFrame)
public:
    PlatFrame();
    ~PlatFrame() override;

    // Design settings.
    int FrameTypeID() const { return frameType_; }
    void FrameTypeID(int v) { frameType_ = v; }
    bool FixLayout() const { return fixLayout_; }
    void FixLayout(bool v) { fixLayout_ = v; }
    bool AsPlugInTest() const { return asPlugInTest_; }
    void AsPlugInTest(bool v) { asPlugInTest_ = v; }
    bool IsAppPlat() const { return isAppPlat_; }
    void IsAppPlat(bool v) { isAppPlat_ = v; }
    int BandMargin() const { return bandMargin_; }
    void BandMargin(int v);
    int BackPicStyle() const { return backPicStyle_; }
    void BackPicStyle(int v);
    const vb::Variant& BackPicture() const { return backPicture_; }
    void BackPicture(vb::Variant v);
    ui::small::StdFont* Font() const { return font_.get(); }

    // The frame's picture file; a file that cannot be read leaves the
    // frame without one.
    const std::string& FramePicture() const { return framePicture_; }
    void FramePicture(std::string path);
    const std::string& HostProps() const { return hostProps_; }
    void HostProps(std::string v) { hostProps_ = std::move(v); }
    UsageRecorder* GetUsageRecorder() const { return recorder_.get(); }

    // Builds the panels of the frame type: PanelSetup for each, then
    // PanelItemsNeeded for each. A second call builds them anew.
    void Initialize();
    bool Initialized() const { return initialized_; }
    // The panel of a key (any case), or nullptr.
    FramePanel* Item(std::string_view key) const;
    const std::vector<FramePanelPtr>& Panels() const { return panels_; }

    // The window: the form makes it for a control on a form; outside a
    // form it is made on first call, under parent when given.
    QWidget* Widget(QWidget* parent = nullptr);
    // Lays the panels out for the window's size (done on every resize).
    void Layout();
    void Repaint();

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    friend class FramePanel;
    friend class ViewItems;
    friend class ViewItem;
    friend class FrameWidget;
    void Paint(QPainter& p);
    void PaintPanel(QPainter& p, FramePanel& panel);
    void LayoutItems(FramePanel& panel);
    void LayoutItems(FramePanel& panel, int width);
    void MouseMove(int x, int y);
    void MousePress(int x, int y, bool right);
    void MouseLeave();
    bool Wheel(int x, int y, int delta, int deltaX = 0, bool sideways = false);
    void PlaceScrollBar(FramePanel& panel);
    void PlaceScrollBars(FramePanel& panel);
    void ClearScrollBars();
    FramePanel* PanelAt(int x, int y) const;
    ViewItem* ItemAt(FramePanel& panel, int x, int y) const;
    void RaiseItemsNeeded(FramePanel& panel);
    int frameType_ = 1, bandMargin_ = 4, backPicStyle_ = 3;
    bool fixLayout_ = true, asPlugInTest_ = false, isAppPlat_ = false, initialized_ = false;
    vb::Variant backPicture_;
    std::string framePicture_, hostProps_;
    com::Ptr<ui::small::StdFont> font_;
    com::Ptr<UsageRecorder> recorder_;
    std::vector<FramePanelPtr> panels_;
    struct View;
    std::unique_ptr<View> view_;
};

using PlatFramePtr = com::Ptr<PlatFrame>;

}  // namespace ui::frame
