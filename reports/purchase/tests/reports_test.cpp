// 10211, 10212, 10501 and 10506 on the demo account set through the
// component's Application: their layouts with and without the price right
// (columns and the server's fields), the properties, and the sums against
// the bills.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "accountset/accountset.h"
#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/ui/tests/harness.h"
#include "platform/vb/strings.h"
#include "report_framework/application.h"
#include "report_framework/bar.h"
#include "reports/purchase/purchasereports.h"
#include "reports/retail/tests/helpers.h"
#include "stock_data/tests/stockfixture.h"

using com::Variant;
using retailtest::Day;
using retailtest::Rows;
using retailtest::Str;
using retailtest::Sum;
using stocktest::Columns;
using stocktest::Dict;
using stocktest::Entries;
using stocktest::Fields;
using stocktest::Scalar;
using stocktest::Strings;

namespace {

Variant RunPurchase(int rptID, const Entries& filter) {
    Variant app = stocktest::RunOn(stocktest::NewAppOf<purchaserpt::kPurchaseRpt>(), rptID, filter);
    const Variant result = com::Get(app, "Result");
    EXPECT_TRUE(result("OK").ToBool()) << rptID << ": " << Str(result("Error"));
    stocktest::ExpectHeaderInRs(app, std::to_string(rptID));
    return app;
}

bool Has(const Strings& list, const std::string& name) {
    for (const std::string& s : list)
        if (vb::UCase(s) == vb::UCase(name)) return true;
    return false;
}

// Columns in all and visible ones.
std::pair<size_t, size_t> Counts(const Variant& app) {
    const Strings visible = Columns(app, "FVisible");
    size_t shown = 0;
    for (const std::string& v : visible) shown += v == "1";
    return {visible.size(), shown};
}

class PurchaseReports : public stocktest::SessionTest {};

// The last sixty days, taken within the test (on its held clock).
Entries Range() { return {{"BDate", Day(-60)}, {"EDate", Day()}}; }

Entries With(Entries e, std::initializer_list<std::pair<std::string, Variant>> more) {
    for (const auto& m : more) e.push_back(m);
    return e;
}

// The layouts' column counts (all, visible) as administrator and without
// the price right, with the price fields the server leaves out.
struct LayoutCase {
    int rptID;
    Entries filter;
    std::pair<size_t, size_t> withPrice, without;
    Strings priceFields;
};

TEST_F(PurchaseReports, LayoutsFollowThePriceRightAndTheServerHidesPrices) {
    const Strings orderPrices = {"FPrice", "FAmount", "FStockInPrice", "FStockInAmt", "FUnStockInPrice",
                                 "FUnStockInAmt"};
    const Strings billPrices = {"FDiscountPrice", "FDiscountPriceBase", "FDiscountAmount", "FAmount", "FTaxAmount",
                                "FInTaxAmount"};
    const Strings billSumPrices = {"FAmount", "FTaxAmount", "FInTaxAmount", "FRejectAmt", "FRejectTaxAmt",
                                   "FRejectInTaxAmt", "FUnRejectInTaxAmt"};
    const LayoutCase cases[] = {
        {10211, With(Range(), {{"MultiLevel", 0}}), {24, 17}, {15, 11}, orderPrices},
        {10211, With(Range(), {{"MultiLevel", 1}, {"GroupBy", 0}, {"Level", 0}}), {18, 13}, {12, 7}, orderPrices},
        {10212, With(Range(), {{"MultiLevel", 0}}), {22, 16}, {16, 11}, billPrices},
        {10212, With(Range(), {{"MultiLevel", 1}, {"GroupBy", 3}}), {16, 14}, {9, 7}, billSumPrices},
    };
    for (bool admin : {true, false}) {
        session.SwitchUser(admin);
        for (const LayoutCase& c : cases) {
            SCOPED_TRACE(std::to_string(c.rptID) + (admin ? " with prices" : " without prices"));
            Variant app = RunPurchase(c.rptID, c.filter);
            EXPECT_EQ(Counts(app), admin ? c.withPrice : c.without);
            Variant rs = com::Get(app, "rs");
            EXPECT_GT(Rows(rs), 0);
            const Strings fields = Fields(rs);
            for (const std::string& f : c.priceFields) EXPECT_EQ(Has(fields, f), admin) << f;
        }
    }
}

// The cashier's price right of 10211 (object 100 of the purchase reports,
// type 21) given, taken back and given again between runs of one console:
// each run shows what the right is as it runs, with rows and without.
TEST_F(PurchaseReports, APriceRightGivenOrTakenBackHoldsFromTheNextRun) {
    const int cashier = accountset::kCashierUserId;
    auto db = session.Db();
    const auto setRight = [&](int mask) {
        ado::Exec(*db, "DELETE FROM t_AccessControl WHERE FUserID = ? AND FObjectType = 21 AND FObjectID = 100",
                  {cashier});
        if (mask >= 0) ado::Exec(*db, "INSERT INTO t_AccessControl VALUES (?, 21, 100, ?, 0)", {cashier, mask});
    };
    const Entries none = {{"BDate", Day(400)}, {"EDate", Day(401)}, {"MultiLevel", 0}};
    const struct {
        int mask;   // -1: no row
        bool prices, rows;
    } steps[] = {
        {1024, true, true}, {1, false, true},  {1025, true, true},  {-1, false, true},
        {1024, true, false}, {0, false, false}, {1024, true, true}, {-1, false, false},
    };
    session.SwitchUser(false);
    int all = -1;
    for (const auto& s : steps) {
        SCOPED_TRACE("mask " + std::to_string(s.mask) + (s.rows ? ", the range's rows" : ", no rows"));
        setRight(s.mask);
        Variant rs = com::Get(RunPurchase(10211, s.rows ? With(Range(), {{"MultiLevel", 0}}) : none), "rs");
        const Strings fields = Fields(rs);
        for (const char* f : {"FPrice", "FAmount", "FStockInAmt", "FUnStockInAmt"}) EXPECT_EQ(Has(fields, f), s.prices) << f;
        EXPECT_TRUE(Has(fields, "FStockInQty"));
        const int rows = Rows(rs);
        if (!s.rows) EXPECT_EQ(rows, 0);
        else if (all < 0) all = rows;
        else EXPECT_EQ(rows, all);
    }
    EXPECT_GT(all, 0);
    setRight(-1);
    session.SwitchUser(true);
}

TEST_F(PurchaseReports, OrderLinesReceiveWhatTheirReceiptsBrought) {
    Variant app = RunPurchase(10211, With(Range(), {{"MultiLevel", 0}}));
    Variant rs = com::Get(app, "rs");
    ASSERT_GT(Rows(rs), 0);
    const std::string bdate = Day(-60), edate = Day();
    // The received quantity of the range's order lines is what the receipts naming them brought.
    const double received = Scalar(
        session, "SELECT SUM(re.FQty) FROM t_cc_stockbill rb JOIN t_cc_stockbillentry re ON re.FInterID = rb.FInterID "
                 "JOIN t_cc_stockbill ob ON ob.FInterID = rb.FSourceInterID WHERE rb.FClassTypeID = 1020002 "
                 "AND re.FSourceEntryID > 0 AND ob.FDate >= '" + bdate + "' AND ob.FDate < '" + Day(1) + "'");
    EXPECT_NEAR(Sum(rs, "FStockInQty"), received, 0.001);
    EXPECT_NEAR(Sum(rs, "FShowQty") - Sum(rs, "FStockInQty"), Sum(rs, "FUnStockInQty"), 0.001);
    EXPECT_GT(Sum(rs, "FUnStockInQty"), 0);   // some orders are partly received
    EXPECT_FALSE(retailtest::Values(rs, "FEmpName").count(""));
    EXPECT_GT(Sum(rs, "FUnStockInAmt"), 0);
    Variant prop = com::Get(app, "Property");
    EXPECT_EQ(Str(prop("Name")), "采购订单执行情况表");
    EXPECT_EQ(prop("RptProperty").ToLong(), 1);
    EXPECT_TRUE(prop("EnableSort").ToBool());
    EXPECT_EQ(prop("FrozenColumn").ToLong(), 2);
    EXPECT_EQ(Str(com::Get(app, "Result")("RptTitleObject")("ShowDateDiff")),
              "BDate," + bdate + "|EDate," + edate);

    // Closed and open orders split the lines.
    const int all = Rows(rs);
    const int closed = Rows(com::Get(RunPurchase(10211, With(Range(), {{"CloseStatus", 1}})), "rs"));
    const int open = Rows(com::Get(RunPurchase(10211, With(Range(), {{"CloseStatus", 2}})), "rs"));
    EXPECT_GT(closed, 0);
    EXPECT_GT(open, 0);
    EXPECT_EQ(closed + open, all);

    // The summary: by class with Level 2 starts with 类别级次3$, by item with the delivery date.
    Variant sum = RunPurchase(10211, With(Range(), {{"MultiLevel", 1}, {"GroupBy", 0}, {"Level", 2}}));
    const Strings captions = Columns(sum, "FColCaption");
    EXPECT_EQ(captions.front(), "类别级次3$");
    EXPECT_EQ(Columns(sum), (Strings{"FClassName", "FJHDate", "FItemNum", "FItemName", "FModel", "FAuxProp", "FModel",
                                     "FAuxProp", "FUnitBase", "FQty", "FPrice", "FAmount", "FStockInQtyBase",
                                     "FStockInPrice", "FStockInAmt", "FUnStockInQtyBase", "FUnStockInPrice",
                                     "FUnStockInAmt"}));
    EXPECT_NEAR(Sum(com::Get(sum, "rs"), "FStockInQtyBase"), received, 0.001);
    EXPECT_EQ(com::Get(sum, "Property")("RptProperty").ToLong(), 6);
    EXPECT_FALSE(com::Get(sum, "Property")("EnableSort").ToBool());
    EXPECT_EQ(Columns(RunPurchase(10211, With(Range(), {{"MultiLevel", 1}, {"GroupBy", 1}})), "FColCaption").front(),
              "交货日期$");
}

TEST_F(PurchaseReports, PurchaseBillsCarryTaxDiscountsAndTheBranch) {
    Variant app = RunPurchase(10212, With(Range(), {{"MultiLevel", 0}}));
    Variant rs = com::Get(app, "rs");
    EXPECT_NEAR(Sum(rs, "FAmount") + Sum(rs, "FTaxAmount"), Sum(rs, "FInTaxAmount"), 0.01);
    EXPECT_GT(Sum(rs, "FTaxAmount"), 0);
    EXPECT_GT(Sum(rs, "FDiscountAmount"), 0);
    EXPECT_EQ(retailtest::Values(rs, "FClassTypeName"), (std::set<std::string>{"采购入库单", "采购退货单"}));
    EXPECT_TRUE(Has(Columns(app), "FBranchName"));

    // Summarised by salesman and supplier: receipts less returns make the net.
    Variant sum = RunPurchase(10212, With(Range(), {{"MultiLevel", 1}, {"GroupBy", 5}}));
    Strings names = Columns(sum);
    EXPECT_EQ(Strings(names.begin(), names.begin() + 3), (Strings{"FEmpName", "FSupplyName", "FQty"}));
    Variant srs = com::Get(sum, "rs");
    EXPECT_GT(Sum(srs, "FRejectQty"), 0);
    EXPECT_NEAR(Sum(srs, "FQty") - Sum(srs, "FRejectQty"), Sum(srs, "FUnRejectQty"), 0.001);
    EXPECT_NEAR(Sum(srs, "FInTaxAmount") - Sum(srs, "FRejectInTaxAmt"), Sum(srs, "FUnRejectInTaxAmt"), 0.01);
    // The unit is the bill's by salesman, the base unit otherwise.
    const Strings bySalesman = Columns(RunPurchase(10212, With(Range(), {{"MultiLevel", 1}, {"GroupBy", 3}})));
    EXPECT_TRUE(Has(bySalesman, "FUnit"));
    EXPECT_FALSE(Has(bySalesman, "FUnitBase"));
    const Strings byStock = Columns(RunPurchase(10212, With(Range(), {{"MultiLevel", 1}, {"GroupBy", 4}})));
    EXPECT_EQ(byStock.front(), "FStockName");
    EXPECT_TRUE(Has(byStock, "FUnitBase"));

    // At a branch: no branch column, and only the branch's bills.
    session.AtBranch("02", session.BranchID("02"));
    Variant branch = RunPurchase(10212, With(Range(), {{"MultiLevel", 0}, {"BBranchNum", "02"}, {"EBranchNum", "02"}}));
    EXPECT_EQ(Counts(branch).first, 21u);
    EXPECT_FALSE(Has(Columns(branch), "FBranchName"));
}

TEST_F(PurchaseReports, PayablesCloseAtOpeningPlusPayableLessPaidAndOffsets) {
    const Entries range = With(Range(), {{"SupFee", 1}});
    Variant detail = RunPurchase(10501, With(range, {{"ByLevel", 0}}));
    EXPECT_EQ(Columns(detail).size(), 15u);
    Variant rs = com::Get(detail, "rs");
    ASSERT_GT(Rows(rs), 0);
    const double closing = Sum(rs, "FBegAmt") + Sum(rs, "FRecAmt") - Sum(rs, "FNetAmt") - Sum(rs, "FOffsetAmt") -
                           Sum(rs, "FDisAmt");
    // Each supplier's last row holds its closing payable.
    std::map<std::string, double> last;
    for (com::Call(rs, "MoveFirst"); !com::Get(rs, "EOF").ToBool(); com::Call(rs, "MoveNext"))
        last[retailtest::Str(retailtest::Field(rs, "FSupName"))] = retailtest::Field(rs, "FEndAmt").ToDouble();
    double lastRows = 0;
    for (const auto& [supplier, end] : last) lastRows += end;
    EXPECT_NEAR(lastRows, closing, 0.01);
    EXPECT_GT(Sum(rs, "FNetAmt"), 0);
    EXPECT_GT(Sum(rs, "FOffsetAmt"), 0);
    EXPECT_GT(Sum(rs, "FDisAmt"), 0);
    EXPECT_EQ(com::Get(detail, "Property")("RptProperty").ToLong(), 1);
    EXPECT_EQ(com::Get(detail, "Property")("DetailRptID").ToLong(), 10501);

    // The summary per supplier: the whole history (ten years back) from the
    // opening payables.
    Variant sum = RunPurchase(10501, {{"BDate", Day(-3660)}, {"EDate", Day()}, {"ByLevel", 1}, {"SupFee", 1}});
    EXPECT_EQ(Columns(sum), (Strings{"FSupName", "FBegAmt", "FadAmt", "FRecAmt", "FNetAmt", "FOffsetAmt", "FDisAmt",
                                     "FEndAmt"}));
    EXPECT_EQ(com::Get(sum, "Property")("RptProperty").ToLong(), 6);
    Variant srs = com::Get(sum, "rs");
    const double opening = Scalar(session, "SELECT SUM(FBegPayable) FROM t_Supplier");
    const double payable = Scalar(session, "SELECT SUM(FAllAmount) FROM t_cc_stockbill WHERE FClassTypeID = 1020002 "
                                           "AND FSupplyID > 0");
    // Returns of goods without a supplier owe nobody.
    const double returned = Scalar(session, "SELECT SUM(FAllAmount) FROM t_cc_stockbill WHERE FClassTypeID = 1020003 "
                                            "AND FSupplyID > 0");
    const double paid = Scalar(session, "SELECT SUM(FAmount) FROM t_cc_fundbill WHERE FClassTypeID = 2010002 "
                                        "AND FSupplyID > 0");
    const double fees = Scalar(session, "SELECT SUM(FAmount) FROM t_cc_fundbill WHERE FClassTypeID = 2010003 "
                                        "AND FSupplyID > 0");
    const double discounts = Scalar(session, "SELECT SUM(FDisAmt) FROM t_cc_paycheck");
    EXPECT_NEAR(Sum(srs, "FBegAmt"), opening, 0.01);
    EXPECT_NEAR(Sum(srs, "FEndAmt"), opening + payable - paid - returned - fees - discounts, 0.01);
    // Without the expense bills the offsets are the returns alone.
    Variant noFee = RunPurchase(10501, {{"BDate", Day(-3660)}, {"EDate", Day()}, {"ByLevel", 1}, {"SupFee", 0}});
    EXPECT_NEAR(Sum(com::Get(noFee, "rs"), "FOffsetAmt"), returned, 0.01);

    // A greyed ByLevel (2) gives the summary columns; only 1 selects RptProperty 6.
    Variant grey = RunPurchase(10501, With(range, {{"ByLevel", 2}}));
    EXPECT_EQ(Columns(grey).size(), 8u);
    EXPECT_EQ(com::Get(grey, "Property")("RptProperty").ToLong(), 1);

    // At a branch the detail has no branch column.
    session.AtBranch("02", session.BranchID("02"));
    EXPECT_EQ(Columns(RunPurchase(10501, With(range, {{"ByLevel", 0}}))).size(), 14u);
    EXPECT_EQ(Columns(RunPurchase(10501, With(range, {{"ByLevel", 1}}))).size(), 8u);
}

TEST_F(PurchaseReports, PayableBillsShowWhatPaymentsWroteOff) {
    const Entries range = {{"BDate", Day(-90)}, {"EDate", Day()}};
    Variant app = RunPurchase(10506, range);
    EXPECT_EQ(Columns(app), (Strings{"FDate", "Fsupno", "Fsupname", "Fbilltypename", "Fbillno", "Fcheckbillno",
                                     "Fbillamt", "Fbillcheckamt", "Fbillyueamt", "Fcheckdate"}));
    Variant rs = com::Get(app, "rs");
    ASSERT_GT(Rows(rs), 0);
    EXPECT_NEAR(Sum(rs, "Fbillamt") - Sum(rs, "Fbillcheckamt"), Sum(rs, "Fbillyueamt"), 0.01);
    EXPECT_GT(Sum(rs, "Fbillcheckamt"), 0);
    EXPECT_GT(Sum(rs, "Fbillyueamt"), 0);   // half-paid and unpaid receipts
    EXPECT_EQ(retailtest::Values(rs, "Fbilltypename"), (std::set<std::string>{"采购入库单"}));
    EXPECT_EQ(com::Get(app, "Property")("DetailRptID").ToLong(), 10506);

    // The counterpart payments join the receipts.
    Variant both = RunPurchase(10506, With(range, {{"IncludeCheckbill", 1}}));
    Variant brs = com::Get(both, "rs");
    EXPECT_EQ(retailtest::Values(brs, "Fbilltypename"), (std::set<std::string>{"采购入库单", "付款单"}));
    EXPECT_NEAR(Sum(brs, "Fbillamt") - Sum(brs, "Fbillcheckamt"), Sum(brs, "Fbillyueamt"), 0.01);

    // Without the settled bills every row has a balance.
    Variant open = RunPurchase(10506, With(range, {{"NoDisplayZero", 1}}));
    Variant ors = com::Get(open, "rs");
    EXPECT_LT(Rows(ors), Rows(rs));
    EXPECT_NEAR(Sum(ors, "Fbillyueamt"), Sum(rs, "Fbillyueamt"), 0.01);

    // A bill number part finds the bills that contain it.
    auto first = ado::Query(*session.Db(), "SELECT FBillNo FROM t_cc_stockbill WHERE FClassTypeID = 1020002 "
                                           "ORDER BY FInterID DESC", {});
    ASSERT_FALSE(first->Eof());
    const std::string no = first->Value(0).Str();
    Variant one = RunPurchase(10506, With(range, {{"BillNo", no.substr(2)}}));
    EXPECT_EQ(retailtest::Values(com::Get(one, "rs"), "Fbillno"), (std::set<std::string>{no}));
}

TEST_F(PurchaseReports, UnknownIdsAndMissingFiltersFailCleanly) {
    Variant app = Variant(rpt::CreateApplication<purchaserpt::kPurchaseRpt>());
    com::Let(app, "RptID", 10301);
    com::Set(app, "Filter", Variant(Dict(Range())));
    com::Call(app, "GetReportData");
    EXPECT_FALSE(com::Get(app, "Result")("OK").ToBool());
    EXPECT_EQ(com::Get(app, "Filter")("RptID").ToLong(), 10301);

    // A report run without a filter ends with "OK" False and no message.
    purchaserpt::Rpt10506 report;
    rpt::VectorPtr header = trellis::Vector::New();
    auto bar = com::New<rpt::Bar>();
    Variant rs;
    rpt::DictPtr result = trellis::Dictionary::New();
    bar->Advise([&](std::string_view event, com::Args&) {
        if (event == "Active") report.GetRptList(header, bar, rs, result);
    });
    bar->Show();
    EXPECT_FALSE(result->Item("OK").ToBool());
    EXPECT_EQ(Str(result->Item("Error")), "");
    EXPECT_TRUE(report.rs().IsNothing());
}

}  // namespace
