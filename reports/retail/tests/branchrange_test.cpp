// The salesperson commission table confirmed on its form at a branch: the
// branch sees the commissions of its own shop's sales and no other's.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/ui/comctl.h"
#include "reports/retail/retailreports.h"
#include "reports/retail/tests/helpers.h"
#include "stock_data/tests/stockfixture.h"

using com::Variant;
using namespace retailtest;

namespace {

class CommissionBranchRange : public stocktest::SessionTest {
protected:
    void SetUp() override { ForgetSchemes({10805}); }
    // The report as the form confirms it over the last two weeks.
    Variant Confirmed() {
        Variant app = ShowFilter(10805, [&](rpt::FilterForm& f) {
            f.DtpBDate->Value(Day(-14));
            f.DtpEDate->Value(Day(-1));
            Press(f, "OK");
        });
        ExpectRuns(app, "10805");
        return com::Get(app, "rs");
    }
    // The sales amount of the till lines that carry a salesperson over the
    // same days, of one shop or of all.
    double SalesOf(const std::string& shop) {
        std::string sql = "SELECT SUM(sl.FAmount) FROM t_POS_Salelist sl JOIN t_ls_salesman sm ON sm.FItemID = "
                          "sl.FSalesmanID JOIN t_ls_branchshop bs ON bs.FItemID = sl.FBranchShopID WHERE "
                          "sl.FOperDate >= ? AND sl.FOperDate < ?";
        std::vector<Variant> values = {Day(-14), Day(0)};
        if (!shop.empty()) {
            sql += " AND bs.FNumber = ?";
            values.push_back(shop);
        }
        const Variant v = ado::Query(*session.Db(), sql, values)->Value(0);
        return v.IsNull() ? 0 : v.ToDouble();
    }
};

TEST_F(CommissionBranchRange, ABranchSeesItsOwnShopsCommissionsOnly) {
    // At the head office every shop's commissions, more than the branch's.
    const Variant all = Confirmed();
    ASSERT_GT(Values(all, "Fbranchno").size(), 1u);
    EXPECT_NEAR(Sum(all, "FSalemoney"), SalesOf(""), 0.005);
    ASSERT_GT(SalesOf(""), SalesOf("02"));

    session.AtBranch("02", BranchID("02"));
    const Variant own = Confirmed();
    ASSERT_GT(Rows(own), 0);
    EXPECT_EQ(Values(own, "Fbranchno"), (std::set<std::string>{"02"}));
    EXPECT_EQ(Values(own, "Fbranchname"), (std::set<std::string>{"人民路店"}));
    EXPECT_NEAR(Sum(own, "FSalemoney"), SalesOf("02"), 0.005);
}

}  // namespace
