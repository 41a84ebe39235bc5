// The member consumption detail (10903) with an end date given without a
// time of day, as text or as a date at midnight: the end day is in the range,
// to its last second; an end with a time ends there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "reports/member/memberreports.h"
#include "reports/member/tests/fixture.h"
#include "reports/retail/tests/helpers.h"
#include "stock_data/tests/stockfixture.h"

using com::Variant;
using retailtest::DateValue;
using retailtest::Day;
using retailtest::Rows;
using retailtest::Sum;

namespace {

class MemberDetailEndDate : public membertest::SessionTest {
protected:
    // The member cards' till lines from a week ago up to a moment, and their
    // sales amount.
    std::pair<int, double> LinesBefore(const std::string& until) {
        const auto rs = ado::Query(*session.Db(),
                                   "SELECT COUNT(*), SUM(s.FAmount) FROM t_POS_Salelist s JOIN t_Vip_Card c ON "
                                   "c.FCardNo = s.FVipCardNo JOIN t_Vip_Member m ON m.FMemberID = c.FMemberID WHERE "
                                   "s.FOperDate >= ? AND s.FOperDate < ?",
                                   {Variant(Day(-7) + " 00:00:00"), Variant(until)});
        return {int(rs->Value(0).ToDouble()), rs->Value(1).IsNull() ? 0 : rs->Value(1).ToDouble()};
    }
};

TEST_F(MemberDetailEndDate, AnEndDateWithoutATimeKeepsTheEndDay) {
    struct Case {
        const char* what;
        Variant end;
        std::string until;   // the first moment after the range
    };
    const Case cases[] = {
        {"a day as text", Variant(Day(-1)), Day(0) + " 00:00:00"},
        {"a date at midnight", DateValue(-1), Day(0) + " 00:00:00"},
        {"a moment at noon", Variant(Day(-1) + " 12:00:00"), Day(-1) + " 12:00:01"},
    };
    const auto wholeDay = LinesBefore(Day(0) + " 00:00:00"), dayBefore = LinesBefore(Day(-1) + " 00:00:00");
    ASSERT_GT(wholeDay.first, dayBefore.first) << "the end day must have member sales for the test to tell";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Variant app = stocktest::RunOn(stocktest::NewAppOf<viprpt::kVipRpt>(), 10903,
                                       {{"BDate", Day(-7) + " 00:00:00"}, {"EDate", c.end}});
        const Variant result = com::Get(app, "Result");
        ASSERT_TRUE(result("OK").ToBool()) << result("Error").Str();
        const Variant rs = com::Get(app, "rs");
        const auto expected = LinesBefore(c.until);
        EXPECT_EQ(Rows(rs), expected.first);
        EXPECT_NEAR(Sum(rs, "FSaleAmount"), expected.second, 0.005);
    }
}

}  // namespace
