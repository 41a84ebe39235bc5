// 10301 and 10302 on the demo account set through the component's
// Application: detail and summary layouts, the price right (columns and the
// server's fields), the properties, and the sums against the bills.
#include <gtest/gtest.h>

#include <set>

#include "platform/ado/sqlsafe.h"
#include "platform/ui/tests/harness.h"
#include "platform/vb/strings.h"
#include "report_framework/application.h"
#include "reports/retail/tests/helpers.h"
#include "reports/sales/salesreports.h"
#include "reports/sales/tests/saleshelpers.h"
#include "stock_data/tests/stockfixture.h"

using com::Variant;
using salestest::RunSales;
using salestest::Scalar;
using retailtest::Day;
using retailtest::Rows;
using retailtest::Sum;
using stocktest::Columns;
using stocktest::Dict;
using stocktest::Entries;
using stocktest::Fields;
using stocktest::Strings;

namespace {

// Both sides are upper-cased before comparing, so a field that comes back as "fprice" still counts
// as "FPrice". A field name in another case therefore cannot slip past the price checks below.
bool Has(const Strings& list, const std::string& name) {
    for (const std::string& s : list)
        if (vb::UCase(s) == vb::UCase(name)) return true;
    return false;
}

// Adds nothing to the fixture; the type gives these tests their own suite name. The tests read the
// demo set through the fixture's session.
class SalesReports : public stocktest::SessionTest {};

// The six price columns of the 10301 detail layout. They account for the difference between 24
// columns with the price right and 18 without it.
const Strings kPriceFields301 = {"FPrice", "FAmount", "FSendPrice", "FSendAmt", "FUnSendPrice", "FUnSendAmt"};

TEST_F(SalesReports, OrderExecutionDetailAndSummaryWithAndWithoutPrices) {
    const Entries range = {{"BDate", Day(-60)}, {"EDate", Day()}};
    Entries detail = range;
    detail.push_back({"MultiLevel", 0});
    Variant app = RunSales(10301, detail);
    stocktest::ExpectHeaderInRs(app, "10301 detail");
    EXPECT_EQ(Columns(app).size(), 24u);
    Variant rs = com::Get(app, "rs");
    ASSERT_GT(Rows(rs), 0);
    // An order line's delivered quantity is the sum of the sale lines naming it.
    const double sent = Scalar(session,
                               "SELECT SUM(se.FQty) FROM t_cc_stockbill sb JOIN t_cc_stockbillentry se ON se.FInterID = "
                               "sb.FInterID WHERE sb.FClassTypeID = 1030002 AND sb.FSourceInterID > 0");
    // The SQL sum has no date bound while the report covers sixty days, so the two agree only as
    // long as the orders behind the linked sale lines lie within that range.
    EXPECT_NEAR(Sum(rs, "FSendQty"), sent, 0.001);
    // Ordered less delivered must equal undelivered over the whole record set: 10 ordered and 4
    // delivered leave 6.
    EXPECT_NEAR(Sum(rs, "FQty") - Sum(rs, "FSendQty"), Sum(rs, "FUnSendQty"), 0.001);
    EXPECT_GT(Sum(rs, "FUnSendQty"), 0);   // some orders are only partly delivered
    Variant prop = com::Get(app, "Property");
    EXPECT_EQ(prop("RptProperty").ToLong(), 1);
    EXPECT_TRUE(prop("EnableSort").ToBool());
    EXPECT_EQ(prop("FrozenColumn").ToLong(), 2);
    EXPECT_EQ(prop("Name").Str(), "批发订单执行情况表");
    EXPECT_TRUE(stocktest::TitleLines(app).empty());

    Entries summary = range;
    summary.push_back({"MultiLevel", 1});
    // GroupBy sits at index 3, after BDate, EDate and MultiLevel. The later runs overwrite
    // summary[3], so an entry put in before it would make them replace the wrong key.
    summary.push_back({"GroupBy", 0});
    summary.push_back({"Level", 1});
    Variant sum = RunSales(10301, summary);
    stocktest::ExpectHeaderInRs(sum, "10301 summary");
    const Strings captions = Columns(sum, "FColCaption");
    ASSERT_FALSE(captions.empty());
    EXPECT_EQ(captions[0], "类别级次2$");
    EXPECT_EQ(com::Get(sum, "Property")("RptProperty").ToLong(), 6);
    EXPECT_FALSE(com::Get(sum, "Property")("EnableSort").ToBool());
    // Grouping must neither lose nor double a delivery, so the summary's total is held against the
    // same SQL figure as the detail run.
    EXPECT_NEAR(Sum(com::Get(sum, "rs"), "FSendQtyBase"), sent, 0.001);

    // GroupBy 1: no group column.
    summary[3] = {"GroupBy", 1};
    EXPECT_EQ(Columns(RunSales(10301, summary), "FColCaption")[0], "交货日期$");

    // Without the price right: quantities only, and no price field in rs.
    session.SwitchUser(false);
    // The filter is the one of the first run, so the user's missing price right is the only
    // difference. The switch lasts for the rest of the test, which is why the priced runs come
    // first.
    Variant plain = RunSales(10301, detail);
    stocktest::ExpectHeaderInRs(plain, "10301 without prices");
    EXPECT_EQ(Columns(plain).size(), 18u);
    const Strings fields = Fields(com::Get(plain, "rs"));
    // The record set is checked as well as the columns, since a price left in rs could be read
    // even with no column showing it.
    for (const std::string& f : kPriceFields301) EXPECT_FALSE(Has(fields, f)) << f;
    summary[3] = {"GroupBy", 2};
    const Strings plainSum = Columns(RunSales(10301, summary), "FColCaption");
    ASSERT_GE(plainSum.size(), 3u);
    // The size check just above must stop the test on a shorter list, because end() - 3 would
    // otherwise point before its start.
    EXPECT_EQ(Strings(plainSum.end() - 3, plainSum.end()), (Strings{"签订数量", "出库数量", "未出库数量"}));
}

TEST_F(SalesReports, WholesaleBillsByBillNumberAddUpToTheirBills) {
    // Three wholesale bills of the range, by number.
    auto bills = ado::Query(*session.Db(),
                            "SELECT FBillNo, FAllAmount FROM t_cc_stockbill WHERE FClassTypeID = 1030002 "
                            "ORDER BY FInterID DESC",
                            {});
    Strings numbers;
    double total = 0;
    // Takes the newest bills first, by descending id, and stops at three or at the end of the
    // records. The number and the amount are gathered together, so total belongs to exactly the
    // bills asked for.
    for (; !bills->Eof() && numbers.size() < 3; bills->MoveNext()) {
        numbers.push_back(bills->Value(0).Str());
        total += bills->Value(1).ToDouble();
    }
    // A fatal check, because numbers[0] to numbers[2] are read next.
    ASSERT_EQ(numbers.size(), 3u);
    Variant app = RunSales(10302, {{"BDate", Day(-60)}, {"EDate", Day()}, {"MultiLevel", 0},
                                   {"BillNo", numbers[0] + " " + numbers[1] + " " + numbers[2]}});
    stocktest::ExpectHeaderInRs(app, "10302 detail");
    EXPECT_EQ(Columns(app).size(), 25u);
    Variant rs = com::Get(app, "rs");
    // A bill with several lines gives its number several times, and the set folds these into one.
    // Comparing whole sets catches a missing bill as well as one that was not asked for.
    std::set<std::string> seen;
    for (com::Call(rs, "MoveFirst"); !com::Get(rs, "EOF").ToBool(); com::Call(rs, "MoveNext"))
        seen.insert(com::Get(com::Get(rs, "Fields", "FBillNo"), "Value").Str());
    EXPECT_EQ(seen, std::set<std::string>(numbers.begin(), numbers.end()));
    EXPECT_NEAR(Sum(rs, "FInTaxAmount"), total, 0.01);
    // The amount before tax and the tax must add up to the same bill total, within one cent for
    // rounding.
    EXPECT_NEAR(Sum(rs, "FAmount") + Sum(rs, "FTaxAmount"), total, 0.01);

    // Summarised by warehouse: sales less returns make the net group.
    Variant sum = RunSales(10302, {{"BDate", Day(-60)}, {"EDate", Day()}, {"MultiLevel", 1}, {"GroupBy", 4}});
    stocktest::ExpectHeaderInRs(sum, "10302 summary");
    EXPECT_EQ(Columns(sum, "FColCaption")[0], "仓库$");
    Variant srs = com::Get(sum, "rs");
    EXPECT_NEAR(Sum(srs, "FQty") - Sum(srs, "FRetJBQty"), Sum(srs, "FSubJBQty"), 0.001);
    // Without a return in the data the subtraction above would hold trivially, with net equal to
    // sales.
    EXPECT_GT(Sum(srs, "FRetJBQty"), 0);
    EXPECT_GT(Sum(srs, "FQtyFree"), 0);   // gift lines
    // GroupBy 5: salesperson and customer, no goods.
    Strings by5 = Columns(RunSales(10302, {{"BDate", Day(-60)}, {"EDate", Day()}, {"MultiLevel", 1}, {"GroupBy", 5}}));
    EXPECT_EQ(Strings(by5.begin(), by5.begin() + 3), (Strings{"FEmpName", "FCustName", "FQty"}));

    session.SwitchUser(false);
    Variant plain = RunSales(10302, {{"BDate", Day(-60)}, {"EDate", Day()}, {"MultiLevel", 0}});
    stocktest::ExpectHeaderInRs(plain, "10302 without prices");
    // Six columns fewer than the 25 shown with the price right.
    EXPECT_EQ(Columns(plain).size(), 19u);
    const Strings fields = Fields(com::Get(plain, "rs"));
    for (const char* f : {"FAmount", "FTaxAmount", "FInTaxAmount", "FDiscountPrice"}) EXPECT_FALSE(Has(fields, f)) << f;
}

}  // namespace
