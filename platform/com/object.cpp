// Objects, member tables, late-bound dispatch and events.
#include "platform/com/object.h"

#include <algorithm>
#include <unordered_map>

#include "platform/com/names.h"
#include "platform/vb/error.h"

namespace com {

// ---------------------------------------------------------------- Args

Args::Args(std::initializer_list<Variant> values) {
    slots_.reserve(values.size());
    for (const auto& v : values) slots_.push_back(Slot{v, nullptr});
}

void Args::Add(Variant v) { slots_.push_back(Slot{std::move(v), nullptr}); }

void Args::AddRef(Variant& v) { slots_.push_back(Slot{Variant(), &v}); }

Variant& Args::operator[](size_t i) {
    if (i >= slots_.size()) vb::Raise(vb::errArgNotOptional);
    Slot& s = slots_[i];
    return s.ref ? *s.ref : s.own;
}

const Variant& Args::operator[](size_t i) const {
    if (i >= slots_.size()) vb::Raise(vb::errArgNotOptional);
    const Slot& s = slots_[i];
    return s.ref ? *s.ref : s.own;
}

bool Args::IsMissing(size_t i) const {
    return i >= slots_.size() || (*this)[i].IsMissing();
}

Variant Args::Opt(size_t i, Variant def) const {
    return IsMissing(i) ? def : (*this)[i];
}

// ---------------------------------------------------------------- Members

namespace {


// Property get and method calls are one kind to a late-bound caller:
// "x = obj.Name" and "obj.Name" reach a function or a property alike.
int Accepts(CallType type) {
    switch (type) {
    case Method:
    case PropGet: return Method | PropGet;
    default: return type;
    }
}

}  // namespace

struct Members::Impl {
    std::vector<Member> entries;
    // Folded name -> indices of the entries of that name (a property may be
    // split over a get entry and a let/set entry).
    std::unordered_map<std::string, std::vector<size_t>> byName;
    std::vector<size_t> defaults;
    const Members* base = nullptr;
};

Members::Members(std::vector<Member> entries, const Members* base) : impl_(std::make_unique<Impl>()) {
    impl_->entries = std::move(entries);
    impl_->base = base;
    for (size_t i = 0; i < impl_->entries.size(); ++i) {
        const Member& m = impl_->entries[i];
        impl_->byName[FoldName(m.name)].push_back(i);
        if (m.kinds & Default) impl_->defaults.push_back(i);
    }
}

Members::Members(Members&&) noexcept = default;
Members::~Members() = default;

const Member* Members::Find(std::string_view name, CallType type) const {
    const int want = Accepts(type);
    for (const Members* t = this; t; t = t->impl_->base) {
        auto it = t->impl_->byName.find(FoldName(name));
        if (it == t->impl_->byName.end()) continue;
        for (size_t i : it->second)
            if (t->impl_->entries[i].kinds & want) return &t->impl_->entries[i];
    }
    return nullptr;
}

const Member* Members::FindDefault(CallType type) const {
    const int want = Accepts(type);
    for (const Members* t = this; t; t = t->impl_->base) {
        for (size_t i : t->impl_->defaults) {
            const Member& m = t->impl_->entries[i];
            if (m.kinds & want) return &m;
        }
        // The default member may be split over entries of one name where only
        // one entry carries the Default mark.
        for (size_t i : t->impl_->defaults) {
            if (const Member* m = Find(t->impl_->entries[i].name, type)) return m;
        }
    }
    return nullptr;
}

const Member* Members::FindId(int dispid, CallType type) const {
    const int want = Accepts(type);
    for (const Members* t = this; t; t = t->impl_->base)
        for (const Member& m : t->impl_->entries)
            if (m.dispid != 0 && m.dispid == dispid && (m.kinds & want)) return &m;
    return nullptr;
}

bool Members::Has(std::string_view name) const {
    for (const Members* t = this; t; t = t->impl_->base)
        if (t->impl_->byName.count(FoldName(name))) return true;
    return false;
}

// ---------------------------------------------------------------- Object

struct Object::Sinks {
    struct Entry {
        int cookie;
        std::shared_ptr<EventSink> sink;
    };
    std::vector<Entry> entries;
    int next = 1;
};

[[gnu::hot]] Object::Object() = default;
[[gnu::hot]] Object::~Object() = default;

[[gnu::hot]] void Object::Release() const noexcept {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

namespace {

[[noreturn]] void NoSuchMember(const Object& o) {
    vb::Raise(vb::errNoSuchMember, o.TypeName());
}

// Calls the member that resolve(type) finds for a call of that type.
template <class Resolve>
Variant Dispatch(Object& self, const Members* members, Resolve resolve, CallType type, Args& args) {
    if (!members) NoSuchMember(self);
    const bool assign = type == PropLet || type == PropSet;
    if (args.size() > (assign ? 1u : 0u)) {
        const Member* g = resolve(PropGet);
        if (g && (g->kinds & NoArgs)) {
            Args none;
            const Variant inner = g->fn(self, none);
            return com::Invoke(inner, "", type, args);
        }
    }
    const Member* m = resolve(type);
    if (!m && assign && args.size() > 0) {
        // An assignment reaches the other kind of property only where VB's
        // would: an object value assigned without Set lands on a Set-only
        // property, and Set lands on a Let-only property (it takes the object
        // as a Variant).
        if (type == PropSet)
            m = resolve(PropLet);
        else if (args.Value().IsObject())
            m = resolve(PropSet);
    }
    if (!m) NoSuchMember(self);
    return m->fn(self, args);
}

}  // namespace

Variant Object::Invoke(std::string_view name, CallType type, Args& args) {
    const Members* members = GetMembers();
    return Dispatch(*this, members, [&](CallType t) {
        return name.empty() ? members->FindDefault(t) : members->Find(name, t);
    }, type, args);
}

Variant Object::InvokeId(int dispid, CallType type, Args& args) {
    const Members* members = GetMembers();
    // Id 0 is the default member, as with names "".
    return Dispatch(*this, members, [&](CallType t) {
        return dispid == 0 ? members->FindDefault(t) : members->FindId(dispid, t);
    }, type, args);
}

std::string Object::TypeName() const { return "Object"; }

std::vector<Variant> Object::Enumerate() { NoSuchMember(*this); }

bool Object::HasMember(std::string_view name) const {
    const Members* m = GetMembers();
    return m && m->Has(name);
}

int Object::Advise(EventSink sink) {
    if (!sinks_) sinks_ = std::make_unique<Sinks>();
    const int cookie = sinks_->next++;
    sinks_->entries.push_back({cookie, std::make_shared<EventSink>(std::move(sink))});
    return cookie;
}

void Object::Unadvise(int cookie) {
    if (!sinks_) return;
    auto& e = sinks_->entries;
    e.erase(std::remove_if(e.begin(), e.end(), [cookie](const Sinks::Entry& x) { return x.cookie == cookie; }),
            e.end());
}

bool Object::HasEventSinks() const { return sinks_ && !sinks_->entries.empty(); }

void Object::RaiseEvent(std::string_view event, Args& args) {
    if (!sinks_ || sinks_->entries.empty()) return;
    // A sink may unadvise itself or others while the event runs, and a sink
    // may release the last reference to the source: keep both alive.
    // (An object nobody holds yet is not counted, and must not be freed here.)
    Ptr<Object> keep(RefCount() > 0 ? this : nullptr);
    const std::vector<Sinks::Entry> snapshot = sinks_->entries;
    for (const auto& s : snapshot) {
        const auto& live = sinks_->entries;
        const bool still = std::any_of(live.begin(), live.end(),
                                       [&](const Sinks::Entry& x) { return x.cookie == s.cookie; });
        if (still) (*s.sink)(event, args);
    }
}

// ---------------------------------------------------------------- free functions

namespace {

Object& Target(const Variant& obj) {
    if (!obj.IsObject()) vb::Raise(vb::errObjectRequired);
    Object* o = obj.RawObject().get();
    if (!o) vb::Raise(vb::errObjectVariableNotSet);
    return *o;
}

}  // namespace

Variant Invoke(const Variant& obj, std::string_view name, CallType type, Args& args) {
    // Hold the object for the call: the member may drop the caller's variable.
    Ptr<Object> keep(&Target(obj));
    return keep->Invoke(name, type, args);
}

Variant InvokeId(const Variant& obj, int dispid, CallType type, Args& args) {
    Ptr<Object> keep(&Target(obj));
    return keep->InvokeId(dispid, type, args);
}

void Let(const Variant& obj, std::string_view name, Variant value) {
    Args args;
    args.Add(std::move(value));
    Invoke(obj, name, PropLet, args);
}

void Set(const Variant& obj, std::string_view name, Variant value) {
    Args args;
    args.Add(std::move(value));
    Invoke(obj, name, PropSet, args);
}

}  // namespace com
