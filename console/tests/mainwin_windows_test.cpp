// The real main window as a new user meets it: the menu bar after a function
// opened from a menu and from the console page, the window arrangement, the
// children's icons, the console page at the window's least size, the window
// menu's list of the open windows, and help
// without a help file. The test program has a program folder of its own
// without help files.
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "console/callfunc.h"
#include "console/frmsub.h"
#include "console/page/frmmainconsole.h"
#include "console/tests/fakes.h"
#include "console/tests/mainwin_fixture.h"
#include "console/zqmainservice.h"
#include "platform/ui/interaction.h"
#include "platform/ui/mdi.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/platframe/platframe.h"

namespace console::test {
namespace {

class MainWindowAsAUserMeetsIt : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        InstallSubHostWindow();
    }
    void CloseFunctionWindows() {
        for (const ui::FormPtr& f : ui::Forms())
            if (dynamic_cast<frmSub*>(f.get())) f->Unload();
        ui::test::Process();
    }
    // The captions the menu bar shows, in order.
    std::vector<std::string> MenuBar() {
        std::vector<std::string> shown;
        for (const auto& t : main_->Bar->GetBands()->Item("Menu")->GetTools()->items())
            if (t->Visible()) shown.push_back(t->Caption());
        return shown;
    }
    frmMainConsole& Page() {
        for (const ui::FormPtr& f : ui::Forms())
            if (auto* p = dynamic_cast<frmMainConsole*>(f.get())) return *p;
        throw std::runtime_error("no console page");
    }
    ui::frame::ViewItem* PageItem(const char* panel, const std::string& caption) {
        for (const auto& it : Page().dfConsole->Item(panel)->View()->Items()->items())
            if (it->Caption() == caption) return it.get();
        return nullptr;
    }
    ui::bars::Tool* MenuTool(const char* band, const std::string& caption) {
        for (const auto& t : main_->Bar->GetBands()->Item(band)->GetTools()->items())
            if (t->Caption() == caption) return t.get();
        return nullptr;
    }
    std::vector<QMdiSubWindow*> Children() {
        std::vector<QMdiSubWindow*> out;
        for (QMdiSubWindow* s : main_->widget()->findChild<QMdiArea*>()->subWindowList(QMdiArea::CreationOrder))
            if (s->isVisible()) out.push_back(s);
        return out;
    }
    // Opens a demo function as the function runner does.
    void OpenFunction(int funcID, const std::string& name, const std::string& param) {
        auto params = trellis::Dictionary::New();
        params->Set("FUNCID", funcID);
        params->Set("FFuncName", name);
        params->Set("FClassParam", param);
        com::Variant dct(params);
        CallFunc::GetMainService()->DoCallFunc("QELDemo.BizApp", dct);
        ui::test::Process();
    }
};

TEST_F(MainWindowAsAUserMeetsIt, AFunctionFromAMenuOrFromThePageLeavesTheSameMenuBar) {
    ui::test::Script script;
    Open();
    const std::vector<std::string> own = MenuBar();
    ASSERT_EQ(std::count(own.begin(), own.end(), "功能(&F)"), 1);

    // From the system menu.
    ui::bars::Tool* user = MenuTool("mnuSystem", "用户管理");
    ASSERT_NE(user, nullptr);
    ASSERT_TRUE(main_->Bar->ClickTool(user));
    ui::test::Process();
    const std::vector<std::string> fromMenu = MenuBar();
    ui::test::Screenshot(*main_, "user-management-from-the-menu");
    CloseFunctionWindows();
    EXPECT_EQ(MenuBar(), own);

    // From the console page: the system module's function.
    ui::frame::ViewItem* module = PageItem("MainFunction", "系统管理");
    ASSERT_NE(module, nullptr);
    module->Selected(true);
    Page().dfConsole->RaiseEvent("ItemClick", com::Variant(static_cast<com::Object*>(Page().dfConsole->Item("MainFunction"))),
                                 com::Variant(static_cast<com::Object*>(module)));
    ui::test::Process();
    ui::frame::ViewItem* item = PageItem("SubFunction", "用户管理");
    ASSERT_NE(item, nullptr);
    CallFunc::RunFuncItem(com::Variant(static_cast<com::Object*>(item)));
    ui::test::Process();
    const std::vector<std::string> fromPage = MenuBar();
    ui::test::Screenshot(*main_, "user-management-from-the-page");

    EXPECT_EQ(fromMenu, fromPage);
    EXPECT_EQ(std::count(fromMenu.begin(), fromMenu.end(), "功能(&F)"), 1);
    CloseFunctionWindows();
    EXPECT_TRUE(ui::script::Unused().empty());
}

// 窗口 → 层叠, 水平平铺 and 垂直平铺 with the console page and two function
// windows open: the page stays maximised beneath them, whichever window was
// active, and the two function windows are arranged over it, each seen.
TEST_F(MainWindowAsAUserMeetsIt, ArrangingLeavesThePageMaximisedAndArrangesTheOtherWindows) {
    Open();
    main_->WindowState(ui::vbNormal);
    main_->Move(0, 0, ui::PixelsToTwipsX(1280), ui::PixelsToTwipsY(900));
    ui::test::Process();
    OpenFunction(1000018, "调价单", "EditPrice");
    OpenFunction(1000022, "采购订单", "CG_Order");
    QMdiArea* area = main_->widget()->findChild<QMdiArea*>();
    QMdiSubWindow* page = nullptr;
    std::vector<QMdiSubWindow*> others;
    for (QMdiSubWindow* s : Children())
        (s->windowTitle().contains(QStringLiteral("主控台")) ? page : others.emplace_back(s)) = s;
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(others.size(), 2u);
    // The window seen at a point of the work area.
    auto seenAt = [&](QPoint p) -> QMdiSubWindow* {
        for (QWidget* w = area->viewport()->childAt(p); w; w = w->parentWidget())
            if (auto* s = qobject_cast<QMdiSubWindow*>(w)) return s;
        return nullptr;
    };
    enum Kind { Cascade, Horizontal, Vertical };
    const struct {
        const char* caption;
        Kind kind;
        const char* shot;
        bool pageActive;   // the page is the active window when the user arranges
    } cases[] = {
        {"层叠(&C)", Cascade, "层叠-主控台为活动窗口", true},
        {"水平平铺(&H)", Horizontal, "水平平铺-主控台为活动窗口", true},
        {"垂直平铺(&V)", Vertical, "垂直平铺-主控台为活动窗口", true},
        {"层叠(&C)", Cascade, "层叠-功能窗口为活动窗口", false},
        {"水平平铺(&H)", Horizontal, "水平平铺-功能窗口为活动窗口", false},
        {"垂直平铺(&V)", Vertical, "垂直平铺-功能窗口为活动窗口", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shot);
        area->setActiveSubWindow(c.pageActive ? page : others[0]);
        ui::test::Process();
        ASSERT_EQ(main_->ActiveForm() == &Page(), c.pageActive);
        ui::bars::Tool* arrange = MenuTool("mnuWindow", c.caption);
        ASSERT_NE(arrange, nullptr);
        ASSERT_TRUE(main_->Bar->ClickTool(arrange));
        ui::test::Process(20);
        const QRect client = area->viewport()->rect();
        EXPECT_EQ(Page().WindowState(), ui::vbMaximized);
        EXPECT_TRUE(page->isMaximized());
        EXPECT_EQ(page->geometry(), client);
        // A function window is active, so the arrangement is what the user sees.
        EXPECT_NE(area->activeSubWindow(), page);
        for (QMdiSubWindow* s : others) {
            SCOPED_TRACE(s->windowTitle().toStdString());
            EXPECT_FALSE(s->isMaximized());
            EXPECT_FALSE(s->isMinimized());
        }
        const QRect a = others[0]->geometry(), b = others[1]->geometry();
        if (c.kind == Cascade) {
            // Each three quarters of the work area, the second one caption
            // bar further along; both captions are seen.
            for (const QRect& g : {a, b}) {
                EXPECT_NEAR(g.width(), client.width() * 3 / 4, 2);
                EXPECT_NEAR(g.height(), client.height() * 3 / 4, 2);
            }
            EXPECT_EQ(a.topLeft(), QPoint(0, 0));
            EXPECT_GT(b.x(), a.x());
            EXPECT_GT(b.y(), a.y());
            EXPECT_EQ(seenAt(a.topLeft() + QPoint(a.width() / 2, 3)), others[0]);
            EXPECT_EQ(seenAt(b.bottomRight() - QPoint(3, 3)), others[1]);
        } else if (c.kind == Horizontal) {
            // One above the other, the work area's width each, its height shared.
            EXPECT_EQ(a, QRect(0, 0, client.width(), client.height() / 2));
            EXPECT_EQ(b, QRect(0, client.height() / 2, client.width(), client.height() - client.height() / 2));
            EXPECT_EQ(seenAt(a.center()), others[0]);
            EXPECT_EQ(seenAt(b.center()), others[1]);
        } else {
            // Side by side, the work area's height each, its width shared.
            EXPECT_EQ(a, QRect(0, 0, client.width() / 2, client.height()));
            EXPECT_EQ(b, QRect(client.width() / 2, 0, client.width() - client.width() / 2, client.height()));
            EXPECT_EQ(seenAt(a.center()), others[0]);
            EXPECT_EQ(seenAt(b.center()), others[1]);
        }
        ui::test::Screenshot(*main_, c.shot);
    }
    // Back on the page, it covers the work area again.
    area->setActiveSubWindow(page);
    ui::test::Process(20);
    EXPECT_TRUE(page->isMaximized());
    EXPECT_EQ(seenAt(area->viewport()->rect().center()), page);
    CloseFunctionWindows();
}

// 功能 → 外部程序演示 opens its window inside the main window's work area,
// below the menus, where the function windows open; a second one opens a
// step further along rather than over the first.
TEST_F(MainWindowAsAUserMeetsIt, TheOutsideProgramsWindowOpensInsideTheWorkArea) {
    Open();
    main_->WindowState(ui::vbNormal);
    main_->Move(ui::PixelsToTwipsX(40), ui::PixelsToTwipsY(30), ui::PixelsToTwipsX(1024), ui::PixelsToTwipsY(768));
    ui::test::Process();
    ui::bars::Tool* tool = MenuTool("mnuFunction", "外部程序演示");
    ASSERT_NE(tool, nullptr);
    QMdiArea* area = main_->widget()->findChild<QMdiArea*>();
    const QRect work(area->mapToGlobal(QPoint(0, 0)), area->size());
    std::vector<ui::Form*> shown;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(main_->Bar->ClickTool(tool));
        ui::test::Process();
        shown.clear();
        for (const ui::FormPtr& f : ui::Forms())
            if (f->Name() == "frmOtherApp" && f->Visible()) shown.push_back(f.get());
        ASSERT_EQ(shown.size(), size_t(i + 1));
    }
    for (ui::Form* f : shown) {
        const QRect at = f->widget()->geometry();
        // Room for the window's caption bar above its client area, too.
        EXPECT_TRUE(work.contains(at.adjusted(0, -24, 0, 0))) << at.x() << "," << at.y();
        EXPECT_GT(at.top(), main_->widget()->mapToGlobal(QPoint(0, 0)).y() + area->y());
    }
    EXPECT_NE(shown[0]->widget()->pos(), shown[1]->widget()->pos());
    // The main window as the user sees it, with the two windows over it.
    QImage seen = ui::test::Grab(*main_);
    QPainter paint(&seen);
    for (ui::Form* f : shown)
        paint.drawImage(f->widget()->geometry().topLeft() - main_->widget()->geometry().topLeft(), ui::test::Grab(*f));
    paint.end();
    ui::test::Screenshot(seen, "外部程序演示");
    for (ui::Form* f : shown) f->Unload();
}

TEST_F(MainWindowAsAUserMeetsIt, ChildrenShowTheFormsOrTheProgramsIconNeverTheToolkits) {
    Open();
    OpenFunction(1000018, "调价单", "EditPrice");
    const QImage toolkit =
        QApplication::style()->standardIcon(QStyle::SP_TitleBarMenuButton).pixmap(16, 16).toImage();
    for (QMdiSubWindow* s : Children()) {
        SCOPED_TRACE(s->windowTitle().toStdString());
        EXPECT_FALSE(s->windowIcon().isNull());
        EXPECT_NE(s->windowIcon().pixmap(16, 16).toImage(), toolkit);
    }
    CloseFunctionWindows();
}

TEST_F(MainWindowAsAUserMeetsIt, ThePageFitsTheWindowsLeastSize) {
    Open();
    main_->WindowState(ui::vbNormal);
    main_->Move(0, 0, ui::PixelsToTwipsX(1024), ui::PixelsToTwipsY(734));
    ui::test::Process(20);
    auto* scroll = Page().widget()->parentWidget() ? dynamic_cast<QScrollArea*>(
                                                        Page().widget()->parentWidget()->parentWidget())
                                                  : nullptr;
    ASSERT_NE(scroll, nullptr);
    // At the least size of a screen of 1024 x 768 the whole page is seen,
    // the title's links and the report panel's right edge included, with
    // room for a window frame around the main window.
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_EQ(Page().widget()->width(), scroll->viewport()->width());
    EXPECT_GE(scroll->viewport()->width(), 980 + 8);
    const QWidget* link = Page().imgFunc(1)->widget();
    EXPECT_LE(link->mapTo(Page().widget(), QPoint(link->width(), 0)).x(), Page().widget()->width());
    ui::test::Screenshot(*main_, "console-1024x734");
    // With a function window tiled over it, it stays maximised beneath it
    // and still whole.
    OpenFunction(1000018, "调价单", "EditPrice");
    main_->Arrange(1);
    ui::test::Process(20);
    EXPECT_EQ(Page().WindowState(), ui::vbMaximized);
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_EQ(Page().widget()->width(), scroll->viewport()->width());
    ui::test::Screenshot(*main_, "console-tiled");
    CloseFunctionWindows();
}

// The manual is not shipped with this system: 帮助手册 says, as the learning
// centre does, that it is not available here, naming no file to look for.
TEST_F(MainWindowAsAUserMeetsIt, HelpWithoutAHelpFileSaysTheManualIsNotAvailableHere) {
    ui::test::Script script;
    Open();
    const std::string missing = LocalPath(ui::App::Path() + "\\TEVRetail.chm");
    ASSERT_FALSE(std::filesystem::exists(missing));
    ui::script::OnMsgBox("帮助手册", ui::vbOK);
    ASSERT_TRUE(main_->Bar->ClickTool(ToolOf("mnuHelp", "miHContents")));
    ui::test::Process();
    std::vector<std::string> shown;
    for (const auto& m : ui::script::Messages())
        if (m.kind == "MsgBox") shown.push_back(m.text + " | " + m.title);
    EXPECT_EQ(shown, std::vector<std::string>{"帮助手册在此 Linux 系统上不可用。 | 信息提示"});
}

// With no browser to open an address, no tips program and no help viewer,
// each help link and the help contents say what they could not open; the
// learning centre says it is not available here, naming no program.
TEST_F(MainWindowAsAUserMeetsIt, HelpLinksAndTheLearningCentreSayWhatTheyCouldNotOpen) {
    ui::test::Script script;
    Open();
    const EnvGuard opener("QEL_OPEN_COMMAND", "/nonexistent/browser");
    // The help file is there; no viewer opens it.
    const std::string help = LocalPath(ui::App::Path() + "\\TEVRetail.chm");
    std::ofstream{help};
    const std::string tips = LocalPath(ui::App::Path() + "\\TEVHelp\\TEVRetail.exe");
    ASSERT_FALSE(std::filesystem::exists(tips));
    const struct {
        const char* tool;
        std::string text;
    } cases[] = {
        {"TevLink", std::string("无法打开网址：") + CallFunc::kTevLink},
        {"Tev_OnLine", std::string("无法打开网址：") + CallFunc::kTevOnline},
        {"Tev_Felmar", std::string("无法打开网址：") + CallFunc::kFelmarLink},
        {"Accumulation", "学习中心在此 Linux 系统上不可用。"},
        {"miHContents", "无法打开帮助文件：" + help + "。请确认已安装帮助查看程序。"},
    };
    for (const auto& c : cases) {
        ui::script::OnMsgBox(c.text, ui::vbOK);
        EXPECT_TRUE(main_->Bar->ClickTool(ToolOf("mnuHelp", c.tool))) << c.tool;
        ui::test::Process();
    }
    std::filesystem::remove(help);
    std::vector<std::string> shown;
    for (const auto& m : ui::script::Messages())
        if (m.kind == "MsgBox") shown.push_back(m.text);
    ASSERT_EQ(shown.size(), std::size(cases));
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], cases[i].text);
}

// A report window as the viewer opens it: a window of its own.
class OwnedWindow : public ui::Form {
public:
    OwnedWindow() : Form("frmReportData") {}
};

// The 窗口 menu lists the open windows: the page, the function windows and
// the report windows the main window owns; choosing one brings it forward.
TEST_F(MainWindowAsAUserMeetsIt, TheWindowMenuListsTheOpenWindowsAndBringsOneForward) {
    ui::test::Script script;
    Open();
    OpenFunction(1000018, "调价单", "EditPrice");
    auto report = com::New<OwnedWindow>();
    report->Caption("应付余额查询表");
    report->Show(ui::vbModeless, main_.get());
    ui::test::Process();
    ASSERT_EQ(report->widget()->parentWidget(), main_->widget());
    ui::bars::Band* band = main_->Bar->GetBands()->Item("mnuWindow");
    auto listed = [&] {
        std::vector<std::string> shown;
        for (const auto& t : band->GetTools()->items())
            if (t->Name() == "miWindowList" && t->Visible()) shown.push_back(t->Caption());
        return shown;
    };
    EXPECT_TRUE(listed().empty());   // filled as the menu opens
    ASSERT_TRUE(main_->Bar->OpenBand(band));
    const std::vector<std::string> shown = listed();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], "&1 主控台");
    EXPECT_EQ(shown[2], "&3 应付余额查询表");
    auto tool = [&](int i) {
        for (const auto& t : band->GetTools()->items())
            if (t->Name() == "miWindowList" && t->Tag().ToLong() == i) return t.get();
        return static_cast<ui::bars::Tool*>(nullptr);
    };
    // The page chosen: it is the main window's active child again.
    ASSERT_TRUE(main_->Bar->ClickTool(tool(0)));
    ui::test::Process();
    EXPECT_EQ(main_->ActiveForm(), &Page());
    // The report window chosen, minimised: it is shown again, and active.
    report->WindowState(ui::vbMinimized);
    ASSERT_TRUE(main_->Bar->OpenBand(band));
    ASSERT_TRUE(main_->Bar->ClickTool(tool(2)));
    ui::test::Process();
    EXPECT_EQ(report->WindowState(), ui::vbNormal);
    EXPECT_EQ(ui::ActiveForm(), report.get());
    // A window closed since the menu opened is passed over.
    report->Unload();
    EXPECT_TRUE(main_->Bar->ClickTool(tool(2)));
    CloseFunctionWindows();
    EXPECT_TRUE(ui::script::Unused().empty());
}

}  // namespace
}  // namespace console::test
