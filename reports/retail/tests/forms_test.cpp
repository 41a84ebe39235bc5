// The retail filter forms, driven offscreen as the user drives them: shown
// by the component's Application, filled, confirmed; the keys they write,
// their look-ups, the branch row at a branch, schemes read back.
#include <gtest/gtest.h>

#include <QPushButton>

#include <functional>

#include "platform/trellis/dictionary.h"
#include "platform/ui/comctl.h"
#include "platform/ui/filterscheme/reportfilter.h"
#include "platform/ui/interaction.h"
#include "platform/ui/tests/harness.h"
#include "platform/vb/dates.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"
#include "platform/win/settings.h"
#include "reports/retail/retailreports.h"
#include "reports/retail/tests/helpers.h"
#include "stock_data/tests/stockfixture.h"

using com::Variant;
using rpt::FilterForm;
using namespace retailtest;
using stocktest::Keys;

namespace {

class RetailForms : public stocktest::SessionTest {
protected:
    void SetUp() override { ForgetSchemes({10601, 10801, 10809, 10818}); }
};

// ---------------------------------------------------------------- 10818

TEST_F(RetailForms, CollectionsFromLoadToOK) {
    Variant app = ShowFilter(10818, [&](FilterForm& f) {
        EXPECT_EQ(f.Caption(), "Form1");
        EXPECT_EQ(Shown(f.DtpBDate->Value(), "YYYY-MM-DD"), Day());
        EXPECT_EQ(Shown(f.DtpEDate->Value(), "YYYY-MM-DD"), Day());
        EXPECT_TRUE(f.txtItem(8)->Visible());
        EXPECT_EQ(Lookup(f, 8), std::make_pair(5, std::string(" x2.FParentID=0 ")));
        EXPECT_EQ(Lookup(f, 9), std::make_pair(5, std::string(" x2.FParentID=0 ")));
        f.DtpBDate->Value(Day(-5));
        ui::test::Type(*f.txtItem(8), " 02 ");
        ui::test::Type(*f.txtItem(9), "03");
        ui::test::Screenshot(f, "frmFilter10818");
        Press(f, "OK");
    });
    Variant filter = com::Get(app, "Filter");
    ASSERT_TRUE(filter.IsObject());
    EXPECT_EQ(Keys(filter), (stocktest::Strings{"BDate", "EDate", "BBranchNum", "EBranchNum", "OK"}));
    EXPECT_EQ(Str(filter("BDate")), Day(-5));
    EXPECT_EQ(filter("BDate").Type(), vb::vbString);
    EXPECT_EQ(Str(filter("EDate")), Day());
    EXPECT_EQ(Str(filter("BBranchNum")), "02");
    ExpectRuns(app, "10818 from its form");
}

TEST_F(RetailForms, CollectionsAtABranchFixTheBranch) {
    session.AtBranch("03", session.BranchID("03"));
    Variant app = ShowFilter(10818, [&](FilterForm& f) {
        for (ui::Control* c : std::initializer_list<ui::Control*>{f.lbl(0), f.lblTo(0), f.Line2(2), f.txtItem(8),
                                                                   f.cmdItem(8), f.txtItem(9), f.cmdItem(9)})
            EXPECT_FALSE(c->Visible()) << c->Name();
        Press(f, "OK");
    });
    Variant filter = com::Get(app, "Filter");
    EXPECT_EQ(Str(filter("BBranchNum")), "03");
    EXPECT_EQ(Str(filter("EBranchNum")), "03");
    com::Call(app, "GetReportData");
    ASSERT_TRUE(com::Get(app, "Result")("OK").ToBool());
    Variant rs = com::Get(app, "rs");
    for (com::Call(rs, "MoveFirst"); !com::Get(rs, "EOF").ToBool(); com::Call(rs, "MoveNext"))
        EXPECT_EQ(Str(com::Get(com::Get(rs, "Fields", "FBranchShop"), "Value")), "03");
}

TEST_F(RetailForms, ASavedRangeEndsTodayUnlessItBeginsLater) {
    ShowFilter(10818, [&](FilterForm& f) {
        // A range in the past: the begin date comes back, the end stays today.
        f.RptFilter->LoadScheme(*stocktest::Dict({{"BDate", Day(-10)}, {"EDate", Day(-8)}, {"BBranchNum", "02"}}));
        EXPECT_EQ(Shown(f.DtpBDate->Value(), "YYYY-MM-DD"), Day(-10));
        EXPECT_EQ(Shown(f.DtpEDate->Value(), "YYYY-MM-DD"), Day());
        EXPECT_EQ(f.txtItem(8)->Text(), "02");
        EXPECT_EQ(f.txtItem(9)->Text(), "");
        // A range that begins after today keeps its end.
        f.RptFilter->LoadScheme(*stocktest::Dict({{"BDate", Day(2)}, {"EDate", Day(9)}}));
        EXPECT_EQ(Shown(f.DtpEDate->Value(), "YYYY-MM-DD"), Day(9));
        // A reset puts the end back to today only.
        f.RptFilter->ApplyScheme("");
        EXPECT_EQ(Shown(f.DtpBDate->Value(), "YYYY-MM-DD"), Day(2));
        EXPECT_EQ(Shown(f.DtpEDate->Value(), "YYYY-MM-DD"), Day());
        f.DtpBDate->Value(Day(-4));
        ui::test::Type(*f.txtItem(9), "04");
        Press(f, "OK");
    });
    // The confirmed filter is the scheme the form opens with next time.
    ShowFilter(10818, [&](FilterForm& f) {
        EXPECT_EQ(Shown(f.DtpBDate->Value(), "YYYY-MM-DD"), Day(-4));
        EXPECT_EQ(f.txtItem(9)->Text(), "04");
        Press(f, "OK");
    }, false);
}

// ---------------------------------------------------------------- 10601

TEST_F(RetailForms, TransferMonitorFromLoadToOK) {
    session.AtBranch("02", session.BranchID("02"));   // nothing is hidden at a branch
    Variant app = ShowFilter(10601, [&](FilterForm& f) {
        ui::ComboBox& states = *f.Combo("cboGroup");
        ASSERT_EQ(states.ListCount(), 3);
        EXPECT_EQ(states.List(0), "全部");
        EXPECT_EQ(states.List(2), "已传输");
        EXPECT_EQ(states.ListIndex(), 0);
        EXPECT_EQ(f.DtpBDate->CustomFormat(), "yyyy-MM-dd HH:mm:ss");
        // Without a scheme the pickers show the dates stored with the form, not today.
        EXPECT_EQ(Shown(f.DtpBDate->Value()), "2008-08-08 00:00:00");
        EXPECT_EQ(Shown(f.DtpEDate->Value()), "2008-08-24 00:00:00");
        for (int i : {0, 1, 2, 3, 4, 5}) EXPECT_TRUE(f.txtItem(i)->Visible()) << i;
        struct Case { int index; int itemClass; const char* condition; };
        for (const Case& c : {Case{0, 5, " x2.FParentID=0 "}, Case{1, 5, " x2.FParentID=0 "},
                              Case{4, 5, " x2.FParentID=0 "}, Case{5, 5, " x2.FParentID=0 "},
                              Case{2, 4, "unchanged"}, Case{3, 4, "unchanged"}})
            EXPECT_EQ(Lookup(f, c.index), std::make_pair(c.itemClass, std::string(c.condition))) << c.index;
        f.DtpBDate->Value(DateValue(-30));
        f.DtpEDate->Value(DateValue(0, 23, 59));
        ui::test::Type(*f.txtItem(0), "02");
        ui::test::Type(*f.txtItem(1), "04");
        ui::test::Type(*f.txtItem(4), "03");
        ui::test::Type(*f.txtItem(5), "04");
        states.ListIndex(2);
        Press(f, "OK");
    });
    Variant filter = com::Get(app, "Filter");
    ASSERT_TRUE(filter.IsObject());
    EXPECT_EQ(Keys(filter), (stocktest::Strings{"BDate", "EDate", "BBranchNum", "EBranchNum", "BoutBranchNum",
                                                "EoutBranchNum", "BItemNumber", "EItemNumber", "disstatus", "OK"}));
    EXPECT_EQ(filter("BDate").Type(), vb::vbDate);   // the pickers' values themselves
    EXPECT_EQ(Shown(filter("EDate")), Day() + " 23:59:00");
    EXPECT_EQ(Str(filter("BoutBranchNum")), "03");
    EXPECT_EQ(filter("disstatus").ToLong(), 2);
    ExpectRuns(app, "10601 from its form");
}

TEST_F(RetailForms, ASavedStateTheListLacksLeavesItUnselected) {
    Variant app = ShowFilter(10601, [&](FilterForm& f) {
        ui::ComboBox& states = *f.Combo("cboGroup");
        f.RptFilter->LoadScheme(*stocktest::Dict({{"disstatus", 2}, {"BoutBranchNum", "03"}}));
        EXPECT_EQ(states.ListIndex(), 2);
        EXPECT_EQ(f.txtItem(4)->Text(), "03");
        f.RptFilter->LoadScheme(*stocktest::Dict({}));
        EXPECT_EQ(states.ListIndex(), 0);
        f.RptFilter->LoadScheme(*stocktest::Dict({{"disstatus", 7}}));
        EXPECT_EQ(states.ListIndex(), -1);
        // The user picks a state before the filter is confirmed.
        states.ListIndex(1);
        Press(f, "OK");
    });
    EXPECT_EQ(com::Get(app, "Filter")("disstatus").ToLong(), 1);
}

// ---------------------------------------------------------------- 10809

TEST_F(RetailForms, CashierDiscountsFromLoadToOKAtABranch) {
    session.AtBranch("02", session.BranchID("02"));
    Variant app = ShowFilter(10809, [&](FilterForm& f) {
        for (ui::Control* c : std::initializer_list<ui::Control*>{f.lbl(0), f.lblTo(0), f.Line2(2), f.txtItem(0),
                                                                   f.cmdItem(0), f.txtItem(1), f.cmdItem(1)})
            EXPECT_FALSE(c->Visible()) << c->Name();
        EXPECT_TRUE(f.txtItem(2)->Visible());
        EXPECT_EQ(Shown(f.DtpBDate->Value()), "2008-08-08 00:00:00");
        EXPECT_EQ(Shown(f.DtpEDate->Value()), "2008-08-24 00:00:00");
        ui::ComboBox& groups = *f.Combo("cboGroup");
        ASSERT_EQ(groups.ListCount(), 1);
        EXPECT_EQ(groups.List(0), "收银员");
        EXPECT_EQ(groups.ListIndex(), 0);
        struct Case { int index; int itemClass; };
        for (const Case& c : {Case{0, 5}, Case{2, 49}, Case{3, 49}, Case{4, 4}, Case{5, 4}, Case{6, 8}, Case{7, 713}})
            EXPECT_EQ(Lookup(f, c.index).first, c.itemClass) << c.index;
        // A scheme without SumOnly checks it; an unknown grouping selects none.
        f.Check("chkShowSumOnly")->Value(0);
        f.RptFilter->LoadScheme(*stocktest::Dict({{"GroupBy", 5}, {"BCashier", "0201"}, {"FSupNum", "01"}}));
        EXPECT_EQ(f.Check("chkShowSumOnly")->Value(), 1);
        EXPECT_EQ(groups.ListIndex(), -1);
        EXPECT_EQ(f.txtItem(2)->Text(), "0201");
        groups.ListIndex(0);
        ui::test::Click(*f.Check("chkShowSumOnly"));
        f.DtpBDate->Value(DateValue(-60));
        f.DtpEDate->Value(DateValue(0, 23, 59));
        ui::test::Type(*f.txtItem(6), "");
        Press(f, "OK");
    });
    Variant filter = com::Get(app, "Filter");
    ASSERT_TRUE(filter.IsObject());
    EXPECT_EQ(Keys(filter), (stocktest::Strings{"BDate", "EDate", "BBranchNum", "EBranchNum", "BCashier", "ECashier",
                                                "BItemNumber", "EItemNumber", "FSupNum", "BBrand", "GroupBy",
                                                "SumOnly", "OK"}));
    EXPECT_EQ(Str(filter("BBranchNum")), "02");
    EXPECT_EQ(Str(filter("EBranchNum")), "02");
    EXPECT_EQ(filter("GroupBy").Type(), vb::vbLong);
    EXPECT_EQ(filter("GroupBy").ToLong(), 1);
    EXPECT_EQ(filter("SumOnly").Type(), vb::vbInteger);
    EXPECT_EQ(filter("SumOnly").ToLong(), 0);
    ExpectRuns(app, "10809 from its form");
}

// ---------------------------------------------------------------- 10801

TEST_F(RetailForms, RetailFlowFromLoadToOKWithAMinuteRange) {
    Variant app = ShowFilter(10801, [&](FilterForm& f) {
        EXPECT_EQ(f.Caption(), "过滤");
        EXPECT_EQ(Shown(f.DtpBDate->Value()), Day() + " 00:00:00");
        // The reset the control raises first puts the end at the day's last minute.
        EXPECT_EQ(Shown(f.DtpEDate->Value()), Day() + " 23:59:00");
        struct Case { int index; int itemClass; const char* condition; };
        for (const Case& c : {Case{0, -1, "unchanged"}, Case{1, 4, "unchanged"}, Case{2, 4, "unchanged"},
                              Case{3, 49, "unchanged"}, Case{4, 622, "unchanged"}, Case{5, 47, "unchanged"},
                              Case{6, 50, "unchanged"}, Case{7, 713, "unchanged"}, Case{8, 5, " x2.FParentID=0 "},
                              Case{9, 5, " x2.FParentID=0 "}, Case{10, 5, " x2.FParentID<>0 "},
                              Case{11, 5, " x2.FParentID<>0 "}})
            EXPECT_EQ(Lookup(f, c.index), std::make_pair(c.itemClass, std::string(c.condition))) << c.index;
        f.DtpBDate->Value(Day(-2) + " 09:15:20");
        f.DtpEDate->Value(Day(-2) + " 09:15:20");
        ui::test::Type(*f.txtItem(8), "02");
        ui::test::Type(*f.txtItem(9), "04");
        ui::test::Type(*f.txtItem(10), "02001");
        ui::test::Type(*f.txtItem(11), "04001");
        Press(f, "OK");
    });
    Variant filter = com::Get(app, "Filter");
    ASSERT_TRUE(filter.IsObject());
    EXPECT_EQ(Keys(filter), (stocktest::Strings{"BDate", "EDate", "BLowNo", "BItemNumber", "EItemNumber",
                                                "BStockNum", "EStockNum", "BCashier", "BSaler", "BPos", "BMCNumber",
                                                "BBrand", "BBranchNum", "EBranchNum", "OK"}));
    // One minute: seconds 00 and 59.
    EXPECT_EQ(Str(filter("BDate")), Day(-2) + " 09:15:00");
    EXPECT_EQ(Str(filter("EDate")), Day(-2) + " 09:15:59");
    EXPECT_EQ(Str(filter("EStockNum")), "04001");
    ExpectRuns(app, "10801 from its form");
}

TEST_F(RetailForms, RetailFlowAtABranchAndItsSchemeReadBack) {
    session.AtBranch("04", session.BranchID("04"));
    ShowFilter(10801, [&](FilterForm& f) {
        for (ui::Control* c : std::initializer_list<ui::Control*>{f.lbl(0), f.Line2(2), f.txtItem(8), f.cmdItem(8),
                                                                   f.txtItem(9), f.cmdItem(9)})
            EXPECT_FALSE(c->Visible()) << c->Name();
        ui::test::Type(*f.txtItem(0), "0401");
        ui::test::Type(*f.txtItem(3), "0401");
        ui::test::Type(*f.txtItem(6), "VIP0000003");
        Press(f, "OK");
    });
    Variant app = ShowFilter(10801, [&](FilterForm& f) {
        EXPECT_EQ(f.txtItem(0)->Text(), "0401");
        EXPECT_EQ(f.txtItem(3)->Text(), "0401");
        EXPECT_EQ(f.txtItem(6)->Text(), "VIP0000003");
        EXPECT_EQ(f.txtItem(8)->Text(), "04");   // saved as the branch's own number
        Press(f, "OK");
    }, false);
    Variant filter = com::Get(app, "Filter");
    EXPECT_EQ(Str(filter("BBranchNum")), "04");
    EXPECT_EQ(Str(filter("EBranchNum")), "04");
    ExpectRuns(app, "10801 at a branch");
    EXPECT_EQ(stocktest::Columns(app)[0], "FID");
}

}  // namespace
