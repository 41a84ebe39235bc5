// The page's road to the console's services, the environment dictionary and
// the program folder.
#include "console/page/consolelink.h"

#include <string>
#include <utility>

#include "platform/ado/ado.h"
#include "platform/com/factory.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/app.h"
#include "platform/vb/error.h"
#include "platform/win/process.h"
#include "platform/win/winprops.h"

namespace console::page {

namespace {

// Built on first use, so a link with its members unset exists even when the page asks before
// SetConsoleLink has run.
ConsoleLink& TheLink() {
    static ConsoleLink link;
    return link;
}

// Never returns, so the callers can invoke their member on the next line without a second test.
[[noreturn]] void NotConnected(const char* what) {
    vb::Raise(vb::errInvalidProcedureCall, "frmMainConsole", std::string("主控台未提供") + what);
}

// The context of the application-context holder, as the login left it.
Session SessionOfHolder() {
    Session s;
    const com::Variant holder(com::CreateObject("QELAppContext.Holder"));
    const com::Variant context = com::Get(holder, "CurrentContext");
    // An error in one of these reads leaves through CurrentSession, so the page does not get a
    // half-filled session.
    s.connection = com::QueryInterface<ado::Connection>(com::Get(context, "Connection"));
    s.userId = com::Get(com::Get(context, "User"), "UserID").ToLong();
    s.contextText = com::Get(context, "ContextText").Str();
    return s;
}

}  // namespace

// The whole link is replaced: a member left empty in the new one returns to its fallback even if
// it was installed before.
void SetConsoleLink(ConsoleLink link) { TheLink() = std::move(link); }
const ConsoleLink& Link() { return TheLink(); }

void RunFuncItem(ui::frame::ViewItem& item) {
    if (!TheLink().runFuncItem) NotConnected("功能执行服务");
    TheLink().runFuncItem(item);
}

vb::Variant CachedItem(const std::string& category, const std::string& key) {
    if (!TheLink().cachedItem) NotConnected("缓存服务");
    return TheLink().cachedItem(category, key);
}

void SearchKeyWord(const std::string& text) {
    if (!TheLink().searchKeyWord) NotConnected("单据查询窗口");
    TheLink().searchKeyWord(text);
}

void CloseHelpWindows(const std::string& captionPart) {
    // Unlike the services above, an unset member is passed over without an error.
    if (TheLink().closeHelpWindows) TheLink().closeHelpWindows(captionPart);
}

Session CurrentSession() { return TheLink().session ? TheLink().session() : SessionOfHolder(); }

namespace Env {

vb::Variant Value(std::string_view key) {
    // The property holds the plain address of a dictionary, which means something only inside the
    // process that set it; the process id in the name keeps processes apart. Nothing is owned
    // here, so the publisher must keep the dictionary alive for as long as the property is set.
    const intptr_t address =
        win::GetProp(win::GetDesktopWindow(), std::to_string(win::GetCurrentProcessId()));
    vb::Variant v;
    if (address) reinterpret_cast<const trellis::Dictionary*>(address)->Lookup(key, &v);
    return v;
}

namespace {
bool Flag(std::string_view key, bool absent) {
    const vb::Variant v = Value(key);
    // Only Empty counts as absent; a stored False stays False where the default is True.
    return v.IsEmpty() ? absent : v.Bool(absent);
}
}  // namespace

int32_t AppType() {
    const vb::Variant v = Value("AppType");
    return v.IsEmpty() ? 2 : v.ToLong();
}

std::string AppName() {
    std::string name = Value("AppName").Str();
    // A name read from a fixed-size buffer ends at its first NUL.
    if (const size_t nul = name.find('\0'); nul != std::string::npos) name.resize(nul);
    // Tested after the cut, so a name that starts with NUL also gets the default.
    return name.empty() ? std::string("TEV零售版") : name;
}

bool ISBranch() { return Flag("ISBranch", false); }
bool SVCardShareType() { return Flag("SVCardShareType", false); }
bool ICClosed() { return Flag("ICClosed", true); }
bool InitClosed() { return Flag("InitClosed", true); }

}  // namespace Env

std::string ProgramFolder() {
    // All trailing separators of both kinds go: "/opt/console//" becomes "/opt/console". The size
    // test keeps a lone "/" from becoming empty.
    std::string path = TheLink().programFolder ? TheLink().programFolder() : ui::App::Path();
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return path;
}

std::string SkinFolder() { return ProgramFolder() + "/Graphics/SkinFile/"; }
std::string MainFormFolder() { return ProgramFolder() + "/Graphics/MainForm/"; }

}  // namespace console::page
