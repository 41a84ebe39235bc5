// The help viewers the console started, known by process id and start time
// (so that a recycled process id never leads to another program).
#include "console/page/helpviewer.h"

#include <signal.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "platform/ui/msgbox.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"
#include "platform/win/channel.h"
#include "platform/win/shell.h"

namespace console::page {

namespace {

struct Viewer {
    long pid;
    unsigned long long started;
};

std::vector<Viewer>& Viewers() {
    static std::vector<Viewer> v;
    return v;
}

// The start time of a running process (field 22 of its stat), 0 when it
// does not run.
unsigned long long StartTime(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!in || !std::getline(in, stat)) return 0;
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(stat.substr(close + 2));
    std::string f;
    char state = 0;
    fields >> state;
    if (state == 'Z' || state == 'X') return 0;
    for (int i = 4; i <= 22 && fields >> f; ++i)
        if (i == 22) return std::stoull(f);
    return 0;
}

}  // namespace

void StartHelpViewer(const std::string& commandLine) {
    const long pid = long(win::Shell(commandLine, 1));
    if (const unsigned long long started = pid > 0 ? StartTime(pid) : 0) Viewers().push_back({pid, started});
}

int CloseHelpViewers() {
    int closed = 0;
    for (const Viewer& v : Viewers()) {
        if (StartTime(v.pid) != v.started) continue;   // ended already
        if (::kill(pid_t(v.pid), SIGTERM) == 0) ++closed;
    }
    Viewers().clear();
    return closed;
}

std::string JoinHelpTopic(const std::string& file, const std::string& topic) {
    std::string t = vb::Trim(topic);
    size_t skip = 0;
    while (skip < t.size() && (t[skip] == ':' || t[skip] == '/')) ++skip;
    t.erase(0, skip);
    return t.empty() ? file : file + "::/" + t;
}

namespace {
// The manual is a help file of the Windows edition that this system does
// not ship: where it is not installed, the user is told that the manual is
// not available here, not which file was looked for.
constexpr const char* kNoManual = "帮助手册在此 Linux 系统上不可用。";

// The help file of a target as the user finds it on disk.
std::string ShownFile(const std::string& fileAndTopic) {
    std::string shown = fileAndTopic.substr(0, fileAndTopic.find("::"));
    for (char& c : shown)
        if (c == '\\') c = '/';
    return shown;
}
}  // namespace

bool HelpFileInstalled(const std::string& fileAndTopic) {
    const std::string file = fileAndTopic.substr(0, fileAndTopic.find("::"));
    if (ui::MessageHelper::FileExists(file)) return true;
    ui::MsgBox(kNoManual, ui::vbInformation, "信息提示");
    return false;
}

void OpenHelp(const std::string& fileAndTopic) {
    if (!HelpFileInstalled(fileAndTopic)) return;
    const vb::Error e = vb::TryRun([&] { StartHelpViewer("hh.exe " + fileAndTopic); });
    if (e.Number() != 0)
        ui::MsgBox("无法打开帮助文件：" + ShownFile(fileAndTopic) + "。请确认已安装帮助查看程序。", ui::vbInformation,
                   "信息提示");
}

void OpenAddress(const std::string& address, const char* source) {
    if (win::ShellExecute(0, "open", address, "", "", win::SW_SHOWNORMAL) <= 32)
        vb::Raise(vb::errInvalidProcedureCall, source, "无法打开网址：" + address);
}

}  // namespace console::page
