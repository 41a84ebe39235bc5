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
    struct Case {
        int id;
        int fromDay;   // 0: the form's defaults
        const char* classes;
    };
    for (const Case& c : {Case{10212, 0, "1020002, 1020003"}, Case{10211, -60, "1020001"}}) {
        // The defaults: today, or yesterday picked while today has no bill yet.
        const int until = c.fromDay == 0 ? RowsDay(session, Entries(c.classes)) : 0;
        const int from = c.fromDay == 0 ? until : c.fromDay;
        const double expected = Sql(session, Entries(c.classes), from, until);
        ASSERT_NE(expected, 0) << c.id;
        Variant app = c.fromDay == 0 ? Confirmed<FilterForm>(NewApp, c.id, OnDay<FilterForm>(until))
                                     : Confirmed<FilterForm>(NewApp, c.id, Days<FilterForm>(from, until));
        EXPECT_EQ(retailtest::Shown(com::Get(app, "Filter")("EDate")), retailtest::Day(until) + " 00:00:00") << c.id;
        const Total total = Tally(com::Get(app, "rs"), "FQty");
        EXPECT_GT(total.rows, 0) << c.id;
        EXPECT_NEAR(total.sum, expected, 0.005) << c.id;
    }
}

}  // namespace
