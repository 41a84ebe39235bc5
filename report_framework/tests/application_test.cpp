// The entry class of a report component, run the way an outside caller runs
// it: by ProgID and member names, against a test database.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/com/factory.h"
#include "platform/com/tests/raised.h"
#include "platform/ui/app.h"
#include "platform/ui/form.h"
#include "platform/ui/interaction.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tests/harness.h"
#include "report_framework/application.h"
#include "report_framework/component.h"
#include "report_framework/tests/testcomponent.h"

namespace {

using com::Variant;
using rfwtest::frmFilterTest;
using rfwtest::Log;
using Strings = std::vector<std::string>;

Variant NewApp() { return Variant(com::CreateObject("QELTestRpt.Application")); }

// How many progress windows were shown since the script began.
int ProgressWindows() {
    // The script records a modal window as kind "Modal" with the form's name as text. The count
    // grows over the whole test, so a test with several runs compares it with an earlier count or
    // with the sum.
    const auto& m = ui::script::Messages();
    return int(std::count_if(m.begin(), m.end(),
                             [](const ui::ShownMessage& s) { return s.kind == "Modal" && s.text == "frmProgBar"; }));
}

// Answers the filter form of id with a stock range and a begin date, or cancels it.
void AnswerFilter(int id, const std::string& bStock, const std::string& eStock, bool ok = true) {
    // The handler is only registered here and runs when the modal form opens, after this function
    // has returned; capturing by value keeps the stock codes alive until then.
    ui::script::OnModalAs<frmFilterTest>("frmFilter" + std::to_string(id), [=](frmFilterTest& f) {
        f.txtBStock->Text(bStock);
        f.txtEStock->Text(eStock);
        // No end date is answered here, yet CallerOrderThroughTheFilterForm expects 2024-03-31 in
        // the title object.
        f.txtBDate->Text("2024-03-01");
        ui::test::Click(ok ? *f.cmdOK : *f.cmdCancel);
    });
}

// The same kind of criteria as a ready dictionary, for tests that set Filter directly and never
// open the form. Here the end date is explicit.
Variant StockFilter(const std::string& b, const std::string& e) {
    auto d = trellis::Dictionary::New();
    d->Set("BStock", b);
    d->Set("EStock", e);
    d->Set("BDate", "2024-03-01");
    d->Set("EDate", "2024-03-31");
    return Variant(d);
}

std::string Text(const Variant& v) { return v.Str("<null>"); }

// GoogleTest builds a new fixture for each test, so a test may drop or change tables without harm
// to the next. Members are destroyed in reverse order: the script ends before the database goes.
class ApplicationTest : public ::testing::Test {
protected:
    rfwtest::ReportDatabase db;
    ui::test::Script script;
};

// Walks the order a caller keeps: RptID first, because it selects the filter form, then
// ShowFilter, then GetReportData, which works on the filter the form left behind.
TEST_F(ApplicationTest, CallerOrderThroughTheFilterForm) {
    AnswerFilter(302, "01", "05");
    Variant app = NewApp();
    com::Let(app, "RptID", 302);
    com::Call(app, "ShowFilter");
    EXPECT_TRUE(com::Get(app, "Result", "OK").ToBool());
    EXPECT_TRUE(com::Get(app, "Result", "OpenNew").ToBool());
    com::Call(app, "GetReportData");

    // The entries fix the order of the steps, not just their presence. In the summary tests the
    // number after GetRptList follows the current FItemID; here no item step is logged and the
    // number is 0.
    EXPECT_EQ(Log(), (Strings{"frmFilter302 Load RptID=302 ShowFilter=0", "Filter", "SetRptProperty", "GetRptList:0",
                              "BuiltRptTitleObject"}));
    EXPECT_EQ(ProgressWindows(), 1);
    Variant result = com::Get(app, "Result");
    EXPECT_TRUE(result("OK").ToBool());
    EXPECT_EQ(Text(result("Error")), "");
    // The date range travels as one string: name and value joined by a comma, the pairs parted by
    // "|".
    EXPECT_EQ(Text(result("RptTitleObject")("ShowDateDiff")), "BDate,2024-03-01|EDate,2024-03-31");

    // The filter is the form's own result dictionary, with the run's id written into it.
    Variant filter = com::Get(app, "Filter");
    EXPECT_TRUE(filter("OK").ToBool());
    EXPECT_EQ(filter("RptID").Type(), vb::vbLong);
    EXPECT_EQ(filter("RptID").ToLong(), 302);
    EXPECT_EQ(Text(filter("EStock")), "05");   // written as "eStock"

    Variant rs = com::Get(app, "rs");
    EXPECT_EQ(com::Get(rs, "RecordCount").ToLong(), 4);
    Variant header = com::Get(app, "Header");
    ASSERT_EQ(com::Get(header, "Count").ToLong(), 3);
    // Each header column has to name a field of the result set, or a caller could not fill that
    // column; reading the field's Value must therefore not raise. The header collection counts
    // from 1.
    for (int i = 1; i <= 3; ++i) {
        const std::string field = Text(header(i)("FColName"));
        EXPECT_NO_THROW(com::Get(com::Get(rs, "Fields", field), "Value")) << field;
    }
    Variant title = com::Get(app, "Title");
    ASSERT_EQ(com::Get(title, "Count").ToLong(), 1);
    // The caption reads "warehouse code from [01] to [05]", so the limits typed into the form have
    // reached the title.
    EXPECT_EQ(Text(title(1)("FCaption")), "仓库编码从[01]到[05]");
    Variant property = com::Get(app, "Property");
    EXPECT_EQ(Text(property("Name")), "测试报表");
    EXPECT_EQ(property("ShowInPreview").ToLong(), 1);
    // Nothing is left open.
    for (const auto& f : ui::Forms()) ADD_FAILURE() << "still loaded: " << f->Name();
}

// Without an argument the form logs ShowFilter=0, as in the test above. The choice has to be with
// the form before its Load runs, because the Load entry already shows it.
TEST_F(ApplicationTest, ShowFilterHandsTheChoiceToTheForm) {
    AnswerFilter(302, "01", "01");
    Variant app = NewApp();
    com::Let(app, "RptID", 302);
    Variant show = true;
    com::Call(app, "ShowFilter", com::ByRef(show));
    EXPECT_EQ(Log().front(), "frmFilter302 Load RptID=302 ShowFilter=1");
}

TEST_F(ApplicationTest, CancelledFilterLeavesNothingToRun) {
    AnswerFilter(302, "01", "05", false);
    Variant app = NewApp();
    com::Let(app, "RptID", 302);
    com::Call(app, "ShowFilter");
    EXPECT_FALSE(com::Get(app, "Result", "OK").ToBool());
    // A cancelled form leaves the error text empty, while a filter set to Nothing leaves a message
    // (see EmptyFilter); a caller can tell the two apart by this text.
    EXPECT_EQ(Text(com::Get(app, "Result", "Error")), "");
    EXPECT_TRUE(com::Get(app, "Filter").IsNothing());
    com::Call(app, "GetReportData");
    // The one entry comes from loading the form itself; GetReportData added none.
    EXPECT_EQ(Log(), Strings{"frmFilter302 Load RptID=302 ShowFilter=0"});
    EXPECT_EQ(ProgressWindows(), 0);
    // The cancelled form was unloaded with its switch.
    EXPECT_TRUE(ui::Forms().empty());
}

// Setting a dictionary turns OK on and setting Nothing turns it off again, this time with a text
// asking for filter conditions. Nothing is thus an accepted value of the property, unlike the
// plain string at the end, which raises.
TEST_F(ApplicationTest, EmptyFilter) {
    Variant app = NewApp();
    com::Let(app, "RptID", 302);
    com::Set(app, "Filter", StockFilter("01", "05"));
    EXPECT_TRUE(com::Get(app, "Result", "OK").ToBool());
    com::Set(app, "Filter", Variant::Nothing());
    EXPECT_FALSE(com::Get(app, "Result", "OK").ToBool());
    EXPECT_EQ(Text(com::Get(app, "Result", "Error")), "请选择过滤条件！");
    com::Call(app, "GetReportData");
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(ProgressWindows(), 0);
    // A value that is not a dictionary is the type error.
    EXPECT_EQ(ErrorOf([&] { com::Let(app, "Filter", "BStock=01"); }), vb::errTypeMismatch);
}

// With an id but no filter, GetReportData and Refresh return without raising and without opening a
// window, and both result sets read as Nothing, so a caller may ask for them before a run.
TEST_F(ApplicationTest, FreshApplicationDoesNothing) {
    Variant app = NewApp();
    EXPECT_FALSE(com::Get(app, "Result", "OK").ToBool());
    EXPECT_EQ(Text(com::Get(app, "Result", "Error")), "");
    com::Let(app, "RptID", 302);
    com::Call(app, "GetReportData");
    com::Call(app, "Refresh");
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(ProgressWindows(), 0);
    EXPECT_TRUE(com::Get(app, "rs").IsNothing());
    EXPECT_TRUE(com::Get(app, "RsItem").IsNothing());
}

// An id with no report behind it is no error: ShowFilter and GetReportData return quietly, no
// message appears, and the only sign is OK being False with an empty text.
TEST_F(ApplicationTest, IdOutsideTheTable) {
    Variant app = NewApp();
    com::Let(app, "RptID", 10417);
    com::Call(app, "ShowFilter");   // no form to show
    EXPECT_FALSE(com::Get(app, "Result", "OK").ToBool());
    EXPECT_EQ(Text(com::Get(app, "Result", "Error")), "");
    Variant filter = StockFilter("01", "05");
    com::Set(app, "Filter", filter);
    com::Call(app, "GetReportData");
    EXPECT_FALSE(com::Get(app, "Result", "OK").ToBool());
    EXPECT_EQ(Text(com::Get(app, "Result", "Error")), "");
    // Read through the test's own variable: the run writes the id into the dictionary the caller
    // handed over, not into a copy, and does so even though no report runs.
    EXPECT_EQ(filter("RptID").ToLong(), 10417);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(ProgressWindows(), 0);
    EXPECT_TRUE(ui::script::Messages().empty());
}

// The failure is delivered through Result instead of being raised to the caller. The logged steps
// are the same as in a successful run, so the sequence alone does not show that something went
// wrong.
TEST_F(ApplicationTest, FailingReportReportsInResultAndClosesTheWindow) {
    Variant app = NewApp();
    com::Let(app, "RptID", 999);
    com::Set(app, "Filter", StockFilter("01", "05"));
    com::Call(app, "GetReportData");
    EXPECT_FALSE(com::Get(app, "Result", "OK").ToBool());
    // Only the table name is looked for, which leaves the database free in how it words the rest
    // of the message.
    EXPECT_NE(Text(com::Get(app, "Result", "Error")).find("t_Missing"), std::string::npos);
    EXPECT_EQ(Log(), (Strings{"Filter", "SetRptProperty", "GetRptList:0", "BuiltRptTitleObject"}));
    EXPECT_EQ(ProgressWindows(), 1);
    EXPECT_TRUE(ui::Forms().empty());
}

// The error must not pass through com::Call: its text lands in Result. The window has to be closed
// on this path as well, since a modal Show returns only after the window is unloaded.
TEST_F(ApplicationTest, ErrorEscapingAReportStillEndsTheRun) {
    Variant app = NewApp();
    com::Let(app, "RptID", 998);
    com::Set(app, "Filter", StockFilter("01", "05"));
    com::Call(app, "GetReportData");
    EXPECT_FALSE(com::Get(app, "Result", "OK").ToBool());
    EXPECT_EQ(Text(com::Get(app, "Result", "Error")), "报表出错");
    EXPECT_EQ(ProgressWindows(), 1);
    EXPECT_TRUE(ui::Forms().empty());
}

// The summary 10412 over warehouses 01 to 09, run through Filter for its
// first branch: 1001 and 1004 of branch 1, then 1003 (FSumSort 100) and the
// total row (101), both of no branch.
Variant RunSummary() {
    Variant app = NewApp();
    com::Let(app, "RptID", 10412);
    Variant filter = StockFilter("01", "09");
    // These two come on top of the stock range so that the drill-down test can follow them:
    // BarCode reaches the detail under its own name, while BranchID 7 arrives there as
    // FBranchShopID.
    com::Call(filter, "Add", "BarCode", "690");
    com::Call(filter, "Add", "BranchID", 7);
    com::Set(app, "Filter", filter);
    com::Call(app, "GetReportData");
    return app;
}

// Rows count from 0, so row 0 is goods 1001. Both item limits of the detail become that number,
// FItemID and FBranchID come from the row as well, and dates and warehouses are carried over from
// the summary's filter.
TEST_F(ApplicationTest, DrillDownIntoTheDetailReport) {
    Variant app = RunSummary();
    ASSERT_TRUE(com::Get(app, "Result", "OK").ToBool());
    Variant rs = com::Get(app, "rs");
    // Emptied so that the log checked below holds the detail's steps without those of the summary.
    Log().clear();
    Variant detail = com::Call(app, "GetDetailReport", 0);
    ASSERT_TRUE(detail.IsObject() && !detail.IsNothing());
    // The detail is an application object of its own with its own id and filter; the summary keeps
    // its result set and is asked for another row further down.
    EXPECT_FALSE(vb::Same(detail, app));
    EXPECT_EQ(com::Get(detail, "RptID").ToLong(), 10413);
    Variant f = com::Get(detail, "Filter");
    EXPECT_EQ(Text(f("BDate")), "2024-03-01");
    EXPECT_EQ(Text(f("EDate")), "2024-03-31");
    EXPECT_EQ(Text(f("BItemNumber")), "1001");
    EXPECT_EQ(Text(f("EItemNumber")), "1001");
    EXPECT_EQ(Text(f("BStock")), "01");
    EXPECT_EQ(Text(f("EStock")), "09");
    EXPECT_EQ(Text(f("BarCode")), "690");
    EXPECT_TRUE(f("UnDisZeroBal").IsEmpty());
    EXPECT_EQ(f("FromSummary").Type(), vb::vbInteger);
    EXPECT_EQ(f("FromSummary").ToLong(), 1);
    EXPECT_EQ(f("FItemID").ToLong(), 11);
    EXPECT_EQ(f("FBranchID").ToLong(), 1);
    EXPECT_EQ(f("FBranchShopID").ToLong(), 7);
    EXPECT_EQ(f("RptID").ToLong(), 10413);
    EXPECT_TRUE(com::Get(detail, "Result", "OK").ToBool());
    // The detail ran in its own window, after its own item step.
    EXPECT_EQ(ProgressWindows(), 2);
    EXPECT_EQ(Log(), (Strings{"Filter", "SetRptProperty", "GetReportData:nobar", "GetRptList:1", "BuiltRptTitleObject"}));

    // The row with the total 100 still drills down; its branch 0 is left out.
    Variant detail100 = com::Call(app, "GetDetailReport", 2);
    ASSERT_TRUE(detail100.IsObject() && !detail100.IsNothing());
    Variant f100 = com::Get(detail100, "Filter");
    EXPECT_EQ(Text(f100("BItemNumber")), "1003");
    // Asked with Exists, since the value alone could not tell a missing key from one holding
    // Empty.
    EXPECT_FALSE(com::Call(f100, "Exists", "FBranchID").ToBool());
}

// Row 3 is the total with FSumSort 101 and is refused, whereas row 2 with FSumSort 100 has a
// detail in the test above. The unchanged window count shows that the refusal comes without a run.
TEST_F(ApplicationTest, TotalRowsHaveNoDetail) {
    Variant app = RunSummary();
    const int windows = ProgressWindows();
    EXPECT_TRUE(com::Call(app, "GetDetailReport", 3).IsNothing());   // FSumSort 101
    EXPECT_EQ(ProgressWindows(), windows);
    EXPECT_TRUE(ui::Forms().empty());
}

// Report 302 leads to a detail with the same id 302, and none of the caller's criteria are handed
// on: the stock range and the dates are gone from the new filter.
TEST_F(ApplicationTest, DetailReportOfItsOwnGetsAnEmptyFilter) {
    Variant app = NewApp();
    com::Let(app, "RptID", 302);
    com::Set(app, "Filter", StockFilter("01", "05"));
    com::Call(app, "GetReportData");
    Variant detail = com::Call(app, "GetDetailReport", 0);
    ASSERT_TRUE(detail.IsObject() && !detail.IsNothing());
    Variant f = com::Get(detail, "Filter");
    // Only the id the run wrote itself.
    ASSERT_EQ(com::Get(f, "Count").ToLong(), 1);
    EXPECT_EQ(f("RptID").ToLong(), 302);
}

// A drill-down that fails raises nothing: the user sees a message box and the caller gets Nothing,
// so callers have to test the returned object before using it.
TEST_F(ApplicationTest, FailedDrillDownIsShownInAMessageBox) {
    Variant app = RunSummary();
    // A row beyond the result set.
    ui::script::OnMsgBox("", ui::vbOK);
    EXPECT_TRUE(com::Call(app, "GetDetailReport", 10).IsNothing());
    const ui::ShownMessage& shown = ui::script::Messages().back();
    EXPECT_EQ(shown.kind, "MsgBox");
    EXPECT_EQ(shown.title, "信息提示");
    // 0x70 covers the icon bits of the message box flags, so the comparison does not depend on the
    // buttons or the default button.
    EXPECT_EQ(shown.flags & 0x70, ui::vbInformation);

    // A detail run that fails with a text shows that text.
    db.Exec("DROP TABLE t_Stock");
    // The new table lacks FName. The summary's rows are already loaded, so row 0 can still be
    // chosen, and the failure happens in the detail's own run; the box is expected to name the
    // missing column.
    db.Exec("CREATE TABLE t_Stock (FItemID int, FNumber nvarchar(20), FSumSort int, FBranchID int)");
    db.Exec("INSERT INTO t_Stock VALUES (11, '1001', 0, 1)");
    ui::script::OnMsgBox("FName", ui::vbOK);
    EXPECT_TRUE(com::Call(app, "GetDetailReport", 0).IsNothing());
    EXPECT_EQ(ui::script::Messages().back().title, "信息提示");
}

// The list holds items 1 to 3 and the run starts at item 1. The return value does not tell a move
// from a stop: NextItem answers 1 both when it reaches item 2 and when it stays at item 3. That is
// why the log and the current FItemID are checked as well.
TEST_F(ApplicationTest, ItemNavigationAtBothEnds) {
    Variant app = RunSummary();
    Variant items = com::Get(app, "RsItem");
    ASSERT_EQ(com::Get(items, "RecordCount").ToLong(), 3);
    EXPECT_EQ(Log(), (Strings{"Filter", "SetRptProperty", "GetReportData:nobar", "GetRptList:1", "BuiltRptTitleObject"}));
    // Because the property hands out one shared object, items follows the application's position,
    // and the FItemID checks below read the current item through it.
    EXPECT_EQ(com::Get(app, "RsItem").RawObject(), items.RawObject());   // the same list object

    // Counts by prefix, so a list built for whichever item is noticed.
    auto runs = [] { return std::count_if(Log().begin(), Log().end(), [](const std::string& s) { return s.rfind("GetRptList", 0) == 0; }); };
    Log().clear();
    // From the first item, one back: nothing shown, back at the first.
    EXPECT_EQ(com::Call(app, "PreviousItem").ToLong(), 1);
    EXPECT_EQ(runs(), 0);
    EXPECT_EQ(rpt::FieldValue(items, "FItemID").ToLong(), 1);

    EXPECT_EQ(com::Call(app, "NextItem").ToLong(), 1);
    // A move repeats just the part that depends on the item; the filter and property steps of the
    // first run are not repeated.
    EXPECT_EQ(Log(), (Strings{"ItemID=2", "GetRptList:2", "BuiltRptTitleObject"}));
    EXPECT_EQ(com::Get(com::Get(app, "rs"), "RecordCount").ToLong(), 3);   // 1002 of branch 2 and the two totals
    Log().clear();
    EXPECT_EQ(com::Call(app, "LastItem").ToLong(), 0);
    EXPECT_EQ(Log(), (Strings{"ItemID=3", "GetRptList:3", "BuiltRptTitleObject"}));
    Log().clear();
    // From the last item, one on: result 1, nothing new, back at the last.
    EXPECT_EQ(com::Call(app, "NextItem").ToLong(), 1);
    EXPECT_EQ(runs(), 0);
    EXPECT_EQ(rpt::FieldValue(items, "FItemID").ToLong(), 3);
    EXPECT_EQ(com::Call(app, "FirstItem").ToLong(), 0);
    EXPECT_EQ(Log(), (Strings{"ItemID=1", "GetRptList:1", "BuiltRptTitleObject"}));
    EXPECT_TRUE(com::Get(app, "Result", "OK").ToBool());
    EXPECT_TRUE(ui::Forms().empty());
}

// Before a run there is no list to move in. NextItem, FirstItem and LastItem then answer 0, but
// PreviousItem raises the object error, and the test holds on to that difference.
TEST_F(ApplicationTest, ItemMembersWithoutAnItemList) {
    Variant app = NewApp();
    EXPECT_EQ(com::Call(app, "NextItem").ToLong(), 0);
    EXPECT_EQ(com::Call(app, "FirstItem").ToLong(), 0);
    EXPECT_EQ(com::Call(app, "LastItem").ToLong(), 0);
    EXPECT_EQ(ErrorOf([&] { com::Call(app, "PreviousItem"); }), vb::errObjectVariableNotSet);
    EXPECT_TRUE(Log().empty());
}

}  // namespace
