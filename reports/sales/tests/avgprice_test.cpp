// The sales ranking's average price (10304, rankings by goods): the row's
// sales amount over its quantity at four decimal places, from every source.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "reports/retail/tests/helpers.h"
#include "reports/sales/salesreports.h"
#include "stock_data/tests/stockfixture.h"

using com::Variant;
using retailtest::Field;

namespace {

double Round(double v, int places) { return std::round(v * std::pow(10, places)) / std::pow(10, places); }

class RankingAveragePrice : public stocktest::SessionTest {};

TEST_F(RankingAveragePrice, IsTheAmountOverTheQuantityToFourPlaces) {
    int finer = 0;   // rows whose price at four places is not the one at two
    for (int rank : {0, 1}) {
        for (int source : {0, 1, 2}) {
            const std::string what = "rank " + std::to_string(rank) + " source " + std::to_string(source);
            SCOPED_TRACE(what);
            Variant app = stocktest::RunOn(stocktest::NewAppOf<salesrpt::kSaleRpt>(), 10304,
                                           {{"BDate", stocktest::Day(-3660)}, {"EDate", stocktest::Day(3660)},
                                            {"Rank", rank}, {"Source", source}, {"Level", 1}});
            const Variant result = com::Get(app, "Result");
            ASSERT_TRUE(result("OK").ToBool()) << result("Error").Str();
            const Variant rs = com::Get(app, "rs");
            int rows = 0;
            for (com::Call(rs, "MoveFirst"); !com::Get(rs, "EOF").ToBool(); com::Call(rs, "MoveNext")) {
                const double qty = Field(rs, "FQty").ToDouble(), amount = Field(rs, "FAmount").ToDouble();
                if (qty == 0) continue;
                ++rows;
                const double expected = Round(amount / qty, 4);
                EXPECT_NEAR(Field(rs, "FAvgPrice").ToDouble(), expected, 1e-9)
                    << retailtest::Str(Field(rs, "FItemNum")) << ": " << amount << " / " << qty;
                if (std::fabs(expected - Round(amount / qty, 2)) > 1e-9) ++finer;
            }
            EXPECT_GT(rows, 0);
        }
    }
    EXPECT_GT(finer, 0) << "no price needs more than two places: the test cannot tell them apart";
}

}  // namespace
