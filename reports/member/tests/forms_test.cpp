// The member filter forms driven offscreen from Load to OK through the
// component's filter switch, their saved schemes loaded back, the branch
// rules of the sharing setting, and the branch row the first two forms close
// up.
#include <gtest/gtest.h>

#include "platform/trellis/dictionary.h"
#include "platform/ui/comctl.h"
#include "platform/ui/filterscheme/reportfilter.h"
#include "platform/ui/small/smallcontrols.h"
#include "platform/ui/tests/harness.h"
#include "platform/vb/dates.h"
#include "platform/vb/format.h"
#include "report_framework/application.h"
#include "reports/member/memberreports.h"
#include "reports/member/tests/fixture.h"
#include "reports/retail/tests/helpers.h"
#include "stock_data/tests/stockfixture.h"

using com::Variant;
using retailtest::Day;
using retailtest::Lookup;
using retailtest::Press;
using stocktest::Keys;
using stocktest::Strings;
using viprpt::MemberFilterForm;

namespace {

// Shows the form of the given report id through the component's filter switch, hands it to the
// action as an F, and returns the application, from which the tests read Filter and Result. F may
// be the base MemberFilterForm where one action serves several ids. The tests pass false for
// showFilter where they expect the scheme of an earlier OK in the controls.
template <class F>
Variant ShowVip(int id, std::function<void(F&)> action, bool showFilter = true) {
    return stocktest::ShowFilterOf<F>(stocktest::NewAppOf<viprpt::kVipRpt>, id, std::move(action), showFilter);
}

// Runs the report on the filter that the form left in the application. GetReportData has to come
// before Result is read, and a failed run prints the report's own error text.
void ExpectRuns(const Variant& app) {
    com::Call(app, "GetReportData");
    const Variant result = com::Get(app, "Result");
    EXPECT_TRUE(result("OK").ToBool()) << result("Error").Str();
    stocktest::ExpectHeaderInRs(app, "form run");
}

// Fires the event by hand, because the fill of an empty end box hangs on leaving the begin box and
// not on its text changing.
void Leave(ui::TextBox& box) { box.Fire(box.LostFocus, "LostFocus"); }

// Each test drives a form with an action that ends in OK or Cancel, then reads the application's
// filter. Sharing and AtBranch set the session that the forms look at, so they are called before
// the form is shown.
class MemberForms : public membertest::SessionTest {
protected:
    // Saved schemes outlive a form, as the load-back tests rely on. Forgetting them here keeps one
    // test's saved values out of the next test's first form.
    void SetUp() override { retailtest::ForgetSchemes({10901, 10902, 10903, 10904, 10905}); }
};

// Each form's date captions; a saved end date always comes back.
TEST_F(MemberForms, EachFormShowsItsOwnPeriodAndEndDateRule) {
    using rpt::EndDateRule;
    // 10901 is left out of this table because it has a year and a month instead of a date range;
    // the next test checks its period.
    retailtest::ExpectPeriods(stocktest::NewAppOf<viprpt::kVipRpt>, {
        {10902, "起始日期", nullptr, EndDateRule::Always, {"消费分店", "会员卡号"}},
        {10903, "日期范围", nullptr, EndDateRule::Always, {}, {"分    店", "会员卡号", "客    户", "商品编码"}},
        {10904, "日期范围", nullptr, EndDateRule::Always, {"分    店", "会员卡号", "卡 类 别", "商品编码"}},
        {10905, "日期范围", nullptr, EndDateRule::Always, {"分    店", "会员卡号", "卡 类 别"}},
    });
}

// The first form saves its values with OK; the second is shown on the same session and must bring
// them back.
TEST_F(MemberForms, ChangesFormSavesYearAndMonthAndLoadsThemBack) {
    Variant app = ShowVip<viprpt::frmFilter10901>(10901, [&](viprpt::frmFilter10901& f) {
        // The period is a year and a month.
        EXPECT_EQ(f.lblPeriod->Caption(), "查询期间");
        EXPECT_FALSE(f.lblUntil);
        EXPECT_FALSE(f.DtpEDate->Visible());
        EXPECT_FALSE(f.linUntil->Visible());
        // A short line, not "至", between the boxes of each range.
        for (int r : {0, 1, 2}) EXPECT_FALSE(f.lblTo.Exists(r)) << r;
        for (int line : {0, 1, 2}) EXPECT_LT(f.Line2(line)->X2() - f.Line2(line)->X1(), 600) << line;
        // Only the year is compared, since the year picker holds a whole date.
        EXPECT_EQ(vb::Format(f.DtpBDate->Value(), "YYYY"), vb::Format(Variant(vb::Now()), "YYYY"));
        EXPECT_EQ(f.DtpMonth->Value(), std::stoi(vb::Format(Variant(vb::Now()), "M")));
        EXPECT_EQ(f.Check("chkShowVipDo")->Value(), 1);
        f.DtpMonth->Value(12);
        // The spaces around the number are typed on purpose: the end box has to receive the bare
        // number, with neither the leading nor the trailing one.
        ui::test::Type(*f.txtItem(2), " VIP0000001 ");
        Leave(*f.txtItem(2));
        EXPECT_EQ(f.txtItem(3)->Text(), "VIP0000001");
        // An end box that holds text keeps it.
        f.txtItem(5)->Text("01");
        f.txtItem(6)->Text("04");
        // Box 6 already holds "04", so leaving box 5 with "01" must not overwrite it. The fill is
        // for an empty end box alone.
        Leave(*f.txtItem(5));
        EXPECT_EQ(f.txtItem(6)->Text(), "04");
        Press(f, "OK");
    });
    Variant filter = com::Get(app, "Filter");
    ASSERT_TRUE(filter.IsObject());
    EXPECT_EQ(Keys(filter), (Strings{"Year", "Month", "BBranchNum", "EBranchNum", "BVipNum", "EVipNum", "BVipTypeNum",
                                     "EVipTypeNum", "VipName", "ShowSumOnly", "ShowVipDo", "OK"}));
    // The month is saved as a double, which is why the hand-made scheme below sets 5.0 and not an
    // integer.
    EXPECT_EQ(filter("Month").Type(), vb::vbDouble);
    EXPECT_EQ(filter("Month").ToLong(), 12);
    // Year carries the picker's full date, today's here, and not a bare year number.
    EXPECT_EQ(filter("Year").Str(), vb::Format(Variant(vb::Now()), "YYYY-MM-DD"));
    EXPECT_EQ(filter("BVipNum").Str(), "VIP0000001");
    ExpectRuns(app);
    // 10901 is the report without a date-range title object; 10904 below shows the opposite case.
    EXPECT_FALSE(com::Call(com::Get(app, "Result"), "Exists", "RptTitleObject").ToBool());

    ShowVip<viprpt::frmFilter10901>(10901, [&](viprpt::frmFilter10901& f) {
        EXPECT_EQ(f.DtpMonth->Value(), 12);
        EXPECT_EQ(f.txtItem(3)->Text(), "VIP0000001");
        EXPECT_EQ(f.txtItem(6)->Text(), "04");
        // A scheme without the switch unticks it.
        auto scheme = trellis::Dictionary::New();
        scheme->Set("Month", 5.0);
        f.RptFilter->LoadScheme(*scheme);
        // The box starts ticked on a fresh form, as checked above, so a 0 here can only come from
        // the load.
        EXPECT_EQ(f.Check("chkShowVipDo")->Value(), 0);
        EXPECT_EQ(f.DtpMonth->Value(), 5);
        Press(f, "Cancel");
    }, false);
}

TEST_F(MemberForms, ConsumptionFormTakesOneEndedCardRangeAndItsGrouping) {
    Sharing(true);
    Variant app = ShowVip<viprpt::frmFilter10902>(10902, [&](viprpt::frmFilter10902& f) {
        ui::ComboBox* group = f.Combo("cboGroup");
        ASSERT_EQ(group->ListCount(), 4);   // the head office with shared cards groups by branch too
        EXPECT_EQ(group->ListIndex(), 0);
        EXPECT_EQ(retailtest::Shown(f.DtpEDate->Value(), "YYYY-MM-DD"), Day());
        f.DtpBDate->Value(Day(-30));
        // Only the end box is filled. The range must become that one card, so both BVipNum and
        // EVipNum are expected to be VIP0000002.
        ui::test::Type(*f.txtItem(3), "VIP0000002");
        group->ListIndex(1);
        Press(f, "OK");
    });
    Variant filter = com::Get(app, "Filter");
    EXPECT_EQ(Keys(filter), (Strings{"BDate", "EDate", "BVipNum", "EVipNum", "VipName", "BBranchNum", "EBranchNum",
                                     "GroupBy", "SumOnly", "OK"}));
    EXPECT_EQ(filter("BDate").Str(), Day(-30) + " 00:00:00");
    EXPECT_EQ(filter("BVipNum").Str(), "VIP0000002");
    EXPECT_EQ(filter("EVipNum").Str(), "VIP0000002");
    EXPECT_EQ(filter("GroupBy").ToLong(), 1);   // "消费分店"
    ExpectRuns(app);
    // The end date is checked after the run on purpose. The data call of 10902 sees the end one
    // day on, and that shift must not stay in the filter: it still has to read today and not
    // tomorrow.
    const std::string end = Day() + " 00:00:00";
    EXPECT_EQ(filter("EDate").Str(), end);

    // Loaded back; a past range ends today. At the head office without
    // sharing the branch grouping is not offered: no entry is selected.
    Sharing(false);
    ShowVip<viprpt::frmFilter10902>(10902, [&](viprpt::frmFilter10902& f) {
        EXPECT_EQ(retailtest::Shown(f.DtpBDate->Value(), "YYYY-MM-DD"), Day(-30));
        // The begin box was left empty in the first form; it now shows the card because the scheme
        // holds the completed range.
        EXPECT_EQ(f.txtItem(2)->Text(), "VIP0000002");
        // The saved grouping is 1, the branch entry, which this shorter list lacks. The load must
        // select nothing rather than whatever entry now stands at that position.
        ASSERT_EQ(f.Combo("cboGroup")->ListCount(), 3);
        EXPECT_EQ(f.Combo("cboGroup")->ListIndex(), -1);
        EXPECT_TRUE(f.txtItem(0)->Visible());
        Press(f, "Cancel");
    }, false);
}

TEST_F(MemberForms, DetailFormSavesMinuteRangeAndBranchAtABranch) {
    session.AtBranch("03", session.BranchID("03"));
    Variant app = ShowVip<viprpt::frmFilter10903>(10903, [&](viprpt::frmFilter10903& f) {
        EXPECT_FALSE(f.txtItem(0)->Visible());
        // The branch row's "至" and short line go with it; the next range keeps its own.
        EXPECT_FALSE(f.lblTo(0)->Visible());
        EXPECT_FALSE(f.Line2(2)->Visible());
        EXPECT_TRUE(f.lblTo(1)->Visible());
        EXPECT_TRUE(f.Line2(4)->Visible());
        // The range is kept in whole minutes: 09:05:37 goes down to 09:05:00 and 18:30:12 goes up
        // to 18:30:59, so both end minutes are fully inside.
        f.DtpBDate->Value(Variant(Day(-5) + " 09:05:37"));
        f.DtpEDate->Value(Variant(Day() + " 18:30:12"));
        f.txtItem(0)->Text("02");   // hidden: the own branch is saved
        ui::test::Type(*f.txtItem(11), "01");
        Press(f, "OK");
    });
    Variant filter = com::Get(app, "Filter");
    EXPECT_EQ(filter("BDate").Str(), Day(-5) + " 09:05:00");
    EXPECT_EQ(filter("EDate").Str(), Day() + " 18:30:59");
    EXPECT_EQ(filter("BBranchNum").Str(), "03");
    EXPECT_EQ(filter("EBranchNum").Str(), "03");
    EXPECT_EQ(filter("Bcustnum").Str(), "01");
    // Unlike the card range of 10902, a range with one end given stays open here; the end number
    // is saved empty.
    EXPECT_EQ(filter("Ecustnum").Str(), "");
    ExpectRuns(app);
    ShowVip<viprpt::frmFilter10903>(10903, [&](viprpt::frmFilter10903& f) {
        EXPECT_EQ(f.txtItem(11)->Text(), "01");
        // The form comes up with the saved scheme, so the reset has a real period to replace.
        // Afterwards the end control stands at 23:59:00, with no closing 59 seconds in the control
        // itself.
        f.RptFilter->ResetControls();
        EXPECT_EQ(retailtest::Shown(f.DtpBDate->Value()), Day() + " 00:00:00");
        EXPECT_EQ(retailtest::Shown(f.DtpEDate->Value()), Day() + " 23:59:00");
        Press(f, "Cancel");
    }, false);
}

TEST_F(MemberForms, RedemptionAndTopUpFormsSaveTheirGroupings) {
    Variant gifts = ShowVip<viprpt::frmFilter10904>(10904, [&](viprpt::frmFilter10904& f) {
        ASSERT_EQ(f.Combo("cboGroup")->ListCount(), 3);
        f.DtpBDate->Value(Variant(Day(-60) + " 00:00:00"));
        f.Combo("cboGroup")->ListIndex(2);
        Press(f, "OK");
    });
    Variant filter = com::Get(gifts, "Filter");
    EXPECT_EQ(Keys(filter), (Strings{"BDate", "EDate", "BCardID", "ECardID", "BItemNum", "EItemNum", "BTypeID",
                                     "ETypeID", "BStockNo", "EStockNo", "GroupBy", "SumOnly", "OK"}));
    EXPECT_EQ(filter("BDate").Str(), Day(-60) + " 00:00:00");
    EXPECT_EQ(filter("GroupBy").ToLong(), 2);
    ExpectRuns(gifts);
    // The column order follows the grouping, so with grouping 2 the branch number has to lead.
    EXPECT_EQ(stocktest::Columns(gifts)[0], "FStockNo");
    // The title object's text is built from the filter's own values, as
    // "BDate,<begin>|EDate,<end>", times included.
    EXPECT_EQ(com::Get(gifts, "Result")("RptTitleObject")("ShowDateDiff").Str(),
              "BDate," + filter("BDate").Str() + "|EDate," + filter("EDate").Str());

    // This OK also saves the scheme with grouping 1 that the branch form further down loads.
    Variant topUps = ShowVip<viprpt::frmFilter10905>(10905, [&](viprpt::frmFilter10905& f) {
        f.DtpBDate->Value(Variant(Day(-60) + " 00:00:00"));
        f.Combo("cboGroup")->ListIndex(1);
        Press(f, "OK");
    });
    EXPECT_EQ(com::Get(topUps, "Filter")("GroupBy").ToLong(), 1);
    ExpectRuns(topUps);

    // At a branch the branch-first scheme finds no such entry: none is
    // selected, the grouping stays unwritten and the own branch is saved.
    session.AtBranch("02", session.BranchID("02"));
    Variant again = ShowVip<viprpt::frmFilter10905>(10905, [&](viprpt::frmFilter10905& f) {
        ASSERT_EQ(f.Combo("cboGroup")->ListCount(), 1);
        EXPECT_EQ(f.Combo("cboGroup")->ListIndex(), -1);
        EXPECT_FALSE(f.txtItem(1)->Visible());
        Press(f, "OK");
    }, false);
    Variant branchFilter = com::Get(again, "Filter");
    EXPECT_FALSE(com::Call(branchFilter, "Exists", "GroupBy").ToBool());
    EXPECT_EQ(branchFilter("BStockNo").Str(), "02");
    EXPECT_EQ(branchFilter("EStockNo").Str(), "02");
}

// 10901 is checked apart from the other four because it keeps its row's own condition under both
// settings.
TEST_F(MemberForms, BranchLookUpsFollowTheSharingSetting) {
    for (bool share : {false, true}) {
        SCOPED_TRACE(share ? "shared" : "own");
        Sharing(share);
        const std::string branch = share ? " x2.FParentID=0 " : " x2.FParentID=0 and x2.Ftradetype<>1";
        for (int id : {10902, 10903, 10904, 10905})
            ShowVip<MemberFilterForm>(id, [&](MemberFilterForm& f) {
                SCOPED_TRACE(id);
                EXPECT_EQ(Lookup(f, 0), (std::pair<int, std::string>{5, branch}));
                EXPECT_EQ(Lookup(f, 1), (std::pair<int, std::string>{5, branch}));
                EXPECT_EQ(Lookup(f, 2), (std::pair<int, std::string>{50, " FDeleted=0 "}));
                Press(f, "Cancel");
            });
        ShowVip<MemberFilterForm>(10901, [&](MemberFilterForm& f) {
            EXPECT_EQ(Lookup(f, 0), (std::pair<int, std::string>{5, " x2.FParentID=0 "}));
            EXPECT_EQ(Lookup(f, 5), (std::pair<int, std::string>{51, "unchanged"}));
            Press(f, "Cancel");
        });
    }
    // A missing setting counts as not shared, so the look-up must again leave out the trade-type 1
    // shops.
    session.Environment().Remove("SVCardShareType");
    ShowVip<MemberFilterForm>(10904, [&](MemberFilterForm& f) {
        EXPECT_EQ(Lookup(f, 0).second, " x2.FParentID=0 and x2.Ftradetype<>1");
        EXPECT_EQ(Lookup(f, 11), (std::pair<int, std::string>{51, "unchanged"}));
        EXPECT_EQ(Lookup(f, 5), (std::pair<int, std::string>{4, "unchanged"}));
        Press(f, "Cancel");
    });
}

TEST_F(MemberForms, IsShowBranchHidesTheBranchRowAndClosesUpOnce) {
    // The table comes down to two rules: 10901 hides the row except at the head office with shared
    // cards, while 10902 hides it only at a branch with shared cards.
    struct Case {
        bool share, branch;
        bool hidden10901, hidden10902;
    };
    const Case cases[] = {
        {false, false, true, false},
        {true, false, false, false},
        {false, true, true, false},
        {true, true, true, true},
    };
    // The head office cases must stay first. AtBranch is called for the branch cases only and
    // nothing in the loop returns the session to the head office.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.share ? "shared" : "own") + (c.branch ? " at a branch" : " at head office"));
        if (c.branch) session.AtBranch("04", session.BranchID("04"));
        Sharing(c.share);
        // At the head office the own number is empty, so a hidden row there leaves an empty branch
        // range.
        const std::string own = c.branch ? "04" : "";
        for (int id : {10901, 10902}) {
            const bool hidden = id == 10901 ? c.hidden10901 : c.hidden10902;
            const int belowLabel = id == 10901 ? 2 : 3;   // the row under the branch row
            ShowVip<MemberFilterForm>(id, [&](MemberFilterForm& f) {
                SCOPED_TRACE(id);
                // The positions are taken before the schemes are loaded, as the reference for
                // where the rows stand afterwards.
                const int branchTop = f.lbl(id == 10901 ? 0 : 6)->Top();
                const int below = f.lbl(belowLabel)->Top();
                auto scheme = trellis::Dictionary::New();
                scheme->Set("BBranchNum", "02");
                scheme->Set("EBranchNum", "03");
                f.RptFilter->LoadScheme(*scheme);
                // The second load tests the once-per-form rule: closing up again would lift the
                // row below past branchTop. It also shows that the scheme's 02 and 03 don't stay
                // in hidden boxes.
                f.RptFilter->LoadScheme(*scheme);
                EXPECT_EQ(f.txtItem(0)->Visible(), !hidden);
                EXPECT_EQ(f.cmdItem(1)->Visible(), !hidden);
                EXPECT_EQ(f.BranchRowClosed(), hidden);
                EXPECT_EQ(f.lbl(belowLabel)->Top(), hidden ? branchTop : below);
                EXPECT_EQ(f.txtItem(0)->Text(), hidden ? own : "02");
                EXPECT_EQ(f.txtItem(1)->Text(), hidden ? own : "03");
                if (hidden && c.branch && id == 10902) ui::test::Screenshot(f, "frmFilter10902_branch");
                Press(f, "Cancel");
            });
        }
        // Only the last case gets here. The hidden boxes of 10901 showed 04 above, yet the saved
        // range has to be empty.
        if (c.share && c.branch) {
            // The branch range of 10901 is no condition there.
            Variant app = ShowVip<MemberFilterForm>(10901, [&](MemberFilterForm& f) { Press(f, "OK"); }, false);
            EXPECT_EQ(com::Get(app, "Filter")("BBranchNum").Str(), "");
            EXPECT_EQ(com::Get(app, "Filter")("EBranchNum").Str(), "");
        }
    }
}

}  // namespace
