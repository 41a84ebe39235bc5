// The purchase filter forms driven offscreen from Load to OK through the
// component's filter switch: the summary rules, the look-up kinds, the
// branch range at a branch, "OpenNew", and saved schemes loaded back.
#include <gtest/gtest.h>

#include "platform/ui/comctl.h"
#include "platform/ui/filterscheme/reportfilter.h"
#include "platform/ui/tests/harness.h"
#include "platform/vb/format.h"
#include "report_framework/application.h"
#include "reports/purchase/purchasereports.h"
#include "reports/retail/tests/helpers.h"
#include "stock_data/tests/stockfixture.h"

using com::Variant;
using purchaserpt::PurchaseFilterForm;
using retailtest::Day;
using retailtest::ExpectRuns;
using retailtest::Lookup;
using retailtest::Press;
using retailtest::Str;
using stocktest::Keys;
using stocktest::Strings;

namespace {

Variant ShowFilter(int id, std::function<void(PurchaseFilterForm&)> action, bool showFilter = true) {
    return stocktest::ShowFilterOf<PurchaseFilterForm>(stocktest::NewAppOf<purchaserpt::kPurchaseRpt>, id,
                                                       std::move(action), showFilter);
}

using LookupResult = std::pair<int, std::string>;

class PurchaseForms : public stocktest::SessionTest {
protected:
    void SetUp() override { retailtest::ForgetSchemes({10211, 10212, 10501, 10506}); }
};

// Each form's date captions, and when a saved end date comes back: the bill
// query always, the others only when the range begins after today.
TEST_F(PurchaseForms, EachFormShowsItsOwnPeriodAndEndDateRule) {
    using rpt::EndDateRule;
    retailtest::ExpectPeriods(stocktest::NewAppOf<purchaserpt::kPurchaseRpt>, {
        {10211, "日    期", nullptr, EndDateRule::BeginAfterToday},
        {10212, "日    期", nullptr, EndDateRule::Always},
        {10501, "日期开始", "日期截至", EndDateRule::BeginAfterToday, {"分    店", "供 应 商"}},
        {10506, "日    期", nullptr, EndDateRule::BeginAfterToday, {"分    店", "供 应 商"}},
    });
}

TEST_F(PurchaseForms, OrderExecutionFromLoadToOKWithTheMultiLevelRule) {
    Variant app = ShowFilter(10211, [&](PurchaseFilterForm& f) {
        ui::ComboBox* levels = f.Combo("cboSumLevel");
        ui::ComboBox* group = f.Combo("cboGroup");
        ui::CheckBox* multi = f.Check("chkMultiLevel");
        ASSERT_TRUE(levels && group && multi);
        ASSERT_EQ(levels->ListCount(), 2);   // the demo's goods have two category levels
        EXPECT_EQ(group->ListCount(), 4);
        EXPECT_EQ(f.Combo("cboCloseStatus")->List(2), "未关闭");
        EXPECT_FALSE(group->Enabled());
        EXPECT_FALSE(f.Check("chkShowSumOnly")->Enabled());
        multi->Value(1);
        EXPECT_TRUE(group->Enabled());
        EXPECT_TRUE(f.Check("chkShowSumOnly")->Enabled());
        group->ListIndex(0);
        levels->ListIndex(1);
        EXPECT_TRUE(levels->Enabled());
        group->ListIndex(3);
        EXPECT_FALSE(levels->Enabled());
        EXPECT_EQ(levels->ListIndex(), 0);
        group->ListIndex(0);
        levels->ListIndex(1);
        // Item, supplier (never limited to a branch's suppliers) and salesman look-ups.
        EXPECT_EQ(Lookup(f, 0), LookupResult(4, "unchanged"));
        EXPECT_EQ(Lookup(f, 3), LookupResult(8, "unchanged"));
        EXPECT_EQ(Lookup(f, 4), LookupResult(3, "unchanged"));
        f.DtpBDate->Value(Day(-30));
        ui::test::Type(*f.txtItem(2), " 01 ");
        Press(f, "OK");
    });
    Variant filter = com::Get(app, "Filter");
    ASSERT_TRUE(filter.IsObject());
    EXPECT_EQ(Keys(filter), (Strings{"BDate", "EDate", "BItemNum", "EItemNum", "BSupplyNum", "ESupplyNum", "EmpNum",
                                     "CloseStatus", "GroupBy", "ShowSumOnly", "MultiLevel", "Level", "OK"}));
    EXPECT_EQ(Str(filter("BSupplyNum")), "01");
    EXPECT_EQ(filter("Level").ToLong(), 1);
    EXPECT_EQ(filter("BDate").Type(), vb::vbDate);   // the picked dates themselves
    ExpectRuns(app, "10211 from its form");
    EXPECT_EQ(stocktest::Columns(app, "FColCaption").front(), "类别级次2$");

    // The saved scheme comes back: the level after the rule ran; a range in
    // the past ends today.
    ShowFilter(10211, [&](PurchaseFilterForm& f) {
        EXPECT_EQ(f.Check("chkMultiLevel")->Value(), 1);
        EXPECT_EQ(f.Combo("cboSumLevel")->ListIndex(), 1);
        EXPECT_TRUE(f.Combo("cboSumLevel")->Enabled());
        EXPECT_EQ(f.txtItem(2)->Text(), "01");
        EXPECT_EQ(vb::Format(f.DtpBDate->Value(), "YYYY-MM-DD"), Day(-30));
        EXPECT_EQ(vb::Format(f.DtpEDate->Value(), "YYYY-MM-DD"), Day());
        Press(f, "Cancel");
    }, false);
}

TEST_F(PurchaseForms, PurchaseBillsAtABranchKeepToTheBranch) {
    const std::string branchID = session.BranchID("02");
    session.AtBranch("02", branchID);
    Variant app = ShowFilter(10212, [&](PurchaseFilterForm& f) {
        EXPECT_EQ(f.Combo("cboGroup")->ListCount(), 6);
        EXPECT_EQ(f.Combo("cboSumLevel")->ListCount(), 5);
        for (int box : {6, 7}) {
            EXPECT_FALSE(f.txtItem(box)->Visible());
            EXPECT_FALSE(f.cmdItem(box)->Visible());
        }
        EXPECT_FALSE(f.lbl(5)->Visible());
        EXPECT_FALSE(f.Line2(3)->Visible());
        EXPECT_EQ(Lookup(f, 2), LookupResult(8, " FSettleBranch=" + branchID));
        EXPECT_EQ(Lookup(f, 5), LookupResult(5, " x2.FParentID>0 "));
        EXPECT_EQ(Lookup(f, 6), LookupResult(46, " x2.FParentID=0"));
        f.txtItem(6)->Text("05");
        f.DtpBDate->Value(Day(-60));
        Press(f, "OK");
    });
    Variant filter = com::Get(app, "Filter");
    ASSERT_TRUE(filter.IsObject());
    EXPECT_EQ(Keys(filter), (Strings{"BDate", "EDate", "BItemNum", "EItemNum", "BSupplyNum", "ESupplyNum", "EmpNum",
                                     "StockNum", "GroupBy", "ShowSumOnly", "MultiLevel", "Level", "BBranchNum",
                                     "EBranchNum", "OK"}));
    EXPECT_EQ(Str(filter("BBranchNum")), "02");
    EXPECT_EQ(Str(filter("EBranchNum")), "02");
    ExpectRuns(app, "10212 at a branch");
    EXPECT_EQ(stocktest::Columns(app).size(), 21u);
}

TEST_F(PurchaseForms, PayablesAskForANewWindowAfterTheSummarySwitchChanged) {
    Variant app = ShowFilter(10501, [&](PurchaseFilterForm& f) {
        for (const char* c : {"chkSupFee", "chkUnDisZeroBal", "chkUnDisZeroAmt"}) EXPECT_EQ(f.Check(c)->Value(), 1) << c;
        ui::CheckBox* byLevel = f.Check("chkByLevel");
        ui::CheckBox* sumOnly = f.Check("chkDisSumOnly");
        EXPECT_EQ(byLevel->Value(), 0);
        EXPECT_FALSE(sumOnly->Enabled());
        EXPECT_FALSE(f.Combo("cboLevelBase")->Enabled());
        EXPECT_EQ(f.Combo("cboLevelBase")->List(0), "供应商");
        byLevel->Value(1);
        EXPECT_TRUE(sumOnly->Enabled());
        EXPECT_TRUE(f.Combo("cboLevelBase")->Enabled());
        sumOnly->Value(1);
        EXPECT_EQ(Lookup(f, 0), LookupResult(8, "unchanged"));
        EXPECT_EQ(Lookup(f, 2), LookupResult(3, "unchanged"));
        EXPECT_EQ(Lookup(f, 3), LookupResult(46, " x2.FParentID=0"));
        f.DtpBDate->Value(Day(-60));
        Press(f, "OK");
    });
    Variant filter = com::Get(app, "Filter");
    ASSERT_TRUE(filter.IsObject());
    EXPECT_EQ(Keys(filter), (Strings{"BDate", "EDate", "BSup", "ESup", "Employee", "UnDisZeroBal", "UnDisZeroAmt",
                                     "SupFee", "ByLevel", "DisSumOnly", "LevelBase", "BBranchNum", "EBranchNum", "OK",
                                     "OpenNew"}));
    EXPECT_EQ(filter("BDate").Str(), Day(-60));
    EXPECT_EQ(filter("LevelBase").ToLong(), 1);
    EXPECT_TRUE(filter("OpenNew").ToBool());
    ExpectRuns(app, "10501 summary from its form");
    EXPECT_EQ(com::Get(app, "Property")("RptProperty").ToLong(), 6);

    // The saved switch comes back over the unticked box, which counts as a change.
    Variant again = ShowFilter(10501, [&](PurchaseFilterForm& f) {
        EXPECT_EQ(f.Check("chkByLevel")->Value(), 1);
        EXPECT_TRUE(f.Check("chkDisSumOnly")->Enabled());
        Press(f, "OK");
    }, false);
    EXPECT_TRUE(com::Get(again, "Filter")("OpenNew").ToBool());

    // Untouched: no new window.
    Variant plain = ShowFilter(10501, [&](PurchaseFilterForm& f) {
        f.RptFilter->LoadScheme(*stocktest::Dict({{"ByLevel", 0}}));
        Press(f, "OK");
    });
    EXPECT_FALSE(com::Get(plain, "Filter")("OpenNew").ToBool());
    EXPECT_EQ(com::Get(plain, "Filter")("ByLevel").ToLong(), 0);

    // At a branch: the branch's own number at both ends, suppliers it settles.
    const std::string branchID = session.BranchID("03");
    session.AtBranch("03", branchID);
    Variant branch = ShowFilter(10501, [&](PurchaseFilterForm& f) {
        EXPECT_FALSE(f.txtItem(3)->Visible());
        EXPECT_FALSE(f.txtItem(4)->Visible());
        EXPECT_EQ(Lookup(f, 1), LookupResult(8, " FSettleBranch=" + branchID));
        Press(f, "OK");
    });
    EXPECT_EQ(Str(com::Get(branch, "Filter")("BBranchNum")), "03");
    EXPECT_EQ(Str(com::Get(branch, "Filter")("EBranchNum")), "03");
    ExpectRuns(branch, "10501 at a branch");
}

TEST_F(PurchaseForms, PayableBalancesSaveTheWriteOffSwitchAndReadItBack) {
    Variant app = ShowFilter(10506, [&](PurchaseFilterForm& f) {
        EXPECT_EQ(f.Check("chkNoDisplayZero")->Value(), 1);
        EXPECT_EQ(f.Check("chkIncludecheckbill")->Value(), 1);
        EXPECT_FALSE(f.cmdItem.Exists(4));   // the bill number has no look-up
        EXPECT_EQ(Lookup(f, 4), LookupResult(-1, "unchanged"));
        EXPECT_EQ(Lookup(f, 0), LookupResult(46, " x2.FParentID=0"));
        f.Check("chkIncludecheckbill")->Value(0);
        f.Check("chkNoDisplayZero")->Value(0);
        ui::test::Type(*f.txtItem(4), "CGRK");
        f.DtpBDate->Value(Day(-90));
        Press(f, "OK");
    });
    Variant filter = com::Get(app, "Filter");
    ASSERT_TRUE(filter.IsObject());
    EXPECT_EQ(Keys(filter), (Strings{"BDate", "EDate", "BSupNo", "ESupNo", "BillNo", "IncludeCheckbill",
                                     "NoDisplayZero", "BBranchNum", "EBranchNum", "OK", "OpenNew"}));
    EXPECT_FALSE(filter("OpenNew").ToBool());
    ExpectRuns(app, "10506 from its form");
    EXPECT_GT(retailtest::Rows(com::Get(app, "rs")), 0);

    // Both switches come back unticked, though the form opens with them ticked.
    ShowFilter(10506, [&](PurchaseFilterForm& f) {
        EXPECT_EQ(f.Check("chkIncludecheckbill")->Value(), 0);
        EXPECT_EQ(f.Check("chkNoDisplayZero")->Value(), 0);
        EXPECT_EQ(f.txtItem(4)->Text(), "CGRK");
        EXPECT_EQ(vb::Format(f.DtpEDate->Value(), "YYYY-MM-DD"), Day());
        // A range that begins after today keeps its end; a reset puts both dates on today.
        f.RptFilter->LoadScheme(*stocktest::Dict({{"BDate", Day(2)}, {"EDate", Day(9)}, {"Includecheckbill", 1}}));
        EXPECT_EQ(vb::Format(f.DtpEDate->Value(), "YYYY-MM-DD"), Day(9));
        EXPECT_EQ(f.Check("chkIncludecheckbill")->Value(), 1);
        EXPECT_EQ(f.Check("chkNoDisplayZero")->Value(), 0);
        Press(f, "Cancel");
    }, false);
}

}  // namespace
