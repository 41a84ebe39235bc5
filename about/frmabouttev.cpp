#include "about/frmabouttev.h"

#include <QWidget>
#include <QWindow>
#include <cstdlib>

#include "about/mdllanguage.h"
#include "about/respictures.h"
#include "console/callfunc.h"
#include "console/tevpublic.h"
#include "platform/com/names.h"
#include "platform/ui/app.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/picture.h"
#include "platform/vb/error.h"
#include "platform/win/fileversion.h"
#include "platform/win/registry.h"
#include "platform/win/shell.h"

namespace about {

using com::Variant;
namespace TEVPublic = console::TEVPublic;

namespace {

constexpr int32_t kHKeyLocalMachine = int32_t(0x80000002u);
constexpr int32_t kHKeyCurrentUser = int32_t(0x80000001u);
constexpr int32_t kHKeyClassesRoot = int32_t(0x80000000u);
// Size of the background picture's place when there is no picture.
constexpr int kDesignWidth = 5508, kDesignHeight = 2772;
constexpr int kButtonWidth = 1185, kButtonHeight = 315;

bool HiveOf(const Variant& root, win::Hive& hive) {
    switch (root.ToLong()) {
        case kHKeyLocalMachine: hive = win::Hive::LocalMachine; return true;
        case kHKeyCurrentUser: hive = win::Hive::CurrentUser; return true;
        case kHKeyClassesRoot: hive = win::Hive::ClassesRoot; return true;
        default: return false;
    }
}

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

}  // namespace

frmAboutTEV::frmAboutTEV() : Form("frmAboutTEV") {
    BorderStyle(ui::vbBSNone);
    ShowInTaskbar(false);
    StartUpPosition(ui::vbStartUpScreen);
    ClientSize(kDesignWidth, kDesignHeight);
    FontName("宋体");
    FontSize(9);

    imgMain = Add<ui::Image>("imgMain");
    imgMain->Move(0, 0, kDesignWidth, kDesignHeight);
    imgMain->Click = [this] { CloseForm(); };
    imgMain->DblClick = [this] { CloseForm(); };

    lblPUT1 = Add<ui::Label>("lblPUT1");
    lblPUT1->Caption("FOR 简体中文 Windows 2003/XP/Win7/Win2008");
    lblPUT1->Move(2400, 2340, 4800, 255);
    lblVersion = Add<ui::Label>("lblVersion");
    lblVersion->Caption("Version");
    lblVersion->Move(2400, 2720, 4800, 255);
    lblPUT = Add<ui::Label>("lblPUT");
    lblPUT->Move(2400, 1960, 4800, 255);
    for (ui::Label* l : {lblPUT1.get(), lblVersion.get(), lblPUT.get()}) {
        l->BackStyle(0);
        l->FontName("宋体");
        l->FontSize(9);
    }

    imgClose = Add<ui::Image>("imgClose");
    imgSys = Add<ui::Image>("imgSys");
    imgWeb = Add<ui::Image>("imgWeb");
    // The design pictures: a language without its own set keeps them.
    for (auto [img, name] : {std::pair{imgClose.get(), "CLOSE1_CHS"}, std::pair{imgSys.get(), "SYS1_CHS"},
                             std::pair{imgWeb.get(), "WEB1_CHS"}}) {
        img->Stretch(true);
        img->Picture(LoadResPicture(name));
    }
    imgClose->Move(6375, kDesignHeight - 495, kButtonWidth, kButtonHeight);
    imgSys->Move(5040, kDesignHeight - 495, kButtonWidth, kButtonHeight);
    imgWeb->Move(3810, kDesignHeight - 495, kButtonWidth, kButtonHeight);

    imgClose->MouseMove = [this](int, int, float, float) { SetHover(3, "SYS1_", "WEB1_", "CLOSE2_"); };
    imgSys->MouseMove = [this](int, int, float, float) { SetHover(2, "SYS2_", "WEB1_", "CLOSE1_"); };
    imgWeb->MouseMove = [this](int, int, float, float) { SetHover(1, "SYS1_", "WEB2_", "CLOSE1_"); };
    imgClose->MouseDown = [this](int, int, float, float) { ShowPicture(*imgClose, "CLOSE3_"); };
    imgSys->MouseDown = [this](int, int, float, float) { ShowPicture(*imgSys, "SYS3_"); };
    imgWeb->MouseDown = [this](int, int, float, float) { ShowPicture(*imgWeb, "WEB3_"); };
    imgClose->MouseUp = [this](int, int, float, float) { ShowPicture(*imgClose, "CLOSE1_"); };
    imgSys->MouseUp = [this](int, int, float, float) { ShowPicture(*imgSys, "SYS1_"); };
    imgWeb->MouseUp = [this](int, int, float, float) { ShowPicture(*imgWeb, "WEB1_"); };
    imgClose->Click = [this] {
        CloseForm();
        ShowPicture(*imgClose, "CLOSE1_");
    };
    imgSys->Click = [this] {
        ShowSysInfo();
        ShowPicture(*imgSys, "SYS1_");
    };
    imgWeb->Click = [this] {
        OpenWebSite();
        ShowPicture(*imgWeb, "WEB1_");
    };
}

void frmAboutTEV::Form_Load() {
    // Each step on its own: a failing one is passed over.
    vb::StepRunner run;
    run.Step([&] {
        // The installed edition's folder; a console started from its own
        // folder, without an installation record, has the picture there.
        std::string folder = TEVPublic::GetInstallPath(3);
        if (folder == "\\") folder = ui::App::Path() + "\\";
        const std::string file = folder + "Graphics\\BMP\\about.jpg";
        if (ui::MessageHelper::FileExists(file)) imgMain->Picture(ui::LoadPicture(file));
    });
    run.Step([&] {
        imgMain->Move(0, 0);
        Width(Width() - ScaleWidth() + imgMain->Width());
        Height(Height() - ScaleHeight() + imgMain->Height());
    });
    const int x = int(double(Width()) * 212 / 588 + 450);
    run.Step([&] {
        lblPUT1->Move(x, 2340);
        ScaleControl(*lblPUT1);
    });
    run.Step([&] {
        lblVersion->ForeColor(0);
        lblPUT->ForeColor(0);
    });
    run.Step([&] {
        lblVersion->Move(x, 2720);
        ScaleControl(*lblVersion);
    });
    run.Step([&] { lblPUT->Visible(false); });
    run.Step([&] {
        imgClose->Move(6375, Height() - 495, kButtonWidth, kButtonHeight);
        imgSys->Move(5040, imgClose->Top(), kButtonWidth, kButtonHeight);
        imgWeb->Move(3810, imgClose->Top(), kButtonWidth, kButtonHeight);
    });
    run.Step([&] {
        ShowPicture(*imgClose, "CLOSE1_");
        ShowPicture(*imgWeb, "WEB1_");
        ShowPicture(*imgSys, "SYS1_");
    });
    run.Step([&] {
        mdlLanguage::InitResLoader("");
        mdlLanguage::LoadFormStrings(Variant(com::Ptr<com::Object>(this)), Variant::Nothing());
    });
    run.Step([&] {
        std::string v;
        GetKeyValue(Variant::Long(kHKeyLocalMachine), TEVPublic::GetRegKeyPath(), "Version", v);
        lblVersion->Caption("版本：" + v);
    });
    run.Step([&] {
        const std::string f = Env("CommonProgramFiles") + "\\Orvane\\TEV_QOLF.ocx";
        if (ui::MessageHelper::FileExists(f))
            lblVersion->Caption(lblVersion->Caption() + " （" + mdlLanguage::LoadLangString("应用平台版本：") + "V" +
                                GetFileVersion(f) + "）");
    });
    run.Step([&] { lblPUT->Caption(TEVPublic::AppName() + "  FOR Windows 2000/XP/2003"); });
    // The window has no title bar; window lists and task switchers name it.
    run.Step([&] { Caption("关于" + TEVPublic::AppName()); });
}

void frmAboutTEV::ScaleControl(ui::Control& control) {
    vb::TryRun([&] {
        if (factor_ < 0.1) factor_ = TEVPublic::GetDpiFactor(0, true);
        control.Move(int(control.Left() * factor_), int(control.Top() * factor_), int(control.Width() * factor_));
    });
}

bool frmAboutTEV::GetKeyValue(const Variant& KeyRoot, const std::string& KeyName, const std::string& SubKeyRef,
                              std::string& KeyVal) {
    win::Hive hive;
    std::optional<win::RegValue> value;
    if (HiveOf(KeyRoot, hive)) vb::TryRun([&] { value = win::RegQueryValue(hive, KeyName, SubKeyRef); });
    if (!value) {
        KeyVal.clear();
        return false;
    }
    if (value->type == win::REG_SZ) {
        KeyVal = value->text;
        if (!KeyVal.empty() && KeyVal.back() == '\0') KeyVal.pop_back();
    } else if (value->type == win::REG_DWORD) {
        // The value's own number; read as hex digits without their leading
        // zeros it would come out wrong (0x105 as 21).
        KeyVal = std::to_string(int32_t(value->dword));
    }
    return true;
}

std::string frmAboutTEV::GetFileVersion(const std::string& file) {
    const auto v = win::GetFileVersionInfo(file);
    return v ? win::FileVersionText(*v) : "N/A";
}

void frmAboutTEV::StartSysInfo() {
    const vb::Error e = vb::TryRun([&] {
        std::string dir, program;
        if (GetKeyValue(Variant::Long(kHKeyLocalMachine), "Software\\Microsoft\\Shared Tools", "SharedFilesDir", dir) &&
            !dir.empty()) {
            program = dir;
            if (program.back() != '\\') program += "\\";
            program += "MsInfo\\MsInfo32.exe";
            if (!ui::MessageHelper::FileExists(program)) program.clear();
        }
        if (program.empty()) program = "MsInfo32.exe";
        win::Shell(program, 1);
    });
    if (e.Number() != 0 || !e.Description().empty())
        ui::MsgBox("System information is unavailable at this time.", ui::vbExclamation, "Orvane提示");
}

void frmAboutTEV::OpenWebSite() {
    std::string folder;
    vb::TryRun([&] {
        if (ThisApp.IsObject() && !ThisApp.IsNothing()) folder = com::Get(ThisApp, "Path").ToString();
    });
    // Without an application object the web site opens from the program folder.
    if (folder.empty()) folder = ui::App::Path();
    // A site no browser opens says so, as the console's own links do.
    if (win::ShellExecute(0, "", console::CallFunc::kTevLink, "", folder, 1) <= 32)
        ui::MsgBox(std::string("无法打开网址：") + console::CallFunc::kTevLink, ui::vbExclamation, "Orvane提示");
}

void frmAboutTEV::CloseForm() { Unload(); }
void frmAboutTEV::ShowSysInfo() { StartSysInfo(); }

void frmAboutTEV::ShowPicture(ui::Image& img, const std::string& name) {
    vb::TryRun([&] {
        if (ui::PicturePtr p = LoadResPicture(name + mdlLanguage::GetLanguageCode())) img.Picture(p);
    });
}

void frmAboutTEV::SetHover(int state, const char* sys, const char* web, const char* close) {
    if (hover_ == state) return;
    hover_ = state;
    ShowPicture(*imgSys, sys);
    ShowPicture(*imgWeb, web);
    ShowPicture(*imgClose, close);
}

void frmAboutTEV::Form_MouseMove(int, int, float, float) { SetHover(0, "SYS1_", "WEB1_", "CLOSE1_"); }
void frmAboutTEV::Form_Click() { CloseForm(); }
void frmAboutTEV::Form_DblClick() { CloseForm(); }
void frmAboutTEV::Form_MouseDown(int, int, float, float) { StartSystemMove(); }

void frmAboutTEV::StartSystemMove() {
    if (QWidget* w = widget()) {
        if (QWidget* top = w->window(); top && top->windowHandle()) {
            if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
            top->windowHandle()->startSystemMove();
        }
    }
}

}  // namespace about
