// 10304 confirmed on its filter form as the user confirms it, on the demo
// account set and on one ten times its size, every ranking at head office and
// at a branch: each share and margin is the row's figure over the whole as a
// fraction, the report list shows it as a percentage ("7.57%"), and the shares
// of the detail rows add up to 100.00%.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "accountset/accountset.h"
#include "outside/common/appcontext.h"
#include "outside/common/props.h"
#include "outside/common/shared.h"
#include "platform/ado/sqlsafe.h"
#include "platform/trellis/vector.h"
#include "platform/ui/comctl.h"
#include "platform/vb/format.h"
#include "platform/win/process.h"
#include "reports/retail/tests/helpers.h"
#include "reports/sales/tests/saleshelpers.h"
#include "viewer/core/tests/viewerfixture.h"

using com::Variant;
using rpt::FilterForm;

namespace {

// The account set the session's reports read: the demo set, or one of ten
// times its size made once for this program beside it (and removed with it).
std::string SetFile(int scale) {
    if (scale == 1) return stocktest::DemoFile();
    static const std::string file = [] {
        const std::string f = (std::filesystem::path(stocktest::DemoFile()).parent_path() / "scale10.db").string();
        accountset::Create(f, 10);
        return f;
    }();
    return file;
}

// A figure of the current row; an empty sum (no rows) counts 0.
double Number(const Variant& rs, const char* field) {
    const Variant v = retailtest::Field(rs, field);
    return v.IsNull() ? 0 : v.ToDouble();
}

// A fraction as the report list's percentage pattern shows it: two decimals,
// no digit before the point below 1, an empty cell for 0.
std::string Percent(double fraction) {
    if (fraction == 0) return "";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f%%", fraction * 100);
    std::string s = text;
    if (s == "-0.00%") s = "0.00%";   // a figure that rounds to nothing carries no sign
    if (s.rfind("0.", 0) == 0) s.erase(0, 1);
    else if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
    return s;
}

// The rows of a record set as the report list reads them: one dictionary each.
com::Ptr<trellis::Vector> RowsOf(const Variant& rs) {
    auto rows = trellis::Vector::New();
    const int fields = com::Get(com::Get(rs, "Fields"), "Count").ToLong();
    for (com::Call(rs, "MoveFirst"); !com::Get(rs, "EOF").ToBool(); com::Call(rs, "MoveNext")) {
        auto row = trellis::Dictionary::New();
        for (int i = 0; i < fields; ++i) {
            Variant field = com::Get(rs, "Fields", Variant::Long(i));
            row->Set(com::Get(field, "Name").Str(), com::Get(field, "Value"));
        }
        rows->Add(Variant(row));
    }
    return rows;
}

struct Ranked {
    Variant app;
    std::vector<std::string> fields;    // the columns' fields, in order
    std::vector<int> types;             // their types
};

// 10304 confirmed on its form: the ranking chosen, the whole of the set's
// dates picked (ten years either side of today), and the source when given (-1: the one the ranking gives).
Ranked Confirm(int rank, int source = -1) {
    Ranked r;
    r.app = salestest::ShowFilter(10304, [&](FilterForm& f) {
        f.Combo("cboRank")->ListIndex(rank);
        if (source >= 0) f.Combo("cboSource")->ListIndex(source);
        f.DtpBDate->Value(stocktest::Day(-3660) + " 00:00:00");
        f.DtpEDate->Value(stocktest::Day(3660) + " 00:00:00");
        retailtest::Press(f, "OK");
    });
    com::Call(r.app, "GetReportData");
    const Variant result = com::Get(r.app, "Result");
    EXPECT_TRUE(result("OK").ToBool()) << rank << ": " << result("Error").Str();
    r.fields = stocktest::Columns(r.app);
    for (const std::string& t : stocktest::Columns(r.app, "FColType")) r.types.push_back(std::stoi(t));
    return r;
}

class SalesRanking : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        retailtest::ForgetSchemes({10304});
        salestest::LogIn(SetFile(GetParam()));
    }
    // The wholesale lines' tax over every date, as the bills carry it.
    double WholesaleTax() {
        auto cn = com::New<ado::Connection>();
        cn->Open(accountset::ConnectionText(SetFile(GetParam())));
        const Variant v = ado::Query(*cn,
                                     "SELECT SUM(CASE WHEN b.FClassTypeID = 1030003 THEN -1 ELSE 1 END * "
                                     "(e.FAmount - ROUND(e.FAmount / (1 + e.FTaxRate), 2))) FROM t_cc_stockbill b "
                                     "JOIN t_cc_stockbillentry e ON e.FInterID = b.FInterID "
                                     "WHERE b.FClassTypeID IN (1030002, 1030003)",
                                     {})
                              ->Value(0);
        return v.IsNull() ? 0 : v.ToDouble();
    }
    // The wholesale bills of a branch's warehouses.
    int WholesaleBillsOf(const std::string& branch) {
        auto cn = com::New<ado::Connection>();
        cn->Open(accountset::ConnectionText(SetFile(GetParam())));
        return ado::Query(*cn,
                          "SELECT COUNT(*) FROM t_cc_stockbill b JOIN t_Stock st ON st.FItemID = b.FBranchID "
                          "WHERE b.FClassTypeID IN (1030002, 1030003) AND (st.FNumber = ? OR st.FParentID = "
                          "(SELECT FItemID FROM t_Stock WHERE FNumber = ?))",
                          {branch, branch})
            ->Value(0)
            .ToLong();
    }
    stocktest::Session session;
    ui::test::Script script;
};

// Every ranking: shares are the row's figure over the total row's, as
// fractions; on the report list they read as percentages with the detail
// rows adding up to 100.00%, and the total row reads 100.00%.
TEST_P(SalesRanking, SharesAreFractionsOfTheWholeAndShowAsPercentages) {
    const double tax = WholesaleTax();
    for (bool branch : {false, true}) {
        if (branch) session.AtBranch("02", session.BranchID("02"));
        salestest::LogIn(SetFile(GetParam()));
        for (int rank = 0; rank <= 8; ++rank) {
            const std::string what = std::string(branch ? "branch" : "head office") + " rank " + std::to_string(rank);
            Ranked r = Confirm(rank);
            const Variant rs = com::Get(r.app, "rs");
            // The total row first: the whole the shares are taken of.
            double allQty = 0, allAmount = 0, allProfit = 0, allRate = 0;
            std::pair<double, double> allShares;
            int totals = 0;
            for (com::Call(rs, "MoveFirst"); !com::Get(rs, "EOF").ToBool(); com::Call(rs, "MoveNext")) {
                if (retailtest::Field(rs, "FTotalRow").ToLong() != 1) continue;
                ++totals;
                allQty = Number(rs, "FQty");
                allAmount = Number(rs, "FAmount");
                allProfit = Number(rs, "FGrossProfit");
                allRate = Number(rs, "FProfitRate");
                allShares = {Number(rs, "FAmountRate"), Number(rs, "FQtyRate")};
            }
            ASSERT_EQ(totals, 1) << what;
            // Customers and salespersons are ranked over wholesale bills, which
            // the head office's distribution centre alone writes: a shop's
            // ranking of them is empty, its total row without shares.
            if (branch && rank >= 4 && rank <= 6) {
                EXPECT_EQ(WholesaleBillsOf("02"), 0) << what;
                EXPECT_EQ(retailtest::Rows(rs), 1) << what;
                EXPECT_EQ(allAmount, 0) << what;
                continue;
            }
            ASSERT_GT(allAmount, 0) << what;
            EXPECT_DOUBLE_EQ(allShares.first, 1) << what;
            if (allQty != 0) EXPECT_DOUBLE_EQ(allShares.second, 1) << what;
            // The margin of the whole: the profit over the sales less their tax
            // (customers and salespersons are wholesale only, shop assistants
            // the tills only, which carry no tax; at a branch only the tills
            // of its own shop are read).
            if (!branch) {
                const double net = allAmount - (rank == 7 ? 0 : tax);
                EXPECT_NEAR(allRate, allProfit / net, 1e-9) << what;
            }
            double qtyShares = 0, amountShares = 0, shownShares = 0;
            int details = 0;
            for (com::Call(rs, "MoveFirst"); !com::Get(rs, "EOF").ToBool(); com::Call(rs, "MoveNext")) {
                if (retailtest::Field(rs, "FTotalRow").ToLong() == 1) continue;
                ++details;
                const double qtyShare = Number(rs, "FQtyRate"), amountShare = Number(rs, "FAmountRate");
                EXPECT_NEAR(amountShare, Number(rs, "FAmount") / allAmount, 1e-12) << what;
                if (allQty != 0) EXPECT_NEAR(qtyShare, Number(rs, "FQty") / allQty, 1e-12) << what;
                // The shop assistants' sales are the tills' only, without tax:
                // a margin is the profit over the sales.
                const double profit = Number(rs, "FGrossProfit"), amount = Number(rs, "FAmount");
                if (rank == 7 && amount != 0) EXPECT_NEAR(Number(rs, "FProfitRate"), profit / amount, 1e-12) << what;
                qtyShares += qtyShare;
                amountShares += amountShare;
            }
            EXPECT_GT(details, 0) << what;
            EXPECT_NEAR(amountShares, 1, 1e-9) << what;
            if (allQty != 0) EXPECT_NEAR(qtyShares, 1, 1e-9) << what;

            // The report list: every share column of the rows reads as the
            // percentage of its fraction; the detail rows' amount shares add
            // up to 100.00% to the rounding of each row.
            viewertest::ListGrid list;
            const auto header = com::QueryInterface<trellis::Vector>(com::Get(r.app, "Header"));
            ASSERT_TRUE(header) << what;
            const auto rows = RowsOf(rs);
            list.Show(header, Variant(rows));
            int shareColumns = 0;
            for (size_t c = 0; c < r.fields.size(); ++c) {
                if (r.types[c] != 999) continue;
                ++shareColumns;
                for (int i = 1; i <= rows->Count(); ++i) {
                    const Variant row = rows->Item(i);
                    const double value = row(r.fields[c]).ToDouble();
                    const std::string cell = list.Cells(i + 2)[c];
                    EXPECT_EQ(cell, Percent(value)) << what << " " << r.fields[c] << " row " << i;
                    if (row("FTotalRow").ToLong() == 1 && r.fields[c] != "FProfitRate")
                        EXPECT_EQ(cell, "100.00%") << what << " " << r.fields[c];
                    if (row("FTotalRow").ToLong() != 1 && r.fields[c] == "FAmountRate" && !cell.empty())
                        shownShares += std::stod(cell.substr(0, cell.size() - 1));
                }
            }
            EXPECT_EQ(shareColumns, (rank <= 1 ? 2 : 1) + (branch ? 0 : 1)) << what;
            EXPECT_NEAR(shownShares, 100.0, 0.005 * details + 1e-9) << what;
        }
    }
}

// Over the tills alone no tax is taken off: each row's margin is its profit
// over its sales.
TEST_P(SalesRanking, OverTheTillsEachMarginIsTheProfitOverTheSales) {
    for (int rank : {0, 1, 2, 3, 8}) {
        Ranked r = Confirm(rank, 2);
        EXPECT_EQ(com::Get(r.app, "Filter")("Source").ToLong(), 2) << rank;
        const Variant rs = com::Get(r.app, "rs");
        int rows = 0;
        for (com::Call(rs, "MoveFirst"); !com::Get(rs, "EOF").ToBool(); com::Call(rs, "MoveNext")) {
            const double amount = Number(rs, "FAmount");
            if (amount == 0) continue;
            ++rows;
            EXPECT_NEAR(Number(rs, "FProfitRate"), Number(rs, "FGrossProfit") / amount, 1e-12) << rank;
            EXPECT_LE(std::fabs(Number(rs, "FProfitRate")), 1) << rank;
        }
        EXPECT_GT(rows, 1) << rank;
    }
}

INSTANTIATE_TEST_SUITE_P(DemoAndTenfold, SalesRanking, ::testing::Values(1, 10),
                         [](const ::testing::TestParamInfo<int>& i) { return "scale" + std::to_string(i.param); });

}  // namespace
