#include "platform/win/winprops.h"

#include <map>
#include <mutex>
#include <utility>

#include <QString>

namespace win {

namespace {

struct PropTable {
    std::mutex lock;
    std::map<std::pair<HWND, QString>, intptr_t> values;
};

PropTable& Table() {
    static PropTable t;
    return t;
}

QString Key(std::string_view name) {
    return QString::fromUtf8(name.data(), qsizetype(name.size())).toCaseFolded();
}

}  // namespace

HWND GetDesktopWindow() { return 0x10010; }

bool SetProp(HWND hwnd, std::string_view name, intptr_t value) {
    if (!hwnd || name.empty())
        return false;
    PropTable& t = Table();
    std::lock_guard g(t.lock);
    t.values[{hwnd, Key(name)}] = value;
    return true;
}

intptr_t GetProp(HWND hwnd, std::string_view name) {
    PropTable& t = Table();
    std::lock_guard g(t.lock);
    auto it = t.values.find({hwnd, Key(name)});
    return it == t.values.end() ? 0 : it->second;
}

intptr_t RemoveProp(HWND hwnd, std::string_view name) {
    PropTable& t = Table();
    std::lock_guard g(t.lock);
    auto it = t.values.find({hwnd, Key(name)});
    if (it == t.values.end())
        return 0;
    const intptr_t v = it->second;
    t.values.erase(it);
    return v;
}

}  // namespace win
