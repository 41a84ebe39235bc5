#pragma once
// Small services the console's modules share: creating outside components
// by ProgID with one error convention, the program's command line, the nested
// wait cursor, the operation log, the window helpers, the cached ledger-data
// objects, the shut-down helpers and the log hooks.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/object.h"
#include "platform/vb/error.h"

class QWidget;

namespace console {

// The console's way of ending the process at once (VB's End): thrown, and
// caught by the program's entry, which then returns without the event loop.
struct ProgramEnd {
    int exitCode = 0;
};
[[noreturn]] void EndProgram(int exitCode = 0);

// Whether a step run with vb::TryRun raised.
bool Failed(const vb::Error& e);

namespace Publics {

// A new object of the class. When creation fails: nothing when raise is
// False; with raise True the creation error (same number and source) whose
// description has " - " and the ProgID appended.
com::Ptr<com::Object> CreateObjectSafe(std::string_view progid, bool raise);

// VB's Command: the program's arguments as one text, as the program was
// started (set once by the program's entry; tests set their own).
const std::string& Command();
void SetCommand(std::string commandLine);

// Nested wait-cursor requests: the hourglass shows while at least one is open.
void WaitCursorEnter();
void WaitCursorLeave();
int32_t WaitCursorCount();

// One entry of the account set's operation log, for the session's user.
// Never raises: a failure goes to the system log.
void WriteTransLog(const std::string& code, int16_t type, const std::string& text);

// The top-level window of the active window when that window belongs to the
// console's own thread, as a handle; 0 otherwise.
int32_t GetCurrentFrameWnd();
// The handle the console hands out for a window of its own.
int32_t WindowHandle(QWidget* w);
// Brings the window to the top and the foreground, restoring it when it is
// minimised; a modal dialog the window is waiting on comes to the front.
void BringWindowToFront(QWidget* w);

// Shut-down helpers: end the current user's client-cache processes; close
// the console's own offline-sync settings window (at most one per call).
void KillClientCacheProcess();
void CloseOfflineSyncWindow();

}  // namespace Publics

// Creating one shows the hourglass, destroying it ends its request.
class WaitCursor {
public:
    WaitCursor() { Publics::WaitCursorEnter(); }
    ~WaitCursor() { Publics::WaitCursorLeave(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The ledger-data object and its system profile, created on first use and
// kept until ReleaseSysObjects.
namespace SysObjects {
com::Variant GLData();
com::Variant SystemProfile();
void ReleaseSysObjects();
}  // namespace SysObjects

// Log hooks around the console's longer operations. The console installs no
// logger, so they write nothing.
namespace modZQLogMsg {
int32_t LogBegin(const std::string& name);
void LogInfo(int32_t handle, const std::string& text);
void LogEnd(int32_t handle, int32_t value);
}  // namespace modZQLogMsg

}  // namespace console
