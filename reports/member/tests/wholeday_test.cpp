// The member reports as the user runs them from their forms: on their
// defaults they show today's rows, with totals SQL finds over the same days;
// member spending by card has a row for each value its shown columns tell
// apart, so one card is one row unless the branch column is shown.
#include "reports/retail/tests/wholeday.h"

#include "reports/member/memberreports.h"
#include "reports/member/tests/fixture.h"

using com::Variant;
using namespace wholeday;
using viprpt::MemberFilterForm;

namespace {

class MemberWholeDays : public membertest::SessionTest {
protected:
    void SetUp() override { stocktest::ForgetSchemes({10901, 10902}); }
    static Variant NewApp() { return stocktest::NewAppOf<viprpt::kVipRpt>(); }
};

// The till lines paid with a member card, of the range.
constexpr const char* kMemberLines =
    "FROM t_POS_Salelist s JOIN t_Vip_Card c ON c.FCardNo = s.FVipCardNo JOIN t_Vip_Member m ON m.FMemberID = c.FMemberID "
    "JOIN t_ICItem i ON i.FItemID = s.FItemID WHERE s.FOperDate >= ? AND s.FOperDate < ?";

TEST_F(MemberWholeDays, SpendingOnItsDefaultsIsTodays) {
    DaysRun run;
    const DaysCase c{10902, 0, std::string("SELECT SUM(s.FAmount) ") + kMemberLines, "FpayAmount"};
    RunDays<MemberFilterForm>(session, NewApp, c, run);
}

TEST_F(MemberWholeDays, ChangesOfTheMonthOnItsDefaultsIncludeToday) {
    // The month's changes, today's among them.
    const int dayOfMonth = vb::Day(Variant(vb::Date())).ToLong();
    const std::string changes =
        "SELECT COUNT(*) FROM t_Vip_CardLog l JOIN t_Vip_Card c ON c.FCardNo = l.FCardNo "
        "JOIN t_Vip_Member m ON m.FMemberID = c.FMemberID WHERE l.FDate >= ? AND l.FDate < ? "
        "AND ((CASE WHEN l.FType = 3 THEN 0.0 ELSE l.FAmount END) <> 0 OR l.FPoints <> 0)";
    const double month = Sql(session, changes, 1 - dayOfMonth, 0), today = Sql(session, changes, 0, 0);
    Variant app = Confirmed<MemberFilterForm>(NewApp, 10901);
    Variant rs = com::Get(app, "rs");
    EXPECT_EQ(retailtest::Rows(rs), int(month));
    int shownToday = 0;
    if (retailtest::Rows(rs) > 0) {
        for (com::Call(rs, "MoveFirst"); !com::Get(rs, "EOF").ToBool(); com::Call(rs, "MoveNext")) {
            const Variant d = retailtest::Field(rs, "FDate");
            if (!d.IsNull() && retailtest::Shown(d, "YYYY-MM-DD") == retailtest::Day()) ++shownToday;
        }
    }
    EXPECT_EQ(shownToday, int(today));
}

TEST_F(MemberWholeDays, SpendingByCardIsOneRowPerShownCard) {
    struct Case {
        bool sharing;   // at the head office the branch column shows only with shared cards
        const char* distinct;
    };
    for (const Case& c : {Case{false, "s.FVipCardNo"}, Case{true, "s.FVipCardNo + '|' + CAST(s.FBranchShopID AS varchar(10))"}}) {
        Sharing(c.sharing);
        const double cards = Sql(session, std::string("SELECT COUNT(DISTINCT ") + c.distinct + ") " + kMemberLines, -60, 0);
        const double spent = Sql(session, std::string("SELECT SUM(s.FAmount) ") + kMemberLines, -60, 0);
        Variant app = Confirmed<MemberFilterForm>(NewApp, 10902, Days<MemberFilterForm>(-60, 0));
        Variant rs = com::Get(app, "rs");
        const std::vector<std::string> header = stocktest::Columns(app);
        const bool branchShown = std::find(header.begin(), header.end(), "FBranchName") != header.end();
        EXPECT_EQ(branchShown, c.sharing);
        EXPECT_EQ(retailtest::Rows(rs), int(cards)) << c.sharing;
        if (!c.sharing) EXPECT_EQ(retailtest::Values(rs, "FNo").size(), size_t(retailtest::Rows(rs)));
        EXPECT_NEAR(Tally(rs, "FpayAmount").sum, spent, 0.005) << c.sharing;
    }
    // The demo chain's members buy at more than one branch.
    EXPECT_LT(Sql(session, std::string("SELECT COUNT(DISTINCT s.FVipCardNo) ") + kMemberLines, -60, 0),
              Sql(session, std::string("SELECT COUNT(DISTINCT s.FVipCardNo + '|' + CAST(s.FBranchShopID AS varchar(10))) ") +
                               kMemberLines, -60, 0));
}

}  // namespace
