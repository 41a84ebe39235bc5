#include "console/publics.h"

#include <syslog.h>

#include <QApplication>
#include <QMetaObject>
#include <QThread>
#include <QWidget>

#include "console/mmts.h"
#include "platform/com/factory.h"
#include "platform/ui/app.h"
#include "platform/vb/error.h"
#include "platform/win/process.h"

namespace console {

void EndProgram(int exitCode) { throw ProgramEnd{exitCode}; }

bool Failed(const vb::Error& e) { return e.Number() != 0 || !e.Description().empty(); }

namespace Publics {

namespace {
std::string g_command;
int32_t g_waitCount = 0;
constexpr const char* kOfflineSyncTitle = "离线数据自动同步参数设置";
}  // namespace

com::Ptr<com::Object> CreateObjectSafe(std::string_view progid, bool raise) {
    try {
        return com::CreateObject(progid);
    } catch (...) {
        if (!raise) return nullptr;
        vb::Error e = vb::CaughtError();
        throw vb::Error(e.Number(), e.Source(), e.Description() + " - " + std::string(progid));
    }
}

const std::string& Command() { return g_command; }
void SetCommand(std::string commandLine) { g_command = std::move(commandLine); }

void WaitCursorEnter() {
    ++g_waitCount;
    if (g_waitCount == 1) vb::TryRun([] { ui::Screen::MousePointer(11); });
}

void WaitCursorLeave() {
    --g_waitCount;
    if (g_waitCount == 0) vb::TryRun([] { ui::Screen::MousePointer(0); });
}

int32_t WaitCursorCount() { return g_waitCount; }

void WriteTransLog(const std::string& code, int16_t type, const std::string& text) {
    vb::Error e = vb::TryRun([&] {
        com::Variant log = com::Call(com::Variant(com::ObjectFactory()), "CreateObject", "QELMSystem.TransLog");
        com::Variant vCode = code, vType = com::Variant::Integer(type), vText = text;
        com::Call(log, "WriteLog", com::ByRef(vCode), com::ByRef(vType), com::ByRef(vText), MMTS::PropsString());
    });
    if (Failed(e))
        ::syslog(LOG_USER | LOG_WARNING, "QELMain: %s", e.Description().c_str());
}

int32_t WindowHandle(QWidget* w) { return w ? int32_t(w->window()->winId()) : 0; }

int32_t GetCurrentFrameWnd() {
    QWidget* w = QApplication::activeWindow();
    if (!w || w->thread() != QThread::currentThread()) return 0;
    while (w->parentWidget()) w = w->parentWidget();
    return WindowHandle(w);
}

void BringWindowToFront(QWidget* w) {
    if (!w) return;
    w = w->window();
    QWidget* popup = QApplication::activeModalWidget();
    if (w->isMinimized()) w->showNormal();
    w->raise();
    w->activateWindow();
    if (popup && popup != w) {
        popup->raise();
        popup->activateWindow();
    }
}

void KillClientCacheProcess() {
    vb::TryRun([] { win::TerminateProcessesByName("M8ClientCache.exe"); });
}

void CloseOfflineSyncWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // A closed window of ours stays as a hidden widget: only shown ones count.
        if (!w->isWindow() || !w->isVisible() || w->windowTitle() != QString::fromUtf8(kOfflineSyncTitle)) continue;
        if (QMetaObject::invokeMethod(w, "close", Qt::QueuedConnection)) return;
    }
}

}  // namespace Publics

namespace SysObjects {

namespace {
com::Variant g_glData;
com::Variant g_profile;
}  // namespace

com::Variant GLData() {
    if (!g_glData.IsObject() || g_glData.IsNothing()) g_glData = com::Variant(com::CreateObject("QELJOCGLView.GLData"));
    return g_glData;
}

com::Variant SystemProfile() {
    if (!g_profile.IsObject() || g_profile.IsNothing()) g_profile = com::Get(GLData(), "SystemProfile");
    return g_profile;
}

void ReleaseSysObjects() {
    g_profile = com::Variant();
    g_glData = com::Variant();
}

}  // namespace SysObjects

namespace modZQLogMsg {

int32_t LogBegin(const std::string&) { return 0; }
void LogInfo(int32_t, const std::string&) {}
void LogEnd(int32_t, int32_t) {}

}  // namespace modZQLogMsg

}  // namespace console
