#include "platform/trellis/dictionary.h"

#include "platform/com/factory.h"
#include "platform/com/names.h"
#include "platform/vb/error.h"

namespace trellis {

namespace {

// Past this many keys a lookup uses the index instead of a scan.
constexpr size_t kIndexFrom = 16;

Variant ConvertLike(const Variant& v, const Variant& def) {
    switch (def.Type()) {
    case vb::vbInteger: return Variant::Integer(v.ToInteger());
    case vb::vbLong: return Variant::Long(v.ToLong());
    case vb::vbSingle: return Variant(v.ToSingle());
    case vb::vbDouble: return Variant(v.ToDouble());
    case vb::vbCurrency: return Variant(v.ToCurrency());
    case vb::vbDate: return Variant(v.ToDate());
    case vb::vbString: return Variant(v.ToString());
    case vb::vbBoolean: return Variant(v.ToBool());
    case vb::vbByte: {
        const int16_t i = v.ToInteger();
        if (i < 0 || i > 255) vb::Raise(vb::errOverflow);
        return Variant::Byte(uint8_t(i));
    }
    default: return v;
    }
}

// A late-bound key argument: a number is a position, anything else a key.
bool IsPosition(const Variant& k) { return k.IsNumericType(); }

vb::Array ToArray(std::vector<Variant> items) { return vb::Array(std::move(items), 0); }

const bool registered = [] {
    com::RegisterClass("Trellis.Dictionary", [] { return com::Ptr<com::Object>(Dictionary::New()); });
    return true;
}();

}  // namespace

int Dictionary::Find(std::string_view key) const {
    if (!index_.empty()) {
        auto it = index_.find(com::FoldName(key));
        return it == index_.end() ? -1 : it->second;
    }
    for (size_t i = 0; i < entries_.size(); ++i)
        if (com::SameName(entries_[i].key, key)) return int(i);
    return -1;
}

const Variant* Dictionary::Peek(std::string_view key) const {
    const int i = Find(key);
    return i < 0 ? nullptr : &entries_[size_t(i)].value;
}

void Dictionary::Reindex() {
    index_.clear();
    if (entries_.size() < kIndexFrom) return;
    for (size_t i = 0; i < entries_.size(); ++i) index_.emplace(com::FoldName(entries_[i].key), int(i));
}

size_t Dictionary::Checked(int index) const {
    if (index < 1 || size_t(index) > entries_.size()) vb::Raise(vb::errSubscript);
    return size_t(index - 1);
}

Variant Dictionary::Item(std::string_view key) const {
    const int i = Find(key);
    return i < 0 ? Variant() : entries_[size_t(i)].value;
}

void Dictionary::Reserve(size_t n) {
    entries_.reserve(n);
    if (n >= kIndexFrom) index_.reserve(n);
}

void Dictionary::Set(std::string_view key, Variant value) {
    if (!index_.empty()) {
        // The key folded once, for the look-up and the insert alike.
        const auto [at, added] = index_.try_emplace(com::FoldName(key), int(entries_.size()));
        if (!added) {
            entries_[size_t(at->second)].value = std::move(value);
            return;
        }
        try {
            entries_.push_back({std::string(key), std::move(value)});
        } catch (...) {
            index_.erase(at);
            throw;
        }
        return;
    }
    const int i = Find(key);
    if (i >= 0) {
        entries_[size_t(i)].value = std::move(value);
        return;
    }
    entries_.push_back({std::string(key), std::move(value)});
    if (entries_.size() == kIndexFrom) Reindex();
}

void Dictionary::Add(std::string_view key, Variant value) {
    if (Find(key) >= 0)
        vb::Raise(457, "Trellis.Dictionary",
                  "This key is already associated with an element of this collection: " + std::string(key));
    Set(key, std::move(value));
}

bool Dictionary::Exists(std::string_view key) const { return Find(key) >= 0; }

bool Dictionary::Lookup(std::string_view key, Variant* item) const {
    const int i = Find(key);
    if (i < 0) return false;
    if (item) *item = entries_[size_t(i)].value;
    return true;
}

Variant Dictionary::GetValue(std::string_view key, const Variant& def) const {
    const int i = Find(key);
    if (i < 0) return def;
    const Variant& v = entries_[size_t(i)].value;
    if (def.IsEmpty() || def.IsMissing()) return v;
    if (v.IsEmpty() || v.IsNull()) return def;
    try {
        return ConvertLike(v, def);
    } catch (const vb::Error&) {
        return def;   // a value that does not convert reads as absent
    }
}

bool Dictionary::Remove(std::string_view key) {
    const int i = Find(key);
    if (i < 0) return false;
    entries_.erase(entries_.begin() + i);
    Reindex();
    return true;
}

void Dictionary::RemoveAll() {
    entries_.clear();
    index_.clear();
}

const std::string& Dictionary::Key(int index) const { return entries_[Checked(index)].key; }
const Variant& Dictionary::ItemAt(int index) const { return entries_[Checked(index)].value; }
void Dictionary::SetItemAt(int index, Variant value) { entries_[Checked(index)].value = std::move(value); }

std::vector<std::string> Dictionary::Keys() const {
    std::vector<std::string> r;
    r.reserve(entries_.size());
    for (const auto& e : entries_) r.push_back(e.key);
    return r;
}

std::vector<Variant> Dictionary::Items() const {
    std::vector<Variant> r;
    r.reserve(entries_.size());
    for (const auto& e : entries_) r.push_back(e.value);
    return r;
}

std::vector<Variant> Dictionary::Enumerate() {
    std::vector<Variant> r;
    r.reserve(entries_.size());
    for (const auto& e : entries_) r.emplace_back(e.key);
    return r;
}

const com::Members* Dictionary::GetMembers() const {
    using com::Args;
    static const com::Members m = com::MakeMembers<Dictionary>({
        {"Item", com::PropGet | com::PropLet | com::PropSet | com::Default,
         [](Dictionary& d, Args& a) -> Variant {
             const Variant& k = a[0];
             if (a.size() >= 2) {   // d(key) = value
                 if (IsPosition(k)) d.SetItemAt(k.ToLong(), a.Value());
                 else d.Set(k.ToString(), a.Value());
                 return Variant();
             }
             return IsPosition(k) ? d.ItemAt(k.ToLong()) : d.Item(k.ToString());
         }},
        {"Add", com::Method, [](Dictionary& d, Args& a) -> Variant {
             d.Add(a[0].ToString(), a[1]);
             return Variant();
         }},
        {"Exists", com::Method, [](Dictionary& d, Args& a) -> Variant {
             Variant item;
             const bool found = d.Lookup(a[0].ToString(), &item);
             if (found && a.size() > 1) a[1] = item;
             return found;
         }},
        {"Lookup", com::Method, [](Dictionary& d, Args& a) -> Variant {
             Variant item;
             const bool found = d.Lookup(a[0].ToString(), &item);
             if (found && a.size() > 1) a[1] = item;
             return found;
         }},
        {"GetValue", com::Method, [](Dictionary& d, Args& a) -> Variant {
             return d.GetValue(a[0].ToString(), a.Opt(1));
         }},
        {"Remove", com::Method, [](Dictionary& d, Args& a) -> Variant {
             const std::string key = a[0].ToString();
             if (!d.Remove(key)) vb::Raise(vb::errInvalidProcedureCall, "Trellis.Dictionary", "Key not found: " + key);
             return Variant();
         }},
        {"RemoveAll", com::Method, [](Dictionary& d, Args&) -> Variant { d.RemoveAll(); return Variant(); }},
        {"Count", com::PropGet, [](Dictionary& d, Args&) -> Variant { return d.Count(); }},
        {"Key", com::PropGet, [](Dictionary& d, Args& a) -> Variant { return d.Key(a[0].ToLong()); }},
        {"Keys", com::Method, [](Dictionary& d, Args&) -> Variant {
             std::vector<Variant> v;
             for (auto& k : d.Keys()) v.emplace_back(std::move(k));
             return ToArray(std::move(v));
         }},
        {"Items", com::Method, [](Dictionary& d, Args&) -> Variant { return ToArray(d.Items()); }},
    });
    return &m;
}

}  // namespace trellis
