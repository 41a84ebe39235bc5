// The about window offscreen: its size from the background picture, the
// version line from the registry and the platform control file, the display
// scale on the text lines only, the picture buttons' hover table, closing,
// dragging and the system-information program.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QProcess>
#include <QWidget>
#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>

#include "about/about.h"
#include "about/frmabouttev.h"
#include "about/tests/formloader.h"
#include "cmake/testenv/eventwait.h"
#include "console/callfunc.h"
#include "console/tevpublic.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/picture.h"
#include "platform/ui/tests/harness.h"
#include "platform/win/registry.h"

namespace about::test {
namespace {

using console::test::EnvGuard;
using com::Variant;
namespace TEVPublic = console::TEVPublic;

// The background picture's size, as the build draws it: 588 x 260 pixels.
constexpr int kPicWidth = 588 * 15, kPicHeight = 260 * 15;

class AboutBox : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        FormLoader();
        TEVPublic::InitAppEnvironment(2);
        key_ = TEVPublic::GetRegKeyPath();
        win::RegDeleteKey(win::Hive::LocalMachine, key_);
        win::RegSetValue(win::Hive::LocalMachine, key_, "Path", win::RegValue::Sz(Dir()));
        win::RegSetValue(win::Hive::LocalMachine, key_, "Version", win::RegValue::Sz("4.2.0.1"));
    }
    void TearDown() override {
        if (form_ && form_->IsLoaded()) form_->Unload();
        TEVPublic::ReleaseAppEnvironment();
    }
    std::string Dir() const { return dir_.path().toStdString(); }
    void WriteBackground() {
        QDir().mkpath(dir_.path() + "/Graphics/BMP");
        QImage img(588, 260, QImage::Format_RGB32);
        img.fill(Qt::darkBlue);
        ASSERT_TRUE(img.save(dir_.path() + "/Graphics/BMP/about.jpg", "JPG"));
    }
    frmAboutTEV& Load() {
        form_ = com::New<frmAboutTEV>();
        form_->Load();
        return *form_;
    }

    QTemporaryDir dir_;
    std::string key_;
    com::Ptr<frmAboutTEV> form_;
};

TEST_F(AboutBox, TheClientAreaIsThePictureOrTheDesignSizeWithoutOne) {
    WriteBackground();
    frmAboutTEV& f = Load();
    f.Show();
    ui::test::Process();
    EXPECT_EQ(f.ScaleWidth(), kPicWidth);
    EXPECT_EQ(f.ScaleHeight(), kPicHeight);
    ASSERT_TRUE(f.imgMain->Picture());
    EXPECT_FALSE(f.imgMain->Picture()->IsEmpty());
    // Both lines start at 212/588 of the width, plus 450 twips.
    const int x = kPicWidth * 212 / 588 + 450;
    EXPECT_EQ(f.lblPUT1->Left(), x);
    EXPECT_EQ(f.lblPUT1->Top(), 2340);
    EXPECT_EQ(f.lblVersion->Top(), 2720);
    EXPECT_FALSE(f.lblPUT->Visible());
    EXPECT_EQ(f.lblPUT->Caption(), "TEV零售版  FOR Windows 2000/XP/2003");
    // The buttons sit 495 twips above the bottom, at their fixed places.
    for (auto [img, left] : {std::pair{f.imgClose.get(), 6375}, {f.imgSys.get(), 5040}, {f.imgWeb.get(), 3810}}) {
        EXPECT_EQ(img->Left(), left);
        EXPECT_EQ(img->Top(), kPicHeight - 495);
        EXPECT_EQ(img->Width(), 1185);
        EXPECT_EQ(img->Height(), 315);
        ASSERT_TRUE(img->Picture());
        EXPECT_EQ(img->Picture()->Pixmap().width(), 79);
        EXPECT_EQ(img->Picture()->Pixmap().height(), 21);
    }
    ui::test::Screenshot(f, "about");
    f.Unload();

    QFile::remove(dir_.path() + "/Graphics/BMP/about.jpg");
    frmAboutTEV& bare = Load();
    // Whole pixels: within one pixel (15 twips) of the design size.
    EXPECT_NEAR(bare.ScaleWidth(), 5508, 15);
    EXPECT_NEAR(bare.ScaleHeight(), 2772, 15);
    EXPECT_TRUE(!bare.imgMain->Picture() || bare.imgMain->Picture()->IsEmpty());
}

TEST_F(AboutBox, TheVersionLineReadsTheRegistryAndThePlatformControlFile) {
    QTemporaryDir common;
    EnvGuard env("CommonProgramFiles", common.path().toStdString());
    EXPECT_EQ(Load().lblVersion->Caption(), "版本：4.2.0.1");   // no control file: no platform part
    form_->Unload();

    QDir().mkpath(common.path() + "/Orvane");
    { std::ofstream(common.path().toStdString() + "/Orvane/TEV_QOLF.ocx") << "x"; }
    EXPECT_EQ(Load().lblVersion->Caption(), "版本：4.2.0.1 （应用平台版本：V1.0.1218）");
    form_->Unload();

    // A file without version information shows "N/A" in its place.
    { std::ofstream(Dir() + "/plain.ocx") << "x"; }
    EXPECT_EQ(form_->GetFileVersion(Dir() + "/plain.ocx"), "N/A");
    EXPECT_EQ(form_->GetFileVersion(common.path().toStdString() + "/Orvane/TEV_QOLF.ocx"), "1.0.1218");

    // No value at all: "版本：" alone; a DWORD value as its decimal number.
    EnvGuard none("CommonProgramFiles", "");
    win::RegDeleteValue(win::Hive::LocalMachine, key_, "Version");
    EXPECT_EQ(Load().lblVersion->Caption(), "版本：");
    form_->Unload();
    win::RegSetValue(win::Hive::LocalMachine, key_, "Version", win::RegValue::Dword(0x105));
    EXPECT_EQ(Load().lblVersion->Caption(), "版本：261");
}

TEST_F(AboutBox, GetKeyValueReadsTextAndNumbersAndFailsCleanly) {
    frmAboutTEV& f = Load();
    const Variant hklm = Variant::Long(int32_t(0x80000002u));
    std::string v = "old";
    EXPECT_TRUE(f.GetKeyValue(hklm, key_, "Version", v));
    EXPECT_EQ(v, "4.2.0.1");
    win::RegSetValue(win::Hive::LocalMachine, key_, "Big", win::RegValue::Dword(0x7FFFFFFF));
    EXPECT_TRUE(f.GetKeyValue(hklm, key_, "Big", v));
    EXPECT_EQ(v, "2147483647");
    // Another type leaves the text as it was, and still succeeds.
    win::RegSetValue(win::Hive::LocalMachine, key_, "Bin", win::RegValue::Binary({1, 2}));
    v = "kept";
    EXPECT_TRUE(f.GetKeyValue(hklm, key_, "Bin", v));
    EXPECT_EQ(v, "kept");
    EXPECT_FALSE(f.GetKeyValue(hklm, key_, "Missing", v));
    EXPECT_EQ(v, "");
    v = "x";
    EXPECT_FALSE(f.GetKeyValue(hklm, "SOFTWARE\\NoSuchKey", "Version", v));
    EXPECT_EQ(v, "");
}

TEST_F(AboutBox, AtOneHundredTwentyDotsPerInchOnlyTheTextLinesScale) {
    WriteBackground();
    EnvGuard dpi("QEL_LOGICAL_DPI", "120");
    frmAboutTEV& f = Load();
    const int x = kPicWidth * 212 / 588 + 450;
    // Design widths of the lines, scaled once.
    EXPECT_EQ(f.lblPUT1->Left(), int(x * 0.8));
    EXPECT_EQ(f.lblPUT1->Top(), int(2340 * 0.8));
    EXPECT_EQ(f.lblPUT1->Width(), int(4800 * 0.8));
    EXPECT_EQ(f.lblVersion->Left(), int(x * 0.8));
    EXPECT_EQ(f.lblVersion->Top(), int(2720 * 0.8));
    EXPECT_EQ(f.lblVersion->Width(), int(4800 * 0.8));
    EXPECT_EQ(f.imgClose->Left(), 6375);
    EXPECT_EQ(f.imgSys->Left(), 5040);
    EXPECT_EQ(f.imgWeb->Left(), 3810);
    EXPECT_EQ(f.imgClose->Top(), kPicHeight - 495);
}

// The pictures each button shows, compared by object: a reload makes a new one.
struct Shown {
    ui::Picture *close, *sys, *web;
    explicit Shown(frmAboutTEV& f)
        : close(f.imgClose->Picture().get()), sys(f.imgSys->Picture().get()), web(f.imgWeb->Picture().get()) {}
};

// A button without a picture fails the test here rather than crash it.
QImage Image(ui::Image& img) {
    if (!img.Picture()) {
        ADD_FAILURE() << "the button shows no picture";
        return QImage();
    }
    return img.Picture()->Pixmap().toImage();
}

TEST_F(AboutBox, PointerMovesReloadPicturesOnlyWhenTheButtonChanges) {
    frmAboutTEV& f = Load();
    f.Show();
    const QImage closeNormal = Image(*f.imgClose), sysNormal = Image(*f.imgSys), webNormal = Image(*f.imgWeb);

    f.imgClose->Fire(f.imgClose->MouseMove, "MouseMove", 0, 0, 10.f, 10.f);
    EXPECT_EQ(f.HoverState(), 3);
    EXPECT_NE(Image(*f.imgClose), closeNormal);   // CLOSE2_
    const Shown onClose(f);
    f.imgClose->Fire(f.imgClose->MouseMove, "MouseMove", 0, 0, 30.f, 12.f);
    const Shown stillOnClose(f);
    EXPECT_EQ(stillOnClose.close, onClose.close);
    EXPECT_EQ(stillOnClose.sys, onClose.sys);
    EXPECT_EQ(stillOnClose.web, onClose.web);

    // From close to system information: all three set once.
    f.imgSys->Fire(f.imgSys->MouseMove, "MouseMove", 0, 0, 5.f, 5.f);
    EXPECT_EQ(f.HoverState(), 2);
    const Shown onSys(f);
    EXPECT_NE(onSys.close, onClose.close);
    EXPECT_NE(onSys.sys, onClose.sys);
    EXPECT_NE(onSys.web, onClose.web);
    EXPECT_EQ(Image(*f.imgClose), closeNormal);
    EXPECT_NE(Image(*f.imgSys), sysNormal);
    EXPECT_EQ(Image(*f.imgWeb), webNormal);

    f.imgWeb->Fire(f.imgWeb->MouseMove, "MouseMove", 0, 0, 5.f, 5.f);
    EXPECT_EQ(f.HoverState(), 1);
    EXPECT_NE(Image(*f.imgWeb), webNormal);
    EXPECT_EQ(Image(*f.imgSys), sysNormal);

    // Pressed and released.
    f.imgWeb->Fire(f.imgWeb->MouseDown, "MouseDown", 1, 0, 5.f, 5.f);
    const QImage webPressed = Image(*f.imgWeb);
    EXPECT_NE(webPressed, webNormal);
    f.imgWeb->Fire(f.imgWeb->MouseUp, "MouseUp", 1, 0, 5.f, 5.f);
    EXPECT_EQ(Image(*f.imgWeb), webNormal);

    // Back over the window itself (where the picture is out of the way):
    // all normal, state 0.
    f.imgMain->Visible(false);
    QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.clientWidget(), &move);
    EXPECT_EQ(f.HoverState(), 0);
    EXPECT_EQ(Image(*f.imgClose), closeNormal);
    EXPECT_EQ(Image(*f.imgSys), sysNormal);
    EXPECT_EQ(Image(*f.imgWeb), webNormal);
}

TEST_F(AboutBox, ClicksOnTheCloseButtonOrThePictureCloseTheWindow) {
    for (int road = 0; road < 4; ++road) {
        SCOPED_TRACE(road);
        frmAboutTEV& f = Load();
        f.Show();
        ui::test::Process();
        switch (road) {
            case 0: ui::test::Click(*f.imgClose); break;
            case 1: f.imgMain->Fire(f.imgMain->Click, "Click"); break;
            case 2: f.imgMain->Fire(f.imgMain->DblClick, "DblClick"); break;
            case 3: {
                f.imgMain->Visible(false);
                QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                                Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(f.clientWidget(), &dbl);
                break;
            }
        }
        ui::test::Process();
        EXPECT_FALSE(f.IsLoaded());
    }
}

class MovingAbout : public frmAboutTEV {
public:
    int moves = 0;
protected:
    void StartSystemMove() override { ++moves; }
};

TEST_F(AboutBox, APressOnTheWindowItselfAsksTheWindowSystemToMoveIt) {
    auto f = com::New<MovingAbout>();
    f->Show();
    ui::test::Process();
    // The window's own area: where no control lies.
    f->imgMain->Visible(false);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(f->clientWidget(), &press);
    EXPECT_EQ(f->moves, 1);
    EXPECT_TRUE(f->IsLoaded());
    // A press on a button is the button's own.
    f->imgSys->Fire(f->imgSys->MouseDown, "MouseDown", 1, 0, 1.f, 1.f);
    EXPECT_EQ(f->moves, 1);
    f->Unload();
}

TEST_F(AboutBox, SystemInformationStartsTheProgramOrSaysItIsUnavailable) {
    // A program named MsInfo32 on the search path records that it ran.
    QTemporaryDir bin;
    const std::string marker = bin.path().toStdString() + "/ran";
    const std::string program = bin.path().toStdString() + "/MsInfo32";
    {
        std::ofstream p(program);
        p << "#!/bin/sh\necho started > '" << marker << "'\n";
    }
    QFile::setPermissions(QString::fromStdString(program), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const char* path = std::getenv("PATH");
    EnvGuard searchPath("PATH", bin.path().toStdString() + ":" + (path ? path : ""));

    // "SharedFilesDir" without the program under it: MsInfo32.exe by the search path.
    QTemporaryDir shared;
    win::RegSetValue(win::Hive::LocalMachine, "Software\\Microsoft\\Shared Tools", "SharedFilesDir",
                     win::RegValue::Sz(shared.path().toStdString()));
    frmAboutTEV& f = Load();
    f.Show();
    f.StartSysInfo();
    EXPECT_TRUE(qel::test::WaitUntil([&] { return QFileInfo::exists(QString::fromStdString(marker)); },
                                     [] { ui::test::Process(20); }));

    // A program under it that cannot start: the message, and the box stays open.
    QDir().mkpath(shared.path() + "/MsInfo");
    { std::ofstream(shared.path().toStdString() + "/MsInfo/MsInfo32.exe") << "not a program"; }
    ui::test::Script script;
    ui::script::OnMsgBox("System information is unavailable at this time.", ui::vbOK);
    ui::test::Click(*f.imgSys);
    ui::test::Process();
    ASSERT_FALSE(ui::script::Messages().empty());
    EXPECT_EQ(ui::script::Messages().back().title, "Orvane提示");
    EXPECT_TRUE(f.IsLoaded());
    win::RegDeleteKey(win::Hive::LocalMachine, "Software\\Microsoft\\Shared Tools");
}

TEST_F(AboutBox, TheWebSiteButtonSaysWhenNoBrowserOpensTheSite) {
    EnvGuard opener("QEL_OPEN_COMMAND", "/nonexistent/browser");
    frmAboutTEV& f = Load();
    f.Show();
    ui::test::Script script;
    ui::script::OnMsgBox(std::string("无法打开网址：") + console::CallFunc::kTevLink, ui::vbOK);
    ui::test::Click(*f.imgWeb);
    ui::test::Process();
    ASSERT_EQ(ui::script::Messages().size(), 1u);
    EXPECT_EQ(ui::script::Messages()[0].text, std::string("无法打开网址：") + console::CallFunc::kTevLink);
    EXPECT_TRUE(f.IsLoaded());
}

TEST_F(AboutBox, ShowOpensTheWindowModallyAndShowDWAboutShowsNothing) {
    WriteBackground();
    auto about = com::New<About>();
    int shown = 0;
    ui::script::OnModal("frmAboutTEV", [&](ui::Form& f) {
        ++shown;
        auto& box = dynamic_cast<frmAboutTEV&>(f);
        EXPECT_EQ(box.ThisApp.IsObject() && !box.ThisApp.IsNothing(), true);
        ui::test::Click(*box.imgClose);
    });
    auto app = console::test::Serve("Test.App");
    app->Returns("Path", Variant(Dir()));
    about->Show(Variant(com::Ptr<com::Object>(app)));
    EXPECT_EQ(shown, 1);
    about->ShowDWAbout(Variant());
    com::Variant late{com::Ptr<com::Object>(about)};
    com::Call(late, "ShowDWAbout", Variant::Nothing());
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(ui::script::Unused().empty());
}

// What an installer writes: the program folder the about box reads its
// background picture from.
TEST_F(AboutBox, InstallationValuesNameTheProgramFolder) {
    win::RegDeleteKey(win::Hive::LocalMachine, key_);
    QProcess p;
    p.start(QStringLiteral(INSTINFO), {});
    ASSERT_TRUE(p.waitForFinished(-1));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    auto path = win::RegQueryValue(win::Hive::LocalMachine, key_, "Path");
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(QFileInfo(QString::fromStdString(path->ToString())).canonicalFilePath().toStdString(),
              QFileInfo(QStringLiteral(INSTINFO)).canonicalPath().toStdString());
    EXPECT_EQ(TEVPublic::GetInstallPath(3), path->ToString() + "\\");
}

}  // namespace
}  // namespace about::test
