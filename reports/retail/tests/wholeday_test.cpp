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

TEST_F(RetailWholeDays, OneDayPickedOnBothEndsShowsThatDaysRows) {
    // The forms open on the dates stored with them (2008), so the user picks
    // the day: today, or the last day before it with rows. The rows summed:
    // those of FSumSort, or (-1) every row.
    const DaysCase cases[] = {
        {10803, 0, std::string("SELECT SUM(FAmount) ") + kTillLines, "FTotalAmt", 102, "FSumSort", 0, {}, true},
        {10809, 0, std::string("SELECT SUM(FAmount) ") + kTillLines + " AND FDiscountType = 3", "FSaleAmount", 102,
         "FSumSort", 0, {}, true},
        {10601, 0,
         "SELECT SUM(e.FQty) FROM t_cc_stockbill b JOIN t_cc_stockbillentry e ON e.FInterID = b.FInterID "
         "WHERE b.FClassTypeID = 1040003 AND e.FDirection = 1 AND b.FDate >= ? AND b.FDate < ?",
         "Foutqty", -1, "FSumSort", 0, {}, true},
    };
    for (const DaysCase& c : cases) {
        DaysRun run;
        ASSERT_NO_FATAL_FAILURE(RunDays<FilterForm>(session, retailtest::NewApp, c, run));
        // The pickers hand over the day at midnight, begin and end; the title
        // names the day the rows cover.
        const Variant filter = com::Get(run.app, "Filter");
        EXPECT_EQ(retailtest::Shown(filter("EDate")), retailtest::Day(run.until) + " 00:00:00") << c.id;
        const std::string shown = retailtest::DateValue(run.until).Str();   // no time of day
        EXPECT_EQ(retailtest::Str(com::Get(run.app, "Result")("RptTitleObject")("ShowDateDiff")),
                  "BDate," + shown + "|EDate," + shown) << c.id;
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
