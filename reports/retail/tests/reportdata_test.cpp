// The report-data server's shared helpers (the rights condition it accepts,
// filter dates) and the retail server on the demo account set: ids it does
// not serve, bad filters, rows that agree with the till tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>

#include "cmake/testenv/exact.h"
#include "outside/reportdata/reportdata.h"
#include "platform/ado/sqlsafe.h"
#include "platform/trellis/dictionary.h"
#include "platform/vb/dates.h"
#include "platform/vb/error.h"
#include "reports/retail/tests/helpers.h"
#include "stock_data/tests/stockfixture.h"

using com::Variant;
using namespace retailtest;
using stocktest::Scalar;

namespace {

TEST(RightsCondition, TheFormTheComponentBuildsIsRead) {
    const auto c = reportdata::ParseDataRightWhere(
        " CharIndex('5',bs.FRightUserID)>0  And  CharIndex('5',branchshop.FRightUserID)>0  And  "
        "CharIndex('5',cashier.FRightUserID)>0 ",
        "test");
    EXPECT_EQ(c.userID, 5);
    EXPECT_EQ(c.aliases, (std::vector<std::string>{"bs", "branchshop", "cashier"}));
    const auto lower = reportdata::ParseDataRightWhere("charindex('16395',S.frightuserid)>0", "test");
    EXPECT_EQ(lower.userID, 16395);
    EXPECT_EQ(lower.aliases, (std::vector<std::string>{"S"}));
    EXPECT_TRUE(reportdata::ParseDataRightWhere("   ", "test").aliases.empty());
}

TEST(RightsCondition, AnyOtherTextIsRefused) {
    for (const char* text : {
             " CharIndex('5',bs.FRightUserID)>0 or 1=1",
             " CharIndex('5',bs.FRightUserID)>0 ; delete from t_User",
             " CharIndex('5',bs.FRightUserID)>=0 ",
             " CharIndex('5' + '',bs.FRightUserID)>0 ",
             " CharIndex('5',bs.FName)>0 ",
             " CharIndex('',bs.FRightUserID)>0 ",
             " CharIndex('5',bs.FRightUserID)>0 And ",
             " CharIndex('5',bs.FRightUserID)>0 And CharIndex('6',cashier.FRightUserID)>0 ",
             "1=1",
         }) {
        const auto [number, text2] = ErrorOf([&] { reportdata::ParseDataRightWhere(text, "test"); });
        EXPECT_EQ(number, vb::errInvalidProcedureCall) << text;
        EXPECT_EQ(text2, "数据权限条件无效，请重新过滤！") << text;
    }
}

TEST(FilterDates, TextAndDateValuesBecomeDateTimeText) {
    struct Case {
        Variant value;
        bool end;
        const char* expected;
    };
    const Case cases[] = {
        {"2024-03-05", false, "2024-03-05 00:00:00"},
        {"2024-03-05", true, "2024-03-05 23:59:59"},
        {"2024/3/5", true, "2024-03-05 23:59:59"},
        {"2024-03-05 10:20:00", true, "2024-03-05 10:20:00"},
        {"2024-03-05 10:20:59", false, "2024-03-05 10:20:59"},
        // A date picker's value at midnight is a day: to its last second as an end.
        {Variant(vb::DateTime{vb::DateSerial(2024, 3, 5).serial}), true, "2024-03-05 23:59:59"},
        {Variant(vb::DateTime{vb::DateSerial(2024, 3, 5).serial}), false, "2024-03-05 00:00:00"},
        {Variant(vb::DateTime{vb::DateSerial(2024, 3, 5).serial + vb::TimeSerial(0, 0, 1).serial}), true,
         "2024-03-05 00:00:01"},
        {Variant(vb::DateTime{vb::DateSerial(2024, 3, 5).serial + vb::TimeSerial(8, 30, 15).serial}), false,
         "2024-03-05 08:30:15"},
        // Every figure at its full width, the first and last days of the calendar.
        {"0905-01-02 01:02:03", false, "0905-01-02 01:02:03"},
        {Variant(vb::DateTime{vb::DateSerial(100, 1, 1).serial}), false, "0100-01-01 00:00:00"},
        {"9999-12-31", true, "9999-12-31 23:59:59"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reportdata::DateTimeText(c.value, c.end, "BDate", "test"), c.expected) << c.value.Str();
    const auto [number, text] = ErrorOf([] { reportdata::DateTimeText("2024-13-45", false, "EDate", "test"); });
    EXPECT_EQ(number, vb::errInvalidProcedureCall);
    EXPECT_EQ(text, "过滤条件“EDate”的日期“2024-13-45”无效，请重新过滤！");
}

// A number in the filter as VB reads it: figures, a sign, a fraction
// rounded to even, hex, a Boolean (True is -1); none given is the default,
// and any other text is refused with the key and the text.
TEST(FilterNumbers, FiguresAndOtherFormsAreReadAsVbReadsThem) {
    auto cn = com::New<ado::Connection>();
    auto filter = trellis::Dictionary::New();
    const reportdata::ReportQuery report{1, nullptr};
    const reportdata::Query q(*cn, *filter, 1, report, "test");
    const std::pair<Variant, int32_t> cases[] = {
        {"12", 12}, {"-5", -5}, {"007", 7}, {" 42 ", 42}, {"+5", 5}, {"1.5", 2}, {"2.5", 2},
        {"&H10", 16}, {"1e3", 1000}, {"2147483647", 2147483647}, {Variant(true), -1}, {Variant(false), 0},
        {Variant(int32_t(9)), 9},
    };
    for (const auto& [value, expected] : cases) {
        filter->Set("Level", value);
        EXPECT_EQ(q.Number("Level", 3), expected) << value.Str();
    }
    filter->Set("Level", "");
    EXPECT_EQ(q.Number("Level", 3), 3);
    EXPECT_EQ(q.Number("Missing", 3), 3);
    filter->Set("Level", "12x");
    const auto [number, text] = ErrorOf([&] { q.Number("Level"); });
    EXPECT_EQ(number, vb::errInvalidProcedureCall);
    EXPECT_EQ(text, "过滤条件“Level”的值“12x”不是数字，请重新过滤！");
}

class RetailServer : public ::testing::Test {
protected:
    stocktest::Session session;
};

TEST_F(RetailServer, UnknownIdsAndBadFiltersAreRefusedWithAText) {
    const auto filter = Variant(stocktest::Dict({{"BDate", Day()}, {"EDate", Day()}}));
    auto [number, text] = ErrorOf([&] { ServerRows(10810, filter, session.PropsString()); });
    EXPECT_EQ(number, vb::errInvalidProcedureCall);
    EXPECT_EQ(text, "报表数据服务不提供报表“10810”的数据。");
    std::tie(number, text) = ErrorOf([&] { ServerRows(10818, Variant::Nothing(), session.PropsString()); });
    EXPECT_EQ(text, "过滤条件无效，请重新过滤！");
    std::tie(number, text) =
        ErrorOf([&] { ServerRows(10818, Variant(stocktest::Dict({{"BDate", "昨天"}})), session.PropsString()); });
    EXPECT_EQ(text, "过滤条件“BDate”的日期“昨天”无效，请重新过滤！");
    // A report without rights rows takes no rights condition.
    std::tie(number, text) = ErrorOf([&] {
        ServerRows(10818, Variant(stocktest::Dict({{"DataRightWhere", " CharIndex('16394',bs.FRightUserID)>0 "}})),
                   session.PropsString());
    });
    EXPECT_EQ(text, "数据权限条件无效，请重新过滤！");
}

TEST_F(RetailServer, CollectionsAgreeWithTheTillPayments) {
    const auto filter = stocktest::Dict({{"BDate", Day(-6)}, {"EDate", Day(-2)}, {"BBranchNum", "02"},
                                         {"EBranchNum", "03"}});
    Variant rs = ServerRows(10818, Variant(filter), session.PropsString());
    // Two shops, five days.
    ASSERT_EQ(Rows(rs), 10);
    const auto fields = stocktest::Fields(rs);
    std::vector<std::string> ways;
    for (const std::string& f : fields)
        if (f.rfind("Col", 0) == 0) ways.push_back(f);
    EXPECT_GE(ways.size(), 4u);
    auto cn = session.Db();
    for (com::Call(rs, "MoveFirst"); !com::Get(rs, "EOF").ToBool(); com::Call(rs, "MoveNext")) {
        auto field = [&](const std::string& name) { return com::Get(com::Get(rs, "Fields", name), "Value"); };
        double ways_total = 0;
        for (const std::string& w : ways) ways_total += field(w).ToDouble();
        EXPECT_NEAR(ways_total, field("FRmbTotal").ToDouble(), 0.005);
        const auto paid = ado::Query(*cn,
                                     "SELECT SUM(p.FAmount) FROM t_POS_Paylist p JOIN t_ls_branchshop s "
                                     "ON s.FItemID = p.FBranchShopID WHERE s.FNumber = ? AND p.FOperDate >= ? "
                                     "AND p.FOperDate <= ?",
                                     {field("FBranchShop"), field("FOperDate").Str() + " 00:00:00",
                                      field("FOperDate").Str() + " 23:59:59"});
        EXPECT_NEAR(field("FSaleAmt").ToDouble(), paid->Value(0).ToDouble(), 0.005);
        EXPECT_NEAR(field("FSaleAmt").ToDouble(), field("FRmbTotal").ToDouble(), 0.005);
        EXPECT_TRUE(field("FBranchShop").Str() == "02" || field("FBranchShop").Str() == "03");
    }
    // The filter comes back as it went in.
    EXPECT_EQ(filter->Count(), 4);
}

TEST_F(RetailServer, CollectionsEachFigureAsSqlFindsIt) {
    // Sixty days to today, the end as a picker's midnight value: every shop
    // and day of the day sums, with its top-ups, till payments and pay ways.
    const auto filter = stocktest::Dict({{"BDate", Day(-60)}, {"EDate", DateValue(0)}});
    Variant rs = ServerRows(10818, Variant(filter), session.PropsString());
    const double days = Scalar(session,
                               "SELECT COUNT(*) FROM (SELECT DISTINCT FBranchShopID, CONVERT(varchar(10), FOperDate, 120) "
                               "AS d FROM t_pos_casherdaysum WHERE FOperDate >= ? AND FOperDate < ?) x",
                               {Day(-60) + " 00:00:00", Day(1) + " 00:00:00"});
    ASSERT_GT(days, 0);
    EXPECT_EQ(Rows(rs), int(days));
    const auto fields = stocktest::Fields(rs);
    double topUps = 0;
    bool today = false;
    for (com::Call(rs, "MoveFirst"); !com::Get(rs, "EOF").ToBool(); com::Call(rs, "MoveNext")) {
        const std::string shop = Str(Field(rs, "FBranchShop")), day = Str(Field(rs, "FOperDate"));
        const std::vector<Variant> at = {shop, day + " 00:00:00", day + " 23:59:59"};
        const std::string ofShop = " AND FBranchShopID = (SELECT FItemID FROM t_ls_branchshop WHERE FNumber = ?)";
        auto by = [&](const std::string& sql) { return Scalar(session, sql, {at[1], at[2], at[0]}); };
        EXPECT_NEAR(Field(rs, "FHtczAmt").ToDouble(),
                    by("SELECT SUM(FAmount) FROM t_Vip_CardLog WHERE FType = 1 AND FDate >= ? AND FDate <= ?" + ofShop),
                    0.005) << shop << " " << day;
        EXPECT_NEAR(Field(rs, "FSaleAmt").ToDouble(),
                    by("SELECT SUM(FAmount) FROM t_POS_Paylist WHERE FOperDate >= ? AND FOperDate <= ?" + ofShop), 0.005)
            << shop << " " << day;
        EXPECT_NEAR(Field(rs, "FRmbTotal").ToDouble(),
                    by("SELECT SUM(FAmount) FROM t_pos_casherdaysum WHERE FOperDate >= ? AND FOperDate <= ?" + ofShop),
                    0.005) << shop << " " << day;
        for (const std::string& f : fields) {
            if (f.rfind("Col", 0) != 0) continue;
            EXPECT_NEAR(Field(rs, f.c_str()).ToDouble(),
                        Scalar(session,
                               "SELECT SUM(FAmount) FROM t_pos_casherdaysum WHERE FOperDate >= ? AND FOperDate <= ?" +
                                   ofShop + " AND FPayWay = ?",
                               {at[1], at[2], at[0], f.substr(3)}),
                        0.005) << shop << " " << day << " " << f;
        }
        topUps += Field(rs, "FHtczAmt").ToDouble();
        today = today || day == Day();
    }
    EXPECT_GT(topUps, 0);
    // The end day counts whole: today's day sums are there once there are any.
    EXPECT_EQ(today, Scalar(session, "SELECT COUNT(*) FROM t_pos_casherdaysum WHERE FOperDate >= ? AND FOperDate < ?",
                            {Day() + " 00:00:00", Day(1) + " 00:00:00"}) > 0);
}

TEST_F(RetailServer, PromotionSummaryKeepsTheRightsOfItsLines) {
    // Summed per goods before the joins, the groups hold what the lines hold,
    // for the administrator and for a cashier who sees his shop only.
    auto total = [&](int byLevel) {
        Variant app = RunReport(10808, {{"BDate", DateValue(-60)}, {"EDate", DateValue(0)}, {"ByLevel", byLevel},
                                        {"GroupBy", 1}, {"SumOnly", 0}});
        ExpectOK(app);
        return Sum(com::Get(app, "rs"), "FSaleAmount");
    };
    const double all = total(0);
    EXPECT_NE(all, 0);
    EXPECT_NEAR(total(1), all, 0.005);
    session.SwitchUser(false);
    const double own = total(0);
    EXPECT_NE(own, 0);
    EXPECT_LT(own, all);
    EXPECT_NEAR(total(1), own, 0.005);
}

// The cashiers' discounts row by row as one statement gives them: the
// discounted lines of each cashier in time order, the cashier's subtotal
// after them and the total last; with SumOnly the sums alone. Every value
// of every row agrees, its type too.
TEST_F(RetailServer, CashierDiscountsAreTheLinesWithTheirSumsAsSqlGivesThem) {
    const std::string lines =
        "FROM t_POS_Salelist sl INNER JOIN t_ls_branchshop S ON S.FItemID = sl.FBranchShopID "
        "LEFT JOIN t_Pos_RegPos pos ON pos.FPosID = sl.FPosID LEFT JOIN t_ls_cashier cashier ON cashier.FItemID = sl.FCashierID "
        "LEFT JOIN t_ls_salesman sm ON sm.FItemID = sl.FSalesmanID INNER JOIN t_ICItem i ON i.FItemID = sl.FItemID "
        "LEFT JOIN t_MeasureUnit u ON u.FMeasureUnitID = i.FUnitID LEFT JOIN t_AuxItem ax ON ax.FItemID = sl.FAuxPropID "
        "WHERE sl.FDiscountType = 3 AND sl.FOperDate >= ? AND sl.FOperDate <= ?";
    const std::string sums = "SUM(sl.FQty) AS FQty, NULL AS FSalePrice, SUM(sl.FAmount) AS FSaleAmount, NULL AS FOldPrice, "
                             "SUM(ROUND(sl.FQty * sl.FRetailPrice, 2)) AS FAmount, SUM(sl.FDiscountAmt) AS FDiscAmt, "
                             "NULL AS FDiscRate, NULL AS FCashRate, '' AS FSaleman, '' AS FPosNo";
    const std::string detail =
        "SELECT cashier.FNumber AS FCashierNo, cashier.FName AS FCashierName, S.FName AS FStock, sl.FFlowNo AS FFlowNo, "
        "CASE sl.FDiscountType WHEN 1 THEN '会员折扣' WHEN 2 THEN '促销' WHEN 3 THEN '收银员让利' ELSE '' END AS FDiscType, "
        "CONVERT(varchar(19), sl.FOperDate, 120) AS FOperDate, i.FNumber AS FNumber, i.FName AS FName, i.FModel AS FModel, "
        "ISNULL(ax.FName, '') AS FAuxiName, sl.FBarcode AS FBarcode, u.FName AS FUnitName, sl.FQty AS FQty, "
        "sl.FPrice AS FSalePrice, sl.FAmount AS FSaleAmount, sl.FRetailPrice AS FOldPrice, "
        "ROUND(sl.FQty * sl.FRetailPrice, 2) AS FAmount, sl.FDiscountAmt AS FDiscAmt, "
        "ROUND(sl.FPrice / sl.FRetailPrice, 4) AS FDiscRate, cashier.FMinDiscount AS FCashRate, "
        "ISNULL(sm.FName, '') AS FSaleman, pos.FPosNo AS FPosNo, 0 AS FSumSort " + lines + " UNION ALL ";
    // The report hands its times over as text; a sum row beside lines
    // carries the day nought as a time column's empty value, alone nothing.
    auto totals = [&](bool sumOnly) {
        const std::string time = sumOnly ? "''" : "'1900-01-01 00:00:00'";
        return "SELECT cashier.FNumber AS FCashierNo, cashier.FName AS FCashierName, '' AS FStock, '' AS FFlowNo, "
               "'' AS FDiscType, " + time + " AS FOperDate, '' AS FNumber, '小计' AS FName, '' AS FModel, "
               "'' AS FAuxiName, '' AS FBarcode, '' AS FUnitName, " + sums + ", 101 AS FSumSort " + lines +
               " GROUP BY cashier.FNumber, cashier.FName UNION ALL SELECT '', '', '', '', '', " + time +
               ", '', '合计', '', '', '', '', " + sums + ", 102 " + lines;
    };
    const std::string order = ") t WHERE t.FQty IS NOT NULL "
                              "ORDER BY CASE WHEN FSumSort = 102 THEN 1 ELSE 0 END, FCashierNo, FSumSort, FOperDate, FFlowNo";
    const std::string from = Day(-60) + " 00:00:00", until = Day() + " 23:59:59";
    auto cn = session.Db();
    for (int sumOnly : {0, 1}) {
        SCOPED_TRACE("SumOnly " + std::to_string(sumOnly));
        std::vector<Variant> values = {Variant(from), Variant(until), Variant(from), Variant(until)};
        if (!sumOnly) values.insert(values.end(), {Variant(from), Variant(until)});
        auto expected = ado::Query(*cn, "SELECT * FROM (" + (sumOnly ? std::string() : detail) + totals(sumOnly) + order, values);
        Variant rs = ServerRows(10809, Variant(stocktest::Dict({{"BDate", DateValue(-60)}, {"EDate", DateValue(0, 23, 59)},
                                                                 {"SumOnly", sumOnly}})),
                                session.PropsString());
        const auto fields = stocktest::Fields(rs);
        ASSERT_EQ(int(fields.size()), expected->FieldCount());
        // A row as text: each value with its type, numbers to six places.
        auto text = [](const Variant& v) {
            char number[64];
            if (!v.IsNumericType()) return std::to_string(int(v.Type())) + ":" + (v.IsNull() ? "" : v.Str());
            std::snprintf(number, sizeof number, "%.6f", v.ToDouble());
            return std::string("n:") + number;
        };
        // Lines of one receipt at one moment may come in any order: the
        // order of the keys, and the rows as a whole, must agree.
        std::vector<std::string> wantKeys, gotKeys, wantRows, gotRows;
        const char* keys[] = {"FCashierNo", "FSumSort", "FOperDate", "FFlowNo"};
        for (; !expected->Eof(); expected->MoveNext()) {
            std::string key, row;
            for (const char* k : keys) key += text(expected->Value(k)) + "|";
            for (int c = 0; c < expected->FieldCount(); ++c) row += text(expected->Value(c)) + "|";
            wantKeys.push_back(key);
            wantRows.push_back(row);
        }
        int rows = 0, subtotals = 0;
        for (com::Call(rs, "MoveFirst"); !com::Get(rs, "EOF").ToBool(); com::Call(rs, "MoveNext"), ++rows) {
            std::string key, row;
            for (const char* k : keys) key += text(Field(rs, k)) + "|";
            for (const std::string& f : fields) row += text(Field(rs, f.c_str())) + "|";
            gotKeys.push_back(key);
            gotRows.push_back(row);
            subtotals += Field(rs, "FSumSort").ToLong() == 101;
        }
        EXPECT_EQ(gotKeys, wantKeys);
        std::sort(wantRows.begin(), wantRows.end());
        std::sort(gotRows.begin(), gotRows.end());
        ASSERT_EQ(gotRows.size(), wantRows.size());
        for (size_t r = 0; r < gotRows.size(); ++r) EXPECT_EQ(gotRows[r], wantRows[r]);
        EXPECT_GT(rows, sumOnly ? 2 : 100);
        EXPECT_GT(subtotals, 1);
    }
}

// The cashiers' discounts over lines of the test's own, on a day the demo
// set has none, in both modes and under each range and key of the filter
// and the rights of a user who sees one shop: each row and each sum as
// worked out here from the lines. Only a discount of the cashier's (kind 3)
// of a known shop and goods in the range counts; a line whose cashier is
// unknown is summed under no cashier, first; a cashier whose lines net to
// nothing keeps his sums row, with the lines and without them.
TEST_F(RetailServer, CashierDiscountsSumTheLinesOfTheRange) {
    auto cn = session.Db();
    struct Named {
        Variant id, number, name, supplier, brand;
    };
    auto named = [&](const std::string& sql) {
        std::vector<Named> out;
        for (auto rs = ado::Query(*cn, sql, {}); !rs->Eof(); rs->MoveNext())
            out.push_back({rs->Value(0), rs->Value(1), rs->Value(2), rs->Value(3), rs->Value(4)});
        return out;
    };
    const std::vector<Named> cashiers =
        named("SELECT TOP 3 FItemID, FNumber, FName, '', '' FROM t_ls_cashier ORDER BY FNumber");
    // Two goods of different suppliers and brands.
    const std::string goodsSql = "SELECT TOP 1 i.FItemID, i.FNumber, i.FName, sp.FNumber, br.FNumber FROM t_ICItem i "
                                 "JOIN t_Supplier sp ON sp.FItemID = i.FSupplyID JOIN t_Brand br ON br.FItemID = i.FBrandID";
    std::vector<Named> goods = named(goodsSql + " ORDER BY i.FNumber");
    ASSERT_EQ(goods.size(), 1u);
    for (const Named& g : named(goodsSql + " WHERE sp.FNumber <> '" + goods[0].supplier.Str() + "' AND br.FNumber <> '" +
                                goods[0].brand.Str() + "' ORDER BY i.FNumber"))
        goods.push_back(g);
    // The shop the cashier's user may see and another.
    const std::string rightsOf = "(',' + FRightUserID + ',') LIKE '%,16395,%'";
    std::vector<Named> shops = named("SELECT TOP 1 FItemID, FNumber, FName, '', '' FROM t_ls_branchshop WHERE " + rightsOf);
    for (const Named& s : named("SELECT TOP 1 FItemID, FNumber, FName, '', '' FROM t_ls_branchshop WHERE NOT " + rightsOf))
        shops.push_back(s);
    ASSERT_EQ(cashiers.size(), 3u);
    ASSERT_EQ(goods.size(), 2u);
    ASSERT_EQ(shops.size(), 2u);
    // Quantities and prices in ten-thousandths, amounts in hundredths; -1
    // an id no table knows.
    struct Line {
        int cashier, shop, goods, kind, day;
        const char* time;
        int64_t qty, retail, price, amount, discount;
    };
    const Line lines[] = {
        {1, 0, 0, 3, 0, "09:00:00", 30000, 10050, 9548, 286, 15},    // 3 at 1.005: 3.015, 3.02 at the list price
        {0, 1, 1, 3, 0, "10:00:00", 25000, 33333, 31666, 792, 42},   // 8.33325: 8.33
        {0, 0, 0, 3, 0, "08:30:00", 12345, 20000, 19000, 235, 12},   // 2.469: 2.47
        {-1, 0, 0, 3, 0, "11:00:00", 10000, 15555, 14777, 148, 8},   // 1.5555: 1.56
        {1, 1, 1, 3, 0, "16:45:10", 70000, 12500, 11875, 831, 44},   // 8.75
        {0, 0, 0, 1, 0, "12:00:00", 10000, 50000, 40000, 400, 100},  // a member's discount
        {0, -1, 0, 3, 0, "12:00:00", 10000, 50000, 40000, 400, 100}, // no such shop
        {1, 0, -1, 3, 0, "12:00:00", 10000, 50000, 40000, 400, 100}, // no such goods
        {1, 0, 0, 3, 1, "00:00:00", 10000, 50000, 40000, 400, 100},  // the day after
        // A cashier whose discounted lines net to nothing: a sale and its return.
        {2, 0, 0, 3, 0, "13:00:00", 20000, 15000, 14250, 285, 15},
        {2, 0, 1, 3, 0, "14:20:00", -20000, 15000, 14250, -285, -15},
    };
    const int kDay = 40;
    auto clear = [&] { ado::Exec(*cn, "DELETE FROM t_POS_Salelist WHERE FFlowNo LIKE 'TDISC%'", {}); };
    clear();
    struct Cleared {
        std::function<void()> f;
        ~Cleared() { f(); }
    } cleared{clear};
    auto decimal = [](int64_t v, int places) {
        char text[32];
        std::snprintf(text, sizeof text, "%.*f", places, double(v) / std::pow(10.0, places));
        return std::string(text);
    };
    auto idOf = [](const std::vector<Named>& v, int k) { return k < 0 ? Variant(999999) : v[k].id; };
    for (size_t k = 0; k < std::size(lines); ++k) {
        const Line& l = lines[k];
        ado::Exec(*cn,
                  "INSERT INTO t_POS_Salelist (FFlowNo, FOperDate, FBranchShopID, FCashierID, FItemID, FDiscountType, "
                  "FQty, FRetailPrice, FPrice, FAmount, FDiscountAmt) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {Variant("TDISC" + std::to_string(k)), Variant(Day(kDay + l.day) + " " + l.time), idOf(shops, l.shop),
                   idOf(cashiers, l.cashier), idOf(goods, l.goods), Variant(l.kind), Variant(decimal(l.qty, 4)),
                   Variant(decimal(l.retail, 4)), Variant(decimal(l.price, 4)), Variant(decimal(l.amount, 2)),
                   Variant(decimal(l.discount, 2))});
    }
    // Half away from zero, as T-SQL rounds a decimal (a return's negative
    // amounts too).
    const auto rounded = exact::DivRound;
    auto number = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.4f", v);
        return std::string(text);
    };
    // A row as text: cashier, name, sort, label (goods name), time, receipt,
    // shop, quantity, prices, amounts and rates.
    auto text = [&](const Variant& v) {
        return v.IsNull() ? std::string("NULL") : v.IsNumericType() ? number(v.ToDouble()) : v.Str();
    };
    const char* fields[] = {"FCashierNo", "FCashierName", "FSumSort", "FName", "FOperDate", "FFlowNo", "FStock",
                            "FQty", "FSalePrice", "FSaleAmount", "FOldPrice", "FAmount", "FDiscAmt", "FDiscRate"};
    const Variant oneGoods = goods[1].number, oneShop = shops[1].number;
    const struct {
        Entries filter;
        int cashier, goods, shop;   // the only cashier, goods or shop the filter keeps (-2: any)
        bool rights = false;        // as the cashier's user, with his rights
    } cases[] = {
        {{}, -2, -2, -2},
        {{{"BCashier", cashiers[0].number}, {"ECashier", cashiers[0].number}}, 0, -2, -2},
        {{{"BItemNumber", oneGoods}, {"EItemNumber", oneGoods}}, -2, 1, -2},
        {{{"FSupNum", goods[1].supplier}}, -2, 1, -2},
        {{{"BBrand", goods[1].brand}}, -2, 1, -2},
        {{{"BBranchNum", oneShop}, {"EBranchNum", oneShop}}, -2, -2, 1},
        {{{"DataRightWhere", " CharIndex('16395',S.FRightUserID)>0 "}}, -2, -2, 0, true},
    };
    for (const auto& c : cases) {
        session.SwitchUser(!c.rights);
        std::vector<std::string> cashiersOf[2];   // the cashiers of the subtotals, with lines and without
        for (int sumOnly : {0, 1}) {
            SCOPED_TRACE("SumOnly " + std::to_string(sumOnly) + ", cashier " + std::to_string(c.cashier) + ", goods " +
                         std::to_string(c.goods) + ", shop " + std::to_string(c.shop));
            // The counted lines by cashier (no cashier first, then by number) and time.
            std::vector<size_t> kept;
            for (size_t k = 0; k < std::size(lines); ++k) {
                const Line& l = lines[k];
                if (l.kind == 3 && l.shop >= 0 && l.goods >= 0 && l.day == 0 && (c.cashier == -2 || l.cashier == c.cashier) &&
                    (c.goods == -2 || l.goods == c.goods) && (c.shop == -2 || l.shop == c.shop))
                    kept.push_back(k);
            }
            std::stable_sort(kept.begin(), kept.end(), [&](size_t a, size_t b) {
                return lines[a].cashier != lines[b].cashier ? lines[a].cashier < lines[b].cashier
                                                            : std::string(lines[a].time) < lines[b].time;
            });
            std::vector<std::string> want;
            const std::string sumTime = sumOnly ? "" : "1900-01-01 00:00:00";
            int64_t total[4] = {};   // quantity, amount, amount at the list price, discount
            auto sumRow = [&](const std::string& no, const std::string& name, int sort, const char* label,
                              const int64_t* s) {
                want.push_back(no + "|" + name + "|" + number(sort) + "|" + label + "|" + sumTime + "|||" +
                               number(s[0] / 1e4) + "|NULL|" + number(s[1] / 1e2) + "|NULL|" + number(s[2] / 1e2) + "|" +
                               number(s[3] / 1e2) + "|NULL|");
            };
            for (size_t i = 0; i < kept.size();) {
                const int who = lines[kept[i]].cashier;
                const std::string no = who < 0 ? "NULL" : cashiers[who].number.Str();
                const std::string name = who < 0 ? "NULL" : cashiers[who].name.Str();
                int64_t sums[4] = {};
                for (; i < kept.size() && lines[kept[i]].cashier == who; ++i) {
                    const size_t k = kept[i];
                    const Line& l = lines[k];
                    const int64_t atList = rounded(l.qty * l.retail, 1000000);
                    const int64_t add[4] = {l.qty, l.amount, atList, l.discount};
                    for (int f = 0; f < 4; ++f) sums[f] += add[f], total[f] += add[f];
                    if (sumOnly) continue;
                    want.push_back(no + "|" + name + "|" + number(0) + "|" + goods[l.goods].name.Str() + "|" + Day(kDay) +
                                   " " + l.time + "|TDISC" + std::to_string(k) + "|" + shops[l.shop].name.Str() + "|" +
                                   number(l.qty / 1e4) + "|" + number(l.price / 1e4) + "|" + number(l.amount / 1e2) +
                                   "|" + number(l.retail / 1e4) + "|" + number(atList / 1e2) + "|" +
                                   number(l.discount / 1e2) + "|" + number(rounded(l.price * 10000, l.retail) / 1e4) +
                                   "|");
                }
                sumRow(no, name, 101, "小计", sums);
            }
            if (!kept.empty()) sumRow("", "", 102, "合计", total);
            Entries filter = {{"BDate", DateValue(kDay)}, {"EDate", DateValue(kDay)}, {"SumOnly", sumOnly}};
            filter.insert(filter.end(), c.filter.begin(), c.filter.end());
            Variant rs = ServerRows(10809, Variant(stocktest::Dict(filter)), session.PropsString());
            std::vector<std::string> got;
            for (com::Call(rs, "MoveFirst"); !com::Get(rs, "EOF").ToBool(); com::Call(rs, "MoveNext")) {
                std::string row;
                for (const char* f : fields) row += text(Field(rs, f)) + "|";
                got.push_back(row);
                if (Field(rs, "FSumSort").ToLong() == 101)
                    cashiersOf[sumOnly].push_back(text(Field(rs, "FCashierNo")) + "|" + text(Field(rs, "FCashierName")));
            }
            EXPECT_EQ(got, want);
            EXPECT_GE(want.size(), sumOnly ? 2u : 3u);
        }
        // The sums alone name every cashier the lines do, one whose lines
        // net to nothing too.
        EXPECT_EQ(cashiersOf[1], cashiersOf[0]);
        if (c.cashier == -2 && c.goods == -2 && c.shop != 1)
            EXPECT_NE(std::find(cashiersOf[1].begin(), cashiersOf[1].end(),
                                cashiers[2].number.Str() + "|" + cashiers[2].name.Str()),
                      cashiersOf[1].end());
    }
    session.SwitchUser(true);
}

TEST_F(RetailServer, NoRowsIsAnEmptySetWithTheFields) {
    Variant rs = ServerRows(10818, Variant(stocktest::Dict({{"BDate", Day(30)}, {"EDate", Day(31)}})),
                            session.PropsString());
    EXPECT_TRUE(com::Get(rs, "EOF").ToBool());
    const auto fields = stocktest::Fields(rs);
    for (const char* f : {"FBranchShop", "FBranchName", "FOperDate", "FHtczAmt", "FSaleAmt", "FRmbTotal"})
        EXPECT_NE(std::find(fields.begin(), fields.end(), f), fields.end()) << f;
}

}  // namespace
