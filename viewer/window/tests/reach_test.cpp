// The report window's commands that reach beyond the grid: the rights
// check, the drill-down into documents, charts, the customer-BOM filter,
// printing with its header and footer, and the export's row hand-over.
#include <gtest/gtest.h>

#include <QChart>
#include <QChartView>
#include <QtCharts/QAbstractBarSeries>
#include <QtCharts/QBarSet>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/ado/ado.h"
#include "platform/ui/bars/activebar.h"
#include "platform/ui/controls.h"
#include "platform/ui/grid/grid_print.h"
#include "platform/ui/grid/grid_state.h"
#include "platform/ui/grid/gridmere.h"
#include "platform/ui/interaction.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/convert.h"
#include "platform/vb/dates.h"
#include "platform/vb/format.h"
#include "outside/common/recordrows.h"
#include "platform/com/factory.h"
#include "viewer/core/iclist.h"
#include "viewer/core/mrpt.h"
#include "viewer/dialogs/chartplans.h"
#include "viewer/dialogs/frmfilterwithbom.h"
#include "viewer/window/tests/windowfixture.h"

namespace {

using com::Variant;
using viewertest::Dict;
using viewertest::FakeReport;
using viewertest::Rows;
using viewertest::SampleReport;
using viewertest::Vec;
using viewertest::WindowTest;

// Opens report windows on scripted report objects, drives their commands as the tool bar or the
// grid would, and checks what came out: a message, a child window, a call on the report or a
// written file. Answers to the expected dialogs are queued with ui::script before the action that
// brings them up. FakeReport records its calls with their arguments, so a count of 0 shows that
// the window decided without asking the report. Where a command must do nothing, the test compares
// the number of messages before and after it.
std::string Last() { return ui::script::Messages().empty() ? "" : ui::script::Messages().back().text; }

// ---------------------------------------------------------------- rights

class RightsTest : public WindowTest {
protected:
    // The cashier, the ledger object of the demo's edition, and a table-defined
    // report registered under the key QEL_STORESALES (rights object 81/1).
    void AsCashier(const std::string& appID) {
        // The user is switched before PropsString is read, so that the string handed to the viewer
        // describes the cashier and not the user the window was opened with.
        session.SwitchUser(false);
        std::string props = session.PropsString();
        // The item is added without a leading separator, so the session's string has to end with
        // one. An empty appID leaves the item out altogether, and the report must then be found
        // some other way.
        if (!appID.empty()) props += "AppID=" + appID + ";";
        viewer::SetPropsStr(props);
        // The window was opened before the switch. Objects still held by MRpt from that time are
        // dropped, so that the next rights check starts from the new property string.
        viewer::MRpt::ReleaseObjects();
    }
};

TEST_F(RightsTest, TableDefinedReportByItsRegistryRow) {
    auto report = SampleReport(Rows(2));
    report->On("CheckAccess", [](com::Args&) -> Variant { return true; });   // never asked
    auto f = Open(report);
    // The cashier holds 81/1 with the mask 1048577 only: neither print nor export.
    AsCashier("QEL_STORESALES");
    ui::script::OnMsgBox("对不起，你没有相应的权限！", ui::vbOK);
    const int builds = report->CallCount("Header");
    // The mask 1048577 is 0x100001, which has no bit in common with 0x4000 (16384), so the right
    // is refused. The report would have said yes, which shows that the registry row decides.
    EXPECT_FALSE(f->CheckRight(0x4000));
    EXPECT_GT(report->CallCount("Header"), builds);   // the grid is built first
    EXPECT_EQ(report->CallCount("CheckAccess"), 0);
    // Allowed by its row: the right given to the rights object.
    session.Db()->Execute("UPDATE t_AccessControl SET FAccessMask = 16384 WHERE FUserID = 16395 AND FObjectType = 81");
    // The stored mask now equals 0x4000. The same window gives a different answer without being
    // reopened, so the access row is read again on this call and the earlier refusal is not
    // remembered.
    EXPECT_TRUE(f->CheckRight(0x4000));
    f->Unload();
}

TEST_F(RightsTest, FoundByTheReportsOwnKey) {
    auto report = SampleReport(Rows(2));
    // RptKey is the second source of the registry key. With no AppID in the property string, this
    // key still leads to the cashier's row, and the report's own CheckAccess stays unasked.
    report->Value("RptKey", "QEL_STORESALES");
    report->On("CheckAccess", [](com::Args&) -> Variant { return true; });
    auto f = Open(report);
    AsCashier("");   // the property string names no report
    ui::script::OnMsgBox("对不起，你没有相应的权限！", ui::vbOK);
    // 8192 is 0x2000, which is also absent from the cashier's mask 0x100001.
    EXPECT_FALSE(f->CheckRight(8192));
    EXPECT_EQ(report->CallCount("CheckAccess"), 0);
    f->Unload();
}

TEST_F(RightsTest, OtherReportsAreAskedThemselves) {
    auto report = SampleReport(Rows(2));
    std::vector<int32_t> masks;
    report->On("CheckAccess", [&](com::Args& a) -> Variant {
        // The mask is recorded before the size is tested, so the first call finds size 1 and
        // allows, and the second finds size 2 and refuses. The list also shows that CheckRight
        // passes its argument on unchanged.
        masks.push_back(a[0].ToLong());
        return masks.size() == 1;
    });
    auto f = Open(report);
    EXPECT_TRUE(f->CheckRight(8192));
    ui::script::OnMsgBox("对不起，你没有相应的权限！", ui::vbOK);
    EXPECT_FALSE(f->CheckRight(0x4000));
    EXPECT_EQ(masks, (std::vector<int32_t>{8192, 0x4000}));
    // Without CheckAccess: the error's description.
    auto bare = SampleReport(Rows(1));
    auto g = Open(bare);
    // FakeReport raises 对象不支持该属性或方法 for a member it lacks. The text queued here is the beginning
    // of that description, so it matches a part of the message.
    ui::script::OnMsgBox("对象不支持", ui::vbOK);
    EXPECT_FALSE(g->CheckRight(8192));
    f->Unload();
    g->Unload();
}

TEST_F(RightsTest, FailingConnectionRefusesWithItsDescription) {
    auto report = SampleReport(Rows(2));
    report->On("CheckAccess", [](com::Args&) -> Variant { return true; });
    auto f = Open(report);
    viewer::SetPropsStr("ConnectString={Provider=SQLite;Data Source=/nonexistent/dir/none.db};UserID=1");
    ui::script::OnMsgBox("", ui::vbOK);
    // The database is needed before the report can be asked. When the connection cannot be opened,
    // the check refuses and does not fall back on CheckAccess, which would have answered True
    // here.
    EXPECT_FALSE(f->CheckRight(8192));
    EXPECT_EQ(ui::script::Messages().back().title, "程序提示");
    EXPECT_EQ(report->CallCount("CheckAccess"), 0);
    f->Unload();
}

TEST_F(RightsTest, PrintToolsRefusedLeaveTheMultiPageSwitch) {
    auto report = SampleReport(Rows(2));
    report->On("CheckAccess", [](com::Args&) -> Variant { return false; });
    auto f = Open(report);
    // The answer is queued twice, once for each of the two tool clicks below.
    ui::script::OnMsgBox("对不起，你没有相应的权限！", ui::vbOK, 2);
    // The tool has to be shown first, because a click on a hidden tool is ignored and the rights
    // check would not be reached.
    f->BarList->GetTools()->Item("iMutilPagePrint")->Visible(true);
    f->BarList_ToolClick(f->BarList->GetTools()->Item("iMutilPagePrint"));
    f->BarList_ToolClick(f->BarList->GetTools()->Item("iExport"));
    // A refused multi-page print must leave the switch off, otherwise a later ordinary print from
    // this window would find it on.
    EXPECT_FALSE(f->MultiPage());
    f->Unload();
}

// ---------------------------------------------------------------- drill-down

Variant DocRow(Variant interID, Variant tranType) {
    auto d = Dict({{"FNumber", "A"}, {"FName", "x"}, {"FQty", 1.0}});
    // An Empty argument leaves the key out of the row, which is a different case from a key that
    // is present with 0 or Null. The callers use this to build rows that lack one of the two
    // document keys.
    if (!interID.IsEmpty()) d->Set("FInterID", interID);
    if (!tranType.IsEmpty()) d->Set("FTranType", tranType);
    return Variant(d.get());
}

TEST_F(WindowTest, DoubleClickOpensTheDocumentByItsType) {
    // The expected text also tells how a case is checked. With a full-width colon it is the text
    // of a message box, without one it is the document number shown in the list form, and an empty
    // text means that no message may appear.
    struct Case {
        int type;
        int interID;
        const char* expect;   // the window or message that shows it; "" for nothing
    };
    const Case cases[] = {
        {1000201, 7, "类别单据：类别 1000201，内码 7"},
        {51, 8, "往来对账单：内码 8"},
        {71, 1001, "POORD000001"},
        {75, 1011, "CGFP000001"},
        {80, 1021, "XSFP000001"},
        {86, 1022, "XSFP000002"},
        {81, 1031, "SEORD000001"},
        {21, 1042, "XOUT000001"},
        {71, 9999, ""},   // no such document: no list
        {80, 0, ""},      // no document
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.interID));
        auto report = SampleReport({DocRow(c.interID, c.type)});
        auto f = Open(report);
        std::string listed;
        if (std::string(c.expect).find("：") != std::string::npos) {
            ui::script::OnMsgBox(c.expect, ui::vbOK);
        } else if (*c.expect) {
            ui::script::OnModal("frmDataList", [&](ui::Form& list) {
                auto* lv = dynamic_cast<ui::ListView*>(list.FindControl("lvwRows"));
                ASSERT_NE(lv, nullptr);
                listed = lv->ItemCount() > 0 ? lv->Item(1)->SubItems(2) : "";
                // The list is modal, so it has to be unloaded inside this callback. CallBills does
                // not return before the form is closed, and the number has to be read while the
                // list still exists.
                list.Unload();
            });
        }
        const size_t before = ui::script::Messages().size();
        // Grid rows 1 and 2 lie above the data, so row 3 is the first data row, here the single
        // row built from the case.
        f->CallBills(3);
        if (!*c.expect) EXPECT_EQ(ui::script::Messages().size(), before);
        else if (std::string(c.expect).find("：") == std::string::npos) EXPECT_EQ(listed, c.expect);
        f->Unload();
    }
}

TEST_F(WindowTest, DoubleClickOnRowsWithoutDocumentKeysOpensNothing) {
    auto report = SampleReport({DocRow(5, Variant()), DocRow(Variant(), 71)});
    auto f = Open(report);
    const size_t before = ui::script::Messages().size();
    // Rows 3 and 4 hold the two data rows: one has no FTranType and the other has no FInterID.
    // Rows 1 and 2 are above the data. A document needs both keys, so all four calls stay silent.
    for (int row : {1, 2, 3, 4}) f->CallBills(row);
    EXPECT_EQ(ui::script::Messages().size(), before);
    f->Unload();
}

// A report whose rs holds the rows of the drill-down tools.
com::Ptr<FakeReport> RecordReport(std::vector<std::vector<Variant>> rows) {
    // The record set has no connection and lives in memory, so its fields must be appended before
    // Open. The variant type lets one column hold numbers, date texts and Null.
    auto rs = com::New<ado::Recordset>();
    for (const char* f : {"FInterID", "FTranType", "FSumSort", "FClassTypeID", "FAdjustBeginDate", "FAdjustEndDate"})
        rs->Fields()->Append(f, ado::adVariant, 0);
    rs->Open();
    for (auto& r : rows) {
        rs->AddNew();
        // A row may be shorter than the field list. The fields after its last value are then not
        // set, as with the adjust dates of most rows below.
        for (size_t i = 0; i < r.size(); ++i) rs->SetValue(int(i), r[i]);
        rs->Update();
    }
    // Adding rows leaves the cursor on the last one, so it is moved back before the report hands
    // the record set out.
    rs->MoveFirst();
    // The grid gets as many sample rows as there are records. Record 1 therefore stands for grid
    // row 3, record 2 for grid row 4, and so on.
    auto report = SampleReport(Rows(int(rows.size())));
    report->Value("rs", Variant(rs.get()));
    return report;
}

TEST_F(WindowTest, LinkedDocumentsByDirectionAndKind) {
    auto report = RecordReport({{1041, 1, 0}, {5001, 500, 200}, {1042, 21, 100}, {0, 21, 0}, {1043, Variant::Null(), 0}});
    auto f = Open(report);
    auto at = [&](int row) { f->ldgMain->SetCurrentRow(row); };
    at(3);
    ui::script::OnMsgBox("单据上查：单据类型 -1，内码 1041", ui::vbOK);
    f->BarList_ToolClick(f->BarList->GetTools()->Item("iViewBillUp")) ;   // hidden: nothing
    // Argument 0 looks up and 1 looks down. The document type reaches the message negated: type 1
    // of row 3 becomes -1, and type 500 of row 4 becomes -500.
    f->ViewLinkedBill(0);
    at(4);
    ui::script::OnMsgBox("单据下查：单据类型 -500，内码 5001", ui::vbOK);
    f->ViewLinkedBill(1);   // a plan row, whatever its FSumSort
    const size_t before = ui::script::Messages().size();
    // Each of these rows fails for its own reason: row 5 has FSumSort 100, row 6 has document id
    // 0, row 7 has a Null type, and row 2 is above the data.
    for (int row : {5, 6, 7, 2}) {
        at(row);
        f->ViewLinkedBill(0);
    }
    EXPECT_EQ(ui::script::Messages().size(), before);
    f->Unload();
}

TEST_F(WindowTest, ProductionOrderMessages) {
    auto report = RecordReport({{1001, 71, 0}, {5001, 500, 0}, {1041, 1, 0, 0, "2024-03-01", "2024-03-09"}});
    auto f = Open(report);
    viewer::SetEditionIndex(2);
    f->ldgMain->SetCurrentRow(3);
    ui::script::OnMsgBox("请到采购订单序时簿执行采购订单的变更！", ui::vbOK);
    f->AppendProductionOrder();
    f->ldgMain->SetCurrentRow(4);
    ui::script::OnMsgBox("计划订单：内码 5001（MRP计划）", ui::vbOK);
    f->AppendProductionOrder();
    // This row is the one with dates. The record behind grid row 5 supplies the type, the id and
    // both ends of the period, and all four appear in the message.
    f->ldgMain->SetCurrentRow(5);
    ui::script::OnMsgBox("生产任务单追加：单据类型 1，内码 1041，2024-03-01 至 2024-03-09", ui::vbOK);
    f->AppendProductionOrder();
    // Row 5 is still current and was accepted a moment ago, so the changed edition index alone
    // leads to the message below.
    viewer::SetEditionIndex(-1);
    ui::script::OnMsgBox("获取产品版本发生错误", ui::vbOK);
    f->AppendProductionOrder();
    EXPECT_NE(ui::script::Messages().back().title, "程序提示");   // no title of its own
    f->Unload();
}

TEST_F(WindowTest, DrillDownByClassType) {
    // FClassTypeID chooses the road: -91314 goes to the report's ShowAdjustAccount, 0 falls back
    // on the document type and opens the list, and 1000202 ends in the class document message.
    auto report = RecordReport({{7, 1, 0, -91314}, {1042, 21, 0, 0}, {9, 1, 0, 1000202}});
    report->On("ShowAdjustAccount", [](com::Args&) -> Variant { return Variant(); });
    auto rows = trellis::Vector::New();
    // The grid rows carry the same ids and types as the record set, in the same order, so grid
    // rows 3, 4 and 5 mean the same documents in both.
    for (auto& r : {DocRow(7, 1), DocRow(1042, 21), DocRow(9, 1)}) rows->Add(r);
    report->Value("VectRs", Variant(rows.get()));
    auto f = Open(report);
    f->CallBillsFromLYR(3);
    ASSERT_EQ(report->CallCount("ShowAdjustAccount"), 1);
    // FakeReport adds the name and the arguments of a call together, so both lists have equal
    // length and the last index belongs to the last call, which must be ShowAdjustAccount.
    EXPECT_EQ(report->CallArgs[report->Calls.size() - 1][0].ToLong(), 0);
    std::string listed;
    ui::script::OnModal("frmDataList", [&](ui::Form& list) {
        listed = dynamic_cast<ui::ListView*>(list.FindControl("lvwRows"))->Item(1)->SubItems(2);
        list.Unload();
    });
    f->CallBillsFromLYR(4);
    EXPECT_EQ(listed, "XOUT000001");
    ui::script::OnMsgBox("类别单据：类别 1000202，内码 9", ui::vbOK);
    f->CallBillsFromLYR(5);
    f->Unload();
}

// ---------------------------------------------------------------- charts

// A chart plan as the plan dialog gives it.
com::Ptr<trellis::Dictionary> Plan(int rowKey, const char* selCol) {
    // Columns are counted from 1. RowKey is the column that names the chosen rows, and SelCol
    // lists the data columns separated by semicolons, so Plan(1, "2;3") charts columns 2 and 3
    // under the names in column 1.
    return Dict({{"OK", true}, {"Title", "方案"}, {"Chart", 2}, {"RowKey", rowKey}, {"Series", false},
                 {"SelCol", selCol}, {"cVec", Variant(trellis::Vector::New().get())}});
}

// Answers the plan dialog with the plans in turn, then closes it.
void AnswerPlans(std::vector<com::Ptr<trellis::Dictionary>> plans) {
    // The plan dialog comes back after each plan, whether a chart was made or not. The closing
    // answer with OK False ends that loop; without it the last dialog would have no answer queued.
    plans.push_back(Dict({{"OK", false}}));
    // The answers are used in the order they are queued. Each one keeps its own reference to its
    // plan, because it runs after this function has returned.
    for (auto& p : plans)
        ui::script::OnModalAs<viewer::frmCustomChart>("frmCustomChart", [p](viewer::frmCustomChart& d) {
            d.m_Result = p;
            d.Hide();
        });
}

// Selects grid rows in this order, as clicks with Ctrl would.
void SelectRows(ui::Gridmere& grid, int from, int to) {
    // The grid keeps its selection twice, as a list in the order of choosing and as a set. Both
    // must be cleared and filled together, or the order and the membership would disagree. The
    // range includes both ends.
    auto& st = grid.State();
    st.selected.clear();
    st.selectedSet.clear();
    for (int r = from; r <= to; ++r) {
        st.selected.push_back(r);
        st.selectedSet.insert(r);
    }
}

int ChartWindows() {
    int n = 0;
    for (const ui::FormPtr& f : ui::Forms()) n += f->Name() == "frmChart";
    return n;
}

void CloseCharts() {
    for (const ui::FormPtr& f : ui::Forms())
        if (f->Name() == "frmChart") f->Unload();
}

// Six columns of numbers; a row's first cell is its name.
com::Ptr<FakeReport> ChartReport(int rows) {
    auto r = com::New<FakeReport>();
    r->Prop("Name", "图表报表").Prop("RptProperty", 1).Value("RptID", 5);
    auto header = trellis::Vector::New();
    for (int c = 0; c < 6; ++c)
        header->Add(viewertest::Column(("C" + std::to_string(c)).c_str(), ("F" + std::to_string(c)).c_str(), 1));
    r->Value("Header", Variant(header.get()));
    auto v = trellis::Vector::New();
    for (int i = 0; i < rows; ++i) {
        auto d = trellis::Dictionary::New();
        d->Set("F0", "行" + std::to_string(i));
        // Numbers are given as text, one of them with a thousands separator, so the chart has to
        // parse what the cells show. Even rows hold -7 and odd rows hold 1,234.50.
        d->Set("F1", i % 2 ? "1,234.50" : "-7");
        // Every third row, starting with the first, leaves these columns empty. Row 0 thus has an
        // empty F2, while row 4 has "2" there, because 4 % 3 is 1.
        for (int c = 2; c < 6; ++c) d->Set("F" + std::to_string(c), i % 3 ? std::to_string(c) : "");
        v->Add(Variant(d.get()));
    }
    r->Value("VectRs", Variant(v.get()));
    return r;
}

TEST_F(WindowTest, ChartsFromSelectedRows) {
    auto f = Open(ChartReport(260));
    // None selected: the user is told to choose rows, and no plan dialog opens.
    f->ldgMain->ClearSelection();
    ui::script::OnMsgBox("请先在报表中选择要生成图表的行", ui::vbOK);
    f->ShowReportChart();
    ASSERT_FALSE(ui::script::Messages().empty());
    EXPECT_EQ(ui::script::Messages().back().title, "程序提示");
    EXPECT_EQ(ChartWindows(), 0);
    // 250 rows are selected, grid rows 3 to 252, which is more than the 200 a chart takes. The 260
    // rows of the report reach down to grid row 262, so the whole range lies within the data.
    SelectRows(*f->ldgMain, 3, 3 + 249);
    ASSERT_EQ(f->ldgMain->SelectedRows().size(), 250u);
    AnswerPlans({Plan(1, "2;3")});
    f->ShowReportChart();
    ASSERT_EQ(ChartWindows(), 1);
    // One bar set per data column, one value per selected row: the first 200.
    QChartView* view = nullptr;
    for (const ui::FormPtr& w : ui::Forms())
        if (w->Name() == "frmChart") view = w->widget()->findChild<QChartView*>();
    ASSERT_NE(view, nullptr);
    auto* bars = qobject_cast<QAbstractBarSeries*>(view->chart()->series().value(0));
    ASSERT_NE(bars, nullptr);
    // The plan names two data columns, F1 and F2, and each becomes a bar set. The row names from
    // F0 are not a set of their own.
    ASSERT_EQ(bars->count(), 2);
    const QBarSet* first = bars->barSets().value(0);
    // The limit cuts the end of the selection, so value 0 still belongs to the first selected row.
    // An empty cell counts as 0 and is not left out, which keeps the values of all sets in line
    // with their rows.
    EXPECT_EQ(first->count(), 200);
    EXPECT_EQ(first->at(0), -7.0);       // "-7"
    EXPECT_EQ(first->at(1), 1234.5);     // "1,234.50"
    EXPECT_EQ(bars->barSets().value(1)->at(0), 0.0);   // an empty cell
    CloseCharts();
    f->Unload();
}

TEST_F(WindowTest, ChartPlansCheckedAgainstTheGrid) {
    auto f = Open(ChartReport(4));
    SelectRows(*f->ldgMain, 3, 4);
    // RowKey beyond the columns; then 2;5;9 (asked: Cancel, then OK); then 8;9.
    ui::script::OnMsgBox("方案中的行关键字在报表中不存在，请修改方案", ui::vbOK);
    // The same question is queued three times with different answers. They are used in order, so
    // the first plan with column 9 is cancelled and its repetition goes on.
    ui::script::OnMsgBox("方案中存在与报表不符的数据列，是否继续？", ui::vbCancel);
    ui::script::OnMsgBox("方案中存在与报表不符的数据列，是否继续？", ui::vbOK);
    ui::script::OnMsgBox("方案中存在与报表不符的数据列，是否继续？", ui::vbOK);
    ui::script::OnMsgBox("方案中的数据列与报表全部不符，请修改方案", ui::vbOK);
    // The grid has six columns. RowKey 7 fails at once. In "2;5;9" column 9 is foreign, and after
    // OK the chart is drawn from 2 and 5. In "8;9" both are foreign, so even after OK no column is
    // left and the plan is turned down.
    AnswerPlans({Plan(7, "2"), Plan(1, "2;5;9"), Plan(1, "2;5;9"), Plan(1, "8;9")});
    f->ShowReportChart();
    EXPECT_EQ(ChartWindows(), 1);   // only the plan answered OK with columns 2 and 5
    CloseCharts();
    f->Unload();
}

TEST_F(WindowTest, ReportWithItsOwnChart) {
    auto report = ChartReport(3);
    // The property ShowChart hands the command to the report's own member of the same name, so
    // neither selected rows nor the plan dialog are needed here.
    report->Prop("ShowChart", 1);
    report->On("ShowChart", [](com::Args&) -> Variant { return Variant(); });
    auto f = Open(report);
    f->ldgMain->SetCurrentRow(2);
    f->ShowReportChart();
    // Grid row 2 is above the data. The command needs a data row as the current row and does
    // nothing without one.
    EXPECT_EQ(report->CallCount("ShowChart"), 0);
    f->ldgMain->SetCurrentRow(3);
    f->ShowReportChart();
    ASSERT_EQ(report->CallCount("ShowChart"), 1);
    // Grid row 3, the first data row, reaches the report as 1.
    EXPECT_EQ(report->CallArgs.back()[0].ToLong(), 1);
    f->Unload();
}

// ---------------------------------------------------------------- customer BOM

TEST_F(WindowTest, BomFilterHandsTheBatchesToTheReport) {
    // The filter works for two report ids, and the whole sequence is run for each with its own
    // report and window.
    for (int id : {-900, -895}) {
        SCOPED_TRACE(id);
        auto report = SampleReport(Rows(2), id);
        std::vector<std::string> order;
        report->On("DictBatch", [&](com::Args& a) -> Variant {
            order.push_back("DictBatch");
            // DictBatch is assigned and not called with an argument, so the batches arrive as the
            // assigned value. It names the item of the current row and carries the batches of the
            // chosen BOM, two of them here.
            EXPECT_EQ(a.Value()("ItemID").ToLong(), 2901);
            EXPECT_EQ(com::Get(a.Value()("VectBat"), "Count").ToLong(), 2);
            return Variant();
        });
        report->On("GetReportData", [&](com::Args& a) -> Variant {
            EXPECT_EQ(a.size(), 0u);
            order.push_back("GetReportData");
            // The run fails on purpose, after its place in the order is recorded. The window must
            // survive the error and still build the grid again.
            vb::Raise(5, "FakeReport", "运行失败");
        });
        auto items = com::New<ado::Recordset>();
        items->Fields()->Append("FItemID", ado::adInteger, 4);
        items->Fields()->Append("FNumber", ado::adVarWChar, 50);
        items->Open();
        items->AddNew();
        items->SetValue(0, 2901);
        items->SetValue(1, Variant("0302901"));
        items->Update();
        items->MoveFirst();
        // One record set is served under both names, so the item is 2901 whichever of the two
        // members the window reads.
        report->Value("RsItem", Variant(items.get())).Value("rs", Variant(items.get()));
        auto f = Open(report);
        f->ldgMain->SetCurrentRow(3);
        // Opening the window has already built the grid, so the count is taken here and a rise
        // after the filter belongs to the filter.
        const int builds = report->CallCount("Header");
        ui::script::OnModalAs<viewer::frmFilterWithBOM>("frmFilterWithBOM", [](viewer::frmFilterWithBOM& d) {
            EXPECT_EQ(d.ItemNumber, "0302901");
            EXPECT_TRUE(d.ISPZL);
            d.txtBOM->Text("KHBOM-001");
            // Setting a command button's Value to True raises its Click, as in VB, so the dialog
            // goes through its own OK handler.
            d.cmdOK->Value(true);
        });
        f->FilterWithBOM();
        EXPECT_EQ(order, (std::vector<std::string>{"DictBatch", "GetReportData"}));
        EXPECT_GT(report->CallCount("Header"), builds);   // rebuilt although the run raised
        // Cancelled: no batch, no run, no rebuild.
        ui::script::OnModalAs<viewer::frmFilterWithBOM>("frmFilterWithBOM", [](viewer::frmFilterWithBOM& d) {
            d.cmdCancel->Value(true);
        });
        const int after = report->CallCount("Header");
        f->FilterWithBOM();
        // The two entries from the first run are still there and no third has come, so the
        // cancelled dialog reached neither member.
        EXPECT_EQ(order.size(), 2u);
        EXPECT_EQ(report->CallCount("Header"), after);
        f->Unload();
    }
}

TEST_F(WindowTest, BomFilterOnlyForItsTwoReports) {
    // Report id 7 is neither -900 nor -895. No answer for the BOM dialog is queued, because the
    // command must return before it opens one.
    auto report = SampleReport(Rows(2), 7);
    auto f = Open(report);
    const size_t before = ui::script::Messages().size();
    f->FilterWithBOM();
    EXPECT_EQ(ui::script::Messages().size(), before);
    f->Unload();
}

// ---------------------------------------------------------------- printing

TEST_F(WindowTest, DefaultHeaderAndFooterFollowTheTitlePanel) {
    auto report = SampleReport(Rows(2));
    auto f = Open(report);
    f->RestoreHeadFoot();
    auto& p = f->ldgMain->Printer();
    EXPECT_EQ(p.headers[1]->text.toStdString(), "测试报表");
    // The header holds keywords, not the titles themselves. The grid asks the window for their
    // text through the CustomKey notification, so the titles are looked up when they are needed.
    EXPECT_EQ(p.headers[3]->text.toStdString(), "&[FTitle1]|&[FTitle2]");   // one caption row
    EXPECT_EQ(p.headers[4]->text.toStdString(), "");
    EXPECT_EQ(p.footers[1]->text.toStdString(), "第&[页]页/共&[总页]页");
    // The window's keywords.
    EXPECT_EQ(f->ldgMain->RaiseNotify(3, "CustomKey", "FTitle1", 3).ToString(), "日期：2024-01-01");
    // FTitle11 looks like a title keyword but has no caption behind it. It gives an empty text, so
    // the raw keyword does not end up on the page.
    EXPECT_EQ(f->ldgMain->RaiseNotify(3, "CustomKey", "FTitle11", 3).ToString(), "");
    EXPECT_EQ(f->ldgMain->RaiseNotify(3, "CustomKey", "当前日期", 3).ToString(),
              vb::Format(Variant(vb::Date()), "yyyy年mm月dd日"));
    EXPECT_EQ(f->ldgMain->RaiseNotify(3, "CustomKey", "当前操作员", 3).ToString(), "administrator");
    // A keyword the window does not know leaves the passed text as it was, so the last argument
    // comes back as the result.
    EXPECT_TRUE(f->ldgMain->RaiseNotify(3, "CustomKey", "别的", 3, "原样").ToString() == "原样");
    EXPECT_TRUE(f->ldgMain->RaiseNotify(3, "HeadFoot_Keyword", "", 0).ToBool());
    f->Unload();
}

TEST_F(WindowTest, MultiPagePrintWithTheReportsPaperRows) {
    auto report = SampleReport(Rows(3));
    report->On("GetMutilPageData", [&](com::Args&) -> Variant {
        auto rs = com::New<ado::Recordset>();
        // The paper rows carry the title fields the header asks for.
        rs->Fields()->Append("FNumber", ado::adVarWChar, 20);
        rs->Fields()->Append("FTitle1", ado::adVarWChar, 20);
        rs->Fields()->Append("FTitle2", ado::adVarWChar, 20);
        rs->Open();
        for (int i = 0; i < 5; ++i) {
            rs->AddNew();
            rs->SetValue(0, Variant("P" + std::to_string(i)));
            rs->SetValue(1, Variant("单号NO" + std::to_string(i)));
            rs->SetValue(2, Variant(""));
            rs->Update();
        }
        rs->MoveFirst();
        // The paper rows become available during this call. The window therefore has to read
        // MutilPageRs after GetMutilPageData returns; before that it would find Nothing.
        report->Value("MutilPageRs", Variant(rs.get()));
        report->Value("RowBreakRs", Variant::Nothing());
        return Variant();
    });
    report->Value("MutilPageRs", Variant::Nothing());
    report->On("CheckAccess", [](com::Args&) -> Variant { return true; });
    auto f = Open(report);
    int rowsWhilePrinting = 0;
    std::string keyword;
    // This listener is added after the window has subscribed its own. When it runs, a[4] already
    // holds the text the window gave for the keyword, and the row count is that of the form being
    // printed.
    f->ldgMain->Advise([&](std::string_view ev, com::Args& a) {
        if (ev != ui::Gridmere::kNotifyEvent) return;
        if (a[1].ToString() == "CustomKey" && a[2].ToString() == "FTitle1") {
            rowsWhilePrinting = f->ldgMain->State().rows;
            keyword = a[4].ToString();
        }
    });
    ui::script::OnDialog("PrintPreview", "", 0);
    f->BarList->GetTools()->Item("iMutilPagePrintView")->Visible(true);
    f->BarList_ToolClick(f->BarList->GetTools()->Item("iMutilPagePrintView"));
    EXPECT_EQ(report->CallCount("GetMutilPageData"), 1);
    EXPECT_FALSE(f->MultiPage());
    // The three report rows and the two rows above them make 5. While printing, the five paper
    // rows and the same two made 7. The grid has to be put back afterwards, or the user would be
    // left looking at the paper rows.
    EXPECT_EQ(f->ldgMain->State().rows, 5);   // the single-page form again
    EXPECT_EQ(rowsWhilePrinting, 7);          // the paper rows while printing
    EXPECT_EQ(keyword, "单号NO0");   // from the paper rows, not the title panel
    f->Unload();
}

TEST_F(WindowTest, MultiPageDataThatCannotBeHad) {
    auto report = SampleReport(Rows(3));
    report->Value("MutilPageRs", Variant::Nothing());
    report->On("GetMutilPageData", [&](com::Args&) -> Variant {
        // The report tells of the failure through Result and raises nothing. OK is False and Error
        // holds the text, which the window must show.
        report->Value("Result", Variant(Dict({{"OK", false}, {"Error", "没有连续打印数据"}}).get()));
        return Variant();
    });
    auto f = Open(report);
    // The switch is set by hand and PrintReport is called directly, so neither the tool nor its
    // rights check takes part.
    f->MultiPage(true);
    ui::script::OnMsgBox("没有连续打印数据", ui::vbOK);
    f->PrintReport(true);
    // When no paper rows can be had, the switch goes off again, just as it does after a finished
    // multi-page print.
    EXPECT_FALSE(f->MultiPage());
    f->Unload();
}

TEST_F(WindowTest, PageBalancesAnsweredByPage) {
    auto f = Open(SampleReport(Rows(3)));
    // Paging comes first, so that the values set below go into the dictionary as the computation
    // left it and are not replaced by it.
    f->ldgMain->RaiseNotify(5, "Paging_OK", 0, 0);   // the balances are computed
    auto bal = com::QueryInterface<trellis::Dictionary>(com::Get(f->List(), "PageBal"));
    ASSERT_TRUE(bal);
    // A key is the page number followed by a suffix: CQ is read for Prev and GC for Next.
    bal->Set("3CQ", "12.50");
    bal->Set("3GC", "99.00");
    EXPECT_EQ(f->ldgMain->RaiseNotify(5, "Prev", 3, 0).ToString(), "12.50");
    // The page is given as text here and as a number above. Both are turned into the same key
    // prefix, so "3" finds 3GC.
    EXPECT_EQ(f->ldgMain->RaiseNotify(5, "Next", "3", 0).ToString(), "99.00");
    f->Unload();
}

TEST_F(WindowTest, ExportHandsOverTheVisibleCells) {
    auto f = Open(SampleReport(Rows(3)));
    f->ldgMain->ChangeColumn(2, [](ui::grid::ColumnState& c) { c.switches[ui::grid::kColHidden] = true; });
    class Cells : public com::Object {
    public:
        // The name of the member and the kind of call are ignored. What counts is the pair of
        // column number and value, kept in the order the window hands them over.
        Variant Invoke(std::string_view, com::CallType, com::Args& a) override {
            got.push_back(a[0].ToString() + "=" + a[1].ToString());
            return Variant();
        }
        std::vector<std::string> got;
    };
    auto data = com::New<Cells>();
    Variant v(data.get());
    // Data row 2 is grid row 4, because two rows lie above the data. The comparison text below is
    // therefore read from row 4.
    f->Export_LoadData(2, v);
    const std::string qty = f->ldgMain->CellText(4, 3).toStdString();
    EXPECT_FALSE(qty.empty());
    // Hidden columns are skipped and the numbering closes up: grid column 3 arrives as column 2.
    // Had the grid's own numbers been used, the file would show a gap.
    EXPECT_EQ(data->got, (std::vector<std::string>{"1=A2", "2=" + qty}));
    f->Unload();
}

// The export's two roads, the per-row event and the direct hand-over, write
// the same file for every kind of cell: texts with separators, numbers
// rounded as shown (halves, negatives that show as zero, large ones), zeros
// hidden or shown, Null, a number given as text, dates, merged document
// rows, a hidden column; from row dictionaries and from a record set read
// in place.
class ExportRoadsTest : public WindowTest {
protected:
    // One table describes the columns for the header, the record set fields and the dictionary
    // keys. The position in it is also the position in a row of Values, so a new column needs a
    // value in each row there.
    struct Field {
        const char* caption;
        const char* name;
        int type;
    };
    static constexpr Field kFields[] = {{"代码", "FNumber", 1},   {"名称", "FName", 1},  {"数量", "FQty", 2},
                                        {"单价", "FPrice", 4},    {"金额", "FAmount", 6}, {"折扣", "FRate", -3},
                                        {"比例", "FPct", 999},    {"日期", "FDate", 0},   {"其他", "FOther", 3},
                                        {"单据", "FInterID", 10}, {"商品", "FItemID", 10}};
    static std::vector<std::vector<Variant>> Values() {
        // A whole number of days, so the date has no time part.
        const Variant date(vb::DateTime{45500.0});
        // The halves differ in how they are stored. 1.625 is exact in binary, while 2.675, 1.005
        // and 99.995 are held slightly below the written value, so rounding the binary number and
        // rounding the shown digits could part here. The first three rows share document 1, which
        // exercises the merging, and the subtotal row has the ids 0.
        return {
            {"A1", "甲,乙", 0.0, 1.625, 2.675, -0.0004, 0.125, date, 1.2345, 1, 1},
            {"A2", "引\"号", 3.0, -1.005, 1234567.125, "12.5", Variant::Null(), date, 0.0, 1, 1},
            {"A3", "换\n行", 2.5, 0.005, -2.5, 7.0, 1.0, Variant::Null(), "文字", 1, 2},
            {"小计", "", 10.0, 123456789012.345, 0.0, 0.0, 0.0, Variant::Null(), 3.0, 0, 0},
            {"A5", Variant::Null(), -0.5, 1e16, 99.995, -12.3456, -0.5, date, -1.0, 2, 3},
        };
    }
    com::Ptr<FakeReport> Report(bool recordSet) {
        auto r = com::New<FakeReport>();
        r->Prop("Name", "引出测试").Prop("RptProperty", 1);
        r->Value("RptID", 7);
        auto header = trellis::Vector::New();
        for (const Field& f : kFields) {
            auto d = Dict({{"FColCaption", f.caption}, {"FHeadSecond", ""}, {"FColType", f.type},
                           {"FColName", f.name}, {"FVisible", 1}});
            // The merge types blank the repeated cells of one document. Rows A1 and A2 share
            // FInterID 1, so the code, name and price of A2 are exported empty although its values
            // differ from those of A1.
            if (std::string(f.name) == "FName") d->Set("FMergerType", 1);
            if (std::string(f.name) == "FPrice") d->Set("FMergerType", 2);
            header->Add(Variant(d.get()));
        }
        r->Value("Header", Variant(header.get()));
        if (recordSet) {
            auto rs = com::New<ado::Recordset>();
            for (const Field& f : kFields) rs->Fields()->Append(f.name, ado::adVariant, 50);
            rs->Open();
            for (const auto& row : Values()) {
                rs->AddNew();
                for (size_t c = 0; c < row.size(); ++c) rs->SetValue(int(c), row[c]);
                rs->Update();
            }
            // The wrapper lets the window read the record set as if it were a vector of rows,
            // without copying the values into dictionaries first.
            r->Value("VectRs", Variant(com::New<outside::RecordRows>(rs).get()));
        } else {
            auto v = trellis::Vector::New();
            for (const auto& row : Values()) {
                auto d = trellis::Dictionary::New();
                for (size_t c = 0; c < row.size(); ++c) d->Set(kFields[c].name, row[c]);
                v->Add(Variant(d.get()));
            }
            r->Value("VectRs", Variant(v.get()));
        }
        r->Value("Result", Variant(Dict({{"OK", true}}).get()));
        return r;
    }
    // The file one road writes, and how often LoadData was raised.
    std::string Export(viewer::frmReportData& f, bool handOver, const char* ext, int& events) {
        // The process id keeps test runs at the same time from writing to one file, and the
        // extension chooses the format.
        const std::string out = (std::filesystem::temp_directory_path() /
                                 ("qel-export-roads-" + std::to_string(::getpid()) + ext))
                                    .string();
        ui::script::OnFileDialog("引出报表", out);
        Variant exporter = com::CreateObject("VOSKExpImp80.Export");
        events = 0;
        // The counter listens on both roads. On the direct road it has to stay at 0, which shows
        // that the rows did not quietly go through the event after all.
        exporter.RawObject()->Advise([&](std::string_view event, com::Args&) { events += event == "LoadData"; });
        // The hook lasts as long as this pointer, so it is declared outside the branch. Inside, it
        // would be released before ExportData runs.
        std::shared_ptr<void> hook;
        if (handOver) {
            hook = f.HookExport(exporter);
        } else {
            exporter.RawObject()->Advise([&](std::string_view event, com::Args& a) {
                // This is the plain road: the exporter asks for one row at a time, and the window
                // fills the row object it was given.
                if (event == "LoadData") f.Export_LoadData(a[0].ToLong(), a[1]);
            });
        }
        EXPECT_EQ(com::Call(f.List(), "ExportData", exporter).ToLong(), int(Values().size()));
        // Binary mode keeps the line ends as they were written, which the search for \r\n in the
        // test depends on.
        std::ifstream in(out, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The next export uses the same name. With the file gone, an export that writes nothing
        // cannot be taken for a success by reading the old content.
        std::filesystem::remove(out);
        return text;
    }
};

TEST_F(ExportRoadsTest, HandOverWritesWhatTheRowEventWrites) {
    for (bool recordSet : {false, true}) {
        for (int zeroShowNull : {1, 0, 2}) {
            SCOPED_TRACE(std::string(recordSet ? "record set" : "dictionaries") + ", zero " +
                         std::to_string(zeroShowNull));
            auto f = Open(Report(recordSet));
            // The setting for zeros is changed on the open list before either export, so both
            // roads work under the same value.
            com::QueryInterface<viewer::ICList>(f->List())->m_ZeroShowNull = int16_t(zeroShowNull);
            f->ldgMain->ChangeColumn(9, [](ui::grid::ColumnState& c) { c.switches[ui::grid::kColHidden] = true; });
            int eventRoad = 0, handRoad = 0;
            const std::string byEvent = Export(*f, false, ".csv", eventRoad);
            const std::string byHand = Export(*f, true, ".csv", handRoad);
            // The event comes once for each of the five rows, the subtotal row included.
            EXPECT_EQ(eventRoad, int(Values().size()));
            EXPECT_EQ(handRoad, 0);   // the rows went over directly
            EXPECT_EQ(byHand, byEvent);
            // Spot checks of what both wrote: the merged row's first cell is
            // empty, halves round away from zero, the hidden column is gone.
            EXPECT_NE(byEvent.find("\r\n,,3,,1234567.125,12.5,"), std::string::npos) << byEvent;
            // 1.625 to two places lies exactly in the middle. Rounding to the even digit would
            // give 1.62, so 1.63 shows that the half goes away from zero.
            EXPECT_NE(byEvent.find("1.63"), std::string::npos);
            EXPECT_EQ(byEvent.find("其他"), std::string::npos);
            EXPECT_NE(byEvent.find("\"甲,乙\""), std::string::npos);
            const std::string xlsxEvent = Export(*f, false, ".xlsx", eventRoad);
            const std::string xlsxHand = Export(*f, true, ".xlsx", handRoad);
            // An xlsx file is a zip package whose entries can carry times, so two exports with
            // equal content may differ in some bytes. The sizes are compared for this format.
            EXPECT_EQ(xlsxHand.size(), xlsxEvent.size());
            f->Unload();
        }
    }
}

TEST(RoundAsShown, ReadsBackWhatFormatShows) {
    for (double v : {0.0, 1.625, 2.675, -1.005, 0.005, -0.004, 99.995, 1234567.125, 123456789012.345, 1e16, -12.3456,
                     0.1 + 0.2, 1e-7, 5e15 + 0.5}) {
        for (int places : {0, 2, 3, 4}) {
            // With 0 places the format must have no decimal point at all, since "#,##0." would
            // leave a trailing point in the text.
            const std::string shown = vb::Format(Variant(v), places ? "#,##0." + std::string(size_t(places), '0') : "#,##0");
            std::string plain;
            // The group separators are taken out before parsing: 1234567.125 with 2 places shows
            // as 1,234,567.13 and is read back as 1234567.13, which RoundAsShown has to return
            // directly.
            for (char c : shown)
                if (c != ',') plain += c;
            double back = 0;
            ASSERT_TRUE(vb::ParseNumber(plain, back)) << shown;
            // Both numbers are compared as VB would write them, so two doubles with the same
            // number text count as equal.
            EXPECT_EQ(vb::NumberText(vb::RoundAsShown(v, places)), vb::NumberText(back)) << v << " " << places;
        }
    }
}

}  // namespace
