#include "console/cachewrapper.h"

#include "console/publics.h"
#include "platform/com/names.h"
#include "platform/trellis/dictionary.h"
#include "platform/trellis/vector.h"
#include "platform/vb/error.h"
#include "platform/win/process.h"

namespace console {

using com::Args;
using com::Variant;

namespace {

constexpr const char* kService = "ClientCacheService.CacheFacade";

// The process's record of its items: one dictionary per item with Category,
// Key, IsObject and, for a plain value kept in the process, Value.
trellis::Vector& Record() {
    static com::Ptr<trellis::Vector> record = trellis::Vector::New();
    return *record;
}

trellis::Dictionary& EntryAt(int i) {
    return *com::QueryInterface<trellis::Dictionary>(Record().Item(i));
}

// The position (1..Count) of the item's entry, or 0.
int FindEntry(const std::string& category, const std::string& key) {
    trellis::Vector& r = Record();
    for (int i = 1; i <= r.Count(); ++i) {
        trellis::Dictionary& e = EntryAt(i);
        if (com::SameName(e.Item("Category").Str(), category) && com::SameName(e.Item("Key").Str(), key)) return i;
    }
    return 0;
}

Variant Opt(const std::optional<Variant>& v) { return v ? *v : Variant::Missing(); }

}  // namespace

std::string CacheWrapper::ProcessCategory(const std::string& strCategory) {
    return std::to_string(win::GetCurrentProcessId()) + "_" + strCategory;
}

Variant CacheWrapper::Service() {
    if (!service_.IsObject() || service_.IsNothing()) service_ = Variant(Publics::CreateObjectSafe(kService, true));
    return service_;
}

void CacheWrapper::Add(const std::string& strCategory, const std::string& strKey, const Variant& vValue,
                       const std::string& strVersion) {
    const std::string category = ProcessCategory(strCategory);
    const bool isObject = vValue.IsObject();
    if (isObject || !strVersion.empty()) com::Call(Service(), "Add", category, strKey, vValue, strVersion);
    int at = FindEntry(category, strKey);
    if (at == 0) {
        auto entry = trellis::Dictionary::New();
        entry->Set("Category", category);
        entry->Set("Key", strKey);
        Record().Add(Variant(entry));
        at = Record().Count();
    }
    trellis::Dictionary& e = EntryAt(at);
    e.Set("IsObject", isObject);
    if (!isObject && strVersion.empty()) e.Set("Value", vValue);
}

void CacheWrapper::Remove(const std::string& strCategory, const std::string& strKey) {
    const std::string category = ProcessCategory(strCategory);
    const int at = FindEntry(category, strKey);
    if (at == 0) return;
    com::Call(Service(), "Remove", category, strKey);
    Record().Remove(at);
}

Variant CacheWrapper::GetItem(const std::string& strCategory, const std::string& strKey,
                              std::optional<Variant> vDefault, const std::string& strVersion) {
    const std::string category = ProcessCategory(strCategory);
    const int at = FindEntry(category, strKey);
    const bool isObject = at ? EntryAt(at).Item("IsObject").ToBool() : (vDefault && vDefault->IsObject());
    if (!isObject && strVersion.empty()) {
        if (at) return EntryAt(at).GetValue("Value", vDefault ? *vDefault : Variant());
        if (vDefault) return *vDefault;
        vb::Raise(vb::errInvalidProcedureCall, "ZqMain.CacheWrapper", "Could not find cached item \"" + strKey + "\"!");
    }
    Variant result = com::Call(Service(), "GetItem", category, strKey, Opt(vDefault), strVersion);
    if (isObject) return Variant(result.ToObject());
    return result;
}

void CacheWrapper::RemoveCategory(const std::string& strCategory) {
    if (callLevel_ != 1) return;
    const std::string category = ProcessCategory(strCategory);
    trellis::Vector& r = Record();
    for (int i = r.Count(); i >= 1; --i) {
        trellis::Dictionary& e = EntryAt(i);
        if (!com::SameName(e.Item("Category").Str(), category)) continue;
        if (!e.Exists("Value")) com::Call(Service(), "Remove", e.Item("Category"), e.Item("Key"));
        r.Remove(i);
    }
}

void CacheWrapper::RemoveAll() {
    if (callLevel_ != 1) return;
    trellis::Vector& r = Record();
    for (int i = 1; i <= r.Count(); ++i) {
        trellis::Dictionary& e = EntryAt(i);
        if (!e.Exists("Value")) com::Call(Service(), "Remove", e.Item("Category"), e.Item("Key"));
    }
    r.Clear();
}

com::Ptr<CacheFacade> NewCacheWrapper(int32_t level) {
    auto w = com::New<CacheWrapper>();
    w->CallLevel(level);
    return w;
}

const com::Members* CacheWrapper::GetMembers() const {
    static const com::Members m = com::MakeMembers<CacheWrapper>({
        {"Add", com::Method,
         [](CacheWrapper& w, Args& a) -> Variant {
             w.Add(a[0].ToString(), a[1].ToString(), a[2], a.Opt(3, "").ToString());
             return Variant();
         }},
        {"Remove", com::Method,
         [](CacheWrapper& w, Args& a) -> Variant {
             w.Remove(a[0].ToString(), a[1].ToString());
             return Variant();
         }},
        {"GetItem", com::Method | com::PropGet,
         [](CacheWrapper& w, Args& a) -> Variant {
             std::optional<Variant> def;
             if (!a.IsMissing(2)) def = a[2];
             return w.GetItem(a[0].ToString(), a[1].ToString(), def, a.Opt(3, "").ToString());
         }},
        {"RemoveCategory", com::Method,
         [](CacheWrapper& w, Args& a) -> Variant {
             w.RemoveCategory(a[0].ToString());
             return Variant();
         }},
        {"RemoveAll", com::Method,
         [](CacheWrapper& w, Args&) -> Variant {
             w.RemoveAll();
             return Variant();
         }},
        {"CallLevel", com::PropLet,
         [](CacheWrapper& w, Args& a) -> Variant {
             w.CallLevel(a.Value().ToLong());
             return Variant();
         }},
    });
    return &m;
}

}  // namespace console
