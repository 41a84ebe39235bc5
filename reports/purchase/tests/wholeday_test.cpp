// The purchase reports as the user runs them from their forms, whose date
// pickers hand over date values at midnight: the end day counts whole and
// the totals are the ones SQL finds over the same days.
#include "reports/retail/tests/wholeday.h"

#include "reports/purchase/purchasereports.h"

using com::Variant;
using rpt::FilterForm;
using namespace wholeday;

namespace {

class PurchaseWholeDays : public stocktest::SessionTest {
protected:
    void SetUp() override { stocktest::ForgetSchemes({10211, 10212}); }
    static Variant NewApp() { return stocktest::NewAppOf<purchaserpt::kPurchaseRpt>(); }
};

// The entries of the range's bills of some classes, with their goods.
std::string Entries(const char* classes) {
    return std::string("SELECT SUM(e.FQty) FROM t_cc_stockbill b JOIN t_cc_stockbillentry e ON e.FInterID = b.FInterID "
                       "JOIN t_ICItem i ON i.FItemID = e.FItemID WHERE b.FClassTypeID IN (") +
           classes + ") AND b.FDate >= ? AND b.FDate < ?";
}

TEST_F(PurchaseWholeDays, BillsAndOrdersUpToTheEndDay) {
    // The defaults: today, or yesterday picked while today has no bill yet.
    for (const DaysCase& c : {DaysCase{10212, 0, Entries("1020002, 1020003"), "FQty"},
                              DaysCase{10211, -60, Entries("1020001"), "FQty"}}) {
        DaysRun run;
        ASSERT_NO_FATAL_FAILURE(RunDays<FilterForm>(session, NewApp, c, run));
        EXPECT_EQ(retailtest::Shown(com::Get(run.app, "Filter")("EDate")), retailtest::Day(run.until) + " 00:00:00")
            << c.id;
    }
}

}  // namespace
