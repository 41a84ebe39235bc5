#pragma once
// The common controls the system's forms use: DTPicker, ProgressBar,
// TabStrip, SSTab, RichTextBox, ListView, StatusBar and ImageList.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/picture.h"

namespace ui {

class ImageList;

// ---------------------------------------------------------------- DTPicker

enum : int { dtpLongDate = 0, dtpShortDate = 1, dtpTime = 2, dtpCustom = 3 };

class DTPicker : public Control {
    COM_DECLARE_MEMBERS(DTPicker)
public:
    DTPicker();
    ~DTPicker() override;
    // A Date, or Null when the check box is shown and cleared. Setting a
    // value converts it as CDate does; a date outside MinDate..MaxDate raises
    // 35775; Null clears the check box (380 without one).
    com::Variant Value() const;
    void Value(const com::Variant& v);
    int Year() const;
    int Month() const;
    int Day() const;
    int Format() const;
    void Format(int v);
    // Shown with Format dtpCustom: "yyyy-MM-dd", "yyyy" ...
    std::string CustomFormat() const;
    void CustomFormat(const std::string& v);
    com::Variant MinDate() const;
    void MinDate(const com::Variant& v);
    com::Variant MaxDate() const;
    void MaxDate(const com::Variant& v);
    // A check box before the date: cleared, the picker has no value.
    bool CheckBox() const;
    void CheckBox(bool v);
    // Spin buttons instead of the drop-down calendar.
    bool UpDown() const;
    void UpDown(bool v);
    // The text the picker shows.
    std::string Text() const;
    Event<> Change;
protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void CopyDesign(const Control& from) override;
private:
    void ApplyFormat();
    struct Impl;
    std::unique_ptr<Impl> p_;
};

// ---------------------------------------------------------------- ProgressBar

class ProgressBar : public Control {
    COM_DECLARE_MEMBERS(ProgressBar)
public:
    ProgressBar();
    ~ProgressBar() override;
    double Min() const;
    void Min(double v);
    double Max() const;
    void Max(double v);
    // Raises 380 outside Min..Max.
    double Value() const;
    void Value(double v);
protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void CopyDesign(const Control& from) override;
private:
    void Apply();
    struct Impl;
    std::unique_ptr<Impl> p_;
};

// ---------------------------------------------------------------- TabStrip and SSTab

// A row of tabs (not a container): the form shows the frame of the chosen tab.
class TabStrip : public Control {
    COM_DECLARE_MEMBERS(TabStrip)
public:
    TabStrip();
    ~TabStrip() override;
    // Tabs count from 1, as VB's Tabs collection.
    int AddTab(const std::string& caption, const std::string& key = {}, int index = -1);
    void RemoveTab(int index);
    void ClearTabs();
    int TabCount() const;
    std::string TabCaption(int index) const;
    void TabCaption(int index, const std::string& v);
    std::string TabKey(int index) const;
    // The tab of a key (1-based), or 0.
    int TabIndexOf(const std::string& key) const;
    // The selected tab (1-based, 0 for none); selecting another raises Click.
    int SelectedIndex() const;
    void SelectedIndex(int index);
protected:
    QWidget* CreateWidget(QWidget* parent) override;
private:
    struct Impl;
    std::unique_ptr<Impl> p_;
};

// The tabbed dialog control: each tab holds its own controls (placed with
// Where(sstab, tab), in twips relative to the control).
class SSTab : public Control {
    COM_DECLARE_MEMBERS(SSTab)
public:
    SSTab();
    ~SSTab() override;
    int Tabs() const;
    void Tabs(int count);
    // The current tab, from 0; choosing another raises Click(PreviousTab).
    int Tab() const;
    void Tab(int index);
    std::string TabCaption(int index) const;
    void TabCaption(int index, const std::string& v);
    bool TabEnabled(int index) const;
    void TabEnabled(int index, bool v);
    bool TabVisible(int index) const;
    void TabVisible(int index, bool v);
    // The height of the tabs, in twips.
    int TabHeight() const;
    Event<int> ClickTab;   // VB's Click(PreviousTab)
protected:
    QWidget* CreateWidget(QWidget* parent) override;
    QWidget* ClientWidget(int tab) override;
private:
    struct Impl;
    std::unique_ptr<Impl> p_;
};

// ---------------------------------------------------------------- RichTextBox

class RichTextBox : public Control {
    COM_DECLARE_MEMBERS(RichTextBox)
public:
    RichTextBox();
    ~RichTextBox() override;
    // Lines end in CRLF; positions count a line end as two characters, as
    // the Text property shows it.
    std::string Text() const;
    void Text(const std::string& v);
    int SelStart() const;
    void SelStart(int v);
    int SelLength() const;
    void SelLength(int v);
    std::string SelText() const;
    void SelText(const std::string& v);
    int32_t SelColor() const;
    void SelColor(int32_t v);
    bool SelBold() const;
    void SelBold(bool v);
    bool SelItalic() const;
    void SelItalic(bool v);
    bool SelUnderline() const;
    void SelUnderline(bool v);
    bool SelProtected() const;
    void SelProtected(bool v);
    std::string SelFontName() const;
    void SelFontName(const std::string& v);
    double SelFontSize() const;
    void SelFontSize(double v);
    bool Locked() const;
    void Locked(bool v);
    int ScrollBars() const;
    void ScrollBars(int v);
    // Finds text from start (to end, -1 for the whole text) and selects it;
    // the position, or -1. Options: 2 whole word, 4 match case.
    int Find(const std::string& text, int start = 0, int end = -1, int options = 0);
    // Loads a text file (type 1) or the text of a rich-text file (type 0).
    void LoadFile(const std::string& path, int type = 0);
    void SaveFile(const std::string& path, int type = 1) const;
    // No caret is shown while the box has the focus.
    void HideCaret();
    Event<> Change;
    Event<> SelChange;
protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void CopyDesign(const Control& from) override;
private:
    struct Impl;
    std::unique_ptr<Impl> p_;
};

// ---------------------------------------------------------------- ImageList

class ImageList : public Control {
    COM_DECLARE_MEMBERS(ImageList)
public:
    ImageList();
    ~ImageList() override;
    // ListImages.Add: index 1-based (at the end when -1); returns the index.
    int Add(const PicturePtr& picture, const std::string& key = {}, int index = -1);
    void Remove(const com::Variant& keyOrIndex);
    void Clear();
    int Count() const;
    // The picture of a key or 1-based index; raises 35601 when there is none.
    PicturePtr Item(const com::Variant& keyOrIndex) const;
    int IndexOf(const com::Variant& keyOrIndex) const;   // 0 when none
    std::string Key(int index) const;
    int ImageWidth() const;
    void ImageWidth(int pixels);
    int ImageHeight() const;
    void ImageHeight(int pixels);
protected:
    QWidget* CreateWidget(QWidget* parent) override;
private:
    struct Impl;
    std::unique_ptr<Impl> p_;
};

// ---------------------------------------------------------------- ListView

class ListView;

// One row of a list view; it keeps its identity while the row exists.
class ListItem : public com::Object {
    COM_DECLARE_MEMBERS(ListItem)
public:
    ~ListItem() override;
    std::string Text() const;
    void Text(const std::string& v);
    const std::string& Key() const;
    // 1-based position in the list as it is shown now.
    int Index() const;
    // Sub-items count from 1 (column 2).
    std::string SubItems(int index) const;
    void SubItems(int index, const std::string& v);
    bool Selected() const;
    void Selected(bool v);
    bool Checked() const;
    void Checked(bool v);
    const std::string& Tag() const;
    void Tag(std::string v);
    com::Variant SmallIcon() const;
    void SmallIcon(const com::Variant& keyOrIndex);
    int32_t ForeColor() const;
    void ForeColor(int32_t v);
    bool Bold() const;
    void Bold(bool v);
    void EnsureVisible();
    bool Exists() const;
private:
    friend class ListView;
    ListItem() = default;
    ListView* view_ = nullptr;
    void* row_ = nullptr;
    std::string key_;
    std::string tag_;
    com::Variant smallIcon_;
    int32_t foreColor_ = 0;
};

using ListItemPtr = com::Ptr<ListItem>;

enum : int { lvwIcon = 0, lvwSmallIcon = 1, lvwList = 2, lvwReport = 3 };
enum : int { lvwAscending = 0, lvwDescending = 1 };

class ListView : public Control {
    COM_DECLARE_MEMBERS(ListView)
public:
    ListView();
    ~ListView() override;
    // ColumnHeaders (1-based); width in twips (-1: default).
    int AddColumn(const std::string& text, int width = -1, int alignment = 0, const std::string& key = {});
    int ColumnCount() const;
    std::string ColumnText(int index) const;
    void ColumnText(int index, const std::string& v);
    int ColumnWidth(int index) const;
    void ColumnWidth(int index, int twips);
    void ClearColumns();
    // ListItems (1-based); index -1 adds at the end. A duplicate key raises 35602.
    ListItemPtr AddItem(const std::string& text, const std::string& key = {},
                        const com::Variant& smallIcon = com::Variant(), int index = -1);
    int ItemCount() const;
    ListItemPtr Item(const com::Variant& keyOrIndex) const;
    void RemoveItem(const com::Variant& keyOrIndex);
    void ClearItems();
    ListItemPtr SelectedItem() const;
    void SelectedItem(const ListItemPtr& item);
    // The first item whose text equals text (whole text, any case), or null.
    ListItemPtr FindItem(const std::string& text) const;
    int View() const;
    void View(int v);
    bool Checkboxes() const;
    void Checkboxes(bool v);
    bool FullRowSelect() const;
    void FullRowSelect(bool v);
    bool GridLines() const;
    void GridLines(bool v);
    bool HideColumnHeaders() const;
    void HideColumnHeaders(bool v);
    bool MultiSelect() const;
    void MultiSelect(bool v);
    // 0 automatic, 1 manual (no editing of labels).
    int LabelEdit() const;
    void LabelEdit(int v);
    bool Sorted() const;
    void Sorted(bool v);
    // 0: the item text; n: sub-item n.
    int SortKey() const;
    void SortKey(int v);
    int SortOrder() const;
    void SortOrder(int v);
    void SmallIcons(ImageList* images);
    ImageList* SmallIcons() const;
    Event<ListItem*> ItemClick;
    Event<ListItem*> ItemCheck;
    Event<int> ColumnClick;   // the 1-based column
protected:
    QWidget* CreateWidget(QWidget* parent) override;
private:
    friend class ListItem;
    ListItem* ItemOf(void* row) const;
    void ApplySort();
    void RefreshIcon(ListItem* item);
    struct Impl;
    std::unique_ptr<Impl> p_;
};

// ---------------------------------------------------------------- StatusBar

enum : int { sbrNoAutoSize = 0, sbrSpring = 1, sbrContents = 2 };
enum : int { sbrText = 0, sbrCaps = 1, sbrNum = 2, sbrIns = 3, sbrScrl = 4, sbrTime = 5, sbrDate = 6 };

class StatusBar;

class Panel : public com::Object {
    COM_DECLARE_MEMBERS(Panel)
public:
    ~Panel() override;
    const std::string& Key() const;
    int Index() const;
    std::string Text() const;
    void Text(const std::string& v);
    std::string ToolTipText() const;
    void ToolTipText(const std::string& v);
    PicturePtr Picture() const;
    void Picture(const PicturePtr& p);
    // Twips.
    int Width() const;
    void Width(int v);
    int MinWidth() const;
    void MinWidth(int v);
    int AutoSize() const;
    void AutoSize(int v);
    int Alignment() const;
    void Alignment(int v);
    int Style() const;
    void Style(int v);
    bool Visible() const;
    void Visible(bool v);
    bool Enabled() const;
    void Enabled(bool v);
    const std::string& Tag() const;
    void Tag(std::string v);
private:
    friend class StatusBar;
    Panel() = default;
    StatusBar* bar_ = nullptr;
    std::string key_, text_, tip_, tag_;
    PicturePtr picture_;
    int width_ = 1440, minWidth_ = 150, autoSize_ = sbrNoAutoSize, alignment_ = 0, style_ = sbrText;
    bool visible_ = true, enabled_ = true;
    void Changed();
};

using PanelPtr = com::Ptr<Panel>;

class StatusBar : public Control {
    COM_DECLARE_MEMBERS(StatusBar)
public:
    StatusBar();
    ~StatusBar() override;
    // Panels (1-based); index -1 adds at the end.
    Panel* AddPanel(const std::string& key = {}, const std::string& text = {}, int index = -1);
    void RemovePanel(const com::Variant& keyOrIndex);
    void ClearPanels();
    int PanelCount() const;
    // The panel of a key or 1-based index; raises 35601 when there is none.
    Panel* Panels(const com::Variant& keyOrIndex) const;
    // 0 panels, 1 simple (one text over the whole bar).
    int Style() const;
    void Style(int v);
    std::string SimpleText() const;
    void SimpleText(const std::string& v);
    // Top or bottom of the form (bottom by default).
    int Align() const;
    void Align(int v);
    Event<Panel*> PanelClick;
    Event<Panel*> PanelDblClick;
protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void Attached() override;
private:
    friend class Panel;
    void Relayout();
    struct Impl;
    std::unique_ptr<Impl> p_;
};

}  // namespace ui
