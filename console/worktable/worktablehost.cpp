#include "console/worktable/worktablehost.h"

#include <cstdint>
#include <string>

#include "console/worktable/worktable_detail.h"
#include "platform/com/object.h"
#include "platform/win/process.h"
#include "platform/win/winprops.h"

namespace console::worktable {

namespace {
WorkTableHost& TheHost() {
    static WorkTableHost host;
    return host;
}
}  // namespace

void SetWorkTableHost(WorkTableHost host) { TheHost() = std::move(host); }
const WorkTableHost& GetWorkTableHost() { return TheHost(); }

namespace detail {

std::string AppName() {
    if (const auto& f = TheHost().appName) return f();
    // The environment dictionary the console publishes on the desktop window
    // under its process id; AppName reads as the edition title when empty.
    std::string name;
    const intptr_t p = win::GetProp(win::GetDesktopWindow(), std::to_string(win::GetCurrentProcessId()));
    if (auto* env = reinterpret_cast<com::Object*>(p)) {
        name = com::Get(com::Variant(env), "Item", "AppName").Str();
        if (auto nul = name.find('\0'); nul != std::string::npos) name.resize(nul);
    }
    return name.empty() ? std::string("TEV零售版") : name;
}

}  // namespace detail
}  // namespace console::worktable
