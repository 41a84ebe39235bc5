// The help and link commands of the main window: the help file in the help
// viewer, the tips program, the about box, the product's web links, and
// starting the helper programs of the program folder or the system folder.
#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <vector>

#include "console/callfunc.h"
#include "console/page/helpviewer.h"
#include "console/publics.h"
#include "console/mdllanguage.h"
#include "console/tevpublic.h"
#include "platform/com/factory.h"
#include "platform/ui/app.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"
#include "platform/win/channel.h"
#include "platform/win/shell.h"
#include "platform/win/station.h"

namespace console::CallFunc {

using com::Args;
using com::Variant;

namespace {

constexpr const char* kHelpWindowCaption = "OrvaneTEV零售版联机帮助";

// The console's application object as the about box reads it.
class Application : public com::Object {
    COM_DECLARE_MEMBERS(Application)
};

const com::Members* Application::GetMembers() const {
    static const com::Members m = com::MakeMembers<Application>({
        {"Path", com::PropGet, [](Application&, Args&) -> Variant { return ui::App::Path(); }},
        {"EXEName", com::PropGet, [](Application&, Args&) -> Variant { return ui::App::EXEName(); }},
        {"Title", com::PropGet, [](Application&, Args&) -> Variant { return ui::App::Title(); }},
    });
    return &m;
}

// The tips program (the learning centre) is a program of the Windows
// edition: where it is not installed, the user is told that the learning
// centre is not available here, not which file was looked for.
constexpr const char* kNoLearningCentre = "学习中心在此 Linux 系统上不可用。";

void ShowTips() {
    const std::string program = ui::App::Path() + "\\TEVHelp\\TEVRetail.exe";
    const vb::Error e = vb::TryRun([&] { win::Shell(program, 1); });
    if (Failed(e)) vb::Raise(e.Number() ? e.Number() : vb::errFileNotFound, e.Source(), kNoLearningCentre);
}

}  // namespace

void DoShellAction(const std::string& action, Variant& context) {
    vb::Error e = vb::TryRun([&] {
        if (action == "ShowAbout") ShowAbout();
        else if (action == "ShowTip") ShowTips();
        else if (action == "ShowHelp") ShowHelp(context);
        else if (action == "TevLink") page::OpenAddress(kTevLink, "QELMain.CallFunc");
        else if (action == "Tev_OnLine") page::OpenAddress(kTevOnline, "QELMain.CallFunc");
        else if (action == "Felmar") page::OpenAddress(kFelmarLink, "QELMain.CallFunc");
    });
    if (Failed(e)) ui::MessageHelper::ShowText(ui::MessageHelper::ErrorWords(e).first);
}

void ShowHelp(const Variant& context) {
    vb::TryRun([&] {
        const std::string file = TEVPublic::ISBranch() ? "TEVRetailB.chm" : "TEVRetail.chm";
        const std::string topic = context.IsObject() && !context.IsNothing() ? context("HelpFile").Str() : std::string();
        ui::DoEvents();
        CloseHelpWindows();
        const std::string target = page::JoinHelpTopic(ui::App::Path() + "\\" + file, topic);
        page::OpenHelp(target);
    });
}

void ShowAbout() {
    Variant about(com::CreateObject("QELAboutLib.About"));
    com::Call(about, "Show", Variant(com::New<Application>()));
}

bool CloseHelpWindows(const std::string& captionPart) {
    // The console's own help windows: other programs' windows are theirs.
    const QString caption = QString::fromStdString(captionPart.empty() ? std::string(kHelpWindowCaption) : captionPart);
    // Closing lets events run, which may end other windows of the list.
    std::vector<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) windows.emplace_back(w);
    for (const QPointer<QWidget>& w : windows) {
        if (!w || !w->isWindow() || !w->isVisible()) continue;
        const QString title = w->windowTitle().left(256);
        if (!title.isEmpty() && title.contains(caption)) {
            w->close();
            ui::DoEvents();
        }
    }
    ui::DoEvents();
    return true;
}

std::string GetSystemDir() {
    std::string dir;
    vb::TryRun([&] {
        dir = win::SystemDir();
        EnsureTrailingBackslash(dir);
    });
    return dir;
}

void EnsureTrailingBackslash(std::string& path) {
    if (path.empty() || path.back() != '\\') path += '\\';
}

void RunExternalTool(const std::string& name) {
    std::string program;
    if (vb::InStr(vb::LCase(name), "[system]") != 0) program = GetSystemDir() + vb::Mid(name, 9);
    else program = ui::App::Path() + "\\" + name;
    const vb::Error e = vb::TryRun([&] { win::Shell(program, 1); });
    if (e.Number() == vb::errFileNotFound)
        ui::MsgBox(mdlLanguage::LoadLangString("系统没有检测到安装文件，请确认是否已经安装!"), ui::vbInformation,
                   mdlLanguage::LoadLangString("信息提示"));
}

}  // namespace console::CallFunc
