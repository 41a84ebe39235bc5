// The report window's tools: the rules that show and hide them for a report,
// the report's menu information, and the dispatcher's gate and notice.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include <QAction>
#include <QToolBar>
#include <QToolButton>

#include "platform/com/factory.h"
#include "platform/ui/bars/activebar.h"
#include "platform/ui/controls.h"
#include "platform/ui/grid/gridmere.h"
#include "platform/ui/interaction.h"
#include "platform/ui/tests/harness.h"
#include "viewer/window/frmreportdata.h"
#include "viewer/window/tests/fakereport.h"

namespace viewer {
struct ReportDataProbe {
    static void SetReport(frmReportData& f, const com::Variant& r) { f.m_Report = r; }
};
}  // namespace viewer

namespace {

using com::Variant;
using viewer::frmReportData;
using viewertest::Dict;
using viewertest::FakeReport;
using viewertest::Vec;

com::Ptr<frmReportData> NewWindow(const com::Ptr<FakeReport>& report) {
    auto f = com::New<frmReportData>();
    f->Load();
    viewer::ReportDataProbe::SetReport(*f, Variant(report.get()));
    return f;
}

bool Shown(frmReportData& f, const char* key) { return f.BarList->GetTools()->Item(key)->Visible(); }

// The toolbar tools whose state the rules can change.
const char* const kWatched[] = {"iFirst", "iPrevious", "iNext", "iLast", "iFindItem", "iDecimal", "iViewBillUp",
                                "iViewBillDown", "iFilter", "iRefresh", "iOutBill", "iBack", "iDetail",
                                "UnShowZero", "iMutilPagePrint", "iMutilPagePrintView", "iExport"};

struct RuleCase {
    const char* what;
    Variant property;   // Empty: no "RptProperty" entry
    Variant rptID;      // Empty: no RptID member
    std::set<std::string> shown;   // of kWatched, the ones shown afterwards
};

TEST(SetupMenus, RulesByPropertyAndReportId) {
    const std::set<std::string> base = {"iDecimal", "iFilter", "iRefresh", "iExport"};
    auto with = [&](std::initializer_list<const char*> extra, std::initializer_list<const char*> without = {}) {
        std::set<std::string> s = base;
        for (auto* e : extra) s.insert(e);
        for (auto* w : without) s.erase(w);
        return s;
    };
    const RuleCase cases[] = {
        {"RptProperty 4: navigation still hidden at the end", 4, 1, with({})},
        {"RptProperty 15: decimals hidden", 15, 1, with({}, {"iDecimal"})},
        {"RptProperty 5: the filter is shown again", 5, 1, with({})},
        {"RptProperty empty text counts as 0", "", 1, with({}, {"iRefresh"})},
        {"No RptProperty entry counts as 0", Variant(), 1, with({}, {"iRefresh"})},
        {"RptProperty 0 hides refresh", 0, 1, with({}, {"iRefresh"})},
        {"RptProperty numeric text compares as its number", "15", 1, with({}, {"iDecimal"})},
        {"RptID 2168 shows the cost bill tool", 3, 2168, with({"iOutBill"})},
        {"RptID 2169 shows the cost bill tool", 3, 2169, with({"iOutBill"})},
        {"RptID 502 shows the detail tool", 3, 502, with({"iDetail"})},
        {"Null RptProperty meets only the bill rule", Variant::Null(), 1, with({})},
        // A test that cannot be evaluated acts as if it held (but step 3).
        {"RptProperty text that is no number", "abc", 1, with({}, {"iDecimal", "iRefresh"})},
        {"No RptID member", 3, Variant(), with({"iOutBill", "iDetail"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto report = com::New<FakeReport>();
        if (!c.property.IsEmpty()) report->Prop("RptProperty", c.property);
        if (!c.rptID.IsEmpty()) report->Value("RptID", c.rptID);
        auto f = NewWindow(report);
        f->SetupMenus();
        for (const char* key : kWatched)
            EXPECT_EQ(Shown(*f, key), c.shown.count(key) > 0) << key;
        f->Unload();
    }
}

TEST(SetupMenus, BillToolsFollowPropertyAndReport547) {
    struct Case { int property; int id; bool shown; };
    for (const Case& c : {Case{1, 1, true}, Case{4, 1, true}, Case{1, 547, false}, Case{4, 547, false},
                          Case{2, 1, false}}) {
        auto report = com::New<FakeReport>();
        report->Prop("RptProperty", c.property).Value("RptID", c.id);
        auto f = NewWindow(report);
        // The layout hides them; a report's menu information may show them.
        f->BarList->GetTools()->Item("iViewBillUp")->Visible(true);
        f->BarList->GetTools()->Item("iViewBillDown")->Visible(true);
        f->SetupMenus();
        EXPECT_EQ(Shown(*f, "iViewBillUp"), c.shown) << c.property << "/" << c.id;
        EXPECT_EQ(Shown(*f, "iViewBillDown"), c.shown);
        f->Unload();
    }
}

TEST(SetupMenus, NoMembersAtAll) {
    auto report = com::New<FakeReport>();
    report->WithoutProperty();
    auto f = NewWindow(report);
    f->BarList->GetTools()->Item("iViewBillUp")->Visible(true);
    f->SetupMenus();
    for (const char* key : {"iFirst", "iPrevious", "iNext", "iLast", "iFindItem", "iDecimal", "iRefresh",
                            "iViewBillUp", "iViewBillDown"})
        EXPECT_FALSE(Shown(*f, key)) << key;
    for (const char* key : {"iOutBill", "iDetail", "iFilter"}) EXPECT_TRUE(Shown(*f, key)) << key;
    f->Unload();
}

TEST(SetupMenus, OutBillStaysShownAfterARefilterThatDoesNotNameIt) {
    auto report = com::New<FakeReport>();
    report->Prop("RptProperty", 3).Value("RptID", 2168);
    auto f = NewWindow(report);
    f->SetupMenus();
    ASSERT_TRUE(Shown(*f, "iOutBill"));
    report->Value("RptID", 10);
    f->SetupMenus();
    EXPECT_TRUE(Shown(*f, "iOutBill"));
    f->Unload();
}

TEST(SetupMenus, SelectionReturnModeShowsBack) {
    auto report = com::New<FakeReport>();
    report->Prop("RptProperty", 3).Value("RptID", 1);
    auto f = NewWindow(report);
    f->BGetReportSelectData(true);
    f->SetupMenus();
    EXPECT_TRUE(Shown(*f, "iBack"));
    f->BGetReportSelectData(false);
    f->SetupMenus();
    EXPECT_FALSE(Shown(*f, "iBack"));
    f->Unload();
}

TEST(SetupMenus, PackMenuInfoHidesNamedTools) {
    auto report = com::New<FakeReport>();
    report->Prop("RptProperty", 3).Value("RptID", 1);
    report->Value("PackMenuInfo", Variant(Vec({Variant(Dict({{"FMenuName", "iExport"}}).get()),
                                               Variant(Dict({{"FMenuName", "iNoSuchTool"}}).get()),
                                               Variant(Dict({{"FMenuName", ""}}).get()),
                                               Variant(Dict({{"FMenuName", "iFilter"}}).get()),
                                               Variant(Dict({{"FMenuName", "iHideCol"}}).get())})
                                              .get()));
    auto f = NewWindow(report);
    f->SetupMenus();
    EXPECT_FALSE(Shown(*f, "iExport"));
    EXPECT_FALSE(Shown(*f, "iHideCol"));   // after a key the toolbar lacks
    EXPECT_TRUE(Shown(*f, "iFilter"));     // shown again at the end
    f->Unload();
}

TEST(ApplyMenuInfo, ShowsHidesAndTicks) {
    auto report = com::New<FakeReport>();
    report->Prop("mnuInfo",
                 Variant(Vec({Variant(Dict({{"ToolName", "iViewBillUp"}, {"Hiden", false}}).get()),
                              Variant(Dict({{"ToolName", "iNoSuchTool"}, {"Hiden", false}}).get()),
                              Variant(Dict({{"ToolName", "iExport"}, {"Hiden", true}}).get()),
                              Variant(Dict({{"ToolName", "iRefresh"}, {"Hiden", -1}}).get()),
                              Variant(Dict({{"ToolName", "iHideCol"}, {"Hiden", 1}, {"Checked", true}}).get()),
                              Variant(Dict({{"ToolName", "ReportDistribute"}, {"Hiden", 0}}).get())})
                     .get()));
    auto f = NewWindow(report);
    f->ApplyMenuInfo();
    EXPECT_TRUE(Shown(*f, "iViewBillUp"));
    EXPECT_FALSE(Shown(*f, "iExport"));
    EXPECT_FALSE(Shown(*f, "iRefresh"));
    EXPECT_TRUE(Shown(*f, "iHideCol"));   // any number but -1 shows
    EXPECT_TRUE(f->BarList->GetTools()->Item("iHideCol")->Checked());
    EXPECT_FALSE(f->BarList->GetTools()->Item("iExport")->Checked());
    EXPECT_TRUE(Shown(*f, "ReportDistribute"));
    f->Unload();
}

TEST(ToolCatalogue, InitialStates) {
    auto f = com::New<frmReportData>();
    f->Load();
    auto* tools = f->BarList->GetTools();
    for (const char* key : {"iPrint", "iExport", "iExit", "iRefresh", "iFilter", "iHideCol", "UnShowZero"})
        EXPECT_TRUE(tools->Item(key)->Visible()) << key;
    for (const char* key : {"ReportDistribute", "iViewBillUp", "iViewBillDown", "iRestoreFormat", "iOutBill",
                            "iBack", "iDetail"})
        EXPECT_FALSE(tools->Item(key)->Visible()) << key;
    EXPECT_TRUE(tools->Item("iZeroShowNull")->Checked());
    EXPECT_FALSE(tools->Item("iNumWarnBound")->Checked());
    // The menu's find tool is shown, the toolbar's (a second tool of the key) hidden.
    int finds = 0;
    for (const auto& t : tools->items())
        if (t->Name() == "iFindItem") ++finds;
    EXPECT_EQ(finds, 2);
    EXPECT_TRUE(tools->Item("iFindItem")->Visible());
    EXPECT_EQ(tools->Item("iPrint")->Caption(), "打印(&P)...");
    EXPECT_EQ(f->BarList->GetBands()->Item("tbrMain")->Caption(), "工具栏");
    f->Unload();
}

// The notices the window raised, by key.
struct Notices {
    explicit Notices(frmReportData& f) {
        f.Advise([this](std::string_view event, com::Args& a) {
            if (event == "MenuClickEx") keys.push_back(a[0]("Key").ToString());
            if (event == "RequestShowRptList") keys.push_back("<RequestShowRptList>");
        });
    }
    std::vector<std::string> keys;
};

// The toolbar's buttons show the catalogue's toolbar texts, the menus the
// menu captions, on the shown widgets.
TEST(ToolCatalogue, ToolbarAndMenuTexts) {
    auto f = com::New<frmReportData>();
    f->Load();
    f->Show();
    ui::test::Process(50);
    auto* bar = f->widget()->findChild<QToolBar*>("tbrMain");
    ASSERT_NE(bar, nullptr);
    struct Case {
        const char *key, *menu, *button;
    };
    for (const Case& c : {Case{"iExport", "引出(&E)", "引出"}, Case{"iPrintPreView", "打印预览(&V)...", "预览"},
                          Case{"iFilter", "过滤条件(&Q)...", "过滤"}, Case{"iShowChart", "图表反映报表(&T)...", "图表"},
                          Case{"iExit", "关闭(&X)", "关闭"}}) {
        QAction* action = f->BarList->GetTools()->Item(c.key)->Action();
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
        ASSERT_NE(button, nullptr) << c.key;
        EXPECT_EQ(button->text().toStdString(), c.button) << c.key;
        EXPECT_EQ(action->text().toStdString(), c.menu) << c.key;
    }
    f->Unload();
}

TEST(Dispatcher, HiddenToolDoesNothing) {
    auto report = com::New<FakeReport>();
    auto f = NewWindow(report);
    Notices n(*f);
    auto* tool = f->BarList->GetTools()->Item("iOutBill");
    ASSERT_FALSE(tool->Visible());
    f->BarList_ToolClick(tool);
    EXPECT_TRUE(n.keys.empty());
    EXPECT_EQ(report->Calls.size(), 0u);
    f->Unload();
}

TEST(Dispatcher, BackAndDetailOnlyNotify) {
    auto report = com::New<FakeReport>();
    auto f = NewWindow(report);
    Notices n(*f);
    for (const char* key : {"iBack", "iDetail"}) {
        auto* tool = f->BarList->GetTools()->Item(key);
        tool->Visible(true);
        f->BarList_ToolClick(tool);
    }
    EXPECT_EQ(n.keys, (std::vector<std::string>{"iBack", "iDetail"}));
    EXPECT_EQ(report->Calls.size(), 0u);
    EXPECT_TRUE(f->IsLoaded());
    f->Unload();
}

TEST(Dispatcher, ExitNotifiesThenCloses) {
    auto report = com::New<FakeReport>();
    auto f = NewWindow(report);
    f->Show();
    bool loadedAtNotice = false;
    f->Advise([&](std::string_view event, com::Args&) {
        if (event == "MenuClickEx") loadedAtNotice = f->IsLoaded();
    });
    Notices n(*f);
    f->BarList_ToolClick(f->BarList->GetTools()->Item("iExit"));
    EXPECT_EQ(n.keys, (std::vector<std::string>{"iExit"}));
    EXPECT_TRUE(loadedAtNotice);
    EXPECT_FALSE(f->IsLoaded());
}

TEST(Dispatcher, ClickThroughTheBarReachesTheDispatcher) {
    auto report = com::New<FakeReport>();
    auto f = NewWindow(report);
    Notices n(*f);
    EXPECT_TRUE(f->BarList->ClickTool(f->BarList->GetTools()->Item("iDetail")) == false);
    auto* back = f->BarList->GetTools()->Item("iBack");
    back->Visible(true);
    EXPECT_TRUE(f->BarList->ClickTool(back));
    EXPECT_EQ(n.keys, (std::vector<std::string>{"iBack"}));
    f->Unload();
}

// Presses keys of the calculator's window and closes it.
void PressCalc(ui::Form& form, std::initializer_list<int> keys) {
    for (int k : keys) dynamic_cast<ui::CommandButton*>(form.FindControl("cmdKey", k))->Value(true);
    dynamic_cast<ui::CommandButton*>(form.FindControl("cmdOK"))->Value(true);
}

TEST(Dispatcher, CalculatorToolShowsTheCalculator) {
    ui::test::Script script;
    // 1 2 + 3 =
    ui::script::OnModal("frmCalc", [](ui::Form& form) { PressCalc(form, {8, 9, 15, 10, 14}); });
    auto report = com::New<FakeReport>();
    auto f = NewWindow(report);
    auto* tool = f->BarList->GetTools()->Add(900, "mnuCaculate");
    Notices n(*f);
    f->BarList_ToolClick(tool);
    EXPECT_EQ(n.keys, (std::vector<std::string>{"mnuCaculate"}));
    f->Unload();
}

TEST(Calculator, ComputesWithItsKeys) {
    ui::test::Script script;
    // 1 2 + 3 = gives 15; 9 / 0 = gives 0.
    ui::script::OnModal("frmCalc", [](ui::Form& form) { PressCalc(form, {8, 9, 15, 10, 14}); });
    ui::script::OnModal("frmCalc", [](ui::Form& form) { PressCalc(form, {2, 3, 12, 14}); });
    Variant calc = com::CreateObject("TEVCalc.calc");
    com::Call(calc, "Show");
    EXPECT_EQ(com::Get(calc, "Value").ToDouble(), 15.0);
    com::Call(calc, "Show");
    EXPECT_EQ(com::Get(calc, "Value").ToDouble(), 0.0);
}

Variant Line(Variant index, const char* caption, Variant width = Variant()) {
    auto d = Dict({{"FIndex", index}, {"FCaption", caption}});
    if (!width.IsEmpty()) d->Set("FWidth", width);
    return Variant(d.get());
}

TEST(TitlePanel, HeightFollowsTheHighestSlot) {
    struct Case {
        const char* what;
        std::vector<Variant> lines;   // none at all: no Title member
        bool hasTitle;
        int height, rows;
    };
    const Case cases[] = {
        {"no Title member", {}, false, 675, 0},
        {"empty Title", {}, true, 675, 0},
        {"slots 0 and 1", {Line(0, "a"), Line(1, "b")}, true, 945, 1},
        {"slot 2", {Line(2, "a")}, true, 1245, 2},
        {"slot 4 and 0", {Line(4, "a"), Line(0, "b")}, true, 1245, 2},
        {"slot 7", {Line(7, "a")}, true, 1545, 3},
        {"a single line in slot 8", {Line(8, "a")}, true, 1845, 4},
        {"slot 10", {Line(10, "a")}, true, 1845, 4},
        {"index 11 skipped", {Line(11, "x"), Line(1, "b")}, true, 945, 1},
        {"negative index skipped", {Line(-1, "x"), Line(5, "b")}, true, 1545, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto report = com::New<FakeReport>();
        if (c.hasTitle) {
            auto v = trellis::Vector::New();
            for (const auto& l : c.lines) v->Add(l);
            report->Value("Title", Variant(v.get()));
        }
        auto f = NewWindow(report);
        f->Show();
        f->BuildTitlePanel();
        EXPECT_EQ(f->PicTop->Height(), c.height);
        EXPECT_EQ(f->TitleRowCount(), c.rows);
        EXPECT_EQ(f->ldgMain->Top(), c.height + f->BarList->Height());
        f->Unload();
    }
}

TEST(TitlePanel, CaptionsTipsWidthsAndSkippedLines) {
    auto report = com::New<FakeReport>();
    report->Value("Title", Variant(Vec({Line(0, "日期：2024-01-01", 4000), Line(11, "不显示"),
                                        Variant(Dict({{"Findex", 3}}).get()), Line(-2, "也不显示"),
                                        Line(3, "仓库：总仓"), Line(8, "物料：全部")})
                                       .get()));
    auto f = NewWindow(report);
    f->Show();
    f->BuildTitlePanel();
    EXPECT_TRUE(f->lblCpt(0)->Visible());
    EXPECT_EQ(f->lblCpt(0)->Caption(), "日期：2024-01-01");
    EXPECT_EQ(f->lblCpt(0)->ToolTipText(), "日期：2024-01-01");
    EXPECT_EQ(f->lblCpt(0)->Width(), 4000);
    EXPECT_TRUE(f->lblCpt(3)->Visible());
    EXPECT_EQ(f->lblCpt(3)->Caption(), "仓库：总仓");
    EXPECT_GT(f->lblCpt(3)->Width(), 0);   // its caption's own width
    EXPECT_TRUE(f->lblCpt(8)->Visible());
    for (int i : {1, 2, 4, 5, 6, 7, 9, 10}) {
        EXPECT_FALSE(f->lblCpt(i)->Visible()) << i;
        EXPECT_EQ(f->lblCpt(i)->Caption(), "") << i;
    }
    EXPECT_EQ(f->PicTop->Height(), 1845);
    // A second build with fewer lines clears the slots again.
    report->Value("Title", Variant(Vec({Line(1, "只有一行")}).get()));
    f->BuildTitlePanel();
    EXPECT_FALSE(f->lblCpt(0)->Visible());
    EXPECT_FALSE(f->lblCpt(8)->Visible());
    EXPECT_EQ(f->PicTop->Height(), 945);
    f->Unload();
}

}  // namespace
