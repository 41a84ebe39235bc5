// 10303 (gross profit) and 10304 (ranking) on the demo account set: their
// columns by breakdown and rank at head office and at a branch, the
// properties, the sums against the bills and till lines, and their filter
// forms driven offscreen.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "platform/ado/sqlsafe.h"
#include "platform/ui/comctl.h"
#include "platform/ui/filterscheme/reportfilter.h"
#include "platform/ui/small/smallcontrols.h"
#include "platform/ui/tests/harness.h"
#include "platform/vb/format.h"
#include "report_framework/application.h"
#include "reports/retail/tests/helpers.h"
#include "reports/sales/salesreports.h"
#include "reports/sales/tests/saleshelpers.h"
#include "stock_data/tests/stockfixture.h"

using com::Variant;
using salestest::RunSales;
using salestest::Scalar;
using salestest::ShowFilter;
using rpt::FilterForm;
using retailtest::Day;
using retailtest::Press;
using retailtest::Rows;
using retailtest::Str;
using retailtest::Sum;
using stocktest::Columns;
using stocktest::Dict;
using stocktest::Entries;
using stocktest::Keys;
using stocktest::Strings;

namespace {

// The sales of the last sixty days: wholesale less returns, and the tills.
std::string WholesaleAmount() {
    // The sum is signed by bill class: a sale line of 100 and a 1030003 line of 30 give 70. The
    // text ends inside its WHERE clause, so a caller can append a further AND condition.
    // RankingSharesAndTotalRowAddUp does so through the alias e, which makes the aliases and the
    // open ending part of what callers rely on.
    return "SELECT SUM(CASE WHEN b.FClassTypeID = 1030003 THEN -e.FAmount ELSE e.FAmount END) FROM t_cc_stockbill b "
           "JOIN t_cc_stockbillentry e ON e.FInterID = b.FInterID WHERE b.FClassTypeID IN (1030002, 1030003) "
           "AND b.FDate >= '" + stocktest::Day(-60) + "'";
}
// Also left open after its WHERE clause, but without an alias, so appended conditions name the
// columns bare. Like the wholesale sum it has no upper date, while the reports run up to Day();
// the two sides agree as long as no sale is dated later than that.
std::string TillAmount() { return "SELECT SUM(FAmount) FROM t_POS_Salelist WHERE FOperDate >= '" + stocktest::Day(-60) + "'"; }

// GoogleTest builds a new fixture object for each test, so the session and the script are not
// carried from one test to the next. Both members exist before SetUp runs. A test that calls
// AtBranch changes its own session for the rest of its body.
class SalesProfit : public ::testing::Test {
protected:
    // The form tests save their filter with OK. Without forgetting the schemes first, a test that
    // expects the form's starting values could be shown those an earlier test saved.
    void SetUp() override { retailtest::ForgetSchemes({10303, 10304}); }
    stocktest::Session session;
    ui::test::Script script;
};

// ---------------------------------------------------------------- 10303

TEST_F(SalesProfit, GrossProfitColumnsByBreakdownAtHeadOfficeAndBranch) {
    // One breakdown: the LevelBase passed to the report, the columns that describe its rows, and
    // whether the cost price follows the income. Of the breakdowns listed, the customer one (2) is
    // the one without a cost price.
    struct Case {
        int base;
        Strings head;   // the columns before the value columns, after "FStock"
        bool costPrice;
    };
    // The goods columns shared by breakdowns 0, 1 and 4. Breakdown 1 shows them alone, the other
    // two put one column of their own in front.
    const Strings items = {"FNumber", "FName", "FModel", "FAuxPropName", "FBrandName", "FUnitName", "FQty", "FPrice"};
    // Takes its list by value, so the items can be appended to the copy and returned:
    // with({"FCustName"}) gives FCustName, FNumber, FName and so on.
    auto with = [&](Strings first) {
        first.insert(first.end(), items.begin(), items.end());
        return first;
    };
    const Case cases[] = {
        {0, with({"FLevelName"}), true},          {1, items, true},
        {2, {"FCustName"}, false},                {3, {"FBrandNum", "FBrandName"}, true},
        {4, with({"FCustName"}), true},           {5, {"FSupNO", "FSupName"}, true},
        {7, {}, true},
    };
    // Head office has to come first: AtBranch acts on the session the test keeps using, and
    // nothing here switches it back.
    for (bool branch : {false, true}) {
        if (branch) session.AtBranch("02", session.BranchID("02"));
        for (const Case& c : cases) {
            // DisLevel goes to every breakdown, but the expected columns depend on LevelBase
            // alone. The level shows up in the caption checked for breakdown 0.
            Variant app = RunSales(10303, {{"BDate", Day(-60)}, {"EDate", Day()}, {"LevelBase", c.base},
                                           {"DisLevel", "2"}, {"InCludeData", 0}});
            stocktest::ExpectHeaderInRs(app, "10303 by " + std::to_string(c.base));
            // The expected list is built in display order: stock, description, income, cost price,
            // then the five closing values. Customer breakdown at head office gives FStock,
            // FCustName, FInTaxAmt and those five, 8 columns; at a branch FStock goes and 7
            // remain.
            Strings expected = branch ? Strings{} : Strings{"FStock"};
            expected.insert(expected.end(), c.head.begin(), c.head.end());
            expected.push_back("FInTaxAmt");
            if (c.costPrice) expected.push_back("FCostPrice");
            for (const char* f : {"FCostAmt", "FProfitAmt", "FProfitRate", "FSaleTaxRate", "FSaleTaxAmt"})
                expected.push_back(f);
            EXPECT_EQ(Columns(app), expected) << c.base << (branch ? " at a branch" : "");
            // The group column is the first one at a branch and the second at head office, where
            // FStock stands before it. The digit in the caption is the DisLevel passed above.
            if (c.base == 0) EXPECT_EQ(Columns(app, "FColCaption")[branch ? 0 : 1], "类别级次2$");
        }
    }
    Variant prop = com::Get(RunSales(10303, {{"BDate", Day()}, {"EDate", Day()}}), "Property");
    EXPECT_EQ(prop("Name").Str(), "销售毛利表");
    EXPECT_EQ(prop("RptProperty").ToLong(), 6);
    EXPECT_EQ(prop("FrozenColumn").ToLong(), 0);
    EXPECT_EQ(prop("DetailRptID").ToLong(), 10303);
    EXPECT_TRUE(prop("EnableSort").ToBool());
}

TEST_F(SalesProfit, GrossProfitAddsUpOverWholesaleAndTills) {
    // The expected amounts come straight from the bill and till tables, so the report is measured
    // against its source data and not against another report.
    const double wholesale = Scalar(session, WholesaleAmount()), till = Scalar(session, TillAmount());
    // Both sources must hold sales, otherwise the three cases below could agree on the same figure
    // and prove nothing about InCludeData.
    ASSERT_GT(wholesale, 0);
    ASSERT_GT(till, 0);
    struct Case { int include; double amount; };
    // InCludeData picks the source: 0 takes both, 1 wholesale, 2 the tills. With 700 wholesale and
    // 300 from the tills the expected sums would be 1000, 700 and 300.
    for (const Case& c : {Case{0, wholesale + till}, Case{1, wholesale}, Case{2, till}}) {
        Variant app = RunSales(10303, {{"BDate", Day(-60)}, {"EDate", Day()}, {"LevelBase", 1}, {"InCludeData", c.include}});
        Variant rs = com::Get(app, "rs");
        ASSERT_GT(Rows(rs), 0);
        // The sum over many rows gets a tolerance of 0.05, the single row below a tighter 0.005.
        // Widening the row tolerance would let a wrong cent in one row pass.
        EXPECT_NEAR(Sum(rs, "FInTaxAmt"), c.amount, 0.05) << c.include;
        // Every row: profit = income - tax - cost.
        for (com::Call(rs, "MoveFirst"); !com::Get(rs, "EOF").ToBool(); com::Call(rs, "MoveNext")) {
            // Income is read with its tax included, which is why the tax is taken off as well as
            // the cost: 117 in, 17 tax and 60 cost must show a profit of 40.
            const double in = retailtest::Field(rs, "FInTaxAmt").ToDouble(), tax = retailtest::Field(rs, "FSaleTaxAmt").ToDouble(),
                         cost = retailtest::Field(rs, "FCostAmt").ToDouble();
            EXPECT_NEAR(retailtest::Field(rs, "FProfitAmt").ToDouble(), in - tax - cost, 0.005);
        }
        EXPECT_NE(Sum(rs, "FCostAmt"), 0);
        if (c.include == 2) EXPECT_EQ(Sum(rs, "FSaleTaxAmt"), 0);   // till lines carry no tax
        if (c.include == 1) EXPECT_GT(Sum(rs, "FSaleTaxAmt"), 0);
    }
    // By customer: wholesale only has customers; the totals still agree.
    Variant byCust = RunSales(10303, {{"BDate", Day(-60)}, {"EDate", Day()}, {"LevelBase", 2}, {"InCludeData", 1}});
    // Grouping by customer must give the same total as grouping by item. A join that drops bills
    // or repeats their lines would show here.
    EXPECT_NEAR(Sum(com::Get(byCust, "rs"), "FInTaxAmt"), wholesale, 0.05);
    // At least two different names, so the matching total above cannot come from one row that
    // lumps the customers together.
    EXPECT_GT(retailtest::Values(com::Get(byCust, "rs"), "FCustName").size(), 1u);
}

// ---------------------------------------------------------------- 10304

TEST_F(SalesProfit, RankingColumnsAndChartByRankAtHeadOfficeAndBranch) {
    // The columns for ranks 0 and 1, which list single goods. They carry quantity figures that the
    // other ranks leave out.
    const Strings itemList = {"FItemNum", "FItemName", "FSupName", "FBrandName", "FModel", "FAuxProp", "FUnit", "FQty",
                              "FQtyRate", "FAvgPrice", "FAmount", "FAmountRate", "FGrossProfit", "FProfitRate",
                              "FDayCount", "FAvgVolume", "FAvgAmount"};
    // The value columns for ranks 2 to 8, placed after the columns that name the ranked subject.
    const Strings values = {"FAmount", "FAmountRate", "FGrossProfit", "FProfitRate", "FDayCount", "FAvgAmount"};
    // One ranking: the columns that name its subject, then the two chart settings the report must
    // publish, PriColName and ChartFilter. The filter keeps the total row out of the chart, where
    // it would stand beside the parts it sums.
    struct Case {
        int rank;
        Strings subject;   // empty: the item list
        const char* chartColumn;
        const char* chartFilter;
    };
    const Case cases[] = {
        {0, {}, "FItemNum", "FItemName<>'合计'"},
        {1, {"FItemTypeName"}, "FItemNum", "FItemName<>'合计'"},
        {2, {"FSupName"}, "FSupName", "FSupName<>'合计'"},
        {3, {"FBrandNum", "FBrandName"}, "FBrandName", "FBrandName<>'合计'"},
        {4, {"FCustNum", "FCustName"}, "FCustName", "FCustName<>'合计'"},
        {5, {"FEmpNum", "FEmpName"}, "FEmpName", "FEmpName<>'合计'"},
        {6, {"FEmpNum", "FEmpName", "FCustNum", "FCustName"}, "FEmpName", "FEmpName<>'合计'"},
        {7, {"FEmpNum", "FEmpName"}, "FEmpName", "FEmpName<>'合计'"},
        {8, {"FStockNum", "FStockName"}, "FStockName", "FStockName<>'合计'"},
    };
    // As with 10303, head office runs before the switch to the branch, because the session stays
    // there afterwards.
    for (bool branch : {false, true}) {
        if (branch) session.AtBranch("02", session.BranchID("02"));
        for (const Case& c : cases) {
            Variant app = RunSales(10304, {{"BDate", Day(-60)}, {"EDate", Day()}, {"Rank", c.rank}, {"Level", "2"},
                                           {"Source", 0}});
            stocktest::ExpectHeaderInRs(app, "10304 rank " + std::to_string(c.rank));
            Strings expected = c.subject;
            const Strings& tail = c.rank <= 1 ? itemList : values;
            if (c.rank == 1) expected = {"FItemTypeName"};
            // A branch sees neither gross profit nor profit rate. The brand ranking has 2 + 6 = 8
            // columns at head office and 6 at a branch; the plain item list goes from 17 to 15.
            for (const std::string& f : tail)
                if (!branch || (f != "FGrossProfit" && f != "FProfitRate")) expected.push_back(f);
            EXPECT_EQ(Columns(app), expected) << c.rank << (branch ? " at a branch" : "");
            Variant prop = com::Get(app, "Property");
            EXPECT_EQ(prop("PriColName").Str(), c.chartColumn) << c.rank;
            EXPECT_EQ(prop("ChartFilter").Str(), c.chartFilter) << c.rank;
            // The total row names itself in the chart's filter column.
            const std::string totalColumn = std::string(c.chartFilter).substr(0, std::string(c.chartFilter).find('<'));
            EXPECT_TRUE(retailtest::Values(com::Get(app, "rs"), totalColumn.c_str()).count("合计")) << c.rank;
        }
    }
    // The session is still at the branch here, so the caption and properties below are those of a
    // branch run. This report has no stock column, and the group name is column 0 in either place.
    Variant app = RunSales(10304, {{"BDate", Day()}, {"EDate", Day()}, {"Rank", 1}, {"Level", "2"}});
    EXPECT_EQ(Columns(app, "FColCaption")[0], "类别级次2$");
    Variant prop = com::Get(app, "Property");
    EXPECT_EQ(prop("Name").Str(), "销售排行榜");
    EXPECT_EQ(prop("RptProperty").ToLong(), 6);
    EXPECT_EQ(prop("FrozenColumn").ToLong(), 2);
    EXPECT_TRUE(prop("EnableSort").ToBool());
    // A rank past the list: no columns, the data still comes.
    EXPECT_TRUE(Columns(RunSales(10304, {{"BDate", Day()}, {"EDate", Day()}, {"Rank", 9}})).empty());
}

// Adds up the detail rows itself and compares them with the report's own total row and with the
// source tables. The amounts are therefore checked twice: within the report, and against the bills
// and till lines.
TEST_F(SalesProfit, RankingSharesAndTotalRowAddUp) {
    const double wholesale = Scalar(session, WholesaleAmount()), till = Scalar(session, TillAmount());
    // One ranking each by item, brand, customer and stock.
    for (int rank : {0, 3, 4, 8}) {
        Variant rs = com::Get(RunSales(10304, {{"BDate", Day(-60)}, {"EDate", Day()}, {"Rank", rank}, {"Source", 0}}), "rs");
        double amount = 0, share = 0, qtyShare = 0, totalAmount = 0, totalProfit = 0, profit = 0;
        int totals = 0;
        for (com::Call(rs, "MoveFirst"); !com::Get(rs, "EOF").ToBool(); com::Call(rs, "MoveNext")) {
            // FTotalRow marks the total row. It has to be skipped after its values are kept: added
            // to the details it would double the amounts and bring the shares to 2 instead of 1.
            if (retailtest::Field(rs, "FTotalRow").ToLong() == 1) {
                ++totals;
                totalAmount = retailtest::Field(rs, "FAmount").ToDouble();
                totalProfit = retailtest::Field(rs, "FGrossProfit").ToDouble();
                EXPECT_NEAR(retailtest::Field(rs, "FAmountRate").ToDouble(), 1, 1e-9);   // a fraction: 100.00%
                continue;
            }
            amount += retailtest::Field(rs, "FAmount").ToDouble();
            profit += retailtest::Field(rs, "FGrossProfit").ToDouble();
            share += retailtest::Field(rs, "FAmountRate").ToDouble();
            qtyShare += retailtest::Field(rs, "FQtyRate").ToDouble();
            // Both ends of the range count as days: from Day(-60) to Day() is 60 + 1 = 61. The
            // figure is the length of the period, whether or not a row sold on each day.
            EXPECT_EQ(retailtest::Field(rs, "FDayCount").ToLong(), 61);
        }
        // Exactly one total row. With none, the totals compared below would still be 0; with two,
        // the later one would silently replace the earlier.
        EXPECT_EQ(totals, 1) << rank;
        EXPECT_NEAR(amount, totalAmount, 0.05) << rank;
        EXPECT_NEAR(profit, totalProfit, 0.05) << rank;
        EXPECT_NEAR(share, 1, 1e-9) << rank;
        // Customers are wholesale only; the other ranks take both sources.
        EXPECT_NEAR(totalAmount, rank == 4 ? wholesale : wholesale + till, 0.05) << rank;
        // The quantity share is a displayed column for the item ranking but not for ranks 3, 4 and
        // 8, so its sum is checked for rank 0 alone.
        if (rank == 0) EXPECT_NEAR(qtyShare, 1, 1e-9);
    }
    // An item's amount is its wholesale plus its till sales.
    Variant rs = com::Get(RunSales(10304, {{"BDate", Day(-60)}, {"EDate", Day()}, {"Rank", 0}}), "rs");
    // The loop above works on its own recordsets; this one is positioned anew and its first row
    // serves as the sample item.
    com::Call(rs, "MoveFirst");
    const std::string item = Str(retailtest::Field(rs, "FItemNum"));
    const double top = retailtest::Field(rs, "FAmount").ToDouble();
    // The report gives the item's number, while bill and till lines refer to FItemID, so the
    // number is turned into the id by a subquery.
    const std::string id = "(SELECT FItemID FROM t_ICItem WHERE FNumber = '" + item + "')";
    // Relies on both statements ending in an open WHERE clause. Each sum is narrowed to the item,
    // with the alias e for the bills and the bare column for the tills.
    const double own = Scalar(session, WholesaleAmount() + " AND e.FItemID = " + id) +
                       Scalar(session, TillAmount() + " AND FItemID = " + id);
    EXPECT_NEAR(top, own, 0.05);
}

// ---------------------------------------------------------------- forms

// By goods group, both reports name each row's group at the level asked
// for: the group whose number is the first two characters a level of the
// goods' own group number.
TEST_F(SalesProfit, GroupLevelNamesTheGoodsGroupAtThatLevel) {
    // Two characters of the group number stand for one level. For goods in group 0102, level 1
    // takes LEFT 2 and names group 01, level 2 takes LEFT 4 and names 0102. Goods directly in
    // group 01 stay with 01 at level 2, since LEFT returns a shorter number whole.
    for (int level : {1, 2}) {
        std::set<std::string> expected;
        // The inner UNION limits the goods to those sold at a till or found on a wholesale or
        // return bill in the period. Groups without such goods do not appear in the reports and
        // must not be expected.
        auto groups = ado::Query(*session.Db(),
                                 "SELECT DISTINCT cc.FName FROM t_ICItem i JOIN t_icItem_cls c ON c.FItemID = i.FParentID "
                                 "JOIN t_icItem_cls cc ON cc.FNumber = LEFT(c.FNumber, ?) WHERE i.FItemID IN "
                                 "(SELECT FItemID FROM t_POS_Salelist WHERE FOperDate >= '" + stocktest::Day(-60) +
                                     "' UNION SELECT e.FItemID FROM t_cc_stockbill b JOIN t_cc_stockbillentry e "
                                     "ON e.FInterID = b.FInterID WHERE b.FClassTypeID IN (1030002, 1030003) AND b.FDate >= '" +
                                     stocktest::Day(-60) + "')",
                                 {Variant::Long(2 * level)});
        for (; !groups->Eof(); groups->MoveNext()) expected.insert(groups->Value(0).Str());
        // With a single group, a report that put every row under the same name would pass the
        // comparisons.
        ASSERT_GT(expected.size(), 1u) << level;
        Variant ranked = com::Get(RunSales(10304, {{"BDate", Day(-60)}, {"EDate", Day()}, {"Rank", 1},
                                                   {"Level", std::to_string(level)}, {"Source", 0}}), "rs");
        std::set<std::string> named = retailtest::Values(ranked, "FItemTypeName");
        named.erase("");   // the total row's
        EXPECT_EQ(named, expected) << "10304 level " << level;
        Variant profit = com::Get(RunSales(10303, {{"BDate", Day(-60)}, {"EDate", Day()}, {"LevelBase", 0},
                                                   {"DisLevel", std::to_string(level)}, {"InCludeData", 0}}), "rs");
        // Nothing is erased before this comparison, unlike the ranking above: an empty group name
        // among the 10303 rows would fail it.
        EXPECT_EQ(retailtest::Values(profit, "FLevelName"), expected) << "10303 level " << level;
    }
}

// Follows one scheme through several openings of the form: set by hand and saved, read back,
// overwritten with values the lists do not have, and read back again. The later openings pass
// false to ShowFilter and depend on what the preceding OK saved, so the blocks cannot be
// reordered.
TEST_F(SalesProfit, GrossProfitFormLevelRuleAndKeys) {
    // The depth of the goods' group tree, which the form must offer as the highest level. It has
    // to exceed 1, or the later check that the level falls back to 1 could not tell a reset from
    // an unchanged value.
    const int groups = int(Scalar(session, "SELECT MAX(FLevel) FROM t_Item WHERE FDetail = 0 AND FItemClassID = 4"));
    ASSERT_GT(groups, 1);
    Variant app = ShowFilter(10303, [&](FilterForm& f) {
        ui::ComboBox& base = *f.Combo("cboLevelBase");
        ui::small::IntText3D& level = *f.Number("intDisLevel");
        // The starting state: item breakdown, both sources, and the level and the sum-only box
        // disabled, since they belong to the category breakdown.
        EXPECT_EQ(base.ListIndex(), 1);
        EXPECT_EQ(f.Combo("cboInClude")->ListIndex(), 0);
        EXPECT_FALSE(level.Enabled());
        EXPECT_FALSE(f.Check("chkDisSumOnly")->Enabled());
        // The category breakdown must be chosen before the level is set. It enables the two
        // controls and sets the upper limit that Value(groups) needs.
        base.ListIndex(0);
        EXPECT_TRUE(level.Enabled());
        EXPECT_TRUE(f.Check("chkDisSumOnly")->Enabled());
        EXPECT_EQ(level.Max(), groups);
        level.Value(groups);
        f.Check("chkDisSumOnly")->Value(1);
        f.Combo("cboInClude")->ListIndex(2);
        f.DtpBDate->Value(Day(-20));
        // Typed with blanks around it on purpose: the saved filter and the reopened form must both
        // hold the trimmed "01".
        ui::test::Type(*f.txtItem(2), " 01 ");
        ui::test::Screenshot(f, "frmFilter10303");
        Press(f, "OK");
    });
    Variant filter = com::Get(app, "Filter");
    ASSERT_TRUE(filter.IsObject());
    // The comparison covers the order of the keys as well as their names.
    EXPECT_EQ(Keys(filter), (Strings{"BDate", "EDate", "BItem", "EItem", "BCust", "ECust", "BSup", "ESup", "InCludeData",
                                     "DisSumOnly", "LevelBase", "DisLevel", "BBranchNum", "EBranchNum", "OK", "OpenNew"}));
    EXPECT_EQ(Str(filter("BDate")), Day(-20));
    EXPECT_EQ(Str(filter("BCust")), "01");
    EXPECT_EQ(Str(filter("DisLevel")), std::to_string(groups));
    EXPECT_EQ(filter("InCludeData").ToLong(), 2);
    EXPECT_EQ(filter("DisSumOnly").ToLong(), 1);
    retailtest::ExpectRuns(app, "10303 from its form");

    // The scheme comes back; a past range ends today. Another breakdown
    // disables the level and puts it back to 1.
    app = ShowFilter(10303, [&](FilterForm& f) {
        EXPECT_EQ(f.Caption(), "过滤");
        EXPECT_EQ(f.Combo("cboLevelBase")->ListIndex(), 0);
        EXPECT_EQ(f.Number("intDisLevel")->Value(), groups);
        EXPECT_EQ(f.Combo("cboInClude")->ListIndex(), 2);
        EXPECT_EQ(f.txtItem(2)->Text(), "01");
        EXPECT_EQ(vb::Format(f.DtpBDate->Value(), "YYYY-MM-DD"), Day(-20));
        EXPECT_EQ(vb::Format(f.DtpEDate->Value(), "YYYY-MM-DD"), Day());
        // Breakdown 3 has no group level. Choosing it by hand both disables the level and discards
        // the value restored above.
        f.Combo("cboLevelBase")->ListIndex(3);
        EXPECT_FALSE(f.Number("intDisLevel")->Enabled());
        EXPECT_EQ(f.Number("intDisLevel")->Value(), 1);
        // A saved value the lists lack leaves each list without a selection.
        f.RptFilter->LoadScheme(*Dict({{"InCludeData", 7}, {"LevelBase", 9}, {"DisLevel", "1"}, {"BCust", "02"}}));
        EXPECT_EQ(f.Combo("cboInClude")->ListIndex(), -1);
        EXPECT_EQ(f.Combo("cboLevelBase")->ListIndex(), -1);
        EXPECT_FALSE(f.Number("intDisLevel")->Enabled());
        Press(f, "OK");
    }, false);
    // The save writes every key but those two; the report takes its defaults.
    filter = com::Get(app, "Filter");
    ASSERT_TRUE(filter.IsObject());
    // Of the 16 keys saved earlier 14 remain. InCludeData and LevelBase are left out because their
    // lists have no selection.
    EXPECT_EQ(Keys(filter), (Strings{"BDate", "EDate", "BItem", "EItem", "BCust", "ECust", "BSup", "ESup",
                                     "DisSumOnly", "DisLevel", "BBranchNum", "EBranchNum", "OK", "OpenNew"}));
    EXPECT_EQ(Str(filter("BCust")), "02");
    retailtest::ExpectRuns(app, "10303 without a breakdown");
    // Column 0 is FStock at head office, so column 1 tells the breakdowns apart: by item it is
    // FNumber, by category it would be FLevelName.
    EXPECT_EQ(Columns(app)[1], "FNumber");   // the item breakdown

    // Read back, the scheme without those keys selects the rows of their
    // defaults: wholesale, by item.
    ShowFilter(10303, [&](FilterForm& f) {
        // A saved scheme without the source key selects row 1, whereas the form opened without a
        // scheme at the start of this test stood at row 0. The two defaults differ and must not be
        // merged.
        EXPECT_EQ(f.Combo("cboInClude")->ListIndex(), 1);
        EXPECT_EQ(f.Combo("cboLevelBase")->ListIndex(), 1);
        EXPECT_EQ(f.txtItem(2)->Text(), "02");
        Press(f, "Cancel");
    }, false);
}

// Without goods groups the class level's upper limit is 0 on both forms.
TEST_F(SalesProfit, WithoutGoodsGroupsTheLevelLimitIsZero) {
    auto db = session.Db();
    // Hides the goods groups by moving them to class -4 instead of deleting them, so that they can
    // be put back unchanged.
    ado::Exec(*db, "UPDATE t_Item SET FItemClassID = -4 WHERE FItemClassID = 4 AND FDetail = 0", {});
    // The restore sits in a destructor because a failed ASSERT returns from the test body at once;
    // a plain statement at the end would then be skipped and later tests would find no groups. The
    // struct holds its own reference to the connection, and runs before the fixture's session is
    // destroyed.
    struct Undo {
        com::Ptr<ado::Connection> db;
        ~Undo() { ado::Exec(*db, "UPDATE t_Item SET FItemClassID = 4 WHERE FItemClassID = -4", {}); }
    } undo{db};
    ASSERT_EQ(Scalar(session, "SELECT COUNT(*) FROM t_Item WHERE FDetail = 0 AND FItemClassID = 4"), 0);
    EXPECT_EQ(salesrpt::GetMaxLevelofBaseItem(4), 0);
    ShowFilter(10303, [&](FilterForm& f) {
        f.Combo("cboLevelBase")->ListIndex(0);
        // The level is enabled by the breakdown and not by its limit, so it stays enabled even
        // though 0 is the highest value it takes.
        EXPECT_TRUE(f.Number("intDisLevel")->Enabled());
        EXPECT_EQ(f.Number("intDisLevel")->Max(), 0);
        Press(f, "Cancel");
    });
    Variant app = ShowFilter(10304, [&](FilterForm& f) {
        f.Combo("cboRank")->ListIndex(1);
        EXPECT_TRUE(f.Number("intDisLevel")->Enabled());
        EXPECT_EQ(f.Number("intDisLevel")->Max(), 0);
        // Another ranking puts the limit back to 1.
        f.Combo("cboRank")->ListIndex(2);
        EXPECT_EQ(f.Number("intDisLevel")->Max(), 1);
        // Going back to the category ranking brings the limit of 0 back from 1, and the value with
        // it: the filter below is saved with level "0" and the caption ends in 0.
        f.Combo("cboRank")->ListIndex(1);
        Press(f, "OK");
    });
    EXPECT_EQ(Str(com::Get(app, "Filter")("Level")), "0");
    retailtest::ExpectRuns(app, "10304 without goods groups");
    EXPECT_EQ(Columns(app, "FColCaption")[0], "类别级次0$");
}

// At a branch the user cannot choose the branch range, so its controls are hidden and the filter
// has to carry the session's own branch at both ends.
TEST_F(SalesProfit, GrossProfitFormAtABranchGivesTheBranchNumber) {
    session.AtBranch("02", session.BranchID("02"));
    Variant app = ShowFilter(10303, [&](FilterForm& f) {
        // The list names the base class explicitly so that labels, lines, text boxes and buttons
        // can go through one loop.
        for (ui::Control* c : std::initializer_list<ui::Control*>{f.lbl(2), f.Line2(3), f.txtItem(8), f.cmdItem(8),
                                                                  f.txtItem(9), f.cmdItem(9)})
            EXPECT_FALSE(c->Visible()) << c->Name();
        // Puts another branch into the hidden box from code. The saved filter must still say "02",
        // which shows that the number comes from the session and not from the box.
        f.txtItem(8)->Text("05");
        EXPECT_EQ(retailtest::Lookup(f, 2).first, 1);
        EXPECT_EQ(retailtest::Lookup(f, 4).first, 8);
        Press(f, "OK");
    });
    Variant filter = com::Get(app, "Filter");
    ASSERT_TRUE(filter.IsObject());
    EXPECT_EQ(Str(filter("BBranchNum")), "02");
    EXPECT_EQ(Str(filter("EBranchNum")), "02");
    retailtest::ExpectRuns(app, "10303 at a branch");
}

TEST_F(SalesProfit, GrossProfitFormKeepsARestoredLevelUnderAnotherBreakdown) {
    // A customer breakdown saved with level 3 comes back disabled, holding 3,
    // and is saved with 3 again.
    Variant app = ShowFilter(10303, [&](FilterForm& f) {
        // Loading a scheme must not act like choosing a breakdown by hand. By hand, leaving the
        // category breakdown sets the level to 1; here the stored 3 has to survive although the
        // control is disabled.
        f.RptFilter->LoadScheme(*Dict({{"LevelBase", 2}, {"DisLevel", "3"}}));
        EXPECT_EQ(f.Combo("cboLevelBase")->ListIndex(), 2);
        EXPECT_FALSE(f.Number("intDisLevel")->Enabled());
        EXPECT_EQ(f.Number("intDisLevel")->Value(), 3);
        Press(f, "OK");
    });
    Variant filter = com::Get(app, "Filter");
    ASSERT_TRUE(filter.IsObject());
    EXPECT_EQ(filter("LevelBase").ToLong(), 2);
    EXPECT_EQ(Str(filter("DisLevel")), "3");
    retailtest::ExpectRuns(app, "10303 by customer");

    // Reopened, the form shows the saved scheme; choosing the category
    // breakdown limits the level to the depth of the goods' groups again.
    const int groups = int(Scalar(session, "SELECT MAX(FLevel) FROM t_Item WHERE FDetail = 0 AND FItemClassID = 4"));
    ShowFilter(10303, [&](FilterForm& f) {
        EXPECT_EQ(f.Combo("cboLevelBase")->ListIndex(), 2);
        EXPECT_EQ(f.Number("intDisLevel")->Value(), 3);
        f.Combo("cboLevelBase")->ListIndex(0);
        EXPECT_TRUE(f.Number("intDisLevel")->Enabled());
        EXPECT_EQ(f.Number("intDisLevel")->Max(), groups);
        // The new limit also cuts the restored value: with groups 2 deep the 3 becomes 2, with 4
        // levels it stays 3.
        EXPECT_EQ(f.Number("intDisLevel")->Value(), std::min(3, groups));
        Press(f, "Cancel");
    }, false);
}

// The ranking decides the source, and the source decides whether the salesman range is open. The
// test drives both by hand first, then through saved schemes, where contradictory combinations
// have to end in the same states.
TEST_F(SalesProfit, RankingFormRankSourceAndSalesmanRules) {
    Variant app = ShowFilter(10304, [&](FilterForm& f) {
        ui::ComboBox& rank = *f.Combo("cboRank");
        ui::ComboBox& source = *f.Combo("cboSource");
        EXPECT_EQ(vb::Format(f.DtpBDate->Value(), "YYYY-MM-DD"), Day());
        // Customers and salesmen are ranked on wholesale data only; every other
        // ranking takes all sales and no salesman range. Each case starts from
        // the salesman ranking with "E1" typed into the salesman range.
        struct Case { int rank; int source; bool wholesaleOnly; bool levelEnabled; };
        // The three wholesale rankings come first, then those that reset the source to 0. Rank 1
        // is the one that opens the level and the sum-only box.
        const Case cases[] = {
            {4, 1, true, false},  {5, 1, true, false},  {6, 1, true, false}, {0, 0, false, false},
            {1, 0, false, true},  {2, 0, false, false}, {3, 0, false, false}, {7, 0, false, false},
            {8, 0, false, false},
        };
        for (const Case& c : cases) {
            // Rank 5 opens the salesman range, which must be enabled before anything can be typed.
            // A failed ASSERT in here leaves the lambda and not the whole test.
            rank.ListIndex(5);
            ASSERT_TRUE(f.txtItem(10)->Enabled());
            // After a wholesale ranking the box still holds "E1" from the previous case, so it is
            // emptied before typing.
            f.txtItem(10)->Text("");
            ui::test::Type(*f.txtItem(10), "E1");
            rank.ListIndex(c.rank);
            EXPECT_EQ(source.ListIndex(), c.source) << c.rank;
            EXPECT_EQ(source.Enabled(), !c.wholesaleOnly) << c.rank;
            // Moving between wholesale rankings keeps the typed salesman; moving to another
            // ranking empties the box, so no hidden restriction remains in the filter.
            EXPECT_EQ(f.txtItem(10)->Text(), c.wholesaleOnly ? "E1" : "") << c.rank;
            for (int i : {10, 11}) {
                EXPECT_EQ(f.txtItem(i)->Enabled(), c.wholesaleOnly) << c.rank;
                EXPECT_EQ(f.cmdItem(i)->Enabled(), c.wholesaleOnly) << c.rank;
            }
            EXPECT_EQ(f.Number("intDisLevel")->Enabled(), c.levelEnabled) << c.rank;
            EXPECT_EQ(f.Check("chkDisSumOnly")->Enabled(), c.levelEnabled) << c.rank;
        }
        // Another source by hand: wholesale opens the salesman range, all or
        // retail empties it.
        rank.ListIndex(0);
        // Rank 0 leaves the source free to choose, so the salesman range can be opened here
        // without a salesman ranking.
        source.ListIndex(1);
        EXPECT_TRUE(f.cmdItem(11)->Enabled());
        ui::test::Type(*f.txtItem(10), "001");
        source.ListIndex(2);
        EXPECT_EQ(f.txtItem(10)->Text(), "");
        EXPECT_FALSE(f.cmdItem(11)->Enabled());
        // The ranking has to be set before the level and the box, which it enables. It also puts
        // the source, left at 2 above, back to 0, as the saved filter shows.
        rank.ListIndex(1);
        f.Number("intDisLevel")->Value(2);
        f.Check("chkDisSumOnly")->Value(1);
        EXPECT_EQ(retailtest::Lookup(f, 6).first, 19);
        EXPECT_EQ(retailtest::Lookup(f, 10).first, 3);
        Press(f, "OK");
    });
    Variant filter = com::Get(app, "Filter");
    ASSERT_TRUE(filter.IsObject());
    // Unlike 10303, the filter of this report has no OpenNew key; the flag is read from Result
    // further down.
    EXPECT_EQ(Keys(filter), (Strings{"BDate", "EDate", "BItemNum", "EItemNum", "BSupNum", "ESupNum", "BCustNum",
                                     "ECustNum", "BCustTypeNum", "ECustTypeNum", "BEmpNum", "EEmpNum", "Source", "Rank",
                                     "Level", "SumOnly", "BBranchNum", "EBranchNum", "OK"}));
    EXPECT_EQ(filter("BDate").Type(), vb::vbDate);
    EXPECT_EQ(filter("Rank").ToLong(), 1);
    EXPECT_EQ(filter("Source").ToLong(), 0);
    EXPECT_EQ(Str(filter("Level")), "2");
    EXPECT_EQ(filter("SumOnly").ToLong(), 1);
    // The "001" typed earlier was emptied by the change of source and must not reach the report.
    EXPECT_EQ(Str(filter("BEmpNum")), "");
    EXPECT_FALSE(com::Get(app, "Result")("OpenNew").ToBool());
    retailtest::ExpectRuns(app, "10304 from its form");

    ShowFilter(10304, [&](FilterForm& f) {
        // The saved scheme: category rank over all sales, level 2.
        EXPECT_EQ(f.Combo("cboRank")->ListIndex(), 1);
        EXPECT_EQ(f.Combo("cboSource")->ListIndex(), 0);
        EXPECT_EQ(f.Number("intDisLevel")->Value(), 2);
        EXPECT_FALSE(f.txtItem(10)->Enabled());
        // A salesman ranking comes back on wholesale data with its salesmen.
        f.RptFilter->LoadScheme(*Dict({{"Rank", 5}, {"Source", 0}, {"BEmpNum", "E1"}}));
        // The ranking wins over the stored source: 0 was saved, but rank 5 forces 1. The salesman
        // must be kept all the same, so settling the source may not clear the range on the way.
        EXPECT_EQ(f.Combo("cboSource")->ListIndex(), 1);
        EXPECT_FALSE(f.Combo("cboSource")->Enabled());
        EXPECT_EQ(f.txtItem(10)->Text(), "E1");
        // A brand ranking saved with wholesale and a salesman takes all sales
        // and no salesman.
        f.RptFilter->LoadScheme(*Dict({{"Rank", 3}, {"Source", 1}, {"BEmpNum", "E1"}}));
        EXPECT_EQ(f.Combo("cboSource")->ListIndex(), 0);
        EXPECT_TRUE(f.Combo("cboSource")->Enabled());
        EXPECT_EQ(f.txtItem(10)->Text(), "");
        EXPECT_FALSE(f.txtItem(10)->Enabled());
        // Nothing chosen when saved: both lists come back at their first row.
        f.RptFilter->LoadScheme(*Dict({{"Rank", -1}, {"Source", -1}, {"Level", "2"}}));
        EXPECT_EQ(f.Combo("cboRank")->ListIndex(), 0);
        EXPECT_EQ(f.Combo("cboSource")->ListIndex(), 0);
        // The stored level 2 is not kept, since the form falls back to the first ranking, which
        // has no group level.
        EXPECT_EQ(f.Number("intDisLevel")->Value(), 1);
        // A customer rank forces wholesale whatever was saved.
        f.RptFilter->LoadScheme(*Dict({{"Rank", 4}, {"Source", 2}}));
        EXPECT_EQ(f.Combo("cboSource")->ListIndex(), 1);
        // A reset goes back to the first ranking over all sales.
        f.RptFilter->ResetControls();
        EXPECT_EQ(f.Combo("cboRank")->ListIndex(), 0);
        EXPECT_EQ(f.Combo("cboSource")->ListIndex(), 0);
        EXPECT_TRUE(f.Combo("cboSource")->Enabled());
        Press(f, "Cancel");
    }, false);
}

// Covers the interplay of ranking and source at a branch, where the branch boxes are hidden but
// hold the session's branch number.
TEST_F(SalesProfit, RankingFormAtABranch) {
    session.AtBranch("02", session.BranchID("02"));
    Variant app = ShowFilter(10304, [&](FilterForm& f) {
        EXPECT_FALSE(f.txtItem(8)->Visible());
        EXPECT_FALSE(f.txtItem(9)->Visible());
        EXPECT_EQ(f.txtItem(8)->Text(), "02");
        // The ranking decides the source at a branch too, also when a reset
        // finds the first ranking already chosen.
        f.Combo("cboRank")->ListIndex(0);
        // Source 2 is a choice that the reset has to undo. The ranking already stands at 0, so a
        // reset relying on the ranking list changing would leave the source at 2.
        f.Combo("cboSource")->ListIndex(2);
        f.RptFilter->ResetControls();
        EXPECT_EQ(f.Combo("cboSource")->ListIndex(), 0);
        EXPECT_EQ(f.Combo("cboRank")->ListIndex(), 0);
        f.Combo("cboRank")->ListIndex(5);
        EXPECT_EQ(f.Combo("cboSource")->ListIndex(), 1);
        // Leaving the salesman ranking for rank 8 releases the forced wholesale source, which is
        // why the filter below is saved with Source 0.
        f.Combo("cboRank")->ListIndex(8);
        Press(f, "OK");
    });
    Variant filter = com::Get(app, "Filter");
    ASSERT_TRUE(filter.IsObject());
    EXPECT_EQ(Str(filter("BBranchNum")), "02");
    EXPECT_EQ(Str(filter("EBranchNum")), "02");
    EXPECT_EQ(filter("Source").ToLong(), 0);
    EXPECT_EQ(filter("Rank").ToLong(), 8);
    retailtest::ExpectRuns(app, "10304 at a branch");
}

}  // namespace
