// What the data servers hand over against the column types the report list
// formats it by: a share or rate of type 999 is a fraction (the list shows
// 0.0757 as 7.57%); a column captioned in percent ("%") holds percent
// figures, which the list only rounds; a rate without "%" holds the fraction
// it names; every column of a numeric type holds numbers. Run on the demo
// account set over every date it holds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "reports/member/memberreports.h"
#include "reports/purchase/purchasereports.h"
#include "reports/retail/retailreports.h"
#include "reports/retail/tests/helpers.h"
#include "reports/sales/tests/saleshelpers.h"
#include "reports/stock/stockreports.h"

using com::Variant;
using stocktest::Entries;

namespace {

enum class Range {
    Fraction,   // every value within -1 to 1 (a share: the total row is 1), some not 0
    Margin,     // a fraction: nine values in ten within -1 to 1, some not 0
    Percent,    // nine values in ten within -100 to 100, some beyond 1 (not a fraction)
    Positive,   // every value above 0 (an exchange rate)
};

struct Case {
    Variant (*newApp)();
    int id;
    Entries filter;
    const char* field;
    const char* type;   // the column's type, as the report gives it
    Range range;
};

// The demo account set's whole history and more: ten years either side of
// the test's day.
std::string First() { return stocktest::Day(-3660); }
std::string Last() { return stocktest::Day(3660); }

Entries Whole(Entries more = {}) {
    Entries e = {{"BDate", First()}, {"EDate", Last()}};
    e.insert(e.end(), more.begin(), more.end());
    return e;
}
Entries WholeTimes(Entries more = {}) {
    Entries e = {{"BDate", First() + " 00:00:00"}, {"EDate", Last() + " 23:59:59"}};
    e.insert(e.end(), more.begin(), more.end());
    return e;
}

const auto kSales = stocktest::NewAppOf<salesrpt::kSaleRpt>;
const auto kRetail = stocktest::NewAppOf<retailrpt::kRetailRpt>;
const auto kStock = stocktest::NewAppOf<stockrpt::kStockRpt>;

class ColumnTypes : public stocktest::SessionTest {
protected:
    ui::test::Script script;
};

TEST_F(ColumnTypes, EachRateOrShareHoldsWhatItsTypeShows) {
    const Case cases[] = {
        // 销售排行榜: shares and margins of type 999.
        {kSales, 10304, Whole({{"Rank", 0}, {"Source", 0}}), "FQtyRate", "999", Range::Fraction},
        {kSales, 10304, Whole({{"Rank", 0}, {"Source", 0}}), "FAmountRate", "999", Range::Fraction},
        {kSales, 10304, Whole({{"Rank", 0}, {"Source", 0}}), "FProfitRate", "999", Range::Margin},
        {kSales, 10304, Whole({{"Rank", 2}, {"Source", 0}}), "FAmountRate", "999", Range::Fraction},
        {kSales, 10304, Whole({{"Rank", 8}, {"Source", 0}}), "FProfitRate", "999", Range::Margin},
        // 销售毛利表: "销售毛利率%", "税率%" of type 8.
        {kSales, 10303, Whole({{"LevelBase", 1}, {"InCludeData", 0}}), "FProfitRate", "8", Range::Percent},
        {kSales, 10303, Whole({{"LevelBase", 1}, {"InCludeData", 1}}), "FSaleTaxRate", "8", Range::Percent},
        // 零售流水表: "折扣率%" of type 2.
        {kRetail, 10801, WholeTimes(), "FDiscRate", "2", Range::Percent},
        // 收银员让利查询表: the actual and the allowed discount rate, of type 6, as fractions of the list price.
        {kRetail, 10809, Whole({{"GroupBy", 1}, {"SumOnly", 0}}), "FDiscRate", "6", Range::Fraction},
        {kRetail, 10809, Whole({{"GroupBy", 1}, {"SumOnly", 0}}), "FCashRate", "6", Range::Fraction},
        // 收银流水表: the exchange rate, type 8.
        {kRetail, 10802, WholeTimes(), "FExchangeRate", "8", Range::Positive},
        // 每单毛利表: "毛 利 率%" of type 6.
        {kStock, 10416, Whole({{"InCludeData", 0}}), "FProfitRate", "6", Range::Percent},
        // 滞销商品分析表: "占总库存比%" of type 6.
        {kStock, 10418, {{"GoodsType", 1}, {"DayCount", 30.0}, {"SaleCount", 1.0}}, "FStockRate", "6", Range::Percent},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.id) + " " + c.field;
        Variant app = stocktest::RunOn(c.newApp(), c.id, c.filter);
        const Variant result = com::Get(app, "Result");
        ASSERT_TRUE(result("OK").ToBool()) << what << ": " << result("Error").Str();
        const Variant column = stocktest::Column(app, c.field);
        ASSERT_TRUE(column.IsObject()) << what;
        EXPECT_EQ(column("FColType").Str(), c.type) << what;
        const Variant rs = com::Get(app, "rs");
        int rows = 0, beyondOne = 0, nonZero = 0, outside = 0;
        for (com::Call(rs, "MoveFirst"); !com::Get(rs, "EOF").ToBool(); com::Call(rs, "MoveNext")) {
            const Variant v = retailtest::Field(rs, c.field);
            if (v.IsNull() || v.IsEmpty()) continue;   // a summary row without a rate
            ASSERT_TRUE(v.IsNumericType()) << what << ": " << v.Str();
            const double x = v.ToDouble();
            ASSERT_TRUE(std::isfinite(x)) << what;
            ++rows;
            if (x != 0) ++nonZero;
            if (std::fabs(x) > 1) ++beyondOne;
            switch (c.range) {
            case Range::Fraction: EXPECT_LE(std::fabs(x), 1 + 1e-9) << what; break;
            case Range::Margin: if (std::fabs(x) > 1 + 1e-9) ++outside; break;
            case Range::Percent: if (std::fabs(x) > 100 + 1e-9) ++outside; break;
            case Range::Positive: EXPECT_GT(x, 0) << what; break;
            }
        }
        EXPECT_GT(rows, 0) << what;
        EXPECT_GT(nonZero, 0) << what;
        if (c.range == Range::Percent) EXPECT_GT(beyondOne, 0) << what << ": percent figures, not fractions";
        // A margin is unbounded where a group's returns nearly cancel its
        // sales; the others lie within the whole.
        EXPECT_LE(outside * 10, rows) << what;
    }
}

// Every column of a type the list formats as a number holds numbers (or
// nothing) in the area reports below, run over the demo account set's
// whole history where the report takes dates.
TEST_F(ColumnTypes, EveryNumericColumnHoldsNumbers) {
    const struct {
        Variant (*newApp)();
        int id;
        Entries filter;
    } runs[] = {
        {kSales, 10301, Whole()},
        {kSales, 10302, Whole()},
        {kSales, 10303, Whole({{"LevelBase", 0}})},
        {kSales, 10304, Whole({{"Rank", 1}, {"Level", "1"}})},
        {kRetail, 10601, Whole()},
        {kRetail, 10801, WholeTimes()},
        {kRetail, 10802, WholeTimes()},
        {kRetail, 10803, Whole({{"GroupBy", 0}})},
        {kRetail, 10804, WholeTimes({{"GroupBy", 0}})},
        {kRetail, 10805, Whole()},
        {kRetail, 10808, Whole()},
        {kRetail, 10809, Whole({{"GroupBy", 1}})},
        {kRetail, 10818, Whole()},
        {kStock, 10412, Whole()},
        {kStock, 10413, Whole()},
        {kStock, 10416, Whole({{"InCludeData", 0}})},
        {kStock, 10418, {{"GoodsType", 1}, {"DayCount", 30.0}, {"SaleCount", 1.0}}},
        {kStock, 10421, Whole({{"GroupBy", 0}})},
        {stocktest::NewAppOf<viprpt::kVipRpt>, 10902, WholeTimes({{"GroupBy", 0}})},
        {stocktest::NewAppOf<viprpt::kVipRpt>, 10903, WholeTimes()},
        {stocktest::NewAppOf<purchaserpt::kPurchaseRpt>, 10212, Whole()},
    };
    for (const auto& r : runs) {
        Variant app = stocktest::RunOn(r.newApp(), r.id, r.filter);
        const Variant result = com::Get(app, "Result");
        ASSERT_TRUE(result("OK").ToBool()) << r.id << ": " << result("Error").Str();
        const stocktest::Strings fields = stocktest::Columns(app), types = stocktest::Columns(app, "FColType");
        const Variant rs = com::Get(app, "rs");
        int numeric = 0;
        for (size_t i = 0; i < fields.size(); ++i) {
            const int type = std::stoi(types[i]);
            if (!((type >= 2 && type <= 8) || type == 10 || type == 999 || type < 0)) continue;
            ++numeric;
            for (com::Call(rs, "MoveFirst"); !com::Get(rs, "EOF").ToBool(); com::Call(rs, "MoveNext")) {
                const Variant v = retailtest::Field(rs, fields[i].c_str());
                if (v.IsNull() || v.IsEmpty() || (v.IsString() && v.Str().empty())) continue;
                EXPECT_TRUE(v.IsNumericType() && std::isfinite(v.ToDouble()))
                    << r.id << " " << fields[i] << ": " << v.Str();
            }
        }
        EXPECT_GT(numeric, 0) << r.id;
    }
}

}  // namespace
