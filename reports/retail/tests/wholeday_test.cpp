// The retail reports as the user runs them from their forms, whose date
// pickers hand over date values at midnight: the end day counts whole, so
// the rows of the last day are there, and each report's total is the one SQL
// finds over the same days.
#include "reports/retail/tests/wholeday.h"

#include "reports/retail/retailreports.h"

using com::Variant;
using rpt::FilterForm;
using namespace wholeday;

namespace {

class RetailWholeDays : public stocktest::SessionTest {
protected:
    void SetUp() override { stocktest::ForgetSchemes({10601, 10803, 10808, 10809}); }
};

constexpr const char* kTillLines =
    "FROM t_POS_Salelist WHERE FOperDate >= ? AND FOperDate < ? AND FBranchShopID IN (SELECT FItemID FROM t_ls_branchshop)";

TEST_F(RetailWholeDays, OnTheirDefaultsTheFormsShowTodaysRows) {
    struct Case {
        int id;
        const char* field;
        int sort;   // the rows summed: FSumSort, or -1 every row
        std::string sql;
    };
    const Case cases[] = {
        {10803, "FTotalAmt", 102, std::string("SELECT SUM(FAmount) ") + kTillLines},
        {10809, "FSaleAmount", 102, std::string("SELECT SUM(FAmount) ") + kTillLines + " AND FDiscountType = 3"},
        {10601, "Foutqty", -1,
         "SELECT SUM(e.FQty) FROM t_cc_stockbill b JOIN t_cc_stockbillentry e ON e.FInterID = b.FInterID "
         "WHERE b.FClassTypeID = 1040003 AND e.FDirection = 1 AND b.FDate >= ? AND b.FDate < ?"},
    };
    for (const Case& c : cases) {
        const int day = RowsDay(session, c.sql);
        const double expected = Sql(session, c.sql, day, day);
        ASSERT_NE(expected, 0) << c.id;
        Variant app = Confirmed<FilterForm>(retailtest::NewApp, c.id, OnDay<FilterForm>(day));
        // The pickers hand over the day at midnight, begin and end; the title
        // names the day the rows cover.
        const Variant filter = com::Get(app, "Filter");
        EXPECT_EQ(retailtest::Shown(filter("EDate")), retailtest::Day(day) + " 00:00:00") << c.id;
        const std::string shown = retailtest::DateValue(day).Str();   // no time of day
        EXPECT_EQ(retailtest::Str(com::Get(app, "Result")("RptTitleObject")("ShowDateDiff")),
                  "BDate," + shown + "|EDate," + shown) << c.id;
        const Total t = Tally(com::Get(app, "rs"), c.field, c.sort);
        EXPECT_GT(t.rows, 0) << c.id;
        EXPECT_NEAR(t.sum, expected, 0.005) << c.id;
    }
}

TEST_F(RetailWholeDays, RetailSummaryAddsUpInEveryGrouping) {
    // Sixty days to today: the goods rows, the group rows and the total each
    // add up to the till lines' amount, whatever the grouping and class level.
    const double expected = Sql(session, std::string("SELECT SUM(FAmount) ") + kTillLines, -60, 0);
    ASSERT_NE(expected, 0);
    for (int group = 0; group <= 9; ++group) {
        for (int level : {0, 1}) {
            Variant app = retailtest::RunReport(10803, {{"BDate", retailtest::DateValue(-60)},
                                                        {"EDate", retailtest::DateValue(0)}, {"GroupBy", group},
                                                        {"ClassLevel", level}, {"SumOnly", 0}});
            retailtest::ExpectOK(app);
            const Variant rs = com::Get(app, "rs");
            for (int sort : {0, 101, 102}) {
                if (sort == 101 && group == 0) continue;
                EXPECT_NEAR(Tally(rs, "FTotalAmt", sort).sum, expected, 0.01) << group << " " << level << " " << sort;
            }
        }
    }
}

TEST_F(RetailWholeDays, PromotionSalesOfOneDayPickedOnBothEnds) {
    const int day = LastDay(session, "SELECT MAX(FOperDate) FROM t_POS_Salelist WHERE FPromotionID <> 0");
    const double expected =
        Sql(session, std::string("SELECT SUM(FAmount) ") + kTillLines + " AND FPromotionID <> 0 AND FPromotionID IN "
                     "(SELECT FPromotionID FROM t_ls_Promotion)", day, day);
    ASSERT_NE(expected, 0);
    Variant app = Confirmed<FilterForm>(retailtest::NewApp, 10808, Days<FilterForm>(day, day));
    EXPECT_NEAR(Tally(com::Get(app, "rs"), "FSaleAmount").sum, expected, 0.005);
}

}  // namespace
