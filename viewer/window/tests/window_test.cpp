// The report window over a list object: building a report, the row texts,
// frozen columns, the layout timers, the dispatcher's commands that change
// the list's options, publishing, cost bills, filter and find.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ui/app.h"
#include "platform/ui/mdi.h"
#include "viewer/core/application.h"
#include "platform/ui/bars/activebar.h"
#include "platform/ui/controls.h"
#include "platform/ui/grid/grid_state.h"
#include "platform/ui/grid/gridmere.h"
#include "platform/ui/interaction.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tests/harness.h"
#include "stock_data/tests/stockfixture.h"
#include "viewer/core/mrpt.h"
#include "viewer/core/viewerstate.h"
#include "viewer/window/frmreportdata.h"
#include "viewer/window/tests/fakereport.h"
#include "viewer/window/tests/windowfixture.h"

namespace viewer {
struct ReportDataProbe {
    static void SetSaving(frmReportData& f, bool on) { f.m_Saving = on; }
};
}  // namespace viewer

namespace {

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

using com::Variant;
using viewer::frmReportData;
using viewertest::Dict;
using viewertest::FakeReport;
using viewertest::Rows;
using viewertest::SampleReport;
using viewertest::Settle;
using viewertest::Vec;
using viewertest::WindowTest;

TEST_F(WindowTest, ShowReportBuildsGridTitleAndList) {
    auto report = SampleReport(Rows(3));
    auto f = Open(report);
    EXPECT_EQ(f->Caption(), "测试报表");
    EXPECT_EQ(f->lblTitle->Caption(), "测试报表");
    EXPECT_EQ(f->ldgMain->State().rows, 5);
    EXPECT_EQ(f->ldgMain->State().cols, 3);
    EXPECT_EQ(f->ldgMain->CellText(1, 1).toStdString(), "代码");
    EXPECT_EQ(f->ldgMain->CellText(3, 1).toStdString(), "A1");
    EXPECT_EQ(f->ldgMain->CellText(5, 1).toStdString(), "A3");
    EXPECT_EQ(com::Get(f->List(), "m_RptID").ToLong(), 1007);
    EXPECT_EQ(com::Get(f->List(), "m_PreSection").ToString(), "");
    EXPECT_EQ(com::Get(f->List(), "m_IniFileName").ToString(), "测试报表.ini");
    EXPECT_TRUE(f->lblCpt(0)->Visible());
    EXPECT_EQ(f->PicTop->Height(), 945);
    EXPECT_TRUE(f->ldgMain->State().FaceSwitch(ui::grid::kSwitchRowSelect));
    ui::test::Screenshot(*f, "sample");
    f->Unload();
}

TEST_F(WindowTest, WithoutRptIdTheSectionsCarryTheName) {
    auto f = Open(SampleReport(Rows(1), Variant()));
    EXPECT_EQ(com::Get(f->List(), "m_PreSection").ToString(), "测试报表");
    EXPECT_EQ(com::Get(f->List(), "m_RptID").ToLong(), 0);
    f->Unload();
}

TEST_F(WindowTest, NameThatCannotBeReadReachesTheCaller) {
    auto report = SampleReport(Rows(1));
    report->Properties->Remove("Name");
    report->Prop("Name", Variant::Null());
    auto f = com::New<frmReportData>();
    f->Load();
    EXPECT_THROW(f->ShowReport(Variant(report.get())), vb::Error);
    f->Unload();
}

TEST_F(WindowTest, EmptyReportRepaintsOnceAndSettles) {
    auto f = com::New<frmReportData>();
    int asked = 0;
    f->ldgMain->Advise([&](std::string_view ev, com::Args&) { asked += ev == ui::Gridmere::kRowTextEvent; });
    f->Load();
    f->Show();
    f->ShowReport(Variant(SampleReport({}).get()));
    Settle(*f);
    const int settled = asked;
    EXPECT_GT(settled, 0);
    EXPECT_FALSE(f->Timer1->Enabled());
    ui::test::Process(300);
    EXPECT_EQ(asked, settled);
    f->Unload();
}

TEST_F(WindowTest, FrozenColumns) {
    auto f = Open(SampleReport(Rows(2)));
    // Two frozen with the first column hidden: three fixed columns.
    f->ldgMain->ChangeColumn(1, [](ui::grid::ColumnState& c) { c.switches[ui::grid::kColHidden] = true; });
    com::Let(f->List(), "m_FrozenColumn", 2);
    f->ApplyFrozenColumns();
    EXPECT_EQ(f->ldgMain->State().fixedCols, 3);
    EXPECT_TRUE(f->TimerSave->Enabled());
    // More than the visible columns: unchanged.
    com::Let(f->List(), "m_FrozenColumn", 5);
    f->ApplyFrozenColumns();
    EXPECT_EQ(f->ldgMain->State().fixedCols, 3);
    com::Let(f->List(), "m_FrozenColumn", 0);
    f->ApplyFrozenColumns();
    EXPECT_EQ(f->ldgMain->State().fixedCols, 0);
    // Visible columns minus one, 0 for none and for one.
    EXPECT_EQ(f->VisibleColumnCount(), 1);
    f->ldgMain->ChangeColumn(2, [](ui::grid::ColumnState& c) { c.switches[ui::grid::kColHidden] = true; });
    EXPECT_EQ(f->VisibleColumnCount(), 0);
    f->ldgMain->ChangeColumn(3, [](ui::grid::ColumnState& c) { c.switches[ui::grid::kColHidden] = true; });
    EXPECT_EQ(f->VisibleColumnCount(), 0);
    f->Unload();
}

// Opening a report reads its layout and writes nothing: a layout is kept
// when the user changes it.
TEST_F(WindowTest, OpeningAReportWritesNothing) {
    auto rows = [&] {
        return session.Db()->Execute("select count(*) as n from ICReportFormat where FRptID = 7")->Value("n").Lng();
    };
    const int64_t before = rows();
    auto f = Open(SampleReport(Rows(2)));
    Settle(*f);
    EXPECT_EQ(f->LayoutSaves(), 0);
    EXPECT_EQ(rows(), before);
    f->Unload();
}

// On a set that can only be read the report opens without a word; a change
// of its layout says, in a titled box, why it is not kept, naming no path.
TEST_F(WindowTest, OnAReadOnlySetOpeningSaysNothingAndASaveSaysWhy) {
#ifdef QEL_TEST_SERVER_SET
    GTEST_SKIP() << "a file that can only be read: no server set is one";
#endif
    namespace fs = std::filesystem;
    const std::string copy = (fs::path(stocktest::DemoFile()).parent_path() / "readonly-window.db").string();
    fs::remove(copy);
    {
        sqlite3* to = nullptr;
        ASSERT_EQ(sqlite3_open(copy.c_str(), &to), SQLITE_OK);
        auto cn = session.Db();
        sqlite3_backup* b = sqlite3_backup_init(to, "main", cn->Db(), "main");
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(sqlite3_backup_step(b, -1), SQLITE_DONE);
        sqlite3_backup_finish(b);
        sqlite3_close(to);
    }
    ::chmod(copy.c_str(), 0444);
    std::string props = session.PropsString();
    const std::string demo = stocktest::DemoFile();
    ASSERT_NE(props.find(demo), std::string::npos);
    props.replace(props.find(demo), demo.size(), copy);
    viewer::SetPropsStr(props);
    const std::string before = FileBytes(copy);
    auto f = Open(SampleReport(Rows(2)));
    Settle(*f);
    for (const auto& m : ui::script::Messages()) EXPECT_NE(m.kind, "MsgBox") << m.text;
    ui::script::OnMsgBox("账套文件只读，只能查询，不能保存", ui::vbOK);
    f->ldgMain->RaiseNotify(1, "ColWidthChanged", 1, 1500);
    Settle(*f);
    std::vector<ui::ShownMessage> boxes;
    for (const auto& m : ui::script::Messages())
        if (m.kind == "MsgBox") boxes.push_back(m);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "账套文件只读，只能查询，不能保存");
    EXPECT_FALSE(boxes[0].title.empty() || boxes[0].title == " ");
    EXPECT_EQ(FileBytes(copy), before);
    f->Unload();
    ::chmod(copy.c_str(), 0644);
    fs::remove(copy);
}

TEST_F(WindowTest, ThreeWidthChangesOneSave) {
    auto f = Open(SampleReport(Rows(2)));
    Settle(*f);
    const int before = f->LayoutSaves();
    for (int i = 0; i < 3; ++i) f->ldgMain->RaiseNotify(1, "ColWidthChanged", 1, 1200 + i * 100);
    Settle(*f);
    EXPECT_EQ(f->LayoutSaves(), before + 1);
    f->Unload();
}

TEST_F(WindowTest, TickDuringASaveWaitsForTheNextTick) {
    auto f = Open(SampleReport(Rows(2)));
    Settle(*f);
    const int before = f->LayoutSaves();
    f->TimerSave->Enabled(true);
    viewer::ReportDataProbe::SetSaving(*f, true);
    f->TimerSave_Timer();
    EXPECT_EQ(f->LayoutSaves(), before);
    EXPECT_TRUE(f->TimerSave->Enabled());   // tries again
    viewer::ReportDataProbe::SetSaving(*f, false);
    f->TimerSave_Timer();
    EXPECT_EQ(f->LayoutSaves(), before + 1);
    EXPECT_FALSE(f->TimerSave->Enabled());
    f->Unload();
}

TEST_F(WindowTest, SwitchesAreStoredAndShownAfterReopening) {
    auto report = SampleReport(Rows(2));
    auto f = Open(report);
    auto* tools = f->BarList->GetTools();
    ASSERT_TRUE(tools->Item("iZeroShowNull")->Checked());
    f->BarList_ToolClick(tools->Item("iZeroShowNull"));
    f->BarList_ToolClick(tools->Item("iNumWarnBound"));
    tools->Item("UnShowZero")->Visible(true);
    const bool unShowZero = tools->Item("UnShowZero")->Checked();
    f->BarList_ToolClick(tools->Item("UnShowZero"));
    EXPECT_NE(tools->Item("UnShowZero")->Checked(), unShowZero);
    EXPECT_FALSE(tools->Item("iZeroShowNull")->Checked());
    EXPECT_TRUE(tools->Item("iNumWarnBound")->Checked());
    EXPECT_TRUE(f->ldgMain->State().FaceSwitch(ui::grid::kSwitchWidthWarning));
    f->Unload();

    auto g = Open(report);
    auto* again = g->BarList->GetTools();
    EXPECT_FALSE(again->Item("iZeroShowNull")->Checked());
    EXPECT_TRUE(again->Item("iNumWarnBound")->Checked());
    EXPECT_NE(again->Item("UnShowZero")->Checked(), unShowZero);
    EXPECT_EQ(com::Get(g->List(), "m_ZeroShowNull").ToLong(), 0);
    EXPECT_TRUE(g->ldgMain->State().FaceSwitch(ui::grid::kSwitchWidthWarning));
    g->Unload();
}

TEST_F(WindowTest, PublishingMessages) {
    struct Case {
        const char* what;
        Variant subSysID;   // Empty: no member
        std::string props;
        const char* message;
    };
    const std::string& login = session.PropsString();
    const std::string noSubID = login.substr(0, login.find('}') + 2) + "UserName=administrator;UserID=1";
    const Case cases[] = {
        {"subsystem looked up by SubID", Variant(), noSubID + ";SubID=lsbhtzd", "没有安装报表发布服务"},
        {"no SubID in the property string", Variant(), noSubID, "子系统登记表(t_SubSystem)里没有记录"},
        {"the report's own subsystem", 2, noSubID, "没有安装报表发布服务"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto report = SampleReport(Rows(1));
        if (!c.subSysID.IsEmpty()) report->Value("SubSysID", c.subSysID);
        auto f = Open(report);
        viewer::SetPropsStr(c.props);
        ui::script::OnMsgBox(c.message, ui::vbOK);
        auto* tool = f->BarList->GetTools()->Item("ReportDistribute");
        tool->Visible(true);
        std::vector<std::string> notices;
        f->Advise([&](std::string_view ev, com::Args&) { if (ev == "MenuClickEx") notices.push_back("x"); });
        f->BarList_ToolClick(tool);
        EXPECT_EQ(notices.size(), 1u);
        EXPECT_EQ(ui::script::Messages().back().title, "程序提示");
        f->Unload();
    }
}

TEST_F(WindowTest, CostBillNeedsTheRight) {
    auto report = SampleReport(Rows(2), 2168);
    report->On("OutBill", [](com::Args&) -> Variant { return Variant(); });
    auto f = Open(report);
    ASSERT_TRUE(f->BarList->GetTools()->Item("iOutBill")->Visible());
    // The administrator holds every right: the rows go to the report, which is shown again.
    const int builds = report->CallCount("Header");
    f->BarList_ToolClick(f->BarList->GetTools()->Item("iOutBill"));
    EXPECT_EQ(report->CallCount("OutBill"), 1);
    EXPECT_GT(report->CallCount("Header"), builds);
    f->Unload();

    session.SwitchUser(false);
    viewer::SetPropsStr(session.PropsString());
    viewer::MRpt::ReleaseObjects();
    auto g = Open(report);
    ui::script::OnMsgBox("您没有相应的权限！", ui::vbOK);
    g->BarList_ToolClick(g->BarList->GetTools()->Item("iOutBill"));
    EXPECT_EQ(report->CallCount("OutBill"), 1);
    g->Unload();
}

TEST_F(WindowTest, CostBillWithoutRowsOnlyChecks) {
    auto report = SampleReport({}, 2168);
    report->On("OutBill", [](com::Args&) -> Variant { return Variant(); });
    auto f = Open(report);
    f->BarList_ToolClick(f->BarList->GetTools()->Item("iOutBill"));
    EXPECT_EQ(report->CallCount("OutBill"), 0);
    f->Unload();
}

TEST_F(WindowTest, FilterCancelledLeavesEverything) {
    auto report = SampleReport(Rows(2));
    report->Value("RptKey", "KEY1").Value("LocDBConn", Variant::Nothing());
    report->On("GetReportData", [&](com::Args& a) -> Variant {
        EXPECT_EQ(a.size(), 3u);
        EXPECT_EQ(a[0].ToString(), "KEY1");
        EXPECT_TRUE(a[1].IsObject());
        report->Value("Result", Variant(Dict({{"OK", false}}).get()));
        report->Value("VectRs", Variant(trellis::Vector::New().get()));
        return Variant();
    });
    auto f = Open(report);
    const Variant list = f->List();
    f->BarList->GetTools()->Item("iExport")->Visible(false);   // SetupMenus would not touch it anyway
    f->BarList->GetTools()->Item("iViewBillUp")->Visible(true);
    f->BarList_ToolClick(f->BarList->GetTools()->Item("iFilter"));
    EXPECT_EQ(report->CallCount("GetReportData"), 1);
    EXPECT_EQ(f->List().RawObject().get(), list.RawObject().get());
    EXPECT_EQ(f->ldgMain->State().rows, 4);
    EXPECT_TRUE(f->BarList->GetTools()->Item("iViewBillUp")->Visible());
    f->Unload();
}

TEST_F(WindowTest, FilterOnAnObjectWithoutRptKeyShowsTheError) {
    auto report = SampleReport(Rows(2));
    auto f = Open(report);
    ui::script::OnMsgBox("对象不支持该属性或方法", ui::vbOK);
    f->BarList_ToolClick(f->BarList->GetTools()->Item("iFilter"));
    EXPECT_EQ(ui::script::Messages().back().title, "程序提示");
    f->Unload();
}

}  // namespace

namespace {
class MainFrame : public ui::MDIForm {
public:
    MainFrame() : MDIForm("MDIMain") {}
};
}  // namespace

// Report windows are the main window's: each is a window of its own,
// modeless, owned by the main window so that it stays above it, and each
// opens a caption bar down and to the right of the one opened before it,
// back at the screen's top left where it would leave the screen.
TEST_F(WindowTest, ReportWindowsAreOwnedByTheMainWindowAndCascade) {
    auto main = com::New<MainFrame>();
    main->Show();
    auto app = com::New<viewer::Application>();
    auto reportWindows = [] {
        std::vector<com::Ptr<ui::Form>> windows;
        for (const auto& f : ui::Forms())
            if (f->Name() == "frmReportData") windows.push_back(f);
        return windows;
    };
    app->ShowReport(session.PropsString(), Variant(SampleReport(Rows(2)).get()));
    app->ShowReport(session.PropsString(), Variant(SampleReport(Rows(3)).get()));
    auto windows = reportWindows();
    ASSERT_EQ(windows.size(), 2u);
    for (const auto& w : windows) {
        EXPECT_EQ(w->widget()->parentWidget(), main->widget());
        EXPECT_TRUE(w->widget()->isWindow());
        EXPECT_TRUE(w->Visible());
        EXPECT_FALSE(w->IsModal());
        EXPECT_EQ(w->widget()->windowModality(), Qt::NonModal);
    }
    const QPoint step = windows[1]->widget()->pos() - windows[0]->widget()->pos();
    EXPECT_GE(step.x(), 20);
    EXPECT_EQ(step.x(), step.y());
    EXPECT_EQ(windows[1]->widget()->size(), windows[0]->widget()->size());

    // From near the screen's bottom right the next one starts again at its top left.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    windows[1]->widget()->move(area.bottomRight() - QPoint(40, 40));
    app->ShowReport(session.PropsString(), Variant(SampleReport(Rows(1)).get()));
    windows = reportWindows();
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_EQ(windows[2]->widget()->pos(), area.topLeft());

    // The main window gone, the report windows stand on their own.
    main->Unload();
    main = nullptr;
    ui::test::Process();
    for (const auto& w : windows) {
        ASSERT_NE(w->widget(), nullptr);
        EXPECT_EQ(w->widget()->parentWidget(), nullptr);
        w->Unload();
    }
    ui::test::Process();
}
