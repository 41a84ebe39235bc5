// The main window and its active child: the status text, the module and
// period texts, a sub-application's menus merged into the main menu control
// on activation and removed again, the view-menu styling of the child's
// toolbar, the band event while a child changes its toolbar, and merged
// tools handed back to the child.
#include <QWidget>

#include "console/tests/mainwin_fixture.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/small/common.h"
#include "platform/win/paths.h"

namespace console::test {
namespace {

namespace script = ui::script;
using com::Variant;
using ui::bars::ActiveBar;
using ui::bars::Band;
using ui::bars::Tool;

std::vector<std::string> Names(Band* band) {
    std::vector<std::string> names;
    for (const auto& t : band->GetTools()->items()) names.push_back(t->Name());
    return names;
}

Tool* AddTool(Band* band, int32_t id, const char* name, const char* caption, int placement = 0) {
    Tool* t = band->GetTools()->Add(id, name);
    t->Caption(caption);
    t->PlacementStyle(placement);
    return t;
}

class ChildWindows : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        Open();
        sub_ = com::New<TestSub>();
        // The sub-application's menus: its own menu bar, a pop-up band the
        // main window does not have, a pop-up band of the main window's, and
        // a toolbar (never merged).
        child_ = com::New<ActiveBar>();
        Band* menu = child_->GetBands()->Add("Menu");
        menu->Type(ui::bars::BandMenuBar);
        AddTool(menu, 9001, "mnuFileX", "文件(&F)", 3)->SubBand("popFile");
        AddTool(menu, 9002, "mnuNewX", "新建", 3);
        AddTool(menu, 9003, "tlbEdit", "编辑", 1);
        Band* file = child_->GetBands()->Add("popFile");
        file->Type(ui::bars::BandPopup);
        AddTool(file, 9011, "cmdOpen", "打开");
        Tool* close = AddTool(file, 9012, "cmdClose", "关闭");
        close->Visible(false);
        close->Enabled(false);
        Band* often = child_->GetBands()->Add("mnuReportCY");
        often->Type(ui::bars::BandPopup);
        AddTool(often, 9021, "cmdOftenX", "常用", 1);
        Band* tools = child_->GetBands()->Add("bndTool");
        tools->Type(ui::bars::BandNormal);
        tools->Flags(64 | 1);
        AddTool(tools, 9031, "tbSave", "保存");
        tools->GetTools()->Add(9032, "miSeparator")->ControlType(ui::bars::ToolSeparator);
    }
    void TearDown() override {
        if (sub_ && sub_->IsLoaded()) sub_->Unload();
        sub_ = nullptr;
        child_ = nullptr;
        MainWindowTest::TearDown();
    }

    void SetChildToolBar(const Variant& bar) { com::Let(sub_->thisForm, "ToolBar", bar); }
    Band* MainBand(const char* name) { return main_->Bar->GetBands()->Find(name); }

    com::Ptr<TestSub> sub_;
    com::Ptr<ActiveBar> child_;
};

TEST_F(ChildWindows, TheStatusTextFollowsTheActiveChild) {
    ui::test::Script s;
    main_->SetStatusString("正在保存");
    EXPECT_EQ(Panel("Status"), "正在保存");
    main_->SetStatusString("");
    EXPECT_EQ(Panel("Status"), "就绪");
    com::Let(sub_->thisForm, "StatusString", "录入单据");
    SetChildToolBar(Variant::Nothing());
    main_->Caption("其他");
    main_->NotifyActiveForm(sub_.get());
    EXPECT_EQ(Panel("Status"), "录入单据");
    EXPECT_EQ(main_->Caption(), "TEV零售版");
    main_->NotifyActiveForm(nullptr);
    EXPECT_EQ(Panel("Status"), "就绪");
}

TEST_F(ChildWindows, ModuleAndPeriodTexts) {
    struct Step {
        const char* module;
        const char* period;
        int32_t which;
        const char* shown;
    };
    const Step steps[] = {
        {"零售管理/ls", "LS:2024年第3期", 3, "LS:2024年第3期"},          // the module's own name
        {"零售管理/零售", "cg:2024年第3期", 3, "零售：2024年第3期"},      // rewritten under the module's name
        {"", "cg:2024年第4期", 2, "零售：2024年第4期"},                   // the stored module stays
        {"", "零售管理：2024年第4期", 2, "零售管理：2024年第4期"},        // a full-width colon is never rewritten
        {"采购管理", "cg:2024年第5期", 1, "cg:2024年第5期"},              // no "/" in the module text
        {"采购管理/采购", "", 1, ""},                                     // which 1 also replaces the period shown
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(std::string(st.module) + " | " + st.period);
        main_->SetModuleAndPeriod(st.module, st.period, st.which);
        EXPECT_EQ(main_->PeriodString(), st.shown);
        EXPECT_EQ(Panel("period"), st.shown);
    }
    main_->PeriodString("2025年第1期");
    EXPECT_EQ(Panel("period"), "2025年第1期");
}

TEST_F(ChildWindows, AChildsBandsMergeOnActivationAndLeaveAgain) {
    ui::test::Script s;
    const std::vector<std::string> ownMenu = Names(MainBand("Menu"));
    const int ownBands = main_->Bar->GetBands()->Count();
    sub_->Show();
    SetChildToolBar(Variant(child_));
    main_->NotifyActiveForm(sub_.get());

    // Leading tools go before the first ordinary tool, in the child's order;
    // the others after the last tool that is no trailing one, as ordinary tools.
    std::vector<std::string> merged = ownMenu;
    merged.insert(merged.begin(), {"mnuFileX", "mnuNewX"});
    merged.push_back("tlbEdit");
    EXPECT_EQ(Names(MainBand("Menu")), merged);
    Tool* edit = MainBand("Menu")->GetTools()->Item("tlbEdit");
    EXPECT_EQ(edit->Caption(), "编辑(&E)");
    EXPECT_EQ(edit->PlacementStyle(), 0);
    EXPECT_EQ(MainBand("Menu")->GetTools()->Item("mnuFileX")->PlacementStyle(), 3);
    // A band the main window does not have comes whole, with the child's flags.
    Band* file = MainBand("popFile");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Names(file), (std::vector<std::string>{"cmdOpen", "cmdClose"}));
    EXPECT_TRUE(file->GetTools()->Item("cmdOpen")->Visible());
    EXPECT_FALSE(file->GetTools()->Item("cmdClose")->Visible());
    EXPECT_FALSE(file->GetTools()->Item("cmdClose")->Enabled());
    // The layout file is in the user's data folder, never the program folder.
    EXPECT_TRUE(std::filesystem::exists(win::DataDir() + "/TemptbBend.tb3"));
    EXPECT_FALSE(std::filesystem::exists(LocalPath(ui::App::Path() + "\\TemptbBend.tb3")));
    // Into an empty band of the main window a tool is appended.
    EXPECT_EQ(Names(MainBand("mnuReportCY")), (std::vector<std::string>{"cmdOftenX"}));
    // The toolbar is not merged; the main window's own menus are hidden.
    EXPECT_EQ(MainBand("bndTool"), nullptr);
    for (const char* name : {"mnuBase", "mnuInit", "mnuFunction", "mnuReport"})
        EXPECT_FALSE(MainBand("Menu")->GetTools()->Item(name)->Visible()) << name;
    EXPECT_TRUE(MainBand("Menu")->GetTools()->Item("mnuSystem")->Visible());
    EXPECT_EQ(child_->Font()->Name(), "宋体");
    EXPECT_EQ(child_->Font()->Size(), 9);
    ui::test::Screenshot(*main_, "merged");

    // The console page active again: everything foreign leaves.
    main_->NotifyActiveForm(nullptr);
    EXPECT_EQ(Names(MainBand("Menu")), ownMenu);
    EXPECT_EQ(main_->Bar->GetBands()->Count(), ownBands);
    EXPECT_EQ(MainBand("popFile"), nullptr);
    EXPECT_TRUE(Names(MainBand("mnuReportCY")).empty());
    EXPECT_EQ(main_->Bar->GetTools()->Find("tlbEdit"), nullptr);
    EXPECT_EQ(main_->Bar->GetTools()->Find("cmdOpen"), nullptr);
    for (const char* name : {"mnuBase", "mnuInit", "mnuFunction", "mnuReport"})
        EXPECT_TRUE(MainBand("Menu")->GetTools()->Item(name)->Visible()) << name;
    EXPECT_TRUE(script::Messages().empty());
}

TEST_F(ChildWindows, AtABranchTheInitialisationMenuStaysHidden) {
    TEVPublic::ISBranch(true);
    main_->SetToolBar(Variant::Nothing());
    EXPECT_FALSE(MainBand("Menu")->GetTools()->Item("mnuInit")->Visible());
    EXPECT_TRUE(MainBand("Menu")->GetTools()->Item("mnuBase")->Visible());
    TEVPublic::ISBranch(false);
    main_->SetToolBar(Variant::Nothing());
    EXPECT_TRUE(MainBand("Menu")->GetTools()->Item("mnuInit")->Visible());
}

TEST_F(ChildWindows, TheViewMenuStylesTheChildsToolbar) {
    ui::test::Script s;
    Band* view = child_->GetBands()->Add("mnuViewX");
    view->Type(ui::bars::BandPopup);
    view->Caption("查看");
    sub_->Show();
    SetChildToolBar(Variant(child_));
    main_->NotifyActiveForm(sub_.get());
    Band* tools = child_->GetBands()->Item("bndTool");
    EXPECT_EQ(tools->Flags(), 512 | 1);
    Tool* save = tools->GetTools()->Item("tbSave");
    EXPECT_EQ(save->PlacementStyle(), 4);
    EXPECT_EQ(save->CaptionMode(), 3);
    EXPECT_EQ(save->ButtonSize(), 34);
    Tool* separator = tools->GetTools()->Item(1);
    EXPECT_EQ(separator->PlacementStyle(), 0);
    EXPECT_EQ(separator->ButtonSize(), 34);
}

TEST_F(ChildWindows, NoBandOpensWhileTheChildChangesItsToolbar) {
    ui::test::Script s;
    sub_->Show();
    std::vector<std::string> opened;
    com::Ptr<com::Object> form = sub_->thisForm.ToObject().get();
    const int cookie = form->Advise([&](std::string_view ev, com::Args& a) {
        if (ev == "BandOpen") opened.push_back(com::Get(a[0], "Name").ToString());
    });
    Band* help = MainBand("mnuHelp");
    main_->sb->Tag("Cancel");
    EXPECT_FALSE(main_->Bar->OpenBand(help));
    EXPECT_TRUE(opened.empty());
    main_->SetToolBar(Variant::Nothing());
    EXPECT_EQ(main_->sb->Tag(), "");
    // Otherwise the sub-application may adjust the band before it opens.
    EXPECT_TRUE(main_->Bar->OpenBand(help));
    EXPECT_EQ(opened, (std::vector<std::string>{"mnuHelp"}));
    form->Unadvise(cookie);
}

TEST_F(ChildWindows, AFailedMergeLeavesPaintingAndTheBandEventWorking) {
    ui::test::Script s;
    main_->sb->Tag("Cancel");
    // Not a menu control: the merge ends at once, without a message.
    main_->SetToolBar(Variant(trellis::Dictionary::New()));
    EXPECT_TRUE(main_->widget()->updatesEnabled());
    EXPECT_EQ(main_->sb->Tag(), "");
    EXPECT_TRUE(main_->Bar->OpenBand(MainBand("mnuHelp")));
    EXPECT_TRUE(script::Messages().empty());
    // A band the layout file cannot carry (the layout file is a folder):
    // the merge stops there, and still everything comes back.
    const std::string layout = win::DataDir() + "/TemptbBend.tb3";
    std::filesystem::remove(layout);
    std::filesystem::create_directory(layout);
    main_->sb->Tag("Cancel");
    main_->SetToolBar(Variant(child_));
    std::filesystem::remove(layout);
    EXPECT_TRUE(main_->widget()->updatesEnabled());
    EXPECT_EQ(main_->sb->Tag(), "");
    EXPECT_EQ(MainBand("popFile"), nullptr);
    EXPECT_TRUE(script::Messages().empty());
    main_->SetToolBar(Variant::Nothing());
    EXPECT_EQ(MainBand("Menu")->GetTools()->Find("mnuFileX"), nullptr);
}

TEST_F(ChildWindows, AMergedToolIsHandedBackToTheChild) {
    ui::test::Script s;
    // The child's tool has the ID of one of the main window's own tools.
    const int32_t ownID = MainBand("mnuSystem")->GetTools()->Item("ChangeSystem")->ID();
    Band* menu = child_->GetBands()->Item("Menu");
    AddTool(menu, ownID, "cmdPrintX", "打印");
    sub_->Show();
    SetChildToolBar(Variant(child_));
    main_->NotifyActiveForm(sub_.get());
    std::vector<std::string> handed;
    com::Ptr<com::Object> form = sub_->thisForm.ToObject().get();
    const int cookie = form->Advise([&](std::string_view ev, com::Args& a) {
        if (ev == "ToolBarClick") handed.push_back(com::Get(a[0], "Name").ToString());
    });
    Tool* print = MainBand("Menu")->GetTools()->Item("cmdPrintX");
    EXPECT_TRUE(main_->Bar->ClickTool(print));
    EXPECT_EQ(handed, (std::vector<std::string>{"cmdPrintX"}));
    form->Unadvise(cookie);
    EXPECT_TRUE(script::Messages().empty());
}

}  // namespace
}  // namespace console::test
