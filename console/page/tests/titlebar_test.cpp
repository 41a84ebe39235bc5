// The title bar: its stretched picture and layout, the buttons' hover
// pictures, help (topic, help file, the console's own help viewer only) and
// the web-site link.
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QThread>
#include <QWidget>

#include <signal.h>

#include <cstdlib>
#include <fstream>

#include "cmake/testenv/eventwait.h"
#include "console/callfunc.h"
#include "console/page/pictures.h"
#include "page_fixture.h"
#include "platform/ui/picture.h"

using namespace pagetest;

namespace {

// A program that records its arguments (one per line) in a file of the
// folder named after its process id, then waits as a viewer does. The file
// is written under another name and renamed, so a reader never finds it
// half written; files of an earlier run of the same test are removed first.
std::string RecordingProgram(const std::string& name, bool stay) {
    QDir dir(QString::fromStdString(TempDir()));
    for (const QString& f : dir.entryList({QString::fromStdString(name) + "-*.args"})) dir.remove(f);
    const std::string path = TempDir() + "/" + name;
    const std::string args = TempDir() + "/" + name + "-$$";
    std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << args << ".tmp\" && mv \"" << args << ".tmp\" \""
                        << args << ".args\"\n" << (stay ? "exec sleep 30\n" : "");
    QFile::setPermissions(QString::fromStdString(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The argument files written by the program so far, by process id.
std::map<long, std::vector<std::string>> Recorded(const std::string& name, size_t atLeast, int waitMs = 2000) {
    std::map<long, std::vector<std::string>> out;
    for (int waited = 0; waited <= waitMs; waited += 20) {
        out.clear();
        const QStringList files = QDir(QString::fromStdString(TempDir())).entryList({QString::fromStdString(name) + "-*.args"});
        for (const QString& f : files) {
            const long pid = f.mid(int(name.size()) + 1).chopped(5).toLong();
            std::ifstream in(TempDir() + "/" + f.toStdString());
            std::vector<std::string> args;
            for (std::string line; std::getline(in, line);) args.push_back(line);
            out[pid] = args;
        }
        if (out.size() >= atLeast) break;
        ui::test::Process(20);
    }
    return out;
}

// Lets the page's position timer look at the pointer: events are processed
// until the timer has ticked twice since the call, or has stopped, however
// loaded the machine.
class Ticks {
public:
    explicit Ticks(ui::Timer& timer) : timer_(timer) {
        ui::Event<> inner = timer.TimerEvent;
        timer.TimerEvent = [this, inner] {
            ++count_;
            inner();
        };
    }
    void Settle() {
        const int from = count_;
        do ui::test::Process(10);
        while (timer_.Enabled() && count_ < from + 2);
    }
private:
    ui::Timer& timer_;
    int count_ = 0;
};

bool Runs(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) return false;
    const size_t close = stat.rfind(')');
    return close != std::string::npos && stat.size() > close + 2 && stat[close + 2] != 'Z';
}

bool Ends(long pid) {
    return qel::test::WaitUntil([&] { return !Runs(pid); }, [] { QThread::msleep(20); });
}

class Env {
public:
    Env(const char* name, const std::string& value) : name_(name) { setenv(name, value.c_str(), 1); }
    ~Env() { unsetenv(name_); }
private:
    const char* name_;
};

QImage ImageOf(const ui::PicturePtr& p) { return p ? p->Pixmap().toImage().convertToFormat(QImage::Format_ARGB32) : QImage(); }
QImage FileImage(const std::string& name) {
    return ImageOf(ui::LoadPicture(ProgramFolder() + "/Graphics/SkinFile/" + name));
}

}  // namespace

TEST_F(PageTest, TheTitleBarStretchesItsPictureAndPlacesItsParts) {
    ShowPage();
    QWidget* bar = page->picTitle->widget();
    const int W = bar->width();
    ASSERT_GT(W, 1100);
    ASSERT_EQ(bar->height(), 120);
    const QImage shown = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage title = console::page::TitlePicture().convertToFormat(QImage::Format_RGB32);
    const int y = 10;   // clear of the buttons and the search box
    EXPECT_EQ(shown.pixel(100, y), title.pixel(100, y));
    EXPECT_EQ(shown.pixel(600, y), title.pixel(510, y));
    EXPECT_EQ(shown.pixel(W - 250, y), title.pixel(1024 - 250, y));
    EXPECT_EQ(shown.pixel(W - 1, y), title.pixel(1023, y));

    // The corner picture at the lower right, the web-site button 10 pixels
    // from the right edge and 25 from the top, help 5 pixels to its left.
    EXPECT_EQ(page->picTop->widget()->geometry(), QRect(W - 180, 68, 180, 52));
    EXPECT_EQ(page->imgFunc(1)->widget()->geometry(), QRect(W - 72, 25, 62, 22));
    EXPECT_EQ(page->imgFunc(0)->widget()->geometry(), QRect(W - 72 - 5 - 46, 25, 46, 22));
    ui::test::Screenshot(bar, "title-bar");
}

TEST_F(PageTest, ATitleBarNotWiderThanItsPictureShowsItUnstretched) {
    main->Width(ui::PixelsToTwipsX(900));
    ShowPage();
    QWidget* bar = page->picTitle->widget();
    const int W = bar->width();
    ASSERT_LE(W, 1024);
    const QImage shown = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage title = console::page::TitlePicture().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.pixel(W - 1, 10), title.pixel(W - 1, 10));
    EXPECT_EQ(shown.pixel(600, 10), title.pixel(600, 10));
}

TEST_F(PageTest, AButtonShowsItsHoverPictureWhileThePointerRestsOnIt) {
    ShowPage();
    ui::Image& help = *page->imgFunc(0);
    const QImage normal = ImageOf(help.Picture());
    auto moveOver = [&](ui::Image& button) { button.Fire(button.MouseMove, "MouseMove", 0, 0, 1.0f, 1.0f); };
    Ticks ticks(*page->trCheckPosition);
    auto pointerAt = [&](ui::Image& button, QPoint inButton) {
        QCursor::setPos(button.widget()->mapToGlobal(inButton));
        ticks.Settle();
    };

    // The pointer leaves before a tick sees it: no swap, the timer keeps going.
    moveOver(help);
    pointerAt(help, QPoint(-40, 60));
    EXPECT_EQ(ImageOf(help.Picture()), normal);
    EXPECT_TRUE(page->trCheckPosition->Enabled());

    pointerAt(help, QPoint(20, 10));
    EXPECT_EQ(ImageOf(help.Picture()), FileImage("ShowHelp2.GIF"));
    pointerAt(help, QPoint(46, 22));   // the edges count as inside
    EXPECT_EQ(ImageOf(help.Picture()), FileImage("ShowHelp2.GIF"));
    pointerAt(help, QPoint(20, 60));
    EXPECT_EQ(ImageOf(help.Picture()), FileImage("ShowHelp1.GIF"));
    EXPECT_FALSE(page->trCheckPosition->Enabled());

    // Straight from one button onto the other: the first keeps its hover
    // picture, only the second is followed.
    ui::Image& link = *page->imgFunc(1);
    moveOver(help);
    pointerAt(help, QPoint(20, 10));
    moveOver(link);
    pointerAt(link, QPoint(20, 10));
    EXPECT_EQ(ImageOf(help.Picture()), FileImage("ShowHelp2.GIF"));
    EXPECT_EQ(ImageOf(link.Picture()), FileImage("TevLink2.GIF"));
    pointerAt(link, QPoint(20, 60));
    EXPECT_EQ(ImageOf(link.Picture()), FileImage("TevLink1.GIF"));
    EXPECT_EQ(ImageOf(help.Picture()), FileImage("ShowHelp2.GIF"));
    EXPECT_FALSE(page->trCheckPosition->Enabled());
}

TEST_F(PageTest, AMissingOrBrokenHoverPictureLeavesTheButtonAsItIs) {
    ShowPage();
    Ticks ticks(*page->trCheckPosition);
    const QString skin = QString::fromStdString(ProgramFolder()) + "/Graphics/SkinFile/";
    ASSERT_TRUE(QFile::rename(skin + "TevLink2.GIF", skin + "TevLink2.keep"));
    ui::Image& link = *page->imgFunc(1);
    const QImage normal = ImageOf(link.Picture());
    link.Fire(link.MouseMove, "MouseMove", 0, 0, 1.0f, 1.0f);
    QCursor::setPos(link.widget()->mapToGlobal(QPoint(10, 10)));
    ticks.Settle();
    EXPECT_EQ(ImageOf(link.Picture()), normal);
    // The state moved on: leaving restores the normal picture and stops the timer.
    QCursor::setPos(link.widget()->mapToGlobal(QPoint(10, 80)));
    ticks.Settle();
    EXPECT_FALSE(page->trCheckPosition->Enabled());

    // A file that is no picture is passed over the same way.
    {
        QFile broken(skin + "TevLink2.GIF");
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
    }
    const QImage restored = ImageOf(link.Picture());
    EXPECT_EQ(restored, FileImage("TevLink1.GIF"));
    link.Fire(link.MouseMove, "MouseMove", 0, 0, 1.0f, 1.0f);
    QCursor::setPos(link.widget()->mapToGlobal(QPoint(10, 10)));
    ticks.Settle();
    EXPECT_EQ(ImageOf(link.Picture()), restored);
    QCursor::setPos(link.widget()->mapToGlobal(QPoint(10, 80)));
    ticks.Settle();
    EXPECT_FALSE(page->trCheckPosition->Enabled());
    QFile::remove(skin + "TevLink2.GIF");
    ASSERT_TRUE(QFile::rename(skin + "TevLink2.keep", skin + "TevLink2.GIF"));

    std::string missing = "nothing.gif", present = "ShowHelp1.GIF";
    EXPECT_FALSE(page->LoadGraphic(missing));
    ASSERT_TRUE(page->LoadGraphic(present));
    EXPECT_EQ(page->LoadGraphic(present)->Pixmap().size(), QSize(46, 22));
}

TEST_F(PageTest, TheHelpTopicFollowsThePagesState) {
    Exec("update t_MF_SubModule set FHelpFile=' TEVV11.chm ' where FModuleID=2");
    ShowPage();
    EXPECT_EQ(page->GetHelpFile(), "TEVRetail.chm");
    ClickItem("SubFunction", *Panel("SubFunction").View()->Items()->Item("CG_Order"));
    EXPECT_EQ(page->GetHelpFile(), "TEVRetail.chm采购订单.htm");
    ASSERT_TRUE(GuardOver());
    ClickItem("Report", *Panel("Report").View()->Items()->Item(2));
    EXPECT_EQ(page->GetHelpFile(), "TEVRetail.chm采购单查询表.htm");
    // A module with its own help file gets its page there.
    ClickModule("库存管理");
    EXPECT_EQ(ModuleItem("库存管理").Data()->Item("FHelpTitle").Str(), "::/库存管理.htm");
    EXPECT_EQ(page->GetHelpFile(), " TEVV11.chm ::/库存管理.htm");
    Panel("Remark").View()->Items()->Item(1)->Active(true);
    EXPECT_EQ(page->GetHelpFile(), " TEVV11.chm 库存业务说明.htm");
}

TEST_F(PageTest, HelpOpensTheConsolesHelpFileAndClosesOnlyItsOwnViewers) {
    const Env command("QEL_HELP_COMMAND", RecordingProgram("viewer", true) + " %f %t");
    for (const char* name : {"/TEVRetail.chm", "/TEVRetailB.chm"}) std::ofstream(ProgramFolder() + name);
    ShowPage();
    // A program of someone else and a window of another kind stay.
    qint64 other = 0;
    ASSERT_TRUE(QProcess::startDetached("sleep", {"30"}, {}, &other));
    QWidget foreign;
    foreign.setWindowTitle("记事本");
    foreign.show();
    QWidget ownHelp;
    ownHelp.setWindowTitle("OrvaneTEV零售版联机帮助 - 采购管理");
    ownHelp.show();

    int key = 112, shift = 0;
    page->RaiseKeyDown(key, shift);
    EXPECT_EQ(key, 0);
    auto first = Recorded("viewer", 1);
    ASSERT_EQ(first.size(), 1u);
    const long viewer = first.begin()->first;
    EXPECT_EQ(first.begin()->second, (std::vector<std::string>{ProgramFolder() + "/TEVRetail.chm", ""}));
    EXPECT_FALSE(ownHelp.isVisible());   // closed before the viewer started
    EXPECT_TRUE(foreign.isVisible());

    // Help on a function: the viewer before is closed, the other program runs on.
    ClickItem("SubFunction", *Panel("SubFunction").View()->Items()->Item("CG_Order"));
    std::string action = "ShowHelp", title;
    page->ActionTool(&action, nullptr, &title);
    EXPECT_EQ(title, "TEVRetail.chm采购订单.htm");
    auto second = Recorded("viewer", 2);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_TRUE(Ends(viewer));
    EXPECT_TRUE(Runs(long(other)));
    long next = 0;
    for (const auto& [pid, args] : second)
        if (pid != viewer) {
            next = pid;
            EXPECT_EQ(args, (std::vector<std::string>{ProgramFolder() + "/TEVRetail.chm", "/采购订单.htm"}));
        }

    // At a branch the branch's help file; a given title is used as it is.
    env->Set("ISBranch", true);
    action = "ShowHelp";
    title = "TEVV11.chm::/库存管理.htm";
    page->ActionTool(&action, nullptr, &title);
    auto third = Recorded("viewer", 3);
    ASSERT_EQ(third.size(), 3u);
    EXPECT_TRUE(Ends(next));
    for (const auto& [pid, args] : third)
        if (pid != viewer && pid != next) {
            EXPECT_EQ(args, (std::vector<std::string>{ProgramFolder() + "/TEVRetailB.chm", "/库存管理.htm"}));
            ::kill(pid_t(pid), SIGTERM);
        }
    ::kill(pid_t(other), SIGTERM);
}

TEST_F(PageTest, TheLinkOpensTheWebSiteAndOtherActionsDoNothing) {
    const Env open("QEL_OPEN_COMMAND", RecordingProgram("opener", false));
    ShowPage();
    ui::test::Click(*page->imgFunc(1));
    auto opened = Recorded("opener", 1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.begin()->second, (std::vector<std::string>{console::CallFunc::kTevLink}));

    for (std::string action : {"ShowTip", "", "Unknown"}) {
        std::string title;
        page->ActionTool(&action, nullptr, &title);
        EXPECT_EQ(title, "");
    }
    page->ActionTool();
    EXPECT_EQ(Recorded("opener", 2, 300).size(), 1u);
}

TEST_F(PageTest, ALinkThatCannotOpenIsShown) {
    const Env open("QEL_OPEN_COMMAND", TempDir() + "/no-such-opener");
    ShowPage();
    ui::test::Script script;
    ui::script::OnMsgBox("无法打开网址", ui::vbOK);
    std::string action = "TevLink";
    page->ActionTool(&action);
}

// Help that cannot open says why: without the help file (which this system
// does not ship) the manual is not available here and no viewer starts; a
// help file that is there and that no viewer opens is named.
TEST_F(PageTest, HelpThatCannotOpenSaysWhy) {
    const std::string file = ProgramFolder() + "/TEVRetail.chm";
    const struct {
        bool installed;
        std::string viewer, text;
    } cases[] = {
        {false, RecordingProgram("absent-viewer", false), "帮助手册在此 Linux 系统上不可用。"},
        {true, TempDir() + "/no-such-viewer", "无法打开帮助文件：" + file},
    };
    ShowPage();
    for (const auto& c : cases) {
        ui::test::Script script;
        const Env command("QEL_HELP_COMMAND", c.viewer + " %f %t");
        if (c.installed) std::ofstream{file};
        else QFile::remove(QString::fromStdString(file));
        ui::script::OnMsgBox(c.text, ui::vbOK);
        std::string action = "ShowHelp", title;
        page->ActionTool(&action, nullptr, &title);
        ASSERT_EQ(ui::script::Messages().size(), 1u) << c.text;
        EXPECT_EQ(ui::script::Messages()[0].text.rfind(c.text, 0), 0u) << ui::script::Messages()[0].text;
        EXPECT_EQ(ui::script::Messages()[0].title, "信息提示");
    }
    EXPECT_TRUE(Recorded("absent-viewer", 1, 300).empty());
}
