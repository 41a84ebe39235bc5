/*
 * Hands the work table's requests on to callbacks held in one process-wide host, looked up anew at
 * each call, and uses the console's own functions where a callback is empty.
 */
#include "console/worktable/worktablehost.h"

#include "console/callfunc.h"
#include "console/tevpublic.h"
#include "console/worktable/worktable_detail.h"
#include "platform/ui/platframe/platframe.h"

namespace console::worktable {

namespace {
// Built on first use, whatever the order of static initialisation.
WorkTableHost& TheHost() {
    static WorkTableHost host;
    return host;
}
}  // namespace

// Replaces the whole set: a host that fills only appName also clears a runner set earlier.
void SetWorkTableHost(WorkTableHost host) { TheHost() = std::move(host); }
const WorkTableHost& GetWorkTableHost() { return TheHost(); }

namespace detail {

void RunFuncItem(ui::frame::ViewItem& item) {
    if (const auto& run = TheHost().runFuncItem) return run(item);
    CallFunc::RunFuncItem(com::Variant(static_cast<com::Object*>(&item)));
}

bool RunTableItem(ui::frame::ViewItem& item) {
    if (const auto& run = TheHost().runTableItem) return run(item);
    return CallFunc::RunTableItem(com::Variant(static_cast<com::Object*>(&item)));
}

void SetNoExitQuestion(bool value) {
    if (const auto& set = TheHost().setNoExitQuestion) set(value);
}

std::string AppName() {
    if (const auto& name = TheHost().appName) return name();
    return TEVPublic::AppName();
}

}  // namespace detail
}  // namespace console::worktable
