// The menu and toolbar control: bands, tools, their collections, merging a
// child's menus, and the late-bound members.
#include "platform/ui/bars/activebar.h"

#include <QAction>

#include <algorithm>

#include "platform/com/names.h"
#include "platform/ui/small/common.h"
#include "platform/vb/error.h"

namespace ui::bars {

namespace {

// Raised through NotFound when a lookup by position, name or ID fails; the code below it is raised
// by Bands::Add for a name already taken.
constexpr int32_t errElementNotFound = 35601;
constexpr int32_t errKeyNotUnique = 35602;

// Being noreturn lets lookups such as Resolve, ItemByID and Bands::Item end in this call without a
// return value; their callers get a match or an error, not null.
[[noreturn]] void NotFound(std::string_view what) {
    vb::Raise(errElementNotFound, "ActiveBar3", "找不到元素：" + std::string(what));
}

com::Variant Obj(com::Object* o) { return com::Variant(o); }

// Decides how a collection key is read: a numeric type is a zero-based position, anything else is
// turned into a string and compared with the names.
bool IsPosition(const vb::Variant& v) { return v.IsNumericType(); }

}  // namespace

// ---------------------------------------------------------------- Tool

Tool::Tool(int32_t id, std::string name) : id_(id), name_(std::move(name)) {}
Tool::~Tool() = default;

void Tool::Caption(std::string v) { caption_ = std::move(v); Apply(); }
void Tool::Description(std::string v) { description_ = std::move(v); Apply(); }
void Tool::BarCaption(std::string v) { barCaption_ = std::move(v); Apply(); }
void Tool::ToolTipText(std::string v) { tip_ = std::move(v); Apply(); }
void Tool::Visible(bool v) { visible_ = v; Apply(); }
void Tool::Enabled(bool v) { enabled_ = v; Apply(); }
void Tool::Checked(bool v) { checked_ = v; Apply(); }
// The check comes before the assignment, so a refused value leaves the old picture in place.
void Tool::Picture(vb::Variant v) {
    ui::small::CheckPicture(v);   // a value that is no picture is refused here
    picture_ = std::move(v);
    Apply();
}
void Tool::CaptionMode(int v) { captionMode_ = v; Restyle(); }
void Tool::PlacementStyle(int v) { placement_ = v; Restyle(); }
void Tool::ButtonSize(int v) { buttonSize_ = v; Restyle(); }

// Besides Apply, the bar is told of a structure change. bar_ is null for a tool that belongs to no
// bar, for instance after it was removed from the bar's own list.
void Tool::ControlType(int v) {
    controlType_ = v;
    Apply();
    if (bar_) bar_->StructureChanged();
}

// Skips Apply, unlike the text setters above, and reports the new band name to the bar as a
// structure change.
void Tool::SubBand(std::string v) {
    subBand_ = std::move(v);
    if (bar_) bar_->StructureChanged();
}

// Writes the fields directly, so no Apply, Restyle or StructureChanged runs; the caller has to
// announce the change. bar_ and merged_ are left out on purpose of the copy: Insert sets the bar
// itself, and MergeBands marks the copy afterwards.
void Tool::CopySettings(const Tool& from) {
    id_ = from.id_;
    name_ = from.name_;
    caption_ = from.caption_;
    description_ = from.description_;
    barCaption_ = from.barCaption_;
    tip_ = from.tip_;
    subBand_ = from.subBand_;
    tag_ = from.tag_;
    picture_ = from.picture_;
    controlType_ = from.controlType_;
    captionMode_ = from.captionMode_;
    placement_ = from.placement_;
    buttonSize_ = from.buttonSize_;
    visible_ = from.visible_;
    enabled_ = from.enabled_;
    checked_ = from.checked_;
}

const com::Members* Tool::GetMembers() const {
    // Built on the first call and shared by the Tool objects from then on. The entries go through
    // the public setters, so a late-bound assignment triggers the same Apply, Restyle or
    // StructureChanged as one made from C++.
    static const com::Members m = com::MakeMembers<Tool>({
        {"ID", com::PropGet, [](Tool& t, com::Args&) -> com::Variant { return int(t.ID()); }},
        {"ID", com::PropLet, [](Tool& t, com::Args& a) -> com::Variant { t.ID(a.Value().ToLong()); return {}; }},
        {"Name", com::PropGet | com::Default, [](Tool& t, com::Args&) -> com::Variant { return t.Name(); }},
        {"Name", com::PropLet, [](Tool& t, com::Args& a) -> com::Variant { t.Name(a.Value().ToString()); return {}; }},
        {"Caption", com::PropGet, [](Tool& t, com::Args&) -> com::Variant { return t.Caption(); }},
        {"Caption", com::PropLet, [](Tool& t, com::Args& a) -> com::Variant { t.Caption(a.Value().Str()); return {}; }},
        {"Description", com::PropGet, [](Tool& t, com::Args&) -> com::Variant { return t.Description(); }},
        {"Description", com::PropLet, [](Tool& t, com::Args& a) -> com::Variant { t.Description(a.Value().Str()); return {}; }},
        {"ToolTipText", com::PropGet, [](Tool& t, com::Args&) -> com::Variant { return t.ToolTipText(); }},
        {"ToolTipText", com::PropLet, [](Tool& t, com::Args& a) -> com::Variant { t.ToolTipText(a.Value().Str()); return {}; }},
        {"Tag", com::PropGet, [](Tool& t, com::Args&) -> com::Variant { return t.Tag(); }},
        {"Tag", com::PropLet | com::PropSet, [](Tool& t, com::Args& a) -> com::Variant { t.Tag(a.Value()); return {}; }},
        {"ControlType", com::PropGet, [](Tool& t, com::Args&) -> com::Variant { return t.ControlType(); }},
        {"ControlType", com::PropLet, [](Tool& t, com::Args& a) -> com::Variant { t.ControlType(a.Value().ToLong()); return {}; }},
        {"Visible", com::PropGet, [](Tool& t, com::Args&) -> com::Variant { return t.Visible(); }},
        {"Visible", com::PropLet, [](Tool& t, com::Args& a) -> com::Variant { t.Visible(a.Value().ToBool()); return {}; }},
        {"Enabled", com::PropGet, [](Tool& t, com::Args&) -> com::Variant { return t.Enabled(); }},
        {"Enabled", com::PropLet, [](Tool& t, com::Args& a) -> com::Variant { t.Enabled(a.Value().ToBool()); return {}; }},
        {"Checked", com::PropGet, [](Tool& t, com::Args&) -> com::Variant { return t.Checked(); }},
        {"Checked", com::PropLet, [](Tool& t, com::Args& a) -> com::Variant { t.Checked(a.Value().ToBool()); return {}; }},
        {"SubBand", com::PropGet, [](Tool& t, com::Args&) -> com::Variant { return t.SubBand(); }},
        {"SubBand", com::PropLet, [](Tool& t, com::Args& a) -> com::Variant { t.SubBand(a.Value().Str()); return {}; }},
        {"CaptionMode", com::PropGet, [](Tool& t, com::Args&) -> com::Variant { return t.CaptionMode(); }},
        {"CaptionMode", com::PropLet, [](Tool& t, com::Args& a) -> com::Variant { t.CaptionMode(a.Value().ToLong()); return {}; }},
        {"PlacementStyle", com::PropGet, [](Tool& t, com::Args&) -> com::Variant { return t.PlacementStyle(); }},
        {"PlacementStyle", com::PropLet, [](Tool& t, com::Args& a) -> com::Variant { t.PlacementStyle(a.Value().ToLong()); return {}; }},
        {"ButtonSize", com::PropGet, [](Tool& t, com::Args&) -> com::Variant { return t.ButtonSize(); }},
        {"ButtonSize", com::PropLet, [](Tool& t, com::Args& a) -> com::Variant { t.ButtonSize(a.Value().ToLong()); return {}; }},
        {"Picture", com::PropGet, [](Tool& t, com::Args&) -> com::Variant { return t.Picture(); }},
        {"Picture", com::PropSet | com::PropLet, [](Tool& t, com::Args& a) -> com::Variant { t.Picture(a.Value()); return {}; }},
    });
    return &m;
}

// ---------------------------------------------------------------- Tools

int Tools::Resolve(const vb::Variant& key) const {
    // Positions count from 0: with 3 tools, 0 to 2 are valid, while 3 and -1 raise the not-found
    // error.
    if (IsPosition(key)) {
        const int i = key.ToLong();
        if (i < 0 || i >= Count()) NotFound(std::to_string(i));
        return i;
    }
    // Add does not demand unique tool names, so with duplicates the first one in list order is
    // found.
    const std::string name = key.ToString();
    for (size_t i = 0; i < items_.size(); ++i)
        if (com::SameName(items_[i]->Name(), name)) return int(i);
    NotFound(name);
}

// The three overloads meet in Resolve, so an unknown key raises an error instead of giving null.
// The returned pointer is borrowed; the list keeps its own reference.
Tool* Tools::Item(const vb::Variant& key) const { return items_[size_t(Resolve(key))].get(); }
Tool* Tools::Item(int index) const { return Item(vb::Variant(index)); }
Tool* Tools::Item(std::string_view name) const { return Item(vb::Variant(name)); }

// The quiet counterpart of Item(name): null for an unknown name, no error.
Tool* Tools::Find(std::string_view name) const {
    for (const auto& t : items_)
        if (com::SameName(t->Name(), name)) return t.get();
    return nullptr;
}

// IDs may repeat too; the first match in list order wins, and no match raises.
Tool* Tools::ItemByID(int32_t id) const {
    for (const auto& t : items_)
        if (t->ID() == id) return t.get();
    NotFound("ID " + std::to_string(id));
}

// Compares object identity, not names or IDs, so a copy of a tool counts as a different tool. A
// missing tool gives -1.
int Tools::IndexOf(const Tool* tool) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == tool) return int(i);
    return -1;
}

void Tools::Changed() {
    if (bar_) bar_->StructureChanged();
}

// A bar has one list of its own, where band_ is null, and one list per band. A tool added to a
// band goes into both, sharing one object; a tool added to the bar's list appears in no band until
// it is inserted there.
Tool* Tools::Add(int32_t id, std::string name) {
    if (!bar_) vb::Raise(vb::errInvalidProcedureCall, "ActiveBar3", "工具栏已关闭");
    ToolPtr t = com::New<Tool>(id, std::move(name));
    // ClickTool ignores a tool whose bar_ is not the bar it is called on, so without this the new
    // tool could not raise ToolClick.
    t->bar_ = bar_;
    // Pushes straight into the bar's list; calling Add there would create a second Tool object and
    // send an extra notification.
    if (band_) bar_->GetTools()->items_.push_back(t);
    items_.push_back(t);
    Changed();
    return t.get();
}

// Places a tool already on this bar as the same shared object, but makes a copy of one from
// elsewhere. Callers must therefore go on with the returned pointer, which may differ from the
// argument. Positions 0 to Count() insert before that place, and -1 appends.
Tool* Tools::Insert(int position, Tool* tool) {
    if (!tool) vb::Raise(vb::errObjectVariableNotSet, "ActiveBar3");
    if (!bar_) vb::Raise(vb::errInvalidProcedureCall, "ActiveBar3", "工具栏已关闭");
    if (position < -1 || position > Count()) NotFound(std::to_string(position));
    ToolPtr t(tool);
    // Also true for a tool whose bar_ was reset to null by a removal: it comes back as a new copy.
    // Later changes to the source tool do not reach the copy.
    if (tool->bar_ != bar_) {
        t = com::New<Tool>(tool->ID(), tool->Name());
        t->CopySettings(*tool);
        t->bar_ = bar_;
        bar_->GetTools()->items_.push_back(t);
    } else if (band_ && bar_->GetTools()->IndexOf(tool) < 0) {
        // Keeps a band's tool registered in the bar's list as well. The IndexOf test stops a tool
        // shown in two bands from being listed there twice.
        bar_->GetTools()->items_.push_back(t);
    }
    // In a band with 3 tools, -1 becomes 3, which is the end of the list; the addition below needs
    // a real offset.
    if (position == -1) position = Count();
    items_.insert(items_.begin() + position, t);
    Changed();
    return t.get();
}

// The effect depends on the list. Removing from a band takes the tool out of that place only and
// leaves it in the bar's list; removing from the bar's own list also takes it out of the bands and
// detaches it from the bar.
void Tools::RemoveAt(int index) {
    if (index < 0 || index >= Count()) NotFound(std::to_string(index));
    // Holds a reference past the erase, since the tool is still used below and the list may have
    // had the last one.
    ToolPtr t = items_[size_t(index)];
    items_.erase(items_.begin() + index);
    if (!band_ && bar_) {
        // Must not go through the bands' RemoveAt: ToolRemoved edits their lists directly, so the
        // whole removal ends in the one notification below.
        bar_->ToolRemoved(t.get());
        t->bar_ = nullptr;
    }
    Changed();
}

void Tools::Remove(const vb::Variant& key) { RemoveAt(Resolve(key)); }

// Goes through RemoveAt from the end, so on the bar's own list each tool also leaves the bands and
// loses its bar. The bar is notified once per tool.
void Tools::Clear() {
    while (!items_.empty()) RemoveAt(Count() - 1);
}

// Returns a snapshot, so adding or removing tools while walking the result does not disturb the
// walk.
std::vector<vb::Variant> Tools::Enumerate() {
    std::vector<vb::Variant> r;
    for (const auto& t : items_) r.push_back(Obj(t.get()));
    return r;
}

const com::Members* Tools::GetMembers() const {
    static const com::Members m = com::MakeMembers<Tools>({
        {"Item", com::PropGet | com::Default, [](Tools& c, com::Args& a) -> com::Variant { return Obj(c.Item(a[0])); }},
        {"Count", com::PropGet, [](Tools& c, com::Args&) -> com::Variant { return c.Count(); }},
        {"ItemByID", com::Method, [](Tools& c, com::Args& a) -> com::Variant { return Obj(c.ItemByID(a[0].ToLong())); }},
        {"Add", com::Method, [](Tools& c, com::Args& a) -> com::Variant {
             Tool* t = c.Add(a[0].ToLong(), a[1].ToString());
             // The optional third argument is the caption. It is set through the setter after Add
             // has already put the tool in the list.
             if (!a.IsMissing(2)) t->Caption(a[2].Str());
             return Obj(t);
         }},
        {"Insert", com::Method, [](Tools& c, com::Args& a) -> com::Variant {
             // The cast gives null for an object that is no Tool; that becomes a type mismatch
             // here, so Insert never gets a null tool from this entry.
             auto* t = dynamic_cast<Tool*>(a[1].ToObject().get());
             if (!t) vb::Raise(vb::errTypeMismatch, "ActiveBar3");
             return Obj(c.Insert(a[0].ToLong(), t));
         }},
        {"Remove", com::Method, [](Tools& c, com::Args& a) -> com::Variant { c.Remove(a[0]); return {}; }},
        {"Clear", com::Method, [](Tools& c, com::Args&) -> com::Variant { c.Clear(); return {}; }},
    });
    return &m;
}

// ---------------------------------------------------------------- Band

Band::Band(ActiveBar* bar, std::string name) : bar_(bar), name_(std::move(name)) {
    // Passing this band marks the list as a band's: its Add and Insert then register tools with
    // the bar too, and its RemoveAt leaves them there.
    tools_ = com::Ptr<Tools>(new Tools(bar, this));
}
Band::~Band() = default;

// These setters each notify the bar, if there still is one. MergeBands avoids that by writing the
// fields directly and laying out once at the end.
void Band::Name(std::string v) { name_ = std::move(v); if (bar_) bar_->StructureChanged(); }
void Band::Caption(std::string v) { caption_ = std::move(v); if (bar_) bar_->StructureChanged(); }
void Band::Type(int v) { type_ = v; if (bar_) bar_->StructureChanged(); }
void Band::DockingArea(int v) { dock_ = v; if (bar_) bar_->StructureChanged(); }
void Band::Visible(bool v) { visible_ = v; if (bar_) bar_->StructureChanged(); }

const com::Members* Band::GetMembers() const {
    static const com::Members m = com::MakeMembers<Band>({
        {"Name", com::PropGet | com::Default, [](Band& b, com::Args&) -> com::Variant { return b.Name(); }},
        {"Name", com::PropLet, [](Band& b, com::Args& a) -> com::Variant { b.Name(a.Value().ToString()); return {}; }},
        {"Caption", com::PropGet, [](Band& b, com::Args&) -> com::Variant { return b.Caption(); }},
        {"Caption", com::PropLet, [](Band& b, com::Args& a) -> com::Variant { b.Caption(a.Value().Str()); return {}; }},
        {"Type", com::PropGet, [](Band& b, com::Args&) -> com::Variant { return b.Type(); }},
        {"Type", com::PropLet, [](Band& b, com::Args& a) -> com::Variant { b.Type(a.Value().ToLong()); return {}; }},
        {"Flags", com::PropGet, [](Band& b, com::Args&) -> com::Variant { return b.Flags(); }},
        {"Flags", com::PropLet, [](Band& b, com::Args& a) -> com::Variant { b.Flags(a.Value().ToLong()); return {}; }},
        {"DockingArea", com::PropGet, [](Band& b, com::Args&) -> com::Variant { return b.DockingArea(); }},
        {"DockingArea", com::PropLet, [](Band& b, com::Args& a) -> com::Variant { b.DockingArea(a.Value().ToLong()); return {}; }},
        {"Visible", com::PropGet, [](Band& b, com::Args&) -> com::Variant { return b.Visible(); }},
        {"Visible", com::PropLet, [](Band& b, com::Args& a) -> com::Variant { b.Visible(a.Value().ToBool()); return {}; }},
        {"Tools", com::PropGet | com::NoArgs, [](Band& b, com::Args&) -> com::Variant { return Obj(b.GetTools()); }},
        {"PopupMenu", com::Method, [](Band& b, com::Args& a) -> com::Variant {
             // Omitted arguments become 0, -1 and -1.
             b.PopupMenu(a.Opt(0, 0).ToLong(), a.Opt(1, -1).ToLong(), a.Opt(2, -1).ToLong());
             return {};
         }},
    });
    return &m;
}

// ---------------------------------------------------------------- Bands

Band* Bands::Find(std::string_view name) const {
    // Null means no such band. Add relies on this for its uniqueness test, and MergeBands to pair
    // a child's band with one of its own.
    for (const auto& b : items_)
        if (com::SameName(b->Name(), name)) return b.get();
    return nullptr;
}

// Takes keys as Tools::Resolve does: a zero-based position for a numeric type, otherwise a name.
// Both raise when nothing matches.
Band* Bands::Item(const vb::Variant& key) const {
    if (IsPosition(key)) {
        const int i = key.ToLong();
        if (i < 0 || i >= Count()) NotFound(std::to_string(i));
        return items_[size_t(i)].get();
    }
    const std::string name = key.ToString();
    if (Band* b = Find(name)) return b;
    NotFound(name);
}
Band* Bands::Item(int index) const { return Item(vb::Variant(index)); }
Band* Bands::Item(std::string_view name) const { return Item(vb::Variant(name)); }

Band* Bands::Add(std::string name) {
    if (!bar_) vb::Raise(vb::errInvalidProcedureCall, "ActiveBar3", "工具栏已关闭");
    // Unlike tools, bands may not be added under a name already in use. The test precedes any
    // change, so a refused Add leaves the list as it was.
    if (Find(name)) vb::Raise(errKeyNotUnique, "ActiveBar3", "栏目名称重复：" + name);
    // The name is moved away only here, after the check and its message have used it.
    BandPtr b(new Band(bar_, std::move(name)));
    items_.push_back(b);
    bar_->StructureChanged();
    return b.get();
}

void Bands::RemoveAt(int index) {
    if (index < 0 || index >= Count()) NotFound(std::to_string(index));
    // Keeps the band alive until the bar has handled the change. Its tools stay in the bar's own
    // list, since only the band is taken out.
    BandPtr b = items_[size_t(index)];
    items_.erase(items_.begin() + index);
    if (bar_) bar_->StructureChanged();
}

void Bands::Remove(const vb::Variant& key) {
    // Item raises for an unknown key, so the loop below merely turns the found band back into its
    // index.
    Band* b = Item(key);
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == b) return RemoveAt(int(i));
}

// A snapshot, as with Tools::Enumerate.
std::vector<vb::Variant> Bands::Enumerate() {
    std::vector<vb::Variant> r;
    for (const auto& b : items_) r.push_back(Obj(b.get()));
    return r;
}

const com::Members* Bands::GetMembers() const {
    static const com::Members m = com::MakeMembers<Bands>({
        {"Item", com::PropGet | com::Default, [](Bands& c, com::Args& a) -> com::Variant { return Obj(c.Item(a[0])); }},
        {"Count", com::PropGet, [](Bands& c, com::Args&) -> com::Variant { return c.Count(); }},
        {"Add", com::Method, [](Bands& c, com::Args& a) -> com::Variant { return Obj(c.Add(a[0].ToString())); }},
        {"Remove", com::Method, [](Bands& c, com::Args& a) -> com::Variant { c.Remove(a[0]); return {}; }},
    });
    return &m;
}

// ---------------------------------------------------------------- ActiveBar

const com::Members* ReturnBool::GetMembers() const {
    // Value is the default member, so a BandOpen handler can reach the flag that OpenBand passes
    // without naming it.
    static const com::Members m = com::MakeMembers<ReturnBool>({
        {"Value", com::PropGet | com::Default, [](ReturnBool& r, com::Args&) -> com::Variant { return r.Value(); }},
        {"Value", com::PropLet, [](ReturnBool& r, com::Args& a) -> com::Variant { r.Value(a.Value().ToBool()); return {}; }},
    });
    return &m;
}

ui::small::StdFont* ActiveBar::Font() const { return font_.get(); }

// Helper of Tools::RemoveAt on the bar's own list. It drops the tool from the bands by identity,
// including repeated entries, and sends no notification because RemoveAt does so afterwards.
void ActiveBar::ToolRemoved(Tool* tool) {
    for (const auto& b : bands_->items_) {
        auto& v = b->tools_->items_;
        v.erase(std::remove_if(v.begin(), v.end(), [tool](const ToolPtr& t) { return t.get() == tool; }), v.end());
    }
}

bool ActiveBar::ClickTool(Tool* tool) {
    // A null tool, one of another bar or detached from its bar, and a hidden or disabled one are
    // turned away without an event. True therefore means that ToolClick was raised.
    if (!tool || tool->bar_ != this || !tool->Visible() || !tool->Enabled()) return false;
    // A handler may remove the tool it was called for; this reference keeps the object alive until
    // the event has returned.
    ToolPtr keep(tool);
    RaiseEvent("ToolClick", Obj(tool));
    return true;
}

// Raises BandOpen before a band is shown and returns whether it may open. A handler that sets the
// second argument's Value to True makes this return false; with no objection it returns true.
bool ActiveBar::OpenBand(Band* band) {
    if (!band) return false;
    BandPtr keep(band);
    com::Ptr<ReturnBool> cancel = com::New<ReturnBool>();
    com::Variant arg = Obj(cancel.get());
    com::Args args;
    args.Add(Obj(band));
    // Passed by reference so that a handler's assignment to the argument itself is seen in arg
    // afterwards.
    args.AddRef(arg);
    RaiseEvent("BandOpen", args);
    // A handler may also answer by assigning True to the argument itself.
    if (!arg.IsObject()) return !arg.Bool();
    return !cancel->Value();
}

void ActiveBar::MergeBands(ActiveBar* child) {
    // Undoing the last merge first means repeated calls do not pile up tools, and a null child
    // amounts to a plain unmerge. The test below also stops a bar from being merged with itself,
    // which would add to the lists being walked.
    UnmergeBands();
    if (!child || child == this) return;
    for (const auto& cb : child->bands_->items_) {
        // Bands of this type are not taken over; they stay with the child.
        if (cb->Type() == BandNormal) continue;
        Band* own = bands_->Find(cb->Name());
        if (!own) {
            Band* nb = bands_->Add(cb->Name());
            // The fields are written directly to spare a notification for each; the layout at the
            // end covers them. merged_ lets UnmergeBands drop the band as a whole.
            nb->caption_ = cb->caption_;
            nb->type_ = cb->type_;
            nb->flags_ = cb->flags_;
            nb->dock_ = cb->dock_;
            nb->visible_ = cb->visible_;
            nb->merged_ = true;
            // The child's tools belong to another bar, so Insert returns copies, and the mark
            // lands on the copy, leaving the child's tool untouched. The copies belong to this
            // bar, so their clicks raise ToolClick here.
            for (const auto& t : cb->tools_->items_) nb->tools_->Insert(-1, t.get())->merged_ = true;
            continue;
        }
        for (const auto& ct : cb->tools_->items_) {
            auto& mine = own->tools_->items_;
            // An own tool of the same name wins over the child's. Tools merged in earlier do not
            // count, so two child tools sharing a name both come in.
            const bool present = std::any_of(mine.begin(), mine.end(), [&](const ToolPtr& t) {
                return !t->merged_ && com::SameName(t->Name(), ct->Name());
            });
            if (present) continue;
            // Stays -1, meaning append, when the backward search below finds no place.
            int position = -1;
            const bool leading = ct->PlacementStyle() == 3;
            if (leading) {
                // Before the first tool that is neither a leading one.
                position = int(mine.size());
                // With own styles 1, 3, 0, 2 the search stops at index 2, so the tool lands after
                // the leading ones. The next leading tool then gets index 3, which keeps the
                // child's order. If no tool stops the search, the tool goes to the end.
                for (size_t i = 0; i < mine.size(); ++i) {
                    const int s = mine[i]->PlacementStyle();
                    if (s != 3 && s != 1) { position = int(i); break; }
                }
            } else {
                // After the last tool that is no trailing one.
                for (size_t i = mine.size(); i-- > 0;) {
                    const int s = mine[i]->PlacementStyle();
                    // With own styles 1, 0, 0, 2 the search from the end skips the 2 and stops at
                    // index 2, giving position 3, just before the trailing tool.
                    if (s != 4 && s != 2) { position = int(i) + 1; break; }
                }
            }
            Tool* t = own->tools_->Insert(position, ct.get());
            t->merged_ = true;
            // Makes the copy count as an ordinary tool in the next search, so the following child
            // tool goes after it. Left at 2 or 4 it would be skipped as trailing, and the next one
            // would land before it.
            if (!leading) t->placement_ = 0;
        }
    }
    RecalcLayout();
}

// Takes out whatever carries merged_, in three places: whole bands, tools within the bar's own
// bands, and the bar's tool list. It does nothing visible when no merge is in effect.
void ActiveBar::UnmergeBands() {
    const auto merged = [](const ToolPtr& t) { return t->merged_; };
    bool changed = false;
    auto& bands = bands_->items_;
    // Runs backwards so that an erase does not shift bands still to be visited; with 3 bands the
    // order is 2, 1, 0, and an empty list is never entered.
    for (size_t i = bands.size(); i-- > 0;) {
        if (bands[i]->merged_) {
            // The tools of a dropped band are also in the bar's list and are dealt with there
            // below.
            bands.erase(bands.begin() + long(i));
            changed = true;
            continue;
        }
        auto& tools = bands[i]->tools_->items_;
        const size_t n = tools.size();
        tools.erase(std::remove_if(tools.begin(), tools.end(), merged), tools.end());
        changed = changed || tools.size() != n;
    }
    auto& all = tools_->items_;
    for (const auto& t : all)
        if (t->merged_) t->bar_ = nullptr;
    const size_t n = all.size();
    all.erase(std::remove_if(all.begin(), all.end(), merged), all.end());
    // Skips the layout when nothing was merged, as on the first MergeBands call, which lays out at
    // its own end anyway.
    if (changed || all.size() != n) RecalcLayout();
}

const com::Members* ActiveBar::GetMembers() const {
    // The control's base members are handed in after the bar's own entries, so both are reachable
    // late-bound. Refresh does the same as RecalcLayout.
    static const com::Members m = com::MakeMembers<ActiveBar>({
        {"Bands", com::PropGet | com::NoArgs, [](ActiveBar& b, com::Args&) -> com::Variant { return Obj(b.GetBands()); }},
        {"Tools", com::PropGet | com::NoArgs, [](ActiveBar& b, com::Args&) -> com::Variant { return Obj(b.GetTools()); }},
        {"Font", com::PropGet | com::NoArgs, [](ActiveBar& b, com::Args&) -> com::Variant { return Obj(b.Font()); }},
        {"RecalcLayout", com::Method, [](ActiveBar& b, com::Args&) -> com::Variant { b.RecalcLayout(); return {}; }},
        {"Refresh", com::Method, [](ActiveBar& b, com::Args&) -> com::Variant { b.RecalcLayout(); return {}; }},
        {"OnKeyUp", com::Method, [](ActiveBar& b, com::Args& a) -> com::Variant {
             int key = a[0].ToLong(), shift = a.Opt(1, 0).ToLong();
             b.OnKeyUp(key, shift);
             // OnKeyUp works on the local copies; they are written back only for arguments the
             // caller passed by reference, so a handler's change to the key reaches the caller's
             // variable.
             if (a.IsByRef(0)) a[0] = key;
             if (a.IsByRef(1)) a[1] = shift;
             return {};
         }},
        {"Save", com::Method, [](ActiveBar& b, com::Args& a) -> com::Variant {
             b.Save(a[0].Str(), a[1].ToString(), a.Opt(2, 0).ToLong());
             return {};
         }},
        {"Load", com::Method, [](ActiveBar& b, com::Args& a) -> com::Variant {
             b.Load(a[0].Str(), a[1].ToString(), a.Opt(2, 0).ToLong());
             return {};
         }},
        {"MergeBands", com::Method, [](ActiveBar& b, com::Args& a) -> com::Variant {
             auto* child = dynamic_cast<ActiveBar*>(a[0].ToObject().get());
             // Nothing is allowed and leads to a plain unmerge, while an object that is no
             // ActiveBar is a type mismatch; the cast gives null for both, hence the second test.
             if (!child && !a[0].IsNothing()) vb::Raise(vb::errTypeMismatch, "ActiveBar3");
             b.MergeBands(child);
             return {};
         }},
        {"UnmergeBands", com::Method, [](ActiveBar& b, com::Args&) -> com::Variant { b.UnmergeBands(); return {}; }},
    }, Control::BaseMembers());
    return &m;
}

}  // namespace ui::bars
