// The sales reports as the user runs them from their forms, whose date
// pickers hand over date values at midnight: the end day counts whole and
// the totals are the ones SQL finds over the same days. A Boolean True where
// the data server reads a number is VB's -1.
#include "reports/retail/tests/wholeday.h"

#include "reports/sales/tests/saleshelpers.h"

using com::Variant;
using rpt::FilterForm;
using namespace wholeday;

namespace {

class SalesWholeDays : public stocktest::SessionTest {
protected:
    void SetUp() override { stocktest::ForgetSchemes({10301, 10302, 10304}); }
    static Variant NewApp() { return stocktest::NewAppOf<salesrpt::kSaleRpt>(); }
};

// Wholesale bills (returns less) and entries of the range, with their goods.
constexpr const char* kWholesale =
    "FROM t_cc_stockbill b JOIN t_cc_stockbillentry e ON e.FInterID = b.FInterID JOIN t_ICItem i ON i.FItemID = e.FItemID "
    "WHERE b.FClassTypeID IN (1030002, 1030003) AND b.FDate >= ? AND b.FDate < ?";

TEST_F(SalesWholeDays, RankingOnItsDefaultsHasTodaysSales) {
    const std::string till = "SELECT SUM(s.FAmount) FROM t_POS_Salelist s JOIN t_ICItem i ON i.FItemID = s.FItemID "
                             "WHERE s.FOperDate >= ? AND s.FOperDate < ?";
    // The till's and the wholesale bills' sales of the day, in the total row.
    const DaysCase c{10304, 0, till, "FAmount", 1, "FTotalRow", 1,
                     std::string("SELECT SUM(CASE WHEN b.FClassTypeID = 1030003 THEN -e.FAmount ELSE e.FAmount END) ") +
                         kWholesale};
    DaysRun run;
    ASSERT_NO_FATAL_FAILURE(RunDays<FilterForm>(session, NewApp, c, run));
    EXPECT_EQ(retailtest::Shown(com::Get(run.app, "Filter")("EDate")), retailtest::Day(run.until) + " 00:00:00");
}

TEST_F(SalesWholeDays, BillsAndOrdersUpToTheEndDay) {
    const DaysCase cases[] = {
        // On its defaults: today's bills (yesterday picked while today has none yet).
        {10302, 0, std::string("SELECT SUM(e.FQty) ") + kWholesale, "FQty"},
        // Sixty days to today, as picked.
        {10301, -60,
         "SELECT SUM(e.FQty) FROM t_cc_stockbill b JOIN t_cc_stockbillentry e ON e.FInterID = b.FInterID "
         "JOIN t_ICItem i ON i.FItemID = e.FItemID WHERE b.FClassTypeID = 1030001 AND b.FDate >= ? AND b.FDate < ?",
         "FQty"},
    };
    for (const DaysCase& c : cases) {
        DaysRun run;
        ASSERT_NO_FATAL_FAILURE(RunDays<FilterForm>(session, NewApp, c, run));
    }
}

TEST_F(SalesWholeDays, TrueIsMinusOneWhereANumberIsRead) {
    struct Case {
        int id;
        const char* key;
        const char* field;
    };
    for (const Case& c : {Case{10503, "ByLevel", "FEndAmt"}, Case{10301, "MultiLevel", "FQty"}}) {
        auto run = [&](const Variant& on) {
            return salestest::RunSales(c.id, {{"BDate", retailtest::Day(-60)}, {"EDate", retailtest::Day()}, {c.key, on}});
        };
        const Variant byTrue = com::Get(run(Variant(true)), "rs"), byMinusOne = com::Get(run(Variant::Long(-1)), "rs");
        const Variant byOne = com::Get(run(Variant::Long(1)), "rs"), byZero = com::Get(run(Variant::Long(0)), "rs");
        ASSERT_GT(retailtest::Rows(byTrue), 0) << c.id;
        EXPECT_EQ(retailtest::Rows(byTrue), retailtest::Rows(byMinusOne)) << c.id;
        EXPECT_EQ(Tally(byTrue, c.field).sum, Tally(byMinusOne, c.field).sum) << c.id;
        EXPECT_EQ(stocktest::Fields(byTrue), stocktest::Fields(byOne)) << c.id;
        // On is not off: the summary differs from the lines.
        EXPECT_NE(stocktest::Fields(byTrue), stocktest::Fields(byZero)) << c.id;
    }
}

}  // namespace
