// The account set's report procedures, run through the dialect adapter as the
// stock report data component runs them: every column that a report names
// comes back, a refused filter answers in ReturnMsg, and the figures agree
// with each other and with the demo data.
#include <gtest/gtest.h>

#include <QDate>

#include <algorithm>
#include <cmath>
#include <map>

#include "accountset/accountset.h"
#include "accountset/src/procs.h"
#include "platform/ado/ado.h"
#include "accountset/tests/demo_fixture.h"
#include "accountset/tests/report_cases.h"

namespace accountset::testing {
namespace {

std::string Day(int offset) { return DemoDay(offset); }

class ReportColumns : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ReportColumns, EveryNamedColumnComesBackWithRows) {
    const ReportCase& c = GetParam();
    DemoDb db;
    std::string msg = "not set";
    ado::tsql::ResultSet rs = db.Report(c.procedure, c.paraString, msg);
    EXPECT_EQ(msg, "") << c.name;
    for (const std::string& col : *c.columns) EXPECT_GE(ColumnIndex(rs, col), 0) << c.name << ": " << col;
    // Rows besides the total row: the demo data has business for every report.
    EXPECT_GE(rs.rows.size(), 2u) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Stock, ReportColumns, ::testing::ValuesIn(ReportCases(DemoToday())),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReportColumns, Report305NamesOneQuantityAndAmountFieldPerListedPlace) {
    DemoDb db;
    for (bool byBranch : {false, true}) {
        // The report's own branch-column query, as it sends it.
        const std::string sql =
            byBranch ? "select t.FNumber,t.FName from t_stock t inner join (select distinct left(FBranchNo,2) as "
                       "FBranchNo from t_cc_stock where 1=1  and (FBranchNo>='02001')) f on t.FNumber=f.FBranchNo  "
                       "where 1=1  order by t.FNumber"
                     : "select t.FNumber,t.FName from t_stock t inner join (select distinct FBranchNo from t_cc_stock "
                       "where 1=1  and (FBranchNo>='02001')) f on t.FNumber=f.FBranchNo  where t.FParentID<>0  "
                       "order by t.FNumber";
        ado::tsql::ResultSet places = db.Query(sql);
        ASSERT_EQ(places.rows.size(), byBranch ? 3u : 6u);
        std::string msg;
        ado::tsql::ResultSet rs = db.Report("pr_GetReportData305",
                                            std::string("$Stock$1|$BStock$02001|$ByBranch$") + (byBranch ? "1" : "0") +
                                                "|$RptID$305|",
                                            msg);
        EXPECT_EQ(msg, "");
        for (const auto& row : places.rows) {
            EXPECT_GE(ColumnIndex(rs, "FQty" + row[0].Str()), 0) << row[0].Str();
            EXPECT_GE(ColumnIndex(rs, "FAmt" + row[0].Str()), 0) << row[0].Str();
        }
        EXPECT_EQ(ColumnIndex(rs, "FQty01001"), -1) << "a warehouse outside the range has no column";
    }
}

TEST(ReportColumns, Report10415NamesOnePriceFieldPerMemberType) {
    DemoDb db;
    ado::tsql::ResultSet types = db.Query(" select  Ftypeid,type_name from T_Pos_VipType where Fsaleway=0");
    ASSERT_GE(types.rows.size(), 2u);
    std::string msg;
    ado::tsql::ResultSet rs = db.Report("pr_GetReportData10415", "$RptID$10415|", msg);
    EXPECT_EQ(msg, "");
    for (const auto& row : types.rows) EXPECT_GE(ColumnIndex(rs, row[0].Str()), 0) << row[1].Str();
    // Member type 5 is not sold at the tills: no column.
    EXPECT_EQ(ColumnIndex(rs, "5"), -1);
}

struct BadCase {
    const char* name;
    const char* procedure;
    std::string paraString;
    const char* messagePart;
};

std::vector<BadCase> BadCases() {
    const std::string b = Day(-30), e = Day(0);
    return {
        {"302_no_date", "pr_GetReportData302", "$Stock$0|$RptID$302|", "截至日期"},
        {"302_goods_range", "pr_GetReportData302", "$Stock$1|$BItemNumber$0301|$EItemNumber$0101|$RptID$302|", "商品编码"},
        {"3021_branch_range", "pr_GetReportData302", "$Stock$1|$BBranchNumber$04|$EBranchNumber$02|$RptID$3021|", "分店编码"},
        {"303_stock_range", "pr_GetReportData303", "$BStock$04001|$EStock$01001|$RptID$303|", "仓库编码"},
        {"304_days", "pr_GetReportData304", "$Showperiod$1|$Date$-3|$RptID$304|", "天数"},
        {"305_bad_date", "pr_GetReportData305", "$Stock$0|$BDate$2024-13-45|$RptID$305|", "日期"},
        {"10412_dates", "pr_GetReportData10412", "$BDate$" + e + "|$EDate$" + b + "|$RptID$10412|", "起始日期不能晚于截止日期"},
        {"10413_missing_dates", "pr_GetReportData10413", "$BItemNumber$0101001|$RptID$10413|", "起始日期和截止日期"},
        {"10415_range", "pr_GetReportData10415", "$BItemNumber$03|$EItemNumber$01|$RptID$10415|", "商品编码"},
        {"10416_include", "pr_GetReportData10416", "$BDate$" + b + "|$EDate$" + e + "|$InCludeData$5|$RptID$10416|", "单据范围"},
        {"10418_days", "pr_GetReportData10418", "$GoodsType$1|$DayCount$0|$RptID$10418|", "天数"},
        {"10419_dates", "pr_GetReportData10419", "$BDate$" + e + "|$EDate$" + b + "|$RptID$10419|", "起始日期不能晚于截止日期"},
        {"10420_show", "pr_GetReportData10420", "$Show$7|$RptID$10420|", "显示方式"},
        {"10421_goods_range", "pr_GetReportData10421", "$BDate$" + b + "|$EDate$" + e + "|$BItemNum$03|$EItemNum$01|$RptID$10421|", "商品编码"},
    };
}

class BadFilters : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadFilters, AnswerInReturnMsgWithoutRows) {
    const BadCase& c = GetParam();
    DemoDb db;
    std::string msg;
    ado::tsql::ResultSet rs = db.Report(c.procedure, c.paraString, msg);
    EXPECT_NE(msg.find(c.messagePart), std::string::npos) << c.name << ": " << msg;
    EXPECT_TRUE(rs.rows.empty()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Stock, BadFilters, ::testing::ValuesIn(BadCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the figures

double Number(const vb::Variant& v) { return v.IsNull() || v.IsEmpty() ? 0 : v.Dbl(); }

// The value of a column in the row whose first text column holds `label`.
double TotalOf(const ado::tsql::ResultSet& rs, const std::string& labelColumn, const std::string& label,
               const std::string& column) {
    const int l = ColumnIndex(rs, labelColumn), c = ColumnIndex(rs, column);
    for (const auto& row : rs.rows)
        if (row[size_t(l)].Str() == label) return Number(row[size_t(c)]);
    ADD_FAILURE() << "no row " << label;
    return 0;
}

TEST(ReportFigures, ReceiptsAndIssuesJoinThePastAndTheCurrentBalance) {
    DemoDb db;
    std::string msg;
    // Every goods and warehouse: the stock query's balance at the end of a
    // past day and now, against the summary over the days after it.
    const std::string all = "$DisUnusedGoods$1|$DisZeroStock$1|$RptID$302|";
    ado::tsql::ResultSet then = db.Report("pr_GetReportData302", "$Stock$0|$BDate$" + Day(-11) + "|" + all, msg);
    ado::tsql::ResultSet now = db.Report("pr_GetReportData302", "$Stock$1|" + all, msg);
    ado::tsql::ResultSet flow = db.Report("pr_GetReportData10412",
                                          "$BDate$" + Day(-10) + "|$EDate$" + Day(0) + "|$BranchID$90|$RptID$10412|", msg);
    ASSERT_EQ(msg, "");
    const double begin = TotalOf(flow, "FNumber", "合计", "FBegQty");
    const double in = TotalOf(flow, "FNumber", "合计", "FInQty");
    const double out = TotalOf(flow, "FNumber", "合计", "FOutQty");
    const double end = TotalOf(flow, "FNumber", "合计", "FEndQty");
    EXPECT_NEAR(begin, TotalOf(then, "FNumber", "合计", "FQty"), 1e-6);
    EXPECT_NEAR(end, TotalOf(now, "FNumber", "合计", "FQty"), 1e-6);
    EXPECT_NEAR(begin + in - out, end, 1e-6);
    EXPECT_GT(in, 0);
    EXPECT_GT(out, 0);
}

// The summary by goods is the summary by warehouse summed per goods: a
// goods held in several warehouses is one line carrying all of them.
TEST(ReportFigures, TheMoveSummaryByGoodsSumsItsWarehouses) {
    DemoDb db;
    std::string msg;
    const std::string period = "$BDate$" + Day(-10) + "|$EDate$" + Day(0) + "|$BranchID$90|$RptID$10412|";
    ado::tsql::ResultSet goods = db.Report("pr_GetReportData10412", period + "$LevelBase$1|", msg);
    ado::tsql::ResultSet byWh = db.Report("pr_GetReportData10412", period + "$LevelBase$2|", msg);
    ASSERT_EQ(msg, "");
    const char* figures[] = {"FBegQty", "FBegAmt", "FInQty", "FInAmt", "FOutQty", "FOutAmt", "FEndQty", "FEndAmt"};
    auto lines = [&](const ado::tsql::ResultSet& rs) {
        std::map<std::string, std::vector<double>> sums;
        std::map<std::string, int> count;
        const int number = ColumnIndex(rs, "FNumber"), sort = ColumnIndex(rs, "FSumSort");
        for (const auto& row : rs.rows) {
            if (Number(row[size_t(sort)]) != 0) continue;
            std::vector<double>& s = sums[row[size_t(number)].Str()];
            s.resize(std::size(figures));
            for (size_t k = 0; k < std::size(figures); ++k) s[k] += Number(row[size_t(ColumnIndex(rs, figures[k]))]);
            ++count[row[size_t(number)].Str()];
        }
        return std::pair{sums, count};
    };
    const auto [perGoods, goodsLines] = lines(goods);
    const auto [perWh, whLines] = lines(byWh);
    ASSERT_EQ(perGoods.size(), perWh.size());
    bool several = false;
    for (const auto& [number, sums] : perGoods) {
        EXPECT_EQ(goodsLines.at(number), 1) << number;
        several = several || whLines.at(number) > 1;
        for (size_t k = 0; k < std::size(figures); ++k)
            EXPECT_NEAR(sums[k], perWh.at(number)[k], 0.011 * whLines.at(number)) << number << " " << figures[k];
    }
    EXPECT_TRUE(several) << "no goods in two warehouses";
}

TEST(ReportFigures, NegativeZeroAndExpiredStockAreThere) {
    DemoDb db;
    std::string msg;
    ado::tsql::ResultSet neg = db.Report("pr_GetReportData302", "$Stock$1|$ByStock$1|$OnlyDisNegative$1|$RptID$302|", msg);
    bool beer = false;
    const int number = ColumnIndex(neg, "FNumber"), stock = ColumnIndex(neg, "FStockNumber"), qty = ColumnIndex(neg, "FQty");
    for (const auto& row : neg.rows) {
        if (row[size_t(number)].Str() == "合计") continue;
        EXPECT_LT(Number(row[size_t(qty)]), 0);
        if (row[size_t(number)].Str() == "0102005" && row[size_t(stock)].Str() == "03001") {
            beer = true;
            EXPECT_DOUBLE_EQ(Number(row[size_t(qty)]), -6);
        }
    }
    EXPECT_TRUE(beer);
    // Zero stock shows only when asked for.
    const std::string salt = "$Stock$1|$ByStock$1|$BItemNumber$0103006|$EItemNumber$0103006|$BStock$04001|$EStock$04001|$RptID$302|";
    EXPECT_EQ(db.Report("pr_GetReportData302", salt + "$DisZeroStock$0|", msg).rows.size(), 1u);   // the total alone
    ado::tsql::ResultSet zero = db.Report("pr_GetReportData302", salt + "$DisZeroStock$1|", msg);
    ASSERT_EQ(zero.rows.size(), 2u);
    EXPECT_DOUBLE_EQ(Number(zero.rows[0][size_t(ColumnIndex(zero, "FQty"))]), 0);
    // An expired batch of fresh milk at the first shop's sales floor.
    ado::tsql::ResultSet life = db.Report("pr_GetReportData304", "$Showperiod$1|$Date$0|$ByStock$1|$RptID$304|", msg);
    bool expired = false;
    for (const auto& row : life.rows)
        if (row[size_t(ColumnIndex(life, "FNumber"))].Str() == "0104003" &&
            row[size_t(ColumnIndex(life, "FStockNumber"))].Str() == "02001" &&
            Number(row[size_t(ColumnIndex(life, "FOverDay"))]) > 0)
            expired = row[size_t(ColumnIndex(life, "FNote"))].Str() == "已过期";
    EXPECT_TRUE(expired);
}

// The goods name filter compares as the account set's collation: case over
// all of Unicode and width do not count, accents do.
TEST(ReportFigures, TheGoodsNameFilterComparesAsTheCollation) {
    DemoDb db;
    ASSERT_EQ(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    db.Query("UPDATE t_ICItem SET FName = N'Café啤酒' WHERE FNumber = '0102005'");
    std::string msg;
    auto goods = [&](const std::string& name) {
        ado::tsql::ResultSet rs =
            db.Report("pr_GetReportData302", "$Stock$1|$ByStock$1|$DisZeroStock$1|$ItemName$" + name + "|$RptID$302|", msg);
        std::vector<std::string> numbers;
        for (const auto& row : rs.rows)
            if (row[size_t(ColumnIndex(rs, "FNumber"))].Str() != "合计")
                numbers.push_back(row[size_t(ColumnIndex(rs, "FNumber"))].Str());
        std::sort(numbers.begin(), numbers.end());
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
        return numbers;
    };
    const std::vector<std::string> beer = {"0102005"};
    EXPECT_EQ(goods("CAFÉ"), beer);
    EXPECT_EQ(goods("ｃａｆé啤"), beer);
    EXPECT_TRUE(goods("cafe").empty());
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

TEST(ReportFigures, ShelfLifeJoinsTheBatchesOfOneExpiryAndShowsTheFirstWarehousesMadeDate) {
    DemoDb db;
    const std::string item = Scalar(db, "select FItemID from t_ICItem where FSaleFlag <> 3 order by FItemID");
    const std::string number = Scalar(db, "select FNumber from t_ICItem where FItemID = " + item);
    const std::string first = Scalar(db, "select min(FItemID) from t_Stock where FParentID <> 0");
    const std::string second = Scalar(db, "select min(FItemID) from t_Stock where FParentID <> 0 and FItemID > " + first);
    ASSERT_FALSE(second.empty());
    ASSERT_EQ(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    // Made ten days apart with periods that end on the same day; the later
    // one is in the first warehouse.
    const std::string rows =
        "insert into t_cc_stock (FStockID, FItemID, FBatchNo, FKFDate, FKFPeriod, FQty, FAmount) values (" + second +
        ", " + item + ", 'B-SAME', '2026-01-01 00:00:00', 100, 3, 30), (" + first + ", " + item +
        ", 'B-SAME', '2026-01-11 00:00:00', 90, 4, 40)";
    ASSERT_EQ(sqlite3_exec(db, rows.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    std::string msg;
    const std::string para = "$BItemNumber$" + number + "|$EItemNumber$" + number + "|$RptID$304|";
    struct Case { std::string switches; std::vector<std::pair<double, std::string>> lines; };
    const Case cases[] = {
        {"", {{7, "90天"}}},
        {"$ByStock$1|", {{4, "90天"}, {3, "100天"}}},
    };
    for (const Case& c : cases) {
        ado::tsql::ResultSet rs = db.Report("pr_GetReportData304", c.switches + para, msg);
        std::vector<std::pair<double, std::string>> lines;
        for (const auto& row : rs.rows)
            if (row[size_t(ColumnIndex(rs, "FBatchNo"))].Str() == "B-SAME")
                lines.emplace_back(Number(row[size_t(ColumnIndex(rs, "FQty"))]),
                                   row[size_t(ColumnIndex(rs, "FKFperiod"))].Str());
        std::sort(lines.begin(), lines.end());
        auto expected = c.lines;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(lines, expected) << c.switches;
    }
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

TEST(ReportFigures, TheDailyOverviewCountsTheTillSalesOfTheMonth) {
    DemoDb db;
    // The month of yesterday up to today: on the first of a month before the
    // shops open, today alone has no sales, but yesterday was a whole day.
    const QDate yesterday = DemoToday().addDays(-1);
    const std::string first = QDate(yesterday.year(), yesterday.month(), 1).toString("yyyy-MM-dd").toStdString();
    const std::string sold = Scalar(db, "select sum(FAmount) from t_POS_Salelist where FOperDate>='" + first + "'");
    ASSERT_FALSE(sold.empty());
    EXPECT_GT(std::stod(sold), 0);
    std::string msg;
    ado::tsql::ResultSet rs = db.Report("pr_GetReportData10419",
                                        "$BDate$" + first + "|$EDate$" + Day(0) + "|$OtherInOut$1|$SumOnly$1|$RptID$10419|", msg);
    const double retail = TotalOf(rs, "FBranchName", "合计", "FLSMemberAmount") +
                          TotalOf(rs, "FBranchName", "合计", "FLSNotMemberAmount");
    EXPECT_NEAR(retail, std::stod(sold), 0.01);
    // Only summary rows were asked for: one per branch and the total.
    EXPECT_EQ(rs.rows.size(), 5u);
}

TEST(ReportFigures, TheProcedureServesBothStockQueriesAndLeavesOutTheOwnBranchFor3021) {
    DemoDb db;
    std::string msg;
    ado::tsql::ResultSet rs = db.Report("pr_GetReportData302", "$Stock$1|$ByBranch$1|$RptID$3021|", msg);
    const int branch = ColumnIndex(rs, "FBranchName");
    for (const auto& row : rs.rows) EXPECT_NE(row[size_t(branch)].Str(), "总部配送中心");
    ado::tsql::ResultSet own = db.Report("pr_GetReportData302", "$Stock$1|$ByBranch$1|$RptID$302|", msg);
    EXPECT_GT(own.rows.size(), rs.rows.size());
}

// ---- ParaString

TEST(ParaString, EntriesAreReadInAnyCaseAndEmptyTextGivesNoEntries) {
    detail::Filter f = detail::Filter::Parse("$BDate$2024-01-01|$eStock$02001|$RptID$302|");
    EXPECT_EQ(f.Str("bdate"), "2024-01-01");
    EXPECT_EQ(f.Str("EStock"), "02001");
    EXPECT_EQ(f.Int("RPTID"), 302);
    EXPECT_FALSE(f.Has("BStock"));
    EXPECT_EQ(f.Int("DisLevel", 1), 1);
    detail::Filter empty = detail::Filter::Parse("");
    EXPECT_FALSE(empty.Has("BDate"));
    // A text that breaks the form loses only the broken entry.
    detail::Filter broken = detail::Filter::Parse("garbage|$Stock$1|$");
    EXPECT_EQ(broken.Int("Stock"), 1);
}

// A day as the database writes it, with a time or not, and as a user types it.
TEST(ParaString, ADayIsReadInEverySpellingAndAnImpossibleOneIsNone) {
    const struct {
        const char* text;
        QDate day;
    } cases[] = {
        {"2024-03-05", QDate(2024, 3, 5)},
        {"2024-03-05 17:45:09.123", QDate(2024, 3, 5)},
        {"2024/03/05", QDate(2024, 3, 5)},
        {"2024/03-05", QDate(2024, 3, 5)},
        {"2024-3-5", QDate(2024, 3, 5)},
        {"2024/3/5 08:00:00", QDate(2024, 3, 5)},
        {"  2024-03-05\t", QDate(2024, 3, 5)},
        {"2024-12-31", QDate(2024, 12, 31)},
        {"2024-02-29", QDate(2024, 2, 29)},
        {"2023-02-29", QDate()},
        {"2024-13-01", QDate()},
        {"2024-00-10", QDate()},
        {"2024-03-05x", QDate()},
        {"2024-0a-05", QDate()},
        {"", QDate()},
        {"abc", QDate()},
    };
    for (const auto& c : cases) EXPECT_EQ(detail::ParseDay(c.text), c.day) << c.text;
}

}  // namespace
}  // namespace accountset::testing

// ---- the road of the stock report data component

namespace accountset::testing {
namespace {

TEST(AdoRoad, TheProcedureAnswersAnAdoCommandWithADetachableRecordSet) {
    auto cn = com::New<ado::Connection>();
    cn->Open(ConnectionText(DemoFile()));
    auto run = [&](const std::string& para, std::string& msg) {
        auto cmd = com::New<ado::Command>();
        cmd->SetActiveConnection(vb::Variant(cn));
        cmd->commandText = "pr_GetReportData302";
        cmd->commandTimeout = 0;
        cmd->commandType = ado::adCmdStoredProc;
        cmd->Parameters()->Append(cmd->CreateParameter("ReturnMsg", ado::adVarChar, ado::adParamOutput, 500, vb::Variant("")));
        cmd->Parameters()->Append(cmd->CreateParameter("ParaString", ado::adVarChar, ado::adParamInput, 2000, vb::Variant(para)));
        auto rs = cmd->Execute();
        msg = cmd->Parameters()->Item(vb::Variant("ReturnMsg"))->value.Str();
        return rs;
    };
    std::string msg = "not set";
    auto rs = run("$Stock$1|$ByStock$1|$RptID$302|", msg);
    EXPECT_EQ(msg, "");
    rs->SetActiveConnection(vb::Variant::Nothing());
    cn->Close();
    EXPECT_GT(rs->RecordCount(), 50);
    EXPECT_GE(rs->Fields()->IndexOf("fstocknumber"), 0);
    EXPECT_EQ(rs->Value("FNumber").Str(), "0101001");
    cn->Open(ConnectionText(DemoFile()));
    run("$Stock$0|$RptID$302|", msg);
    EXPECT_NE(msg.find("截至日期"), std::string::npos);
}

}  // namespace
}  // namespace accountset::testing
