#pragma once
// What the console page takes from the rest of the console: the function
// runner, the client cache, the keyword search window and the session of the
// application context. The console hands these over once at start
// (SetConsoleLink); the page asks for them each time it needs them, so a
// re-login is seen at once. Members the console leaves empty fall back as
// each one says.
//
// The page also reads the environment dictionary AppEnvironment that the
// console publishes on the desktop window, as every component of the process
// does, and talks to the main window (the process's MDI frame) by member
// name: SetToolBar, SetModuleAndPeriod and Bar.OnKeyUp.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/com/object.h"

namespace ado { class Connection; }
namespace ui::frame { class ViewItem; }

namespace console::page {

// The session values of the application context.
struct Session {
    com::Ptr<ado::Connection> connection;
    int32_t userId = 0;
    // The context text: the login property string without its product items.
    std::string contextText;
};

struct ConsoleLink {
    // CallFunc.RunFuncItem: runs the function that the item's Data (its
    // FunctionItem) describes; an error goes back to the page. Unset: the
    // page reports that no function runner is connected.
    std::function<void(ui::frame::ViewItem& item)> runFuncItem;
    // MdlMain.NewCacheWrapper(0).CacheFacade_GetItem(category, key) without
    // a default and with an empty version; raises for a missing item. Unset:
    // every read raises.
    std::function<vb::Variant(const std::string& category, const std::string& key)> cachedItem;
    // A new keyword search window: frmSearch.SearchKeyWord(text), then shown
    // modeless without an owner. Unset: raises.
    std::function<void(const std::string& text)> searchKeyWord;
    // The session. Unset: the current context of the application-context
    // holder ("QELAppContext.Holder") that the login fills.
    std::function<Session()> session;
    // The folder of the console's program files. Unset: the running
    // program's folder.
    std::function<std::string()> programFolder;
    // Closes the console's own help windows whose caption contains the
    // text. Unset: the page closes only the help viewers it started itself.
    std::function<void(const std::string& captionPart)> closeHelpWindows;
};

// Installs the console's services (replacing those installed before).
void SetConsoleLink(ConsoleLink link);
const ConsoleLink& Link();

// The services as the page calls them, with the fallbacks above.
void RunFuncItem(ui::frame::ViewItem& item);
vb::Variant CachedItem(const std::string& category, const std::string& key);
void SearchKeyWord(const std::string& text);
Session CurrentSession();
void CloseHelpWindows(const std::string& captionPart);

// AppEnvironment, read through the desktop window's property named by the
// decimal process id. Value gives Empty for a missing key or when nothing is
// published; the typed readers give the console's defaults.
namespace Env {
vb::Variant Value(std::string_view key);
int32_t AppType();                 // 2 when absent
std::string AppName();             // "TEV零售版" when empty
bool ISBranch();                   // False when absent
bool SVCardShareType();            // False when absent
bool ICClosed();                   // True when absent
bool InitClosed();                 // True when absent
}  // namespace Env

// The program folder without a trailing separator, and the page's picture
// folders below it, with a trailing separator.
std::string ProgramFolder();
std::string SkinFolder();         // Graphics/SkinFile/
std::string MainFormFolder();     // Graphics/MainForm/

}  // namespace console::page
