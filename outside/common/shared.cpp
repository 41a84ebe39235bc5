#include "outside/common/shared.h"

#include <map>
#include <mutex>

#include "platform/com/names.h"

namespace outside {

namespace {

struct Store {
    std::mutex mu;
    // (pid, folded name) -> value
    std::map<std::pair<int64_t, std::string>, vb::Variant> values;
};

Store& TheStore() {
    static Store s;
    return s;
}

}  // namespace

namespace SharedProperties {

vb::Variant Get(int64_t pid, std::string_view name) {
    Store& s = TheStore();
    std::lock_guard<std::mutex> g(s.mu);
    auto it = s.values.find({pid, com::FoldName(name)});
    return it == s.values.end() ? vb::Variant() : it->second;
}

void Add(int64_t pid, std::string_view name, const vb::Variant& value) {
    Store& s = TheStore();
    vb::Variant old = value;   // the replaced value is released outside the lock
    std::lock_guard<std::mutex> g(s.mu);
    std::swap(s.values[{pid, com::FoldName(name)}], old);
}

bool Remove(int64_t pid, std::string_view name, vb::Variant* removed) {
    Store& s = TheStore();
    vb::Variant old;
    {
        std::lock_guard<std::mutex> g(s.mu);
        auto it = s.values.find({pid, com::FoldName(name)});
        if (it == s.values.end()) return false;
        old = std::move(it->second);
        s.values.erase(it);
    }
    if (removed) *removed = std::move(old);
    return true;
}

}  // namespace SharedProperties

}  // namespace outside
