#include "platform/win/winmsg.h"

#include <map>
#include <mutex>

namespace win {

namespace {

struct Windows {
    std::mutex lock;
    std::map<HWND, MessageHandler> handlers;
    std::map<HWND, HWND> parents;
};

Windows& Table() {
    static Windows t;
    return t;
}

}  // namespace

void SetMessageHandler(HWND hwnd, MessageHandler handler) {
    if (!hwnd) return;
    Windows& t = Table();
    std::lock_guard g(t.lock);
    if (handler)
        t.handlers[hwnd] = std::move(handler);
    else
        t.handlers.erase(hwnd);
}

void RemoveMessageHandler(HWND hwnd) { SetMessageHandler(hwnd, {}); }

intptr_t SendMessage(HWND hwnd, uint32_t msg, intptr_t wParam, intptr_t lParam) {
    MessageHandler h;
    {
        Windows& t = Table();
        std::lock_guard g(t.lock);
        auto it = t.handlers.find(hwnd);
        if (it == t.handlers.end()) return 0;
        h = it->second;   // a copy: the handler may change the table
    }
    return h(hwnd, msg, wParam, lParam);
}

void SetParent(HWND child, HWND parent) {
    if (!child) return;
    Windows& t = Table();
    std::lock_guard g(t.lock);
    if (parent)
        t.parents[child] = parent;
    else
        t.parents.erase(child);
}

HWND GetParent(HWND hwnd) {
    Windows& t = Table();
    std::lock_guard g(t.lock);
    auto it = t.parents.find(hwnd);
    return it == t.parents.end() ? 0 : it->second;
}

}  // namespace win
