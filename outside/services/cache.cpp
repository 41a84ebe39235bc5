// ClientCacheService: the client cache. Items are kept per category and key
// (both without regard to case) with a version; objects by reference. One
// store serves every facade object of the process.
#include <map>
#include <mutex>
#include <utility>

#include "platform/com/component.h"
#include "platform/com/names.h"
#include "platform/vb/error.h"

using com::Args;
using com::Variant;

namespace {

struct Item {
    Variant value;
    std::string version;
};

struct Store {
    std::mutex mu;
    std::map<std::pair<std::string, std::string>, Item> items;   // folded (category, key)
};

Store& TheStore() {
    static Store s;
    return s;
}

std::pair<std::string, std::string> KeyOf(const Args& a) {
    return {com::FoldName(a[0].ToString()), com::FoldName(a[1].ToString())};
}

class CacheFacade : public com::Object {
    COM_DECLARE_MEMBERS(CacheFacade)
};

const com::Members* CacheFacade::GetMembers() const {
    static const com::Members m = com::MakeMembers<CacheFacade>({
        // Add(category, key, value, version): adds or replaces.
        {"Add", com::Method,
         [](CacheFacade&, Args& a) -> Variant {
             Item it{a[2], a.Opt(3, "").ToString()};
             Store& s = TheStore();
             std::lock_guard<std::mutex> g(s.mu);
             std::swap(s.items[KeyOf(a)], it);
             return Variant();
         }},
        {"Remove", com::Method,
         [](CacheFacade&, Args& a) -> Variant {
             Item gone;
             Store& s = TheStore();
             std::lock_guard<std::mutex> g(s.mu);
             auto it = s.items.find(KeyOf(a));
             if (it == s.items.end()) return false;
             std::swap(gone, it->second);
             s.items.erase(it);
             return true;
         }},
        // GetItem(category, key [, default] [, version]): the item when it is
        // there (and of that version when one is asked for), else the
        // default; without a default a missing item raises 5.
        {"GetItem", com::Method | com::PropGet,
         [](CacheFacade&, Args& a) -> Variant {
             const std::string version = a.Opt(3, "").ToString();
             {
                 Store& s = TheStore();
                 std::lock_guard<std::mutex> g(s.mu);
                 auto it = s.items.find(KeyOf(a));
                 if (it != s.items.end() && (version.empty() || it->second.version == version))
                     return it->second.value;
             }
             if (!a.IsMissing(2)) return a[2];
             vb::Raise(vb::errInvalidProcedureCall, "ClientCacheService.CacheFacade",
                       "缓存中没有此项：" + a[0].ToString() + " / " + a[1].ToString());
         }},
        {"RemoveCategory", com::Method,
         [](CacheFacade&, Args& a) -> Variant {
             const std::string cat = com::FoldName(a[0].ToString());
             std::vector<Item> gone;
             Store& s = TheStore();
             std::lock_guard<std::mutex> g(s.mu);
             for (auto it = s.items.begin(); it != s.items.end();) {
                 if (it->first.first == cat) {
                     gone.push_back(std::move(it->second));
                     it = s.items.erase(it);
                 } else {
                     ++it;
                 }
             }
             return Variant();
         }},
        {"RemoveAll", com::Method,
         [](CacheFacade&, Args&) -> Variant {
             std::map<std::pair<std::string, std::string>, Item> gone;
             Store& s = TheStore();
             std::lock_guard<std::mutex> g(s.mu);
             std::swap(gone, s.items);
             return Variant();
         }},
    });
    return &m;
}

}  // namespace

QEL_COMPONENT("ClientCacheService", {"CacheFacade", com::Create<CacheFacade>})
