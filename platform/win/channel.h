#pragma once
// The local channel between the user's own processes of the system, over Qt
// local sockets in a folder only the user can enter. Every connection's
// peer is checked to run as the same user; others are refused.
//
// It carries what Windows carried between processes for the system:
// - one instance per program and user (App.PrevInstance);
// - the top-level windows the system's processes register by title, so that
//   a second start finds the first one's main window and brings it to the
//   front maximised (FindWindow, SetForegroundWindow, ShowWindow);
// - class objects that a process started with "-Embedding" serves to the
//   user's other programs: each client gets its own object of the class and
//   calls it by member name through a proxy.
//
// The serving side answers from its event loop (the user-interface thread);
// the calling side waits for the answer.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/com/factory.h"
#include "platform/com/object.h"
#include "platform/win/types.h"

namespace win {

// The user's channel folder: $QEL_CHANNEL_DIR, else qel-<uid> under
// $XDG_RUNTIME_DIR (or /tmp); created with access for the user alone. A
// folder that another user owns or can enter raises 70 (permission denied).
std::string ChannelDir();

// App.PrevInstance: True when another process of the user runs the program.
// Otherwise this process becomes the program's instance until it ends.
bool PrevInstance(std::string_view program);

// ShowWindow commands the system uses.
enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3, SW_RESTORE = 9 };

// What a registered window does when asked from this or another process.
struct WindowHooks {
    std::function<bool(int showCmd)> show;   // ShowWindow
    std::function<bool()> foreground;        // SetForegroundWindow
};

// Makes a top-level window known by its title to the user's processes of the
// system; the handle stays valid until UnregisterWindow. Serving other
// processes needs this thread's event loop.
HWND RegisterWindow(std::string_view title, WindowHooks hooks);
void SetWindowTitle(HWND hwnd, std::string_view title);
void UnregisterWindow(HWND hwnd);

// FindWindow: the registered window whose whole title matches (letter case
// ignored) in this process or another of the user's; the class name is not
// kept and not compared. 0 when there is none.
HWND FindWindow(std::string_view className, std::string_view title);
// Whether the handle names a registered window that is still there.
bool IsWindow(HWND hwnd);
bool SetForegroundWindow(HWND hwnd);
bool ShowWindow(HWND hwnd, int showCmd);

// Whether a command line asks the program to serve its class objects only
// ("-Embedding" anywhere, letter case ignored).
bool IsEmbeddingStart(std::string_view commandLine);

// Serves the class to the user's other programs: each client connection gets
// a new object from the factory, released when the client releases its
// proxy. whenUnused runs (from the event loop) each time the last client has
// gone, so that a process started only to serve can end. False when another
// process already serves the class.
bool RegisterClassObject(std::string_view progid, com::ClassFactory factory,
                         std::function<void()> whenUnused = nullptr);
void RevokeClassObject(std::string_view progid);

// A proxy of a new object of a class another process of the user serves;
// late-bound calls on it run in that process (by-reference arguments are
// written back; an error comes back with its number, source and
// description). Raises 429 naming the ProgID when no process serves it.
com::Ptr<com::Object> GetLocalServerObject(std::string_view progid, int timeoutMs = 5000);
// The same, first starting the server program with "-Embedding" when no
// process serves the class yet, and waiting up to timeoutMs for it.
com::Ptr<com::Object> CreateLocalServerObject(std::string_view progid, std::string_view serverProgram,
                                              int timeoutMs = 20000);

// Error number of a call whose serving process went away (RPC_E_DISCONNECTED).
constexpr int32_t kErrDisconnected = int32_t(0x80010108u);

namespace detail {
// The user id of a connected local socket's peer; -1 when it cannot be read.
long PeerUid(int socketFd);
}  // namespace detail

}  // namespace win
