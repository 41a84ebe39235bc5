// The menu and toolbar control: tools by key and ID, clicks, the band-open
// event, insertion, merging a child's menus, layout files and the widgets.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QToolBar>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/com/factory.h"
#include "platform/ui/bars/activebar.h"
#include "platform/ui/form.h"
#include "platform/ui/mdi.h"
#include "platform/ui/small/common.h"
#include "platform/ui/small/tests/errors.h"
#include "platform/vb/error.h"

using namespace ui::bars;
using com::Variant;

using ui::small::test::ErrorOf;

namespace {

// The report window's shape: a menu bar, a pop-up "mnuView" and a toolbar
// that shows some of the same tools.
ActiveBarPtr ReportBar() {
    ActiveBarPtr bar = com::New<ActiveBar>();
    Band* menu = bar->GetBands()->Add("Menu");
    menu->Type(BandMenuBar);
    Tool* view = menu->GetTools()->Add(1, "mnuView");
    view->Caption("查看(&V)");
    view->SubBand("mnuView");
    Band* popup = bar->GetBands()->Add("mnuView");
    popup->Type(BandPopup);
    popup->Caption("查看");
    popup->GetTools()->Add(10, "iRefresh")->Caption("刷新");
    popup->GetTools()->Add(11, "iFilter")->Caption("过滤条件(&Q)...");
    popup->GetTools()->Add(12, "iFindItem")->Caption("查找物料");
    Band* tb = bar->GetBands()->Add("bndTool");
    tb->Caption("工具栏");
    tb->GetTools()->Insert(-1, bar->GetTools()->Item("iFilter"));
    Tool* find2 = tb->GetTools()->Add(13, "iFindItem");
    find2->Caption("查找");
    find2->Visible(false);
    return bar;
}

std::vector<std::string> Names(const Tools* tools) {
    std::vector<std::string> r;
    for (const auto& t : tools->items()) r.push_back(t->Name());
    return r;
}

// Band names with their tool names, for comparing a bar before and after.
std::vector<std::string> Shape(const ActiveBar& bar) {
    std::vector<std::string> r;
    for (const auto& b : bar.GetBands()->items()) {
        std::string s = b->Name() + ":";
        for (const auto& t : b->GetTools()->items()) s += t->Name() + "," + std::to_string(t->PlacementStyle()) + ";";
        r.push_back(s);
    }
    r.push_back("all:" + std::to_string(bar.GetTools()->Count()));
    return r;
}

}  // namespace

TEST(ActiveBar, ToolsByKeyAndByID) {
    ActiveBarPtr bar = ReportBar();
    Tools* all = bar->GetTools();
    EXPECT_EQ(all->Item("IFILTER")->ID(), 11);
    EXPECT_EQ(all->ItemByID(10)->Name(), "iRefresh");
    // Two tools share the key iFindItem: the key finds the first.
    EXPECT_EQ(all->Item("iFindItem")->ID(), 12);
    EXPECT_EQ(bar->GetBands()->Item("bndTool")->GetTools()->Item("iFindItem")->ID(), 13);
    // The toolbar shows the menu's own iFilter: the same tool.
    EXPECT_EQ(bar->GetBands()->Item("bndTool")->GetTools()->Item(0), all->Item("iFilter"));
    EXPECT_EQ(ErrorOf([&] { all->Item("iMissing"); }), 35601);
    EXPECT_EQ(ErrorOf([&] { all->ItemByID(999); }), 35601);
    EXPECT_EQ(ErrorOf([&] { bar->GetBands()->Item("nope"); }), 35601);

    // Late-bound, as the windows reach it.
    Variant b(static_cast<com::Object*>(bar.get()));
    Variant tool = com::Get(b, "Tools", "iRefresh");
    EXPECT_EQ(com::Get(tool, "Caption").ToString(), "刷新");
    EXPECT_EQ(com::Get(com::Get(b, "Bands", "mnuView"), "Tools", 1).ToObject().get(), all->Item("iFilter"));
    EXPECT_EQ(com::Get(com::Get(com::Get(b, "Bands", "Menu"), "Tools"), "Count").ToLong(), 1);
    com::Let(tool, "Tag", "211703,Opt21103,业务期末结账");
    EXPECT_EQ(all->Item("iRefresh")->Tag().ToString(), "211703,Opt21103,业务期末结账");
}

TEST(ActiveBar, HiddenOrDisabledToolNeverClicks) {
    ActiveBarPtr bar = ReportBar();
    bar->Widget();
    std::vector<std::string> clicked;
    bar->Advise([&](std::string_view ev, com::Args& a) {
        if (ev == "ToolClick") clicked.push_back(com::Get(a[0], "Name").ToString());
    });
    Tool* filter = bar->GetTools()->Item("iFilter");
    filter->Action()->trigger();
    ASSERT_EQ(clicked, std::vector<std::string>{"iFilter"});

    filter->Visible(false);
    filter->Action()->trigger();
    EXPECT_FALSE(bar->ClickTool(filter));
    filter->Visible(true);
    filter->Enabled(false);
    filter->Action()->trigger();
    EXPECT_FALSE(bar->ClickTool(filter));
    EXPECT_EQ(clicked.size(), 1u);
    // The check mark is the handler's to set, not the click's.
    Tool* refresh = bar->GetTools()->Item("iRefresh");
    refresh->Checked(true);
    refresh->Action()->trigger();
    EXPECT_TRUE(refresh->Checked());
    EXPECT_TRUE(refresh->Action()->isChecked());
}

TEST(ActiveBar, BandOpenCanBeCancelled) {
    ActiveBarPtr bar = ReportBar();
    bar->Widget();
    Band* view = bar->GetBands()->Item("mnuView");
    bool cancel = false, assign = false;
    std::vector<std::string> opened;
    bar->Advise([&](std::string_view ev, com::Args& a) {
        if (ev != "BandOpen") return;
        opened.push_back(com::Get(a[0], "Name").ToString());
        if (cancel) com::Let(a[1], "Value", true);
        if (assign) a[1] = Variant(true);
    });
    EXPECT_TRUE(bar->OpenBand(view));
    cancel = true;
    EXPECT_FALSE(bar->OpenBand(view));
    cancel = false;
    assign = true;
    EXPECT_FALSE(bar->OpenBand(view));
    EXPECT_EQ(opened.size(), 3u);

    // The pop-up menu is filled as it opens, unless the handler cancels.
    assign = false;
    QMenu* menu = bar->MenuOf(view);
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    EXPECT_EQ(menu->actions().size(), 3);
    cancel = true;
    emit menu->aboutToShow();
    EXPECT_TRUE(menu->actions().isEmpty());
}

TEST(ActiveBar, PopupMenuOfABandAtThePointer) {
    ActiveBarPtr bar = ReportBar();
    bool cancel = false;
    bar->Advise([&](std::string_view ev, com::Args& a) {
        if (ev == "BandOpen" && cancel) com::Let(a[1], "Value", true);
    });
    Band* view = bar->GetBands()->Item("mnuView");
    // As the report window calls it: the first argument left out, -1 for the position.
    com::Args args;
    args.Add(Variant::Missing());
    args.Add(-1);
    args.Add(-1);
    com::Invoke(Variant(static_cast<com::Object*>(view)), "PopupMenu", com::Method, args);
    QMenu* menu = bar->MenuOf(view);
    ASSERT_NE(menu, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->actions().size(), 3);
    menu->close();
    cancel = true;
    view->PopupMenu(0, 10, 10);
    QApplication::processEvents();
    EXPECT_FALSE(menu->isVisible());
}

TEST(ActiveBar, InsertRemoveAndClear) {
    ActiveBarPtr bar = ReportBar();
    Tools* tools = bar->GetBands()->Item("mnuView")->GetTools();
    Tool* sep = tools->Add(20, "miSeparator");
    sep->ControlType(ToolSeparator);
    tools->Insert(1, bar->GetTools()->Add(21, "iFirst"));
    EXPECT_EQ(Names(tools), (std::vector<std::string>{"iRefresh", "iFirst", "iFilter", "iFindItem", "miSeparator"}));
    tools->Insert(0, bar->GetTools()->Item("iFirst"));
    EXPECT_EQ(tools->Item(0)->ID(), 21);
    EXPECT_EQ(ErrorOf([&] { tools->Insert(99, sep); }), 35601);
    tools->Remove(Variant("iFirst"));
    tools->RemoveAt(0);
    tools->Remove(Variant("iFirst"));
    EXPECT_EQ(Names(tools), (std::vector<std::string>{"iFilter", "iFindItem", "miSeparator"}));
    // Removed from the band, the tool stays with the bar.
    EXPECT_NO_THROW(bar->GetTools()->Item("iFirst"));
    tools->Clear();
    EXPECT_EQ(tools->Count(), 0);
    // Removed from the bar, it leaves every band.
    bar->GetTools()->Remove(Variant("iFilter"));
    EXPECT_EQ(bar->GetBands()->Item("bndTool")->GetTools()->Find("iFilter"), nullptr);
    EXPECT_EQ(ErrorOf([&] { bar->GetBands()->Add("MENU"); }), 35602);
}

TEST(ActiveBar, MergeThenUnmergeRestoresTheMainBands) {
    ActiveBarPtr main = com::New<ActiveBar>();
    Band* menu = main->GetBands()->Add("Menu");
    menu->Type(BandMenuBar);
    for (const char* n : {"mnuSystem", "mnuBase", "mnuWindow", "mnuHelp"}) menu->GetTools()->Add(1, n)->SubBand(n);
    menu->GetTools()->Item("mnuWindow")->PlacementStyle(4);
    menu->GetTools()->Item("mnuHelp")->PlacementStyle(2);
    Band* sys = main->GetBands()->Add("mnuSystem");
    sys->Type(BandPopup);
    sys->GetTools()->Add(666, "ChangeSystem")->Caption("重新登录");
    Band* trailing = main->GetBands()->Add("mnuTrailing");
    trailing->Type(BandPopup);
    trailing->GetTools()->Add(7, "tA")->PlacementStyle(4);
    main->GetBands()->Add("bndMain");
    const std::vector<std::string> before = Shape(*main);

    ActiveBarPtr child = com::New<ActiveBar>();
    Band* cm = child->GetBands()->Add("menu");
    cm->Type(BandMenuBar);
    cm->GetTools()->Add(1, "mnuSystem");        // the main band has it: not merged
    Tool* file = cm->GetTools()->Add(2, "mnuFile");
    file->PlacementStyle(3);
    file->SubBand("mnuFile");
    Tool* edit = cm->GetTools()->Add(3, "mnuEdit");
    edit->PlacementStyle(3);
    Tool* tools = cm->GetTools()->Add(4, "mnuTools");
    tools->PlacementStyle(1);
    Band* cf = child->GetBands()->Add("mnuFile");
    cf->Type(BandPopup);
    Tool* save = cf->GetTools()->Add(50, "Save");
    save->Enabled(false);
    cf->GetTools()->Add(51, "Close");
    Band* ct = child->GetBands()->Add("mnuTrailing");
    ct->Type(BandPopup);
    ct->GetTools()->Add(8, "tB")->PlacementStyle(0);
    child->GetBands()->Add("bndChild");          // a toolbar: never merged

    main->MergeBands(child.get());
    // Two leading tools go before the first main tool that is not leading,
    // in the child's order; the other goes after the last tool that is not
    // trailing, with its style made standard.
    EXPECT_EQ(Names(main->GetBands()->Item("Menu")->GetTools()),
              (std::vector<std::string>{"mnuFile", "mnuEdit", "mnuSystem", "mnuBase", "mnuTools", "mnuWindow", "mnuHelp"}));
    EXPECT_EQ(main->GetBands()->Item("Menu")->GetTools()->Item("mnuTools")->PlacementStyle(), 0);
    // Into a band of trailing tools only: appended.
    EXPECT_EQ(Names(main->GetBands()->Item("mnuTrailing")->GetTools()), (std::vector<std::string>{"tA", "tB"}));
    // A band the main bar lacks joins as a copy with its tools' flags.
    Band* mf = main->GetBands()->Item("mnuFile");
    EXPECT_TRUE(mf->IsMerged());
    EXPECT_FALSE(mf->GetTools()->Item("Save")->Enabled());
    EXPECT_NE(mf->GetTools()->Item("Save"), save);
    EXPECT_EQ(main->GetBands()->Find("bndChild"), nullptr);
    // A merged tool clicks on the main bar, where the main window hands it on.
    int clicks = 0;
    main->Advise([&](std::string_view ev, com::Args&) { clicks += ev == "ToolClick"; });
    EXPECT_TRUE(main->ClickTool(main->GetTools()->Item("Close")));
    EXPECT_EQ(clicks, 1);

    // A second merge replaces the first.
    main->MergeBands(child.get());
    EXPECT_EQ(main->GetBands()->Item("Menu")->GetTools()->Count(), 7);

    main->UnmergeBands();
    EXPECT_EQ(Shape(*main), before);
    EXPECT_EQ(ErrorOf([&] { main->GetTools()->Item("Close"); }), 35601);
}

TEST(ActiveBar, SaveAndLoadABand) {
    QTemporaryDir dir;
    const std::string path = QDir(dir.path()).filePath("TemptbBend.tb3").toStdString();
    ActiveBarPtr bar = ReportBar();
    Tool* filter = bar->GetTools()->Item("iFilter");
    filter->Tag(Variant(42));
    filter->Checked(true);
    filter->Description("过滤条件");
    filter->ToolTipText("过滤");
    QPixmap pm(16, 16);
    pm.fill(Qt::red);
    filter->Picture(ui::small::PictureFrom(pm));
    bar->GetTools()->Item("iRefresh")->Tag(Variant("刷新"));
    bar->Save("mnuView", path, 1);

    ActiveBarPtr other = com::New<ActiveBar>();
    other->Load("mnuView", path, 1);
    ASSERT_EQ(other->GetBands()->Count(), 1);
    Band* b = other->GetBands()->Item(0);
    EXPECT_EQ(b->Type(), BandPopup);
    EXPECT_EQ(b->Caption(), "查看");
    EXPECT_EQ(Names(b->GetTools()), (std::vector<std::string>{"iRefresh", "iFilter", "iFindItem"}));
    Tool* f = b->GetTools()->Item("iFilter");
    EXPECT_EQ(f->ID(), 11);
    EXPECT_EQ(f->Tag().Type(), vb::vbLong);
    EXPECT_EQ(f->Tag().ToLong(), 42);
    EXPECT_TRUE(f->Checked());
    EXPECT_EQ(f->Caption(), "过滤条件(&Q)...");
    EXPECT_EQ(f->Description(), "过滤条件");
    EXPECT_EQ(ui::small::PixmapOf(f->Picture()).toImage().pixelColor(3, 3), QColor(Qt::red));
    EXPECT_EQ(b->GetTools()->Item("iRefresh")->Tag().ToString(), "刷新");
    // Loading again replaces the band rather than adding a second one.
    other->Load("mnuView", path, 1);
    EXPECT_EQ(other->GetBands()->Count(), 1);
    EXPECT_EQ(other->GetTools()->Count(), 3);

    EXPECT_EQ(ErrorOf([&] { other->Load("mnuView", path + ".none", 1); }), vb::errFileNotFound);
    EXPECT_EQ(ErrorOf([&] { bar->Save("nope", path, 1); }), 35601);
}

TEST(ActiveBar, MenusAndToolbarsOnAMainWindow) {
    QMainWindow mw;
    ActiveBarPtr bar = ReportBar();
    QWidget* w = bar->Widget(&mw);
    EXPECT_EQ(mw.menuWidget(), w);
    auto* mb = w->findChild<QMenuBar*>();
    ASSERT_NE(mb, nullptr);
    ASSERT_EQ(mb->actions().size(), 1);
    EXPECT_EQ(mb->actions()[0]->text(), QString("查看(&V)"));
    EXPECT_EQ(mb->actions()[0]->menu(), bar->MenuOf(bar->GetBands()->Item("mnuView")));
    auto* tb = w->findChild<QToolBar*>("bndTool");
    ASSERT_NE(tb, nullptr);
    ASSERT_EQ(tb->actions().size(), 2);
    // One tool in the menu and on the toolbar: hiding it hides both.
    Tool* filter = bar->GetTools()->Item("iFilter");
    EXPECT_EQ(tb->actions()[0], filter->Action());
    filter->Visible(false);
    EXPECT_FALSE(tb->actions()[0]->isVisible());

    // A band added later shows once the event loop has run.
    Band* extra = bar->GetBands()->Add("bndExtra");
    extra->GetTools()->Add(99, "iExit")->Caption("关闭");
    QApplication::processEvents();
    EXPECT_NE(w->findChild<QToolBar*>("bndExtra"), nullptr);

    // F10 handed on by the host puts the menu bar in use.
    int key = 121, shift = 4;
    mw.show();
    bar->OnKeyUp(key, shift);
    EXPECT_EQ(mb->activeAction(), mb->actions()[0]);
}

namespace {
class frmReport : public ui::Form {
public:
    frmReport() : Form("frmReport") {
        ClientSize(9000, 4500);
        BarList = Add<ActiveBar>("BarList");
        Band* tb = BarList->GetBands()->Add("bndTool");
        tb->GetTools()->Add(1, "iPrint")->Caption("打印");
        tb->GetTools()->Add(2, "iExit")->Caption("关闭");
    }
    com::Ptr<ActiveBar> BarList;
};
}  // namespace

TEST(ActiveBar, KeepsToTheTopOfItsForm) {
    auto f = com::New<frmReport>();
    f->Show();
    f->BarList->RecalcLayout();
    QApplication::processEvents();
    QWidget* w = f->BarList->widget();
    EXPECT_EQ(w->y(), 0);
    EXPECT_EQ(w->width(), f->clientWidget()->width());
    ASSERT_NE(w->findChild<QToolBar*>("bndTool"), nullptr);
    EXPECT_EQ(w->findChild<QToolBar*>("bndTool")->actions().size(), 2);
    // The form's code reaches it by name, late-bound.
    Variant form(static_cast<com::Object*>(f.get()));
    EXPECT_EQ(com::Get(com::Get(form, "BarList"), "Tools", "iExit").ToObject().get(),
              f->BarList->GetTools()->Item("iExit"));
    f->Unload();
}

namespace {
class MDIMainTest : public ui::MDIForm {
public:
    MDIMainTest() : MDIForm("MDIMainTest") {
        Bar = Add<ActiveBar>("Bar");
        Band* menu = Bar->GetBands()->Add("Menu");
        menu->Type(BandMenuBar);
        menu->GetTools()->Add(1, "mnuSystem")->Caption("系统(&S)");
        menu->GetTools()->Item("mnuSystem")->SubBand("mnuSystem");
        Band* sys = Bar->GetBands()->Add("mnuSystem");
        sys->Type(BandPopup);
        sys->GetTools()->Add(10000000, "Quit")->Caption("退出系统(&X)");
    }
    com::Ptr<ActiveBar> Bar;
};
}  // namespace

TEST(ActiveBar, OnTheMDIFrameAboveTheChildren) {
    auto mdi = com::New<MDIMainTest>();
    mdi->Show();
    mdi->Bar->RecalcLayout();
    QApplication::processEvents();
    QWidget* w = mdi->Bar->widget();
    auto* mb = w->findChild<QMenuBar*>();
    ASSERT_NE(mb, nullptr);
    EXPECT_TRUE(mb->isVisible());
    EXPECT_EQ(w->y(), 0);
    EXPECT_GT(w->height(), 0);
    EXPECT_EQ(mb->actions()[0]->text(), QString("系统(&S)"));
    mdi->Unload();
}

TEST(ActiveBar, CreatedByProgID) {
    com::Ptr<com::Object> o = com::CreateObject("ActiveBar3LibraryCtl.ActiveBar3");
    EXPECT_NE(dynamic_cast<ActiveBar*>(o.get()), nullptr);
}
