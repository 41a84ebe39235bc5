// The panel frame's object model: the frame, its panels, views, items, the
// panels' pop-up commands and title buttons, the usage recorder, and their
// late-bound members.
#include "platform/ui/platframe/platframe.h"

#include <algorithm>
#include <cstdlib>

#include "platform/com/names.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/small/common.h"
#include "platform/vb/error.h"
#include "platform/win/settings.h"

namespace ui::frame {

namespace {

constexpr int32_t errIndexOutOfBounds = 35600;
constexpr int32_t errElementNotFound = 35601;

com::Variant Obj(com::Object* o) { return com::Variant(o); }

ViewItem* ItemArg(const com::Variant& v) {
    if (v.IsNothing()) return nullptr;
    auto* it = dynamic_cast<ViewItem*>(v.ToObject().get());
    if (!it) vb::Raise(vb::errTypeMismatch, "PlatFrame", "不是面板项目");
    return it;
}

int NextWindowHandle() {
    static int next = 0x2000;
    return next += 4;
}

// The panels of each frame type: name and display caption.
struct PanelDef {
    const char* name;
    const char* caption;
};
const std::vector<PanelDef>& PanelsOfType(int type) {
    static const std::vector<PanelDef> console = {
        {"MainFunction", "业务模块"}, {"SubFunction", "业务流程"}, {"BaseInfo", "基础资料"},
        {"Remark", "业务说明"},       {"Report", "报表"},          {"Alert", "预警"},
    };
    static const std::vector<PanelDef> workTable = {
        {"Desktop", "我的工作台"}, {"BaseInfo", "基础资料"},   {"SeqBook", "序时簿"}, {"Report", "报表"},
        {"PendingRemind", "待办事项"}, {"Warning", "预警信息"}, {"Schedule", "日程"},
    };
    return type == 2 ? workTable : console;
}

}  // namespace

// ---------------------------------------------------------------- ViewItem

ViewItem::ViewItem(std::string key) : key_(std::move(key)) {}
ViewItem::~ViewItem() = default;

void ViewItem::Changed() {
    if (owner_) owner_->Changed();
}

void ViewItem::Caption(std::string v) { caption_ = std::move(v); Changed(); }

trellis::Dictionary* ViewItem::Data() {
    if (!data_) data_ = trellis::Dictionary::New();
    return data_.get();
}
void ViewItem::Data(com::Ptr<trellis::Dictionary> d) { data_ = std::move(d); }

void ViewItem::Left(float v) { left_ = v; placed_ = true; Changed(); }
void ViewItem::Top(float v) { top_ = v; placed_ = true; Changed(); }
void ViewItem::Picture(vb::Variant v) {
    ui::small::CheckPicture(v);   // refuses what is no picture
    picture_ = std::move(v);
    Changed();
}
void ViewItem::NoText(bool v) { noText_ = v; Changed(); }
void ViewItem::BeginGroup(bool v) { beginGroup_ = v; Changed(); }
void ViewItem::Active(bool v) { active_ = v; Changed(); }
void ViewItem::SecondText(std::string v) { secondText_ = std::move(v); Changed(); }

void ViewItem::Selected(bool v) {
    if (v && owner_)
        for (const auto& other : owner_->items_) other->selected_ = false;
    selected_ = v;
    Changed();
}

ViewItems* ViewItem::NewChildren() {
    children_ = com::New<ViewItems>(owner_ ? owner_->panel_ : nullptr);
    Changed();
    return children_.get();
}

const com::Members* ViewItem::GetMembers() const {
    static const com::Members m = com::MakeMembers<ViewItem>({
        {"Key", com::PropGet | com::Default, [](ViewItem& i, com::Args&) -> com::Variant { return i.Key(); }},
        {"Caption", com::PropGet, [](ViewItem& i, com::Args&) -> com::Variant { return i.Caption(); }},
        {"Caption", com::PropLet, [](ViewItem& i, com::Args& a) -> com::Variant { i.Caption(a.Value().Str()); return {}; }},
        {"Data", com::PropGet | com::NoArgs, [](ViewItem& i, com::Args&) -> com::Variant { return Obj(i.Data()); }},
        {"Data", com::PropSet, [](ViewItem& i, com::Args& a) -> com::Variant {
             auto* d = dynamic_cast<trellis::Dictionary*>(a.Value().ToObject().get());
             if (!d && !a.Value().IsNothing()) vb::Raise(vb::errTypeMismatch, "PlatFrame");
             i.Data(com::Ptr<trellis::Dictionary>(d));
             return {};
         }},
        {"Left", com::PropGet, [](ViewItem& i, com::Args&) -> com::Variant { return i.Left(); }},
        {"Left", com::PropLet, [](ViewItem& i, com::Args& a) -> com::Variant { i.Left(a.Value().ToSingle()); return {}; }},
        {"Top", com::PropGet, [](ViewItem& i, com::Args&) -> com::Variant { return i.Top(); }},
        {"Top", com::PropLet, [](ViewItem& i, com::Args& a) -> com::Variant { i.Top(a.Value().ToSingle()); return {}; }},
        {"RectLeft", com::PropGet, [](ViewItem& i, com::Args&) -> com::Variant { return i.RectLeft(); }},
        {"RectTop", com::PropGet, [](ViewItem& i, com::Args&) -> com::Variant { return i.RectTop(); }},
        {"RectRight", com::PropGet, [](ViewItem& i, com::Args&) -> com::Variant { return i.RectRight(); }},
        {"RectBottom", com::PropGet, [](ViewItem& i, com::Args&) -> com::Variant { return i.RectBottom(); }},
        {"Picture", com::PropGet, [](ViewItem& i, com::Args&) -> com::Variant { return i.Picture(); }},
        {"Picture", com::PropSet | com::PropLet, [](ViewItem& i, com::Args& a) -> com::Variant { i.Picture(a.Value()); return {}; }},
        {"IconFile", com::PropGet, [](ViewItem& i, com::Args&) -> com::Variant { return i.IconFile(); }},
        {"IconFile", com::PropLet, [](ViewItem& i, com::Args& a) -> com::Variant { i.IconFile(a.Value().Str()); return {}; }},
        {"NoText", com::PropGet, [](ViewItem& i, com::Args&) -> com::Variant { return i.NoText(); }},
        {"NoText", com::PropLet, [](ViewItem& i, com::Args& a) -> com::Variant { i.NoText(a.Value().ToBool()); return {}; }},
        {"BeginGroup", com::PropGet, [](ViewItem& i, com::Args&) -> com::Variant { return i.BeginGroup(); }},
        {"BeginGroup", com::PropLet, [](ViewItem& i, com::Args& a) -> com::Variant { i.BeginGroup(a.Value().ToBool()); return {}; }},
        {"Active", com::PropGet, [](ViewItem& i, com::Args&) -> com::Variant { return i.Active(); }},
        {"Active", com::PropLet, [](ViewItem& i, com::Args& a) -> com::Variant { i.Active(a.Value().ToBool()); return {}; }},
        {"Selected", com::PropGet, [](ViewItem& i, com::Args&) -> com::Variant { return i.Selected(); }},
        {"Selected", com::PropLet, [](ViewItem& i, com::Args& a) -> com::Variant { i.Selected(a.Value().ToBool()); return {}; }},
        {"SecondText", com::PropGet, [](ViewItem& i, com::Args&) -> com::Variant { return i.SecondText(); }},
        {"SecondText", com::PropLet, [](ViewItem& i, com::Args& a) -> com::Variant { i.SecondText(a.Value().Str()); return {}; }},
        {"RefreshFlag", com::PropGet, [](ViewItem& i, com::Args&) -> com::Variant { return i.RefreshFlag(); }},
        {"RefreshFlag", com::PropLet, [](ViewItem& i, com::Args& a) -> com::Variant { i.RefreshFlag(a.Value().ToBool()); return {}; }},
        {"RunLock", com::PropGet, [](ViewItem& i, com::Args&) -> com::Variant { return i.RunLock(); }},
        {"RunLock", com::PropLet, [](ViewItem& i, com::Args& a) -> com::Variant { i.RunLock(a.Value().ToBool()); return {}; }},
        {"Children", com::PropGet | com::NoArgs, [](ViewItem& i, com::Args&) -> com::Variant { return Obj(i.Children()); }},
        {"NewChildren", com::Method, [](ViewItem& i, com::Args&) -> com::Variant { return Obj(i.NewChildren()); }},
    });
    return &m;
}

// ---------------------------------------------------------------- ViewItems

void ViewItems::Changed() {
    if (panel_ && panel_->frame_) panel_->frame_->Repaint();
}

ViewItem* ViewItems::Add(std::string key) {
    ViewItemPtr it = com::New<ViewItem>(std::move(key));
    it->owner_ = this;
    items_.push_back(it);
    Changed();
    return it.get();
}

ViewItem* ViewItems::Find(std::string_view key) const {
    for (const auto& it : items_)
        if (com::SameName(it->Key(), key)) return it.get();
    return nullptr;
}

ViewItem* ViewItems::Item(const vb::Variant& key) const {
    if (key.IsNumericType()) {
        const int i = key.ToLong();
        if (i < 1 || i > Count())
            vb::Raise(errIndexOutOfBounds, "PlatFrame", "项目序号超出范围：" + std::to_string(i));
        return items_[size_t(i - 1)].get();
    }
    const std::string k = key.Str();
    if (ViewItem* it = Find(k)) return it;
    vb::Raise(errElementNotFound, "PlatFrame", "找不到项目：" + k);
}
ViewItem* ViewItems::Item(int index) const { return Item(vb::Variant(index)); }
ViewItem* ViewItems::Item(std::string_view key) const { return Item(vb::Variant(key)); }

void ViewItems::Remove(const vb::Variant& key) {
    ViewItem* it = Item(key);
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].get() != it) continue;
        if (current_.get() == it) current_ = nullptr;
        it->owner_ = nullptr;
        items_.erase(items_.begin() + long(i));
        break;
    }
    Changed();
}

void ViewItems::Clear() {
    for (const auto& it : items_) it->owner_ = nullptr;
    items_.clear();
    current_ = nullptr;
    Changed();
}

ViewItem* ViewItems::SelectedItem() const {
    for (const auto& it : items_)
        if (it->Selected()) return it.get();
    return nullptr;
}

std::vector<vb::Variant> ViewItems::Enumerate() {
    std::vector<vb::Variant> r;
    for (const auto& it : items_) r.push_back(Obj(it.get()));
    return r;
}

const com::Members* ViewItems::GetMembers() const {
    static const com::Members m = com::MakeMembers<ViewItems>({
        {"Item", com::PropGet | com::Default, [](ViewItems& c, com::Args& a) -> com::Variant { return Obj(c.Item(a[0])); }},
        {"Count", com::PropGet, [](ViewItems& c, com::Args&) -> com::Variant { return c.Count(); }},
        {"Add", com::Method, [](ViewItems& c, com::Args& a) -> com::Variant {
             ViewItem* it = c.Add(a.Opt(0, "").Str());
             if (!a.IsMissing(1)) it->Caption(a[1].Str());
             return Obj(it);
         }},
        {"Clear", com::Method, [](ViewItems& c, com::Args&) -> com::Variant { c.Clear(); return {}; }},
        {"Remove", com::Method, [](ViewItems& c, com::Args& a) -> com::Variant { c.Remove(a[0]); return {}; }},
        {"Contains", com::Method, [](ViewItems& c, com::Args& a) -> com::Variant { return c.Contains(a[0].Str()); }},
        {"SelectedItem", com::PropGet, [](ViewItems& c, com::Args&) -> com::Variant { return Obj(c.SelectedItem()); }},
        {"CurrentItem", com::PropGet, [](ViewItems& c, com::Args&) -> com::Variant { return Obj(c.CurrentItem()); }},
    });
    return &m;
}

// ---------------------------------------------------------------- PanelView

PanelView::PanelView(FramePanel* panel) : panel_(panel), items_(com::New<ViewItems>(panel)) {}

namespace {
void CheckIndex(int index, int count) {
    if (index < 0 || index >= count)
        vb::Raise(errIndexOutOfBounds, "PlatFrame", "图片序号超出范围：" + std::to_string(index));
}
}  // namespace

void PanelView::ForeColor(int32_t v) { foreColor_ = v; items_->Changed(); }
vb::Variant PanelView::BackPicture(int index) const { CheckIndex(index, 4); return back_[index]; }
void PanelView::BackPicture(int index, vb::Variant picture) {
    CheckIndex(index, 4);
    ui::small::CheckPicture(picture);
    back_[index] = std::move(picture);
    items_->Changed();
}
vb::Variant PanelView::ItemPicture(int index) const { CheckIndex(index, 3); return item_[index]; }
void PanelView::ItemPicture(int index, vb::Variant picture) {
    CheckIndex(index, 3);
    ui::small::CheckPicture(picture);
    item_[index] = std::move(picture);
    items_->Changed();
}

const com::Members* PanelView::GetMembers() const {
    static const com::Members m = com::MakeMembers<PanelView>({
        {"ForeColor", com::PropGet, [](PanelView& v, com::Args&) -> com::Variant { return int(v.ForeColor()); }},
        {"ForeColor", com::PropLet, [](PanelView& v, com::Args& a) -> com::Variant { v.ForeColor(a.Value().ToLong()); return {}; }},
        {"BackPicture", com::PropGet, [](PanelView& v, com::Args& a) -> com::Variant { return v.BackPicture(a[0].ToLong()); }},
        {"BackPicture", com::PropSet | com::PropLet, [](PanelView& v, com::Args& a) -> com::Variant {
             v.BackPicture(a[0].ToLong(), a.Value());
             return {};
         }},
        {"ItemPicture", com::PropGet, [](PanelView& v, com::Args& a) -> com::Variant { return v.ItemPicture(a[0].ToLong()); }},
        {"ItemPicture", com::PropSet | com::PropLet, [](PanelView& v, com::Args& a) -> com::Variant {
             v.ItemPicture(a[0].ToLong(), a.Value());
             return {};
         }},
        {"Items", com::PropGet | com::NoArgs, [](PanelView& v, com::Args&) -> com::Variant { return Obj(v.Items()); }},
    });
    return &m;
}

// ---------------------------------------------------------------- commands and title buttons

template <class T>
T* NamedList<T>::Add(std::string name) {
    com::Ptr<T> x = com::New<T>(std::move(name));
    items_.push_back(x);
    if (changed) changed();
    return x.get();
}

template <class T>
T* NamedList<T>::Find(std::string_view name) const {
    for (const auto& x : items_) {
        if constexpr (std::is_same_v<T, PopupCommand>) {
            if (com::SameName(x->Name(), name)) return x.get();
        } else {
            if (com::SameName(x->Key(), name)) return x.get();
        }
    }
    return nullptr;
}

template <class T>
void NamedList<T>::Clear() {
    items_.clear();
    if (changed) changed();
}

template <class T>
std::vector<vb::Variant> NamedList<T>::Enumerate() {
    std::vector<vb::Variant> r;
    for (const auto& x : items_) r.push_back(Obj(x.get()));
    return r;
}

template <class T>
std::string NamedList<T>::TypeName() const {
    return std::is_same_v<T, PopupCommand> ? "PopupCommands" : "TitleButtons";
}

template <class T>
const com::Members* NamedList<T>::GetMembers() const {
    static const com::Members m = com::MakeMembers<NamedList<T>>({
        {"Item", com::PropGet | com::Default, [](NamedList<T>& c, com::Args& a) -> com::Variant {
             if (a[0].IsNumericType()) {
                 const int i = a[0].ToLong();
                 if (i < 1 || i > c.Count()) vb::Raise(errIndexOutOfBounds, "PlatFrame");
                 return Obj(c.items()[size_t(i - 1)].get());
             }
             T* x = c.Find(a[0].Str());
             if (!x) vb::Raise(errElementNotFound, "PlatFrame", "找不到元素：" + a[0].Str());
             return Obj(x);
         }},
        {"Count", com::PropGet, [](NamedList<T>& c, com::Args&) -> com::Variant { return c.Count(); }},
        {"Add", com::Method, [](NamedList<T>& c, com::Args& a) -> com::Variant { return Obj(c.Add(a[0].Str())); }},
        {"Clear", com::Method, [](NamedList<T>& c, com::Args&) -> com::Variant { c.Clear(); return {}; }},
    });
    return &m;
}

template class NamedList<PopupCommand>;
template class NamedList<TitleButton>;

const com::Members* PopupCommand::GetMembers() const {
    static const com::Members m = com::MakeMembers<PopupCommand>({
        {"Name", com::PropGet | com::Default, [](PopupCommand& c, com::Args&) -> com::Variant { return c.Name(); }},
        {"Caption", com::PropGet, [](PopupCommand& c, com::Args&) -> com::Variant { return c.caption; }},
        {"Caption", com::PropLet, [](PopupCommand& c, com::Args& a) -> com::Variant { c.caption = a.Value().Str(); return {}; }},
        {"Checked", com::PropGet, [](PopupCommand& c, com::Args&) -> com::Variant { return c.checked; }},
        {"Checked", com::PropLet, [](PopupCommand& c, com::Args& a) -> com::Variant { c.checked = a.Value().ToBool(); return {}; }},
        {"Enabled", com::PropGet, [](PopupCommand& c, com::Args&) -> com::Variant { return c.enabled; }},
        {"Enabled", com::PropLet, [](PopupCommand& c, com::Args& a) -> com::Variant { c.enabled = a.Value().ToBool(); return {}; }},
        {"Visible", com::PropGet, [](PopupCommand& c, com::Args&) -> com::Variant { return c.visible; }},
        {"Visible", com::PropLet, [](PopupCommand& c, com::Args& a) -> com::Variant { c.visible = a.Value().ToBool(); return {}; }},
    });
    return &m;
}

const com::Members* TitleButton::GetMembers() const {
    static const com::Members m = com::MakeMembers<TitleButton>({
        {"Key", com::PropGet | com::Default, [](TitleButton& b, com::Args&) -> com::Variant { return b.Key(); }},
        {"Caption", com::PropGet, [](TitleButton& b, com::Args&) -> com::Variant { return b.caption; }},
        {"Caption", com::PropLet, [](TitleButton& b, com::Args& a) -> com::Variant { b.caption = a.Value().Str(); return {}; }},
        {"ToolTipText", com::PropGet, [](TitleButton& b, com::Args&) -> com::Variant { return b.toolTipText; }},
        {"ToolTipText", com::PropLet, [](TitleButton& b, com::Args& a) -> com::Variant { b.toolTipText = a.Value().Str(); return {}; }},
    });
    return &m;
}

// ---------------------------------------------------------------- FramePanel

FramePanel::FramePanel(PlatFrame* frame, std::string name, std::string caption)
    : frame_(frame), name_(std::move(name)), caption_(std::move(caption)),
      font_(com::New<ui::small::StdFont>(frame->Font()->Name(), frame->Font()->Size())),
      view_(com::New<PanelView>(this)), commands_(com::New<PopupCommands>()), buttons_(com::New<TitleButtons>()),
      hwnd_(NextWindowHandle()) {
    font_->Changed = [this] { if (frame_) frame_->Repaint(); };
    buttons_->changed = font_->Changed;
}

FramePanel::~FramePanel() {
    font_->Changed = nullptr;
    buttons_->changed = nullptr;
}

void FramePanel::Caption(std::string v) { caption_ = std::move(v); if (frame_) frame_->Repaint(); }
void FramePanel::Icon(vb::Variant v) {
    ui::small::CheckPicture(v);
    icon_ = std::move(v);
    if (frame_) frame_->Repaint();
}

int FramePanel::ClientWidth() const { return geometry_[2]; }
int FramePanel::ClientHeight() const { return geometry_[3]; }

void FramePanel::Refresh(bool reload) {
    if (!frame_) return;
    if (reload && frame_->Initialized()) frame_->RaiseItemsNeeded(*this);
    frame_->Repaint();
}

void FramePanel::OpenItem(ViewItem* item, int button) {
    if (!frame_ || !item) return;
    FramePanelPtr keep(this);
    ViewItemPtr hold(item);
    com::Args args;
    args.Add(Obj(this));
    args.Add(Obj(item));
    args.Add(button);
    frame_->RaiseEvent("ItemClick", args);
}

const com::Members* FramePanel::GetMembers() const {
    static const com::Members m = com::MakeMembers<FramePanel>({
        {"Name", com::PropGet | com::Default, [](FramePanel& p, com::Args&) -> com::Variant { return p.Name(); }},
        {"Caption", com::PropGet, [](FramePanel& p, com::Args&) -> com::Variant { return p.Caption(); }},
        {"Caption", com::PropLet, [](FramePanel& p, com::Args& a) -> com::Variant { p.Caption(a.Value().Str()); return {}; }},
        {"Font", com::PropGet | com::NoArgs, [](FramePanel& p, com::Args&) -> com::Variant { return Obj(p.Font()); }},
        {"View", com::PropGet | com::NoArgs, [](FramePanel& p, com::Args&) -> com::Variant { return Obj(p.View()); }},
        {"PopupCommands", com::PropGet | com::NoArgs, [](FramePanel& p, com::Args&) -> com::Variant { return Obj(p.Commands()); }},
        {"TitleButtons", com::PropGet | com::NoArgs, [](FramePanel& p, com::Args&) -> com::Variant { return Obj(p.Buttons()); }},
        {"Icon", com::PropGet, [](FramePanel& p, com::Args&) -> com::Variant { return p.Icon(); }},
        {"Icon", com::PropSet | com::PropLet, [](FramePanel& p, com::Args& a) -> com::Variant { p.Icon(a.Value()); return {}; }},
        {"ContentLeft", com::PropGet, [](FramePanel& p, com::Args&) -> com::Variant { return p.ContentLeft(); }},
        {"ContentTop", com::PropGet, [](FramePanel& p, com::Args&) -> com::Variant { return p.ContentTop(); }},
        {"ClientWidth", com::PropGet, [](FramePanel& p, com::Args&) -> com::Variant { return p.ClientWidth(); }},
        {"ClientHeight", com::PropGet, [](FramePanel& p, com::Args&) -> com::Variant { return p.ClientHeight(); }},
        {"hWnd", com::PropGet, [](FramePanel& p, com::Args&) -> com::Variant { return int(p.hWnd()); }},
        {"Refresh", com::Method, [](FramePanel& p, com::Args& a) -> com::Variant { p.Refresh(a.Opt(0, false).ToBool()); return {}; }},
        {"OpenItem", com::Method, [](FramePanel& p, com::Args& a) -> com::Variant {
             p.OpenItem(ItemArg(a[0]), a.Opt(1, 0).ToLong());
             return {};
         }},
        {"DrawPicture", com::Method, [](FramePanel& p, com::Args& a) -> com::Variant {
             p.DrawPicture(a[0].ToLong(), a[1], a[2].ToLong(), a[3].ToLong(), a[4].ToLong(), a[5].ToLong(),
                           a.Opt(10, -1).ToLong());
             return {};
         }},
        {"DrawConnector", com::Method, [](FramePanel& p, com::Args& a) -> com::Variant {
             // Three forms, told apart by which arguments are items.
             const int32_t hdc = a[0].ToLong();
             if (!a[1].IsObject()) p.DrawArrow(hdc, a[1].ToDouble(), ItemArg(a[2]), ItemArg(a[3]));
             else if (a[3].IsObject()) p.DrawFork(hdc, ItemArg(a[1]), ItemArg(a[2]), ItemArg(a[3]));
             else p.DrawBracket(hdc, ItemArg(a[1]), ItemArg(a[2]), a[3].ToDouble());
             return {};
         }},
        {"DrawText", com::Method, [](FramePanel& p, com::Args& a) -> com::Variant {
             p.DrawText(a[0].ToLong(), a[1].ToLong(), a[2].ToLong(), a[3].ToLong(), a[4].ToLong(), a[5].Str(),
                        a[6].ToLong(), a.Opt(7, "宋体").Str(), a.Opt(8, 9).ToDouble(), a.Opt(9, false).ToBool(),
                        a.Opt(10, false).ToBool(), a.Opt(11, false).ToBool());
             return {};
         }},
    });
    return &m;
}

// ---------------------------------------------------------------- UsageRecorder

void UsageRecorder::RecordUsage(const std::string& code, const std::string& count) {
    if (code.empty()) vb::Raise(vb::errInvalidProcedureCall, "UsageRecorder", "使用记录代码为空");
    // The count as its leading digits, as the callers write it.
    const long long n = std::strtoll(count.c_str(), nullptr, 10);
    if (n <= 0) return;
    win::SaveSetting("TEV_QOLF", "Usage", code, std::to_string(Total(code) + n));
}

int64_t UsageRecorder::Total(const std::string& code) const {
    return std::strtoll(win::GetSetting("TEV_QOLF", "Usage", code, "0").c_str(), nullptr, 10);
}

const com::Members* UsageRecorder::GetMembers() const {
    static const com::Members m = com::MakeMembers<UsageRecorder>({
        {"RecordUsage", com::Method, [](UsageRecorder& r, com::Args& a) -> com::Variant {
             r.RecordUsage(a[0].ToString(), a[1].Str());
             return {};
         }},
    });
    return &m;
}

// ---------------------------------------------------------------- PlatFrame

FramePanel* PlatFrame::Item(std::string_view key) const {
    for (const auto& p : panels_)
        if (com::SameName(p->Name(), key)) return p.get();
    return nullptr;
}

void PlatFrame::BandMargin(int v) { bandMargin_ = std::max(0, v); Layout(); }
void PlatFrame::BackPicStyle(int v) { backPicStyle_ = v; Repaint(); }
void PlatFrame::BackPicture(vb::Variant v) {
    ui::small::CheckPicture(v);
    backPicture_ = std::move(v);
    Repaint();
}

void PlatFrame::RaiseItemsNeeded(FramePanel& panel) {
    FramePanelPtr keep(&panel);
    RaiseEvent("PanelItemsNeeded", Obj(&panel));
}

void PlatFrame::Initialize() {
    for (const auto& p : panels_) p->frame_ = nullptr;
    panels_.clear();
    ClearScrollBars();
    initialized_ = false;
    for (const PanelDef& d : PanelsOfType(frameType_)) panels_.push_back(com::New<FramePanel>(this, d.name, d.caption));
    Layout();
    for (const auto& p : panels_) RaiseEvent("PanelSetup", Obj(p.get()));
    initialized_ = true;
    for (const auto& p : panels_) RaiseItemsNeeded(*p);
    Layout();
}

const com::Members* PlatFrame::GetMembers() const {
    static const com::Members m = com::MakeMembers<PlatFrame>({
        {"Item", com::PropGet | com::Default, [](PlatFrame& f, com::Args& a) -> com::Variant {
             if (a[0].IsNumericType()) {
                 const int i = a[0].ToLong();
                 if (i < 1 || i > int(f.Panels().size())) return com::Variant::Nothing();
                 return Obj(f.Panels()[size_t(i - 1)].get());
             }
             return Obj(f.Item(a[0].Str()));
         }},
        {"PanelCount", com::PropGet, [](PlatFrame& f, com::Args&) -> com::Variant { return int(f.Panels().size()); }},
        {"FramePicture", com::PropGet, [](PlatFrame& f, com::Args&) -> com::Variant { return f.FramePicture(); }},
        {"FramePicture", com::PropLet, [](PlatFrame& f, com::Args& a) -> com::Variant { f.FramePicture(a.Value().Str()); return {}; }},
        {"HostProps", com::PropGet, [](PlatFrame& f, com::Args&) -> com::Variant { return f.HostProps(); }},
        {"HostProps", com::PropLet, [](PlatFrame& f, com::Args& a) -> com::Variant { f.HostProps(a.Value().Str()); return {}; }},
        {"Initialize", com::Method, [](PlatFrame& f, com::Args&) -> com::Variant { f.Initialize(); return {}; }},
        {"UsageRecorder", com::PropGet | com::NoArgs, [](PlatFrame& f, com::Args&) -> com::Variant { return Obj(f.GetUsageRecorder()); }},
        {"Font", com::PropGet | com::NoArgs, [](PlatFrame& f, com::Args&) -> com::Variant { return Obj(f.Font()); }},
        {"FrameTypeID", com::PropGet, [](PlatFrame& f, com::Args&) -> com::Variant { return f.FrameTypeID(); }},
        {"FrameTypeID", com::PropLet, [](PlatFrame& f, com::Args& a) -> com::Variant { f.FrameTypeID(a.Value().ToLong()); return {}; }},
        {"FixLayout", com::PropGet, [](PlatFrame& f, com::Args&) -> com::Variant { return f.FixLayout(); }},
        {"FixLayout", com::PropLet, [](PlatFrame& f, com::Args& a) -> com::Variant { f.FixLayout(a.Value().ToBool()); return {}; }},
        {"AsPlugInTest", com::PropGet, [](PlatFrame& f, com::Args&) -> com::Variant { return f.AsPlugInTest(); }},
        {"AsPlugInTest", com::PropLet, [](PlatFrame& f, com::Args& a) -> com::Variant { f.AsPlugInTest(a.Value().ToBool()); return {}; }},
        {"IsAppPlat", com::PropGet, [](PlatFrame& f, com::Args&) -> com::Variant { return f.IsAppPlat(); }},
        {"IsAppPlat", com::PropLet, [](PlatFrame& f, com::Args& a) -> com::Variant { f.IsAppPlat(a.Value().ToBool()); return {}; }},
        {"BandMargin", com::PropGet, [](PlatFrame& f, com::Args&) -> com::Variant { return f.BandMargin(); }},
        {"BandMargin", com::PropLet, [](PlatFrame& f, com::Args& a) -> com::Variant { f.BandMargin(a.Value().ToLong()); return {}; }},
        {"BackPicStyle", com::PropGet, [](PlatFrame& f, com::Args&) -> com::Variant { return f.BackPicStyle(); }},
        {"BackPicStyle", com::PropLet, [](PlatFrame& f, com::Args& a) -> com::Variant { f.BackPicStyle(a.Value().ToLong()); return {}; }},
        {"BackPicture", com::PropGet, [](PlatFrame& f, com::Args&) -> com::Variant { return f.BackPicture(); }},
        {"BackPicture", com::PropSet | com::PropLet, [](PlatFrame& f, com::Args& a) -> com::Variant { f.BackPicture(a.Value()); return {}; }},
        {"Refresh", com::Method, [](PlatFrame& f, com::Args&) -> com::Variant { f.Repaint(); return {}; }},
    }, Control::BaseMembers());
    return &m;
}

}  // namespace ui::frame
