// Help -> About in the console's main window after a login: the real about
// component opens its window modally, and closing it returns to the console.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QWidget>

#include "platform/ui/controls.h"
#include "platform/win/registry.h"
#include "console/tests/mainwin_fixture.h"

namespace console::test {
namespace {

class AboutFromTheConsole : public MainWindowTest {};

TEST_F(AboutFromTheConsole, HelpAboutOpensTheBoxAndClosingItReturnsToTheConsole) {
    ui::test::Script script;
    // What the installer wrote: the program folder (with the background
    // picture) and the version.
    const std::string key = TEVPublic::GetRegKeyPath();
    win::RegSetValue(win::Hive::LocalMachine, key, "Path", win::RegValue::Sz(ui::App::Path()));
    win::RegSetValue(win::Hive::LocalMachine, key, "Version", win::RegValue::Sz("4.2.0.1"));
    Open();
    std::string version;
    ui::script::OnModal("frmAboutTEV", [&](ui::Form& f) {
        auto* label = dynamic_cast<ui::Label*>(f.FindControl("lblVersion"));
        ui::Control* close = f.FindControl("imgClose");
        ASSERT_TRUE(label && close);
        version = label->Caption();
        ui::test::Screenshot(f, "about_from_console");
        ui::test::Click(*close);
    });
    ui::bars::Tool* tool = ToolOf("mnuHelp", "About");
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(main_->Bar->ClickTool(tool));
    ui::test::Process();
    EXPECT_EQ(version, "版本：4.2.0.1");
    EXPECT_TRUE(main_->IsLoaded());
    EXPECT_TRUE(main_->Visible());
}

// The console started from its own folder, without an installation record:
// the box still shows the background picture the build put there, its whole
// client area is that picture, every text line stands whole and clear of
// the buttons, and window lists name it in words.
TEST_F(AboutFromTheConsole, TheBoxIsThePictureWithItsTextsClearOfTheButtons) {
    ui::test::Script script;
    win::RegDeleteKey(win::Hive::LocalMachine, TEVPublic::GetRegKeyPath());
    const QImage picture(QString::fromStdString(ui::App::Path() + "/Graphics/BMP/about.jpg"));
    ASSERT_FALSE(picture.isNull()) << "the build puts the picture in the program folder";
    Open();
    bool shown = false;
    ui::script::OnModal("frmAboutTEV", [&](ui::Form& f) {
        shown = true;
        QWidget* w = f.widget();
        ui::test::Process();
        EXPECT_EQ(w->windowTitle().toStdString(), "关于" + TEVPublic::AppName());
        EXPECT_EQ(f.Caption(), "关于" + TEVPublic::AppName());
        EXPECT_EQ(ui::TwipsToPixelsX(f.ScaleWidth()), picture.width());
        EXPECT_EQ(ui::TwipsToPixelsY(f.ScaleHeight()), picture.height());
        const QImage grabbed = ui::test::Grab(f).convertToFormat(QImage::Format_RGB32);
        ui::test::Screenshot(f, "about_box");
        const QRect client(QPoint(0, 0), picture.size());
        // Where each text and button stands, in pixels of the window.
        std::vector<QRect> buttons, texts;
        for (const char* name : {"imgClose", "imgSys", "imgWeb"}) {
            QWidget* b = f.FindControl(name)->widget();
            ASSERT_TRUE(b->isVisible()) << name;
            buttons.push_back(QRect(b->mapTo(w, QPoint(0, 0)), b->size()));
            EXPECT_TRUE(client.contains(buttons.back())) << name << " lies wholly in the window";
        }
        for (const char* name : {"lblPUT1", "lblVersion"}) {
            auto* label = dynamic_cast<ui::Label*>(f.FindControl(name));
            ASSERT_NE(label, nullptr);
            QWidget* l = label->widget();
            const QFontMetrics fm(l->font());
            const QString text = QString::fromStdString(label->Caption());
            ASSERT_FALSE(text.isEmpty()) << name;
            const QRect box(l->mapTo(w, QPoint(0, 0)), QSize(fm.horizontalAdvance(text), fm.height()));
            texts.push_back(box);
            EXPECT_LE(box.width(), l->width()) << name << " is cut: " << text.toStdString();
            EXPECT_TRUE(client.contains(box)) << name << " runs out of the window";
            for (const QRect& b : buttons) EXPECT_FALSE(box.intersects(b)) << name << " overlaps a button";
        }
        // Every pixel away from the texts and buttons is the picture's.
        int compared = 0, differing = 0;
        for (int y = 0; y < picture.height(); y += 3)
            for (int x = 0; x < picture.width(); x += 3) {
                const QPoint at(x, y);
                bool covered = false;
                for (const QRect& r : buttons) covered = covered || r.adjusted(-1, -1, 1, 1).contains(at);
                for (const QRect& r : texts) covered = covered || r.adjusted(-2, -2, 2, 2).contains(at);
                if (covered) continue;
                ++compared;
                const QColor a = grabbed.pixelColor(at), b = picture.pixelColor(at);
                if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 12)
                    ++differing;
            }
        EXPECT_GT(compared, picture.width() * picture.height() / 12);
        EXPECT_EQ(differing, 0) << "of " << compared << " pixels";
        ui::test::Click(*f.FindControl("imgClose"));
    });
    ASSERT_TRUE(main_->Bar->ClickTool(ToolOf("mnuHelp", "About")));
    ui::test::Process();
    EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace console::test
