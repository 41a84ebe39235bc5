/*
 * Takes the process from its command line to a running event loop and out again. RunMain creates
 * the application and calls Main, which hands over to an earlier instance, registers the service
 * object, lets the updater run and then calls StartApp for the login and the main window. A start
 * that only serves skips the update and the login. Main's result decides whether the loop runs at
 * all; later the main window's watch or the departure of the last service client ends it. The
 * file-level flags carry this state between the steps, so their order matters.
 */
#include "console/mdlmain.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include "console/frmsub.h"
#include "console/mdimain.h"
#include "console/mdllanguage.h"
#include "console/mmts.h"
#include "console/publics.h"
#include "console/tevpublic.h"
#include "console/zqmainservice.h"
#include "platform/com/factory.h"
#include "platform/trellis/dictionary.h"
#include "platform/trellis/helpers.h"
#include "platform/ui/app.h"
#include "platform/ui/form.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/waitnote.h"
#include "platform/vb/convert.h"
#include "platform/vb/strings.h"
#include "platform/vb/error.h"
#include "platform/win/channel.h"
#include "platform/win/station.h"

namespace console {

using com::Variant;

namespace {

// Set at the end of StartApp; until then Main treats the start as not achieved, and a serving
// process may end with its last client.
bool g_appStarted = false;
bool g_embedding = false;
bool g_inLoop = false;   // the program's event loop runs (not a test's)
MdlMain::OleBusySettings g_busy;

constexpr const char* kZQESC = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\UDA\\ZQESC";
constexpr const char* kPrompt = "信息提示";

void EndLoop() {
    // Outside RunMain's own exec call this does nothing, so a loop run by someone else is not
    // stopped.
    if (g_inLoop) QCoreApplication::quit();
}

// The start error message: no window is open, so the process ends after it.
void StartErrorMessage(const vb::Error& e) {
    ui::MsgBox(ui::MessageHelper::ErrorWords(e).first, ui::vbExclamation | ui::vbOKOnly, win::GetACP() == 936 ? kPrompt : "Orvane Prompt");
}

// Keeps the main window known to the user's other processes by the title a
// second instance looks for, and ends the event loop once the window is
// unloaded.
class MainWindowWatch : public QObject {
public:
    // The widget becomes the QObject parent, so the watch is deleted together with the window and
    // needs no other owner.
    explicit MainWindowWatch(QWidget* w) : QObject(w), window_(w) {
        // The registered handlers hold a guarded pointer: once the widget is gone they return
        // false instead of touching it.
        QPointer<QWidget> guard(w);
        handle_ = win::RegisterWindow(MdlMain::kMainWindowTitle,
                                      {[guard](int cmd) {
                                           if (!guard) return false;
                                           switch (cmd) {
                                               case win::SW_HIDE: guard->hide(); break;
                                               case win::SW_SHOWMINIMIZED: guard->showMinimized(); break;
                                               case win::SW_SHOWMAXIMIZED: guard->showMaximized(); break;
                                               default: guard->showNormal(); break;
                                           }
                                           return true;
                                       },
                                       [guard] {
                                           if (!guard) return false;
                                           Publics::BringWindowToFront(guard);
                                           return true;
                                       }});
        w->installEventFilter(this);
    }
    ~MainWindowWatch() override { Release(); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // A hide alone is not the end, as another process may request SW_HIDE; only when
        // MainWindow() is already null has the window been unloaded.
        if (o == window_ && e->type() == QEvent::Hide && !MainWindow()) {
            Release();
            EndLoop();
        }
        // The event is only observed; returning false lets the window handle it as usual.
        return false;
    }

private:
    void Release() {
        if (handle_) win::UnregisterWindow(handle_);
        // Zeroing the handle makes a second call harmless: the destructor calls Release again
        // after the hide has already done so.
        handle_ = 0;
    }
    QWidget* window_;
    win::HWND handle_ = 0;
};

void ShowMainWindow() {
    ShowMDIMain();
    // Without a loaded main window there is nothing to watch, and no title is registered.
    if (ui::MDIForm* main = MainWindow()) new MainWindowWatch(main->widget());
}

// Serves the service object to this process's components by its ProgID and
// to the user's other programs over the service channel.
void ServeClassObject() {
    com::ClassFactory factory = [] { return com::Ptr<com::Object>(com::New<ZQMainService>()); };
    com::RegisterClass(MdlMain::kServiceProgID, factory);
    win::RegisterClassObject(MdlMain::kServiceProgID, factory, [] {
        // A process started only to serve ends with its last client.
        if (g_embedding && !g_appStarted) EndLoop();
    });
}

}  // namespace

int RunMain(int argc, char** argv) {
    ui::App::UseChineseLocale();
    QApplication app(argc, argv);
    // The process ends with the main window, not with the last window closed.
    QApplication::setQuitOnLastWindowClosed(false);
    ui::ShowDataWaits();
    std::string command;
    // Joins the arguments after the program name with single blanks: "-a" and "b" become "-a b".
    for (int i = 1; i < argc; ++i) {
        if (i > 1) command += ' ';
        command += argv[i];
    }
    Publics::SetCommand(command);

    int code = 0;
    try {
        // An End result skips the loop, and the process goes straight to its clean-up.
        if (MdlMain::Main() != MdlMain::MainResult::End) {
            g_inLoop = true;
            code = QApplication::exec();
            g_inLoop = false;
        }
    } catch (const ProgramEnd& end) {
        code = end.exitCode;
    }
    // Runs after a normal end and after a ProgramEnd alike, while the QApplication still exists;
    // widgets must not outlive it.
    ui::ReleaseForms();
    return code;
}

namespace MdlMain {

bool AppStarted() { return g_appStarted; }
const OleBusySettings& OleBusy() { return g_busy; }

MainResult Main() {
    try {
        // Comes before the class object is registered, so a second instance never offers the
        // service. It brings the first window forward if it can be found, and ends either way.
        if (win::PrevInstance("QELMain")) {
            vb::TryRun([] {
                const win::HWND h = win::FindWindow("", kMainWindowTitle);
                if (h) {
                    win::SetForegroundWindow(h);
                    win::ShowWindow(h, win::SW_SHOWMAXIMIZED);
                }
            });
            return MainResult::End;
        }
        ServeClassObject();
        // Checked after the registration, which a serving start needs, and before the update and
        // login, which it must not show.
        if (win::IsEmbeddingStart(Publics::Command())) {
            g_embedding = true;
            return MainResult::Serving;
        }
        {
            Variant update(com::CreateObject("TEVApAutoUpdate.Update"));
            com::Let(update, "PropsString", std::string("ProductID=") + kProductID + ";ProductVersion=" + kProductVersion);
            // True from the updater ends this process before any login.
            if (com::Call(update, "AppUpdate", ui::App::Path() + kProgramFile, kUpdateIni, false).ToBool())
                return MainResult::End;
        }
        StartApp(nullptr);
        // StartApp returns without setting the flag when the registry cannot be written or the
        // branch check says no; no loop is started then.
        return g_appStarted ? MainResult::Running : MainResult::End;
    } catch (const ProgramEnd&) {
        // Passed on to RunMain, which takes the exit code from it; the handler below would show a
        // deliberate end as a start error.
        throw;
    } catch (...) {
        StartErrorMessage(vb::CaughtError());
        return MainResult::End;
    }
}

void StartApp(const com::Ptr<trellis::Dictionary>& loginInfo) {
    SetOleBusyTexts();
    PreloadComponents();
    // Sub-applications asking the service object for a window get frmSub.
    InstallSubHostWindow();
    // With login data from a calling program the start goes on without this message, even if the
    // probe write failed.
    if (!CanWriteRegistry() && !loginInfo) {
        ui::MsgBox("注册表权限不够，请参考安装目录的帮助文件进行权限配置。", ui::vbCritical | ui::vbOKOnly, kPrompt);
        return;
    }
    TEVPublic::InitAppEnvironment(0);
    TEVPublic::BranchType(TEVPublic::RegReadString(TEVPublic::GetRegKeyPath(), "BranchType"));
    if (loginInfo)
        LoginWithoutDialog(loginInfo);
    else
        LoginWithDialog();
    // Builds the loader afresh and asks for the language again, replacing whatever was cached
    // before the login.
    mdlLanguage::InitResLoader("");

    // From here on a failing step does not stop the start.
    bool show = false;
    // show stays false if the check fails, so no main window opens.
    vb::TryRun([&] { show = CheckBranchInit(); });
    if (!show) return;
    vb::TryRun(ShowMainWindow);
    g_appStarted = true;
}

void SetOleBusyTexts() {
    ui::App::Title(kAppTitle);
    g_busy.requestPendingTitle = kPrompt;
    g_busy.requestPendingText = "组件正在调用服务器......";
    g_busy.serverBusyTitle = g_busy.requestPendingTitle;
    g_busy.serverBusyText = "程序组件正在调用服务器，请稍候......";
    g_busy.requestPendingTimeout = 50000;
    // Both timeouts are in milliseconds: 50000 is 50 seconds.
    g_busy.serverBusyTimeout = 50000;
}

void PreloadComponents() {
    for (const char* progid : {"Trellis.Dictionary", "QELVBF.ZQF", "M8ResLoader.Loader"})
        Publics::CreateObjectSafe(progid, true);
}

// Finds out by trying: it writes a small setting and takes any error as missing rights. The value
// stays in the registry.
bool CanWriteRegistry() {
    const vb::Error e = vb::TryRun([] { trellis::SaveSetting("UDA", "QELLogin", "RegVoke", "1"); });
    return !Failed(e);
}

void LoginWithDialog() {
    // A login that does not succeed ends the program with exit code 0, not with an error message.
    if (!MMTS::Login(true, false)) EndProgram(0);
    trellis::RegWriteValue(kZQESC, "Setup", "0");
}

void LoginWithoutDialog(const com::Ptr<trellis::Dictionary>& loginInfo) {
    Variant login(com::Call(Variant(com::GlobalObject()), "CreateObject", "QELLogin.NoUILogin", "", true));
    try {
        // AcctID is read without a default, while a missing user name or password becomes an empty
        // string.
        const Variant acctID = loginInfo->Item("AcctID");
        const std::string user = loginInfo->GetValue("Username", "").ToString();
        const std::string password = loginInfo->GetValue("Password", "").ToString();
        const int32_t status = com::Call(login, "Login", "super", "", acctID, user, password).ToLong();
        const std::string acctName = com::Get(login, "AcctName").ToString();
        const std::string props = com::Get(login, "PropsString").ToString();
        const int32_t closed = com::Get(login, "AcctClosed").ToLong();
        // A login that was not granted enters nothing: the caller learns why.
        if (status <= 0 || props.empty())
            vb::Raise(vb::errInvalidProcedureCall, "QELMain.MdlMain",
                      "登录账套失败（登录状态 " + std::to_string(status) + "），无法进入系统。");
        // The session data is published only after the status and props check, so a refused login
        // leaves the published data unchanged.
        MMTS::PublishProps(props, acctID.ToLong(), status, acctName, closed);
        login = Variant();
        MMTS::SessionAcctID(acctID.ToLong());
    } catch (...) {
        // Lets go of the login object before the error travels on to the caller.
        login = Variant();
        throw;
    }
}

// True means the main window may open. A non-branch passes at once, and so does a branch whose
// TransferInitFlag is not 0; with is_branch "1" and the flag "0", InitBranch decides. Any error
// leaves false.
bool CheckBranchInit() {
    bool result = false;
    vb::TryRun([&] {
        const Variant profile = com::Call(Variant(com::ObjectFactory()), "CreateObject", "QELJOSBase.SystemProfile");
        const std::string props = MMTS::PropsString();
        if (vb::Val(com::Call(profile, "GetProfile", props, "IC", "is_branch")) != 1) {
            result = true;
            // Leaves only the lambda; the function then returns the result set above.
            return;
        }
        if (vb::Val(com::Call(profile, "GetProfile", props, "IC", "TransferInitFlag")) != 0) {
            result = true;
            return;
        }
        const Variant login(Publics::CreateObjectSafe("QELLogin.clsLogin", true));
        result = com::Call(login, "InitBranch", props).ToBool();
    });
    return result;
}

// 0 also stands for a failed query; the helpers below likewise answer false or an empty name
// instead of raising.
int32_t GetSessionID() {
    int32_t id = 0;
    vb::TryRun([&] { id = int32_t(win::GetSessionId()); });
    return id;
}

bool IsRemoteSession() {
    bool remote = false;
    vb::TryRun([&] { remote = win::IsRemoteSession(); });
    return remote;
}

std::string GetComputerNameUpper() {
    std::string name;
    vb::TryRun([&] { name = vb::UCase(win::GetComputerName()); });
    return name;
}

std::string GetComputerNameVar() { return GetComputerNameUpper(); }

std::string GetStationName() {
    // The session number keeps several remote sessions on one computer apart: "pc01" in session 3
    // gives "PC01[3]", at the console just "PC01".
    if (IsRemoteSession()) return GetComputerNameUpper() + "[" + std::to_string(GetSessionID()) + "]";
    return GetComputerNameUpper();
}

std::string GetAppServerName() {
    // The station reaches its account sets directly: no application server
    // is configured, which the server query reports as no name.
    return {};
}

// g_inLoop is left alone, because it belongs to RunMain's loop and not to the start.
void ResetStart() {
    g_appStarted = false;
    g_embedding = false;
}

}  // namespace MdlMain
}  // namespace console
