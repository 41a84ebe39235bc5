// The retail reports run through the component's Application on the demo
// account set, as the report rows' component runs them: a filter given,
// GetReportData, then the rows, columns, title lines and properties; rights
// of the login; the drill-down to a detail report.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "platform/ado/sqlsafe.h"
#include "platform/ui/tests/harness.h"
#include "platform/vb/dates.h"
#include "report_framework/records.h"
#include "reports/retail/retailreports.h"
#include "reports/retail/tests/helpers.h"
#include "stock_data/tests/stockfixture.h"

using com::Variant;
using namespace retailtest;
using stocktest::Columns;
using stocktest::Keys;

namespace {

// The properties in order, "key=value".
stocktest::Strings Properties(const Variant& app) {
    // Keys yields the names in the dictionary's own order, and the pairs are kept that way, so
    // comparing the result with a literal list checks the order of the properties as well as their
    // values.
    stocktest::Strings out;
    Variant p = com::Get(app, "Property");
    for (const std::string& k : Keys(p)) out.push_back(k + "=" + Str(p(k)));
    return out;
}

class RetailReports : public stocktest::SessionTest {};

// ---------------------------------------------------------------- 10818

TEST_F(RetailReports, CollectionsHaveAColumnPerPayWayAndAddUp) {
    // The branch bounds sit inside the filter beside the dates; the reference query further down
    // repeats the same shops and days in SQL, so the two must be changed together.
    Variant app = RunReport(10818, {{"BDate", Day(-6)}, {"EDate", Day(-2)}, {"BBranchNum", "02"}, {"EBranchNum", "03"}});
    ExpectOK(app);
    stocktest::ExpectHeaderInRs(app, "10818");
    const auto names = Columns(app);
    const auto captions = Columns(app, "FColCaption");
    const auto seconds = Columns(app, "FHeadSecond");
    // Five leading columns and one total make six, so more than six means at least one pay way. It
    // has to be an ASSERT: the index 5 used below and the unsigned subtraction of 6 both depend on
    // it.
    ASSERT_GT(names.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 5),
              (stocktest::Strings{"FBranchShop", "FBranchName", "FOperDate", "FHtczAmt", "FSaleAmt"}));
    // The layout is five fixed columns, one per pay way, then the total. With 9 columns, ways is
    // 3, the pay ways sit at indices 5 to 7 and the total at 8.
    const size_t ways = names.size() - 6;
    // The group heading is carried by the first pay-way column alone and ends in one "+|" per pay
    // way, so three pay ways give "前台收款金额+|+|+|".
    std::string head = "前台收款金额";
    for (size_t i = 0; i < ways; ++i) head += "+|";
    EXPECT_EQ(captions[5], head);
    // Each pay-way column is captioned with its pay way's name.
    const auto payNames = ado::Query(*session.Db(), "SELECT FPayWay, FPayName FROM t_pos_paymenttype", {});
    // Keyed by "Col" plus the pay way's code, which is how the pay-way columns are named, so a
    // column name can be looked up directly. A name missing from the map reads as an empty text
    // and then fails against a caption that isn't empty.
    std::map<std::string, std::string> payName;
    for (; !payNames->Eof(); payNames->MoveNext()) payName["Col" + payNames->Value(0).Str()] = payNames->Value(1).Str();
    for (size_t i = 5; i < 5 + ways; ++i) EXPECT_EQ(seconds[i], payName[names[i]]) << names[i];
    // Starts at 6 because column 5 holds the group heading; the remaining pay-way columns leave
    // their first heading line empty.
    for (size_t i = 6; i < 5 + ways; ++i) EXPECT_EQ(captions[i], "") << names[i];
    EXPECT_EQ(names.back(), "FRmbTotal");
    // The report and the server find the same pay ways, the range's last day included.
    size_t serverWays = 0;
    // rfind with position 0 matches just at the start of the name, so this counts the fields
    // beginning with "Col", each comparison adding 0 or 1.
    for (const std::string& f : stocktest::Fields(com::Get(app, "rs"))) serverWays += f.rfind("Col", 0) == 0;
    EXPECT_EQ(serverWays, ways);
    // The same day at both ends must still find payments. More than six columns shows that the
    // range takes in that day's pay ways and does not collapse to nothing.
    Variant oneDay = RunReport(10818, {{"BDate", Day(-3)}, {"EDate", Day(-3)}});
    ExpectOK(oneDay);
    EXPECT_GT(Columns(oneDay).size(), 6u);
    stocktest::ExpectHeaderInRs(oneDay, "10818 one day");
    EXPECT_EQ(seconds.back(), "收款金额(折合人民币)");

    // Each row's pay-way columns add up to its total; the totals to the till payments.
    Variant rs = com::Get(app, "rs");
    // names[5] up to names[4 + ways] are the pay-way fields, so the inner loop leaves out both the
    // sale amount and the total it is compared with.
    for (com::Call(rs, "MoveFirst"); !com::Get(rs, "EOF").ToBool(); com::Call(rs, "MoveNext")) {
        double sum = 0;
        for (size_t i = 5; i < 5 + ways; ++i) sum += Field(rs, names[i].c_str()).ToDouble();
        // The amounts are added as doubles, so half a cent is allowed for rounding while a
        // difference of a whole cent still fails.
        EXPECT_NEAR(sum, Field(rs, "FRmbTotal").ToDouble(), 0.005);
    }
    // The reference total comes straight from the payment lines. The report's bounds are bare
    // days, so the end is written here as 23:59:59 to take in the payments made during the last
    // day.
    const auto paid = ado::Query(*session.Db(),
                                 "SELECT SUM(p.FAmount) FROM t_POS_Paylist p JOIN t_ls_branchshop s ON "
                                 "s.FItemID = p.FBranchShopID WHERE s.FNumber IN ('02', '03') AND p.FOperDate >= ? "
                                 "AND p.FOperDate <= ?",
                                 {Day(-6) + " 00:00:00", Day(-2) + " 23:59:59"});
    EXPECT_NEAR(Sum(rs, "FRmbTotal"), paid->Value(0).ToDouble(), 0.005);
    // The sale amount is held against the same payment total, so in this data both columns sum to
    // one figure.
    EXPECT_NEAR(Sum(rs, "FSaleAmt"), paid->Value(0).ToDouble(), 0.005);

    // DetailRptID=0 is what leaves this report without a drill-down; the other reports checked
    // here name a detail report in the same place.
    EXPECT_EQ(Properties(app), (stocktest::Strings{"Name=销售收款统计表", "RptProperty=6", "FrozenColumn=0",
                                                   "DetailRptID=0", "LongTime=False", "HasDefaultFilterOption=True",
                                                   "EnableSort=True", "ShowInPreview=1"}));
    // The dates are passed on as "key,value" pairs joined by "|", with the start first.
    EXPECT_EQ(Str(com::Get(app, "Result")("RptTitleObject")("ShowDateDiff")),
              "BDate," + Day(-6) + "|EDate," + Day(-2));
    // The branch range is no key the filter lines know.
    EXPECT_TRUE(stocktest::TitleLines(app).empty());
}

TEST_F(RetailReports, CollectionsWithoutPayWaysHaveTheFiveColumns) {
    // Days that lie ahead have no collections, so no pay way is found. The total column goes
    // together with the pay-way columns, which leaves exactly the five fixed ones.
    Variant app = RunReport(10818, {{"BDate", Day(10)}, {"EDate", Day(12)}});
    ExpectOK(app);
    EXPECT_EQ(Columns(app), (stocktest::Strings{"FBranchShop", "FBranchName", "FOperDate", "FHtczAmt", "FSaleAmt"}));
    EXPECT_EQ(Rows(com::Get(app, "rs")), 0);
    // Even without rows the record set must still offer the fields that the header names.
    stocktest::ExpectHeaderInRs(app, "10818 empty");
}

TEST_F(RetailReports, CollectionsPayWayQueryBranchBounds) {
    // The tail is what follows "between '2024-03-01' and ", so it begins with the end date and
    // then holds the branch conditions, if there are any.
    struct Case {
        stocktest::Entries filter;
        const char* tail;
    };
    const Case cases[] = {
        {{}, "'2024-03-05'"},
        {{{"EBranchNum", "03"}}, "'2024-03-05' and a.fbranchno<='03'"},
        {{{"BBranchNum", "02"}}, "'2024-03-05' and a.fbranchno>='02'"},
        {{{"BBranchNum", "02"}, {"EBranchNum", "03"}}, "'2024-03-05' and a.fbranchno>='02' and a.fbranchno<='03'"},
        // The codes enter the text quoted.
        {{{"BBranchNum", "0'2"}}, "'2024-03-05' and a.fbranchno>='0''2'"},
    };
    for (const Case& c : cases) {
        // A fresh filter for each case keeps the branch bounds of one case out of the next. The
        // dates are the same throughout, so the tails differ by the bounds alone.
        auto filter = stocktest::Dict(c.filter);
        filter->Set("BDate", "2024-03-01");
        filter->Set("EDate", "2024-03-05");
        rpt::Run run(filter);
        // The text is compared whole and never run. Each bound stands on its own: a missing one
        // adds nothing, and with both given the lower bound comes first.
        EXPECT_EQ(retailrpt::Rpt10818::PayWaySql(run),
                  std::string("select distinct a.fpayway,b.fpayname from t_pos_casherdaysum a left join "
                              "t_pos_paymenttype b on a.fpayway=b.fpayway where a.foperdate between '2024-03-01' and ") +
                      c.tail);
    }
}

TEST_F(RetailReports, ARunWithoutFilterOrWithAFailingQueryReportsInResult) {
    Variant app = NewApp();
    com::Let(app, "RptID", 10818);
    com::Set(app, "Filter", Variant::Nothing());
    // The message is there as soon as the filter is set to Nothing, before GetReportData is
    // called; running afterwards still leaves OK false.
    EXPECT_EQ(Str(com::Get(app, "Result")("Error")), "请选择过滤条件！");
    com::Call(app, "GetReportData");
    EXPECT_FALSE(com::Get(app, "Result")("OK").ToBool());
    // A date that is no date ends the run with the server's text.
    app = RunReport(10818, {{"BDate", "2024-03-01"}, {"EDate", "2024-03-05"}, {"BBranchNum", "02"},
                            {"DataRightWhere", " CharIndex('16394',bs.FRightUserID)>0 "}});
    // The dates here are ordinary ones. What ends the run is the rights condition the filter
    // already carries, and the refusal comes back as text in Result instead of as a raised error.
    EXPECT_FALSE(com::Get(app, "Result")("OK").ToBool());
    EXPECT_EQ(Str(com::Get(app, "Result")("Error")), "数据权限条件无效，请重新过滤！");
    // Ids inside the span without a report run nothing, but the id is written.
    for (int id : {10602, 10806, 10810}) {
        // The pointer is kept so that the dictionary can be looked at after the run. RptID turns
        // up in it, so the application writes into the caller's own filter and not into a copy.
        auto filter = stocktest::Dict({{"BDate", Day()}});
        Variant other = NewApp();
        com::Let(other, "RptID", id);
        com::Set(other, "Filter", Variant(filter));
        com::Call(other, "GetReportData");
        EXPECT_FALSE(com::Get(other, "Result")("OK").ToBool()) << id;
        // An empty Error beside a false OK tells "nothing was run" apart from a run that failed
        // with a message.
        EXPECT_EQ(Str(com::Get(other, "Result")("Error")), "") << id;
        EXPECT_EQ(filter->Item("RptID").ToLong(), id);
    }
}

// ---------------------------------------------------------------- 10601

TEST_F(RetailReports, TransferMonitorListsTheReceivingShopsConfirmation) {
    // The end is given as 23:59 of the current day because this report filters by time as well as
    // by date; a bare date would cut off the day's later transfers.
    Variant app = RunReport(10601, {{"BDate", DateValue(-30)}, {"EDate", DateValue(0, 23, 59)}});
    ExpectOK(app);
    stocktest::ExpectHeaderInRs(app, "10601");
    Variant rs = com::Get(app, "rs");
    EXPECT_GT(Rows(rs), 5);
    EXPECT_EQ(Values(rs, "Fstatus"), (std::set<std::string>{"已传输", "未传输"}));
    // DetailRptID is the report's own number, so a drill-down opens this same report again.
    EXPECT_EQ(Properties(app), (stocktest::Strings{"Name=店间调拨监控表", "RptProperty=1", "FrozenColumn=0",
                                                   "DetailRptID=10601", "LongTime=True", "HasDefaultFilterOption=True",
                                                   "EnableSort=True", "ShowInPreview=1"}));
    // The administrator's rights condition reached the server.
    EXPECT_EQ(Str(com::Get(app, "Filter")("DataRightWhere")),
              " CharIndex('16394',bs.FRightUserID)>0  And  CharIndex('16394',branchshop.FRightUserID)>0  And  "
              "CharIndex('16394',cashier.FRightUserID)>0 ");

    // Transmitted lines only: confirmed, with their quantity, time and checker.
    app = RunReport(10601, {{"BDate", DateValue(-30)}, {"EDate", DateValue(0, 23, 59)}, {"disstatus", 2},
                            {"BBranchNum", "03"}, {"EBranchNum", "03"}});
    ExpectOK(app);
    rs = com::Get(app, "rs");
    ASSERT_GT(Rows(rs), 0);
    EXPECT_EQ(Values(rs, "Fstatus"), (std::set<std::string>{"已传输"}));
    EXPECT_EQ(Values(rs, "FinBranch"), (std::set<std::string>{"解放路店"}));
    EXPECT_EQ(Values(rs, "Fchecker"), (std::set<std::string>{"周丽娟"}));
    // A shop may confirm less than was sent, but never more.
    for (com::Call(rs, "MoveFirst"); !com::Get(rs, "EOF").ToBool(); com::Call(rs, "MoveNext"))
        EXPECT_LE(Field(rs, "Fcheckqty").ToDouble(), Field(rs, "Foutqty").ToDouble());
}

TEST_F(RetailReports, TheCashierSeesOnlyHisShop) {
    // From here the login is the cashier, whose id is 16395; the conditions above were built for
    // the administrator, 16394.
    session.SwitchUser(false);
    Variant app = RunReport(10601, {{"BDate", DateValue(-60)}, {"EDate", DateValue(0, 23, 59)}});
    ExpectOK(app);
    EXPECT_EQ(Values(com::Get(app, "rs"), "FinBranch"), (std::set<std::string>{"人民路店"}));
    // Looks for the one part on bs, leaving the rest of the condition open.
    EXPECT_NE(Str(com::Get(app, "Filter")("DataRightWhere")).find("CharIndex('16395',bs.FRightUserID)>0"),
              std::string::npos);

    // This report has other aliases than the transfers: its condition is a single test on S, and
    // the shop's name comes in FStock.
    app = RunReport(10809, {{"BDate", DateValue(-60)}, {"EDate", DateValue(0, 23, 59)}, {"GroupBy", 1},
                            {"SumOnly", 0}});
    ExpectOK(app);
    Variant rs = com::Get(app, "rs");
    std::set<std::string> shops = Values(rs, "FStock");
    shops.erase("");   // subtotal and total rows
    EXPECT_EQ(shops, (std::set<std::string>{"人民路店"}));
    EXPECT_EQ(Str(com::Get(app, "Filter")("DataRightWhere")), " CharIndex('16395',S.FRightUserID)>0 ");

    // The user is a whole element of the list: 16395 is not in "163951".
    ado::Exec(*session.Db(), "UPDATE t_ls_branchshop SET FRightUserID = '16394,163951' WHERE FNumber = '03'", {});
    app = RunReport(10601, {{"BDate", DateValue(-60)}, {"EDate", DateValue(0, 23, 59)}});
    // The list is put back right after the run and ahead of the checks, so the outcome of a check
    // cannot leave the changed rights in the account set.
    ado::Exec(*session.Db(), "UPDATE t_ls_branchshop SET FRightUserID = '16394' WHERE FNumber = '03'", {});
    ExpectOK(app);
    EXPECT_EQ(Values(com::Get(app, "rs"), "FinBranch"), (std::set<std::string>{"人民路店"}));

    // Another user's condition is refused by the server.
    const auto [number, text] = ErrorOf([&] {
        // Calls the server without going through the application, which would build the condition
        // itself. The condition names 16394 while the login in PropsString is the cashier, and the
        // server compares the two.
        ServerRows(10601, Variant(stocktest::Dict({{"DataRightWhere", " CharIndex('16394',bs.FRightUserID)>0 "}})),
                   session.PropsString());
    });
    EXPECT_EQ(number, vb::errInvalidProcedureCall);
    EXPECT_EQ(text, "数据权限条件不是当前登录用户的，请重新过滤！");
}

TEST_F(RetailReports, WithRightsOffNoConditionIsSent) {
    session.SwitchUser(false);
    // The value is set before the run, so the application finds the rights switched off. The same
    // cashier who was held to one shop above now gets several.
    session.Environment().Set("NeedAuthrize", false);
    Variant app = RunReport(10601, {{"BDate", DateValue(-60)}, {"EDate", DateValue(0, 23, 59)}});
    ExpectOK(app);
    EXPECT_EQ(Str(com::Get(app, "Filter")("DataRightWhere")), "");
    EXPECT_GT(Values(com::Get(app, "rs"), "FinBranch").size(), 1u);
}

TEST_F(RetailReports, ADrillDownOnAFlowRowOpensTheSameReportWithTheDates) {
    Variant app = RunReport(10601, {{"BDate", DateValue(-30)}, {"EDate", DateValue(0, 23, 59)}, {"BBranchNum", "03"},
                                    {"EBranchNum", "03"}});
    ExpectOK(app);
    // The report that comes back has already run: its Result and rows are read below without a
    // call to GetReportData.
    Variant detail = com::Call(app, "GetDetailReport", 0);
    ASSERT_TRUE(detail.IsObject() && !detail.IsNothing());
    EXPECT_EQ(com::Get(detail, "RptID").ToLong(), 10601);
    ExpectOK(detail);
    // Of the first filter only the two dates are carried over. RptID and DataRightWhere are added
    // by the new run, which is why they stand last.
    EXPECT_EQ(Keys(com::Get(detail, "Filter")), (stocktest::Strings{"BDate", "EDate", "RptID", "DataRightWhere"}));
    // More transfers without the branch range.
    EXPECT_GT(Rows(com::Get(detail, "rs")), Rows(com::Get(app, "rs")));
    // The collections name no detail report: nothing, silently.
    app = RunReport(10818, {{"BDate", Day(-3)}, {"EDate", Day(-3)}});
    ExpectOK(app);
    EXPECT_TRUE(com::Call(app, "GetDetailReport", 0).IsNothing());
}

// ---------------------------------------------------------------- 10809

TEST_F(RetailReports, CashierDiscountsWithSubtotalsPerCashier) {
    Variant app = RunReport(10809, {{"BDate", DateValue(-60)}, {"EDate", DateValue(0, 23, 59)}, {"GroupBy", 1},
                                    {"SumOnly", 0}, {"BBranchNum", "02"}, {"EBranchNum", "03"}});
    ExpectOK(app);
    stocktest::ExpectHeaderInRs(app, "10809");
    EXPECT_EQ(Columns(app).size(), 22u);
    Variant rs = com::Get(app, "rs");
    // FSumSort tells the kinds of row apart: 0 is a discount line, 101 a subtotal and 102 the
    // grand total.
    EXPECT_EQ(Values(rs, "FSumSort"), (std::set<std::string>{"0", "101", "102"}));
    // Each discount is in the rows three times, as a line, in its subtotal and in the grand total.
    // The three sums are therefore kept apart and must agree; adding the whole column would count
    // it threefold.
    double lines = 0, subtotals = 0, total = 0;
    for (com::Call(rs, "MoveFirst"); !com::Get(rs, "EOF").ToBool(); com::Call(rs, "MoveNext")) {
        const int sort = Field(rs, "FSumSort").ToLong();
        const double amount = Field(rs, "FDiscAmt").ToDouble();
        (sort == 0 ? lines : sort == 101 ? subtotals : total) += amount;
        // The discount type and the prices are checked on the lines alone, since the summary rows
        // stand for many lines.
        if (sort == 0) {
            EXPECT_EQ(Str(Field(rs, "FDiscType")), "收银员让利");
            EXPECT_LT(Field(rs, "FSalePrice").ToDouble(), Field(rs, "FOldPrice").ToDouble());
        }
    }
    EXPECT_GT(lines, 0);
    EXPECT_NEAR(lines, subtotals, 0.005);
    EXPECT_NEAR(lines, total, 0.005);
    // Unlike the other property lists in these tests, this one has no EnableSort entry. Its rows
    // have an order of their own, with subtotals belonging to the lines they sum.
    EXPECT_EQ(Properties(app), (stocktest::Strings{"Name=收银员让利查询表", "RptProperty=6", "FrozenColumn=1",
                                                   "DetailRptID=10809", "LongTime=True", "HasDefaultFilterOption=True",
                                                   "ShowInPreview=1"}));
    EXPECT_EQ(stocktest::TitleLines(app), (stocktest::Strings{}));

    // Summary rows only.
    app = RunReport(10809, {{"BDate", DateValue(-60)}, {"EDate", DateValue(0, 23, 59)}, {"GroupBy", 1},
                            {"SumOnly", 1}});
    ExpectOK(app);
    // With SumOnly set the lines, sort 0, are gone while the subtotals and the total remain.
    EXPECT_EQ(Values(com::Get(app, "rs"), "FSumSort"), (std::set<std::string>{"101", "102"}));
    // A subtotal row has no detail.
    EXPECT_TRUE(com::Call(app, "GetDetailReport", 0).IsNothing());
    // A range without discounts: no rows, but every field.
    app = RunReport(10809, {{"BDate", DateValue(5)}, {"EDate", DateValue(6)}, {"SumOnly", 0}});
    ExpectOK(app);
    EXPECT_EQ(Rows(com::Get(app, "rs")), 0);
    stocktest::ExpectHeaderInRs(app, "10809 empty");
}

// ---------------------------------------------------------------- 10801

TEST_F(RetailReports, RetailFlowListsTheLinesOfAMinuteRange) {
    const std::string day = Day(-3);
    // The goods bounds are compared as text: "0199999" closes the range of codes beginning with
    // "01", which the reference query below writes as LIKE '01%'.
    Variant app = RunReport(10801, {{"BDate", day + " 08:00:00"}, {"EDate", day + " 21:59:59"}, {"BBranchNum", "02"},
                                    {"EBranchNum", "02"}, {"BItemNumber", "01"}, {"EItemNumber", "0199999"}});
    ExpectOK(app);
    stocktest::ExpectHeaderInRs(app, "10801");
    EXPECT_EQ(Columns(app).size(), 30u);
    EXPECT_EQ(Columns(app)[0], "FStock");
    Variant rs = com::Get(app, "rs");
    ASSERT_GT(Rows(rs), 0);
    EXPECT_EQ(Values(rs, "FStock"), (std::set<std::string>{"人民路店"}));
    // Shop 202 in this query is the branch the filter calls "02". The times are the same as in the
    // filter, so both sides add up the same sale lines.
    const auto paid = ado::Query(*session.Db(),
                                 "SELECT SUM(l.FAmount) FROM t_POS_Salelist l JOIN t_ICItem i ON i.FItemID = l.FItemID "
                                 "WHERE l.FBranchShopID = 202 AND i.FNumber LIKE '01%' AND l.FOperDate >= ? AND "
                                 "l.FOperDate <= ?",
                                 {day + " 08:00:00", day + " 21:59:59"});
    EXPECT_NEAR(Sum(rs, "FSaleAmount"), paid->Value(0).ToDouble(), 0.005);
    EXPECT_EQ(Properties(app), (stocktest::Strings{"Name=零售流水", "RptProperty=6", "FrozenColumn=0",
                                                   "DetailRptID=10801", "LongTime=True", "HasDefaultFilterOption=True",
                                                   "EnableSort=True", "ShowInPreview=1"}));
    // The goods range gives a title line; the branch range, though it was given too, gives none.
    EXPECT_EQ(stocktest::TitleLines(app), (stocktest::Strings{"商品编码从[01]到[0199999]"}));

    // A bill number part narrows to that bill.
    com::Call(rs, "MoveFirst");
    const std::string bill = Str(Field(rs, "FID"));
    // The branch and goods bounds are left out here and the day is taken whole, so the narrowing
    // to one bill comes from BLowNo alone.
    app = RunReport(10801, {{"BDate", day + " 00:00:00"}, {"EDate", day + " 23:59:59"},
                            {"BLowNo", bill}});
    ExpectOK(app);
    EXPECT_EQ(Values(com::Get(app, "rs"), "FID"), (std::set<std::string>{bill}));
    // No data rights for the flow.
    EXPECT_FALSE(com::Call(com::Get(app, "Filter"), "Exists", "DataRightWhere").ToBool());
}

TEST_F(RetailReports, RetailFlowAtABranchHasNoBranchColumn) {
    session.AtBranch("02", session.BranchID("02"));
    Variant app = RunReport(10801, {{"BDate", Day(-1) + " 00:00:00"}, {"EDate", Day(-1) + " 23:59:59"},
                                    {"BBranchNum", "02"}, {"EBranchNum", "02"}});
    ExpectOK(app);
    // One column fewer than the thirty seen without a branch: FStock is dropped, and the bill
    // number FID moves to the front.
    EXPECT_EQ(Columns(app).size(), 29u);
    EXPECT_EQ(Columns(app)[0], "FID");
}

// A record set of the given fields and one row, for the period columns.
class FlowColumns : public retailrpt::Rpt10801 {
public:
    // RowColumns takes no header argument and adds to the vector last given to rpt::SetColumns.
    // The vector is therefore set before the call and cleared after it, so nothing is added later
    // to a header the caller may have let go.
    void Columns(const Variant& rs, const rpt::VectorPtr& header) {
        rpt::SetColumns(header);
        RowColumns(rs);
        rpt::SetColumns(nullptr);
    }
};

TEST_F(RetailReports, RetailFlowPeriodColumnsFollowTheRowsFields) {
    auto rs = com::New<ado::Recordset>();
    // One of the six names qualifies: FAmount followed by digits and nothing else. Bare FAmount
    // has no period, "2024Q" holds a letter, "2024-05-02" holds dashes, and FQty20240501 has
    // another stem.
    for (const char* f : {"FQty", "FAmount", "FAmount20240501", "FAmount2024Q", "famount2024-05-02", "FQty20240501"})
        rs->Fields()->Append(f, ado::adDouble);
    rs->Open();
    // The row's values do not matter, but there must be a row, because the period columns are not
    // added at end of file.
    rs->AddNew();
    rs->Update();
    rs->MoveFirst();
    auto header = trellis::Vector::New();
    com::Ptr<FlowColumns> flow(new FlowColumns());
    flow->Columns(Variant(static_cast<com::Object*>(rs.get())), header);
    // ASSERT guards the reads below; the vector counts from 1, so Item(1) is its first column.
    ASSERT_EQ(header->Count(), 1);
    EXPECT_EQ(header->Item(1)("FColName").Str(), "FAmount20240501");
    EXPECT_EQ(header->Item(1)("FColCaption").Str(), "$");
    EXPECT_EQ(header->Item(1)("FColType").Str(), "6");
    // At end of file: none.
    rs->MoveLast();
    rs->MoveNext();
    auto none = trellis::Vector::New();
    flow->Columns(Variant(static_cast<com::Object*>(rs.get())), none);
    EXPECT_EQ(none->Count(), 0);

    struct Case {
        const char* key;
        const char* type;
        const char* caption;
    };
    // The type selects the form: 1 a day, 2 a week, 3 a month, 4 a quarter. "202418" with type 2
    // splits into 2024 and week 18, while "20242" with type 4 shows the quarter without its year.
    // An empty type or a key with a letter gives an empty caption.
    for (const Case& c : {Case{"2024-05-01", "1", "2024年05月01日"}, Case{"202418", "2", "2024年第18周"},
                          Case{"202405", "3", "2024年05月"}, Case{"20242", "4", "第2季度"}, Case{"202405", "", ""},
                          Case{"2024Q", "3", ""}})
        EXPECT_EQ(retailrpt::Rpt10801::GetPeriodCaption(c.key, c.type), c.caption) << c.key << " " << c.type;
}

}  // namespace
