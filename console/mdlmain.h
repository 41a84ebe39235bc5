#pragma once
// Where the console begins: the start procedure Main (one instance, the
// component-server start, the online update) and StartApp, which takes the
// console from nothing to a shown main window. StartApp is also the entry the
// service object uses when another program enters a console that has not
// started yet. The module also holds the station helpers.
#include <cstdint>
#include <string>

#include "platform/com/object.h"

namespace trellis { class Dictionary; }

namespace console {

// The program's entry: creates the application, runs Main and, when the
// console started (or serves its class object), the event loop.
int RunMain(int argc, char** argv);

namespace MdlMain {

inline constexpr const char* kProductID = "R7R008R001";
inline constexpr const char* kProductVersion = "4.2";
inline constexpr const char* kUpdateIni = "tev_retail_stan\\R7R008R001\\update.ini";
inline constexpr const char* kProgramFile = "\\QELMain.exe";
// The title by which a second instance finds the first one's main window.
inline constexpr const char* kMainWindowTitle = "OrvaneTEV零售版 - [主界面]";
inline constexpr const char* kAppTitle = "TEV主控台";
inline constexpr const char* kServiceProgID = "QELMain.ZQMainService";

// True once StartApp has shown the main window.
bool AppStarted();

// How Main left the process.
enum class MainResult {
    End,        // nothing runs: end the process
    Running,    // the main window is shown: run the event loop
    Serving,    // started with -Embedding: serve the service object
};
MainResult Main();

// Takes the console to its main window; with a login dictionary ("AcctID",
// "Username", "Password") the login runs without a dialog.
void StartApp(const com::Ptr<trellis::Dictionary>& loginInfo);

// The busy texts of outgoing calls to other programs' objects.
struct OleBusySettings {
    std::string requestPendingTitle, requestPendingText;
    std::string serverBusyTitle, serverBusyText;
    int requestPendingTimeout = 0, serverBusyTimeout = 0;   // ms
};
const OleBusySettings& OleBusy();

void SetOleBusyTexts();
void PreloadComponents();
bool CanWriteRegistry();
void LoginWithDialog();
void LoginWithoutDialog(const com::Ptr<trellis::Dictionary>& loginInfo);
bool CheckBranchInit();

int32_t GetSessionID();
bool IsRemoteSession();
std::string GetComputerNameUpper();
std::string GetStationName();
std::string GetComputerNameVar();
std::string GetAppServerName();

// Forgets that the console started, as a process that has not started yet;
// for a new start in the same process.
void ResetStart();

}  // namespace MdlMain
}  // namespace console
