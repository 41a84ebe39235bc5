// The filter forms of the movement, price, profit and business reports,
// driven offscreen from Load to OK through the component's Application: the
// keys they write, their combos and options, their look-ups, schemes read
// back (saved end dates included) and the branch range at a branch.
#include <gtest/gtest.h>

#include <QPushButton>

#include <functional>

#include "platform/ado/sqlsafe.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/comctl.h"
#include "platform/ui/filterscheme/reportfilter.h"
#include "platform/ui/interaction.h"
#include "platform/ui/small/smallcontrols.h"
#include "platform/ui/tests/harness.h"
#include "platform/vb/dates.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"
#include "platform/win/settings.h"
#include "report_framework/rptfunctions.h"
#include "reports/stock/stockreports.h"
#include "reports/stock/tests/fixture.h"
#include "reports/stock/tests/helpers.h"
#include "stock_data/tests/stockfixture.h"

using com::Variant;
using stockrpt::StockFilterForm;
using namespace stocktest;

namespace {

std::string Shown(const ui::DTPicker& p) { return vb::Format(p.Value(), "YYYY-MM-DD"); }
std::string Str(const Variant& v) { return v.Str("<null>"); }

void Press(StockFilterForm& f, const char* button) {
    ui::test::Click(f.TEVRptFilter->widget()->findChild<QPushButton*>(button));
}

// Shows the report's filter form through a new Application; the action is the user's.
template <class F>
Variant ShowFilter(int id, std::function<void(F&)> action) {
    return stocktest::ShowFilterOf<F>(stocktest::NewApp, id, std::move(action), true);
}

// The item class and condition the form's look-up gives for a text box
// (-1 and "unchanged" when it leaves them).
std::pair<int, std::string> Lookup(StockFilterForm& f, int index) {
    int itemClass = -1;
    std::string condition = "unchanged";
    Variant extra;
    f.TEVRptFilter->GetLookupInfo(f.txtItem(index), itemClass, condition, extra);
    return {itemClass, condition};
}

// Saves the form's filter as a scheme, resets the form and reads the scheme back.
void SaveResetLoad(StockFilterForm& f) {
    f.TEVRptFilter->SaveSchemeAs("test");
    f.TEVRptFilter->ApplyScheme("");
    f.TEVRptFilter->ApplyScheme("test");
}

class BusinessForms : public stocktest::SessionTest {
protected:
    void SetUp() override { stocktest::ForgetSchemes({10412, 10413, 10415, 10416, 10418, 10419, 10420, 10421}); }
};

}  // namespace

// ---------------------------------------------------------------- every range form

// Each range form's date captions, and its saved end date coming back only
// when the saved range begins after today (midnight days as the pickers hold
// them, and a begin later today).
TEST_F(BusinessForms, EachRangeFormShowsItsOwnCaptionsAndKeepsTheEndOfABegunRange) {
    struct Case { int id; const char* caption; const char* until; };
    const Case cases[] = {
        {10412, "起始日期", "截至日期"}, {10413, "起始日期", "截至日期"}, {10416, "日    期", nullptr},
        {10419, "起始日期", "截至日期"}, {10421, "起始日期", nullptr},
    };
    for (const Case& c : cases) {
        ShowFilter<StockFilterForm>(c.id, [&](StockFilterForm& f) {
            const std::string form = f.Name();
            // Label2 in the condition frame is a note, not the end date's caption.
            const ui::Label* until = f.Label2 && f.Label2->Container() == f.frmDate.get() ? f.Label2.get() : nullptr;
            ExpectDateCaptions(form, f.Label1.get(), until, f.linUntil.get(), *f.DtpBDate, *f.DtpEDate, c.caption,
                               c.until);
            ExpectEndDates(
                form, *f.DtpBDate, *f.DtpEDate, [&](trellis::Dictionary& d) { f.TEVRptFilter->SaveScheme(d); },
                [&](trellis::Dictionary& d) { f.TEVRptFilter->LoadScheme(d); },
                [](RangeStart start) { return start == RangeStart::Tomorrow; });
            Press(f, "Cancel");
        });
    }
}

// ---------------------------------------------------------------- 10412 and 10413

TEST_F(BusinessForms, SummaryFormFromLoadToOK) {
    Variant app = ShowFilter<stockrpt::frmFilter10412>(10412, [&](stockrpt::frmFilter10412& f) {
        EXPECT_EQ(Shown(*f.DtpBDate), Day());
        EXPECT_EQ(Shown(*f.DtpEDate), Day());
        EXPECT_EQ(f.lbl(0)->Caption(), "分    店");
        EXPECT_EQ(f.lbl(3)->Caption(), "条 形 码");
        EXPECT_FALSE(f.cmdItem.Exists(6));
        Strings levels;
        for (int i = 0; i < f.cboLevelBase->ListCount(); ++i) levels.push_back(f.cboLevelBase->List(i));
        EXPECT_EQ(levels, (Strings{"商品", "仓库", "供应商", "商品类别"}));
        EXPECT_EQ(f.cboLevelBase->ListIndex(), 0);
        EXPECT_FALSE(f.intDisLevel->Enabled());

        f.DtpBDate->Value(Day(-30));
        const char* texts[] = {"01", "04", "0101", "0299", "01001", "04002", " 6901 "};
        for (int i = 0; i < 7; ++i) ui::test::Type(*f.txtItem(i), texts[i]);
        ui::test::Click(*f.Switch("chkUnDisZeroBal"));
        ui::test::Click(*f.Switch("ChkUnIncludeDIDB"));
        ui::test::Click(*f.Switch("chkDisSumOnly"));
        // The goods class: the display level becomes the user's.
        f.cboLevelBase->ListIndex(3);
        EXPECT_TRUE(f.intDisLevel->Enabled());
        EXPECT_EQ(f.intDisLevel->Max(), rpt::GetMaxItemLevel(4));
        f.intDisLevel->Value(2);
        ui::test::Screenshot(f, "frmFilter10412");
        Press(f, "OK");
    });
    Variant result = com::Get(app, "Result");
    ASSERT_TRUE(result("OK").ToBool());
    EXPECT_TRUE(result("OpenNew").ToBool());   // the level base changes the columns
    Variant filter = com::Get(app, "Filter");
    EXPECT_EQ(Keys(filter), (Strings{"BDate", "EDate", "BBranchNumber", "EBranchNumber", "BItemNumber", "EItemNumber",
                                     "BStock", "eStock", "BarCode", "UnDisZeroBal", "UnDisZeroAmt", "UnIncludeIO",
                                     "UnIncludeDIDB", "DisSumOnly", "LevelBase", "DisLevel", "ISBranch", "OK",
                                     "OpenNew"}));
    EXPECT_EQ(Str(filter("BDate")), Day(-30));
    EXPECT_EQ(Str(filter("EDate")), Day());
    EXPECT_EQ(Str(filter("BarCode")), "6901");
    EXPECT_EQ(Str(filter("EStock")), "04002");
    EXPECT_EQ(filter("UnDisZeroBal").Type(), vb::vbInteger);
    EXPECT_EQ(filter("UnDisZeroBal").ToLong(), 1);
    EXPECT_EQ(filter("UnDisZeroAmt").ToLong(), 0);
    EXPECT_EQ(filter("UnIncludeDIDB").ToLong(), 1);
    EXPECT_EQ(filter("LevelBase").Type(), vb::vbLong);
    EXPECT_EQ(filter("LevelBase").ToLong(), 4);
    EXPECT_EQ(filter("DisLevel").Type(), vb::vbString);
    EXPECT_EQ(Str(filter("DisLevel")), "2");
    EXPECT_EQ(filter("ISBranch").Type(), vb::vbInteger);
    EXPECT_EQ(filter("ISBranch").ToLong(), 0);

    // The filter runs.
    com::Call(app, "GetReportData");
    ASSERT_TRUE(com::Get(app, "Result")("OK").ToBool()) << Str(com::Get(app, "Result")("Error"));
    EXPECT_EQ(Columns(app, "FColCaption")[0], "类别级次2$");
    ExpectHeaderInRs(app, "10412 from its form");
    ExpectNothingLoaded();
}

TEST_F(BusinessForms, SummaryFormReadsItsSchemeBack) {
    Variant app = ShowFilter<stockrpt::frmFilter10412>(10412, [&](stockrpt::frmFilter10412& f) {
        f.DtpBDate->Value(Day(-60));
        f.DtpEDate->Value(Day(-30));
        ui::test::Type(*f.txtItem(5), "02002");
        ui::test::Click(*f.Switch("CHKUnIncludeIO"));
        f.cboLevelBase->ListIndex(3);
        f.intDisLevel->Value(2);
        SaveResetLoad(f);
        // A saved range that has begun runs to the end date on the form:
        // today, after the reset.
        EXPECT_EQ(Shown(*f.DtpBDate), Day(-60));
        EXPECT_EQ(Shown(*f.DtpEDate), Day());
        EXPECT_EQ(f.txtItem(5)->Text(), "02002");   // written "eStock", read "EStock"
        EXPECT_EQ(f.Switch("CHKUnIncludeIO")->Value(), 1);
        EXPECT_EQ(f.cboLevelBase->ListIndex(), 3);
        EXPECT_TRUE(f.intDisLevel->Enabled());
        EXPECT_EQ(f.intDisLevel->Value(), 2);

        // A reset puts only the dates to today.
        f.TEVRptFilter->ApplyScheme("");
        EXPECT_EQ(Shown(*f.DtpBDate), Day());
        EXPECT_EQ(Shown(*f.DtpEDate), Day());
        EXPECT_EQ(f.txtItem(5)->Text(), "02002");
        EXPECT_EQ(f.Switch("CHKUnIncludeIO")->Value(), 1);

        // Without the keys: goods as level base, level 1.
        auto scheme = Dict({{"BDate", Day(-60)}});
        f.TEVRptFilter->LoadScheme(*scheme);
        EXPECT_EQ(f.cboLevelBase->ListIndex(), 0);
        EXPECT_FALSE(f.intDisLevel->Enabled());
        EXPECT_EQ(f.intDisLevel->Value(), 1);
        Press(f, "OK");
    });
    // Reading a scheme back is no layout change.
    EXPECT_FALSE(com::Get(app, "Result")("OpenNew").ToBool());
}

TEST_F(BusinessForms, DetailFormFromLoadToOK) {
    Variant app = ShowFilter<stockrpt::frmFilter10413>(10413, [&](stockrpt::frmFilter10413& f) {
        EXPECT_EQ(f.cboLevelBase, nullptr);
        EXPECT_EQ(f.Switch("chkDisSumOnly"), nullptr);
        EXPECT_EQ(f.Frame3->Name(), "Frame1");
        EXPECT_EQ(f.Switch("ChkUnIncludeDIDB")->Caption(), "不包含配送单和店间调拨单");
        f.DtpBDate->Value(Day(-10));
        ui::test::Type(*f.txtItem(2), "0101");
        ui::test::Type(*f.txtItem(3), "0101");
        ui::test::Click(*f.Switch("chkUnDisZeroAmt"));
        ui::test::Screenshot(f, "frmFilter10413");
        Press(f, "OK");
    });
    Variant result = com::Get(app, "Result");
    ASSERT_TRUE(result("OK").ToBool());
    EXPECT_FALSE(result("OpenNew").ToBool());
    Variant filter = com::Get(app, "Filter");
    EXPECT_EQ(Keys(filter), (Strings{"BDate", "EDate", "BBranchNumber", "EBranchNumber", "BItemNumber", "EItemNumber",
                                     "BStock", "eStock", "BarCode", "UnDisZeroBal", "UnDisZeroAmt", "UnIncludeIO",
                                     "UnIncludeDIDB", "ISBranch", "OK"}));
    EXPECT_EQ(filter("UnDisZeroAmt").ToLong(), 1);
    com::Call(app, "GetReportData");
    ASSERT_TRUE(com::Get(app, "Result")("OK").ToBool()) << Str(com::Get(app, "Result")("Error"));
    ExpectHeaderInRs(app, "10413 from its form");
}

TEST_F(BusinessForms, MovementFormsAtABranchKeepTheOwnBranch) {
    const std::string own = BranchID("02");
    session.AtBranch("02", own);
    for (int id : {10412, 10413}) {
        Variant app = ShowFilter<StockFilterForm>(id, [&](StockFilterForm& f) {
            for (ui::Control* c : std::initializer_list<ui::Control*>{f.lbl(0), f.txtItem(0), f.txtItem(1),
                                                                       f.cmdItem(0), f.cmdItem(1), f.Line2(1)})
                EXPECT_FALSE(c->Visible()) << id << " " << c->Name();
            EXPECT_EQ(f.txtItem(0)->Text(), "02");
            EXPECT_EQ(f.txtItem(1)->Text(), "02");
            // The own warehouses in the warehouse look-up.
            EXPECT_EQ(Lookup(f, 4), std::make_pair(5, "x2.FParentID= " + own));
            // A scheme saved elsewhere does not widen the range.
            auto scheme = Dict({{"BBranchNumber", "01"}, {"EBranchNumber", "04"}, {"BItemNumber", "0101"}});
            f.TEVRptFilter->LoadScheme(*scheme);
            EXPECT_EQ(f.txtItem(0)->Text(), "02");
            EXPECT_EQ(f.txtItem(2)->Text(), "0101");
            f.txtItem(1)->Text("04");   // even what the hidden box came to hold
            Press(f, "OK");
        });
        Variant filter = com::Get(app, "Filter");
        EXPECT_EQ(Str(filter("BBranchNumber")), "02") << id;
        EXPECT_EQ(Str(filter("EBranchNumber")), "02") << id;
        EXPECT_EQ(filter("ISBranch").ToLong(), 1) << id;
        // The list holds the own branch alone.
        com::Call(app, "GetReportData");
        ASSERT_TRUE(com::Get(app, "Result")("OK").ToBool()) << id << Str(com::Get(app, "Result")("Error"));
        EXPECT_EQ(com::Get(com::Get(app, "RsItem"), "RecordCount").ToLong(), 1);
        EXPECT_EQ(Str(com::Get(app, "Property")("TitleBranchName")), "分店：人民路店");
    }
    ExpectNothingLoaded();
}

TEST_F(BusinessForms, LookupsOfTheFormsAtHeadOffice) {
    using Expected = std::vector<std::pair<int, std::pair<int, std::string>>>;
    const std::pair<int, std::string> unchanged{-1, "unchanged"}, branches{5, " x2.FParentID=0 "},
        goods{4, "unchanged"}, warehouses{5, " x2.FParentID>0 "};
    const struct Case {
        int id;
        Expected lookups;
    } cases[] = {
        {10412, {{0, branches}, {1, branches}, {2, goods}, {3, goods}, {4, warehouses}, {5, warehouses}, {6, unchanged}}},
        {10413, {{0, branches}, {1, branches}, {2, goods}, {3, goods}, {4, warehouses}, {5, warehouses}, {6, unchanged}}},
        {10415, {{0, branches}, {1, branches}, {2, goods}, {3, goods}, {6, unchanged}}},
        {10416, {{8, branches}, {9, branches}, {2, unchanged}}},
        {10418, {{0, {4, ""}}, {1, {4, ""}}, {2, {8, ""}}, {3, {8, ""}}, {4, {713, ""}}}},
        {10419, {{0, branches}, {1, branches}}},
        {10420, {{0, branches}, {1, branches}, {2, goods}, {3, goods}, {4, warehouses}, {5, warehouses},
                 {6, {8, "unchanged"}}, {7, {713, "unchanged"}}}},
        {10421, {{0, branches}, {1, branches}, {2, {4, ""}}, {3, {4, ""}}}},
    };
    for (const Case& c : cases) {
        ShowFilter<StockFilterForm>(c.id, [&](StockFilterForm& f) {
            for (const auto& [index, expected] : c.lookups) EXPECT_EQ(Lookup(f, index), expected) << c.id << " " << index;
            Press(f, "Cancel");
        });
    }
}

// ---------------------------------------------------------------- 10415 and 10420

TEST_F(BusinessForms, PriceFormWritesItsFiveKeys) {
    Variant app = ShowFilter<StockFilterForm>(10415, [&](StockFilterForm& f) {
        EXPECT_EQ(f.DtpBDate, nullptr);
        EXPECT_FALSE(f.txtItem.Exists(4));
        EXPECT_EQ(f.lbl(2)->Caption(), "条 形 码");
        ui::test::Type(*f.txtItem(0), "02");
        ui::test::Type(*f.txtItem(1), "03");
        ui::test::Type(*f.txtItem(6), "6901234");
        ui::test::Screenshot(f, "frmFilter10415");
        Press(f, "OK");
    });
    Variant filter = com::Get(app, "Filter");
    EXPECT_EQ(Keys(filter), (Strings{"BBranchNumber", "EBranchNumber", "BItemNumber", "EItemNumber", "BarCode", "OK"}));
    EXPECT_EQ(Str(filter("BarCode")), "6901234");
    com::Call(app, "GetReportData");
    ASSERT_TRUE(com::Get(app, "Result")("OK").ToBool()) << Str(com::Get(app, "Result")("Error"));
    ExpectHeaderInRs(app, "10415 from its form");

    // At a branch the range is the branch itself, whatever a scheme holds.
    session.AtBranch("03", BranchID("03"));
    app = ShowFilter<StockFilterForm>(10415, [&](StockFilterForm& f) {
        EXPECT_FALSE(f.txtItem(0)->Visible());
        EXPECT_FALSE(f.lbl(0)->Visible());
        auto scheme = Dict({{"BBranchNumber", ""}, {"EBranchNumber", ""}, {"BarCode", "69"}});
        f.TEVRptFilter->LoadScheme(*scheme);
        EXPECT_EQ(f.txtItem(6)->Text(), "69");
        Press(f, "OK");
    });
    filter = com::Get(app, "Filter");
    EXPECT_EQ(Str(filter("BBranchNumber")), "03");
    EXPECT_EQ(Str(filter("EBranchNumber")), "03");
}

TEST_F(BusinessForms, OverstockFormChoosesWhichGoods) {
    struct Case {
        const char* option;
        int show;
    } cases[] = {{nullptr, 0}, {"OpShortage", 1}, {"OpStorage", 2}};
    for (const Case& c : cases) {
        Variant app = ShowFilter<stockrpt::frmFilter10420>(10420, [&](stockrpt::frmFilter10420& f) {
            EXPECT_TRUE(f.OpAll->Value());
            EXPECT_EQ(f.OpAll->Caption(), "显示全部");
            if (c.option) ui::test::Click(*f.FindControl(c.option));
            ui::test::Type(*f.txtItem(6), "S001");
            ui::test::Type(*f.txtItem(7), "B01");
            ui::test::Screenshot(f, "frmFilter10420");
            Press(f, "OK");
        });
        Variant filter = com::Get(app, "Filter");
        EXPECT_EQ(Keys(filter), (Strings{"BBranchNumber", "EBranchNumber", "BItemNumber", "EItemNumber", "BStock",
                                         "eStock", "SupNum", "Brand", "Show", "OK"}));
        EXPECT_EQ(filter("Show").Type(), vb::vbInteger);
        EXPECT_EQ(filter("Show").ToLong(), c.show);
        EXPECT_EQ(Str(filter("SupNum")), "S001");
        EXPECT_EQ(Str(filter("Brand")), "B01");
    }
    ShowFilter<stockrpt::frmFilter10420>(10420, [&](stockrpt::frmFilter10420& f) {
        // A scheme's choice comes back; none, or an unknown one, leaves the buttons.
        f.TEVRptFilter->LoadScheme(*Dict({{"Show", 2}, {"EStock", "01002"}}));
        EXPECT_TRUE(f.OpStorage->Value());
        EXPECT_EQ(f.txtItem(5)->Text(), "01002");
        f.TEVRptFilter->LoadScheme(*Dict({{"Show", 3}}));
        EXPECT_TRUE(f.OpStorage->Value());
        f.TEVRptFilter->LoadScheme(*Dict({}));
        EXPECT_TRUE(f.OpStorage->Value());
        // A reset changes nothing.
        f.TEVRptFilter->ApplyScheme("");
        EXPECT_TRUE(f.OpStorage->Value());
        Press(f, "Cancel");
    });
    session.AtBranch("04", "12");
    Variant app = ShowFilter<stockrpt::frmFilter10420>(10420, [&](stockrpt::frmFilter10420& f) {
        EXPECT_EQ(Lookup(f, 4), std::make_pair(5, std::string("x2.FParentID= 12")));
        EXPECT_FALSE(f.txtItem(1)->Visible());
        Press(f, "OK");
    });
    EXPECT_EQ(Str(com::Get(app, "Filter")("BBranchNumber")), "04");
}

// ---------------------------------------------------------------- 10416

TEST_F(BusinessForms, ProfitFormFromLoadToOK) {
    session.AtBranch("02", BranchID("02"));
    Variant app = ShowFilter<stockrpt::frmFilter10416>(10416, [&](stockrpt::frmFilter10416& f) {
        EXPECT_EQ(f.frmDate->Name(), "fraPeriod");
        EXPECT_EQ(f.frmCondition->Name(), "fraItem");
        EXPECT_EQ(Shown(*f.DtpBDate), Day());
        EXPECT_EQ(f.cboInClude->ListCount(), 3);
        EXPECT_EQ(f.cboInClude->List(f.cboInClude->ListIndex()), "全部");
        // At a branch the branch range is the user's, empty and shown.
        EXPECT_TRUE(f.txtItem(8)->Visible());
        EXPECT_EQ(f.txtItem(8)->Text(), "");
        f.DtpBDate->Value(Day(-60));
        f.DtpEDate->Value(Day(-30));
        ui::test::Type(*f.txtItem(2), "XS");
        ui::test::Type(*f.txtItem(8), "01");
        ui::test::Type(*f.txtItem(9), "03");
        f.cboInClude->ListIndex(2);
        SaveResetLoad(f);
        EXPECT_EQ(Shown(*f.DtpEDate), Day());   // the range has begun
        EXPECT_EQ(f.cboInClude->ListIndex(), 2);
        // A reset: today and "全部"; the boxes keep their text.
        f.TEVRptFilter->ApplyScheme("");
        EXPECT_EQ(Shown(*f.DtpBDate), Day());
        EXPECT_EQ(Shown(*f.DtpEDate), Day());
        EXPECT_EQ(f.cboInClude->ListIndex(), 0);
        EXPECT_EQ(f.txtItem(2)->Text(), "XS");
        // A scheme without the key: wholesale.
        f.TEVRptFilter->LoadScheme(*Dict({}));
        EXPECT_EQ(f.cboInClude->List(f.cboInClude->ListIndex()), "批发");
        f.DtpBDate->Value(Day(-30));
        ui::test::Screenshot(f, "frmFilter10416");
        Press(f, "OK");
    });
    Variant filter = com::Get(app, "Filter");
    EXPECT_EQ(Keys(filter), (Strings{"BDate", "EDate", "BillNo", "InCludeData", "BBranchNum", "EBranchNum", "OK",
                                     "OpenNew"}));
    EXPECT_EQ(filter("InCludeData").Type(), vb::vbLong);
    EXPECT_EQ(filter("InCludeData").ToLong(), 1);
    EXPECT_FALSE(filter("OpenNew").ToBool());
    com::Call(app, "GetReportData");
    ASSERT_TRUE(com::Get(app, "Result")("OK").ToBool()) << Str(com::Get(app, "Result")("Error"));
    ExpectHeaderInRs(app, "10416 from its form");
}

// ---------------------------------------------------------------- 10418

TEST_F(BusinessForms, SlowMovingFormWritesTheAnalysis) {
    Variant app = ShowFilter<stockrpt::frmFilter10418>(10418, [&](stockrpt::frmFilter10418& f) {
        EXPECT_TRUE(f.optSale->Value());
        EXPECT_EQ(f.SaleDay->Text(), "30");
        EXPECT_EQ(f.SaleCount->Text(), "1.00");
        EXPECT_EQ(f.SaleCount->Caption(), "天，销量小于等于");
        ui::test::Type(*f.txtItem(0), "0101");
        ui::test::Type(*f.txtItem(4), "B01");
        ui::test::Screenshot(f, "frmFilter10418");
        Press(f, "OK");
    });
    Variant filter = com::Get(app, "Filter");
    EXPECT_EQ(Keys(filter), (Strings{"BItemNum", "EItemNum", "BSupplyNum", "ESupplyNum", "BrandNum", "GoodsType",
                                     "DayCount", "BDate", "EDate", "SaleCount", "OK"}));
    EXPECT_EQ(filter("GoodsType").Type(), vb::vbInteger);
    EXPECT_EQ(filter("GoodsType").ToLong(), 1);
    EXPECT_EQ(filter("DayCount").Type(), vb::vbDouble);
    EXPECT_EQ(filter("DayCount").ToDouble(), 30);
    EXPECT_EQ(Str(filter("BDate")), Day(-30));
    EXPECT_EQ(Str(filter("EDate")), Day());
    EXPECT_EQ(filter("SaleCount").Type(), vb::vbDouble);
    EXPECT_EQ(filter("SaleCount").ToDouble(), 1);
    com::Call(app, "GetReportData");
    ASSERT_TRUE(com::Get(app, "Result")("OK").ToBool()) << Str(com::Get(app, "Result")("Error"));
    EXPECT_EQ(Columns(app).size(), 23u);

    app = ShowFilter<stockrpt::frmFilter10418>(10418, [&](stockrpt::frmFilter10418& f) {
        ui::test::Click(*f.optPur);
        f.PurDay->Text("15");
        f.SaleCount->Text("2.5");
        Press(f, "OK");
    });
    filter = com::Get(app, "Filter");
    EXPECT_EQ(filter("GoodsType").ToLong(), 0);
    EXPECT_EQ(filter("DayCount").ToDouble(), 15);
    EXPECT_EQ(Str(filter("BDate")), Day(-15));
    EXPECT_EQ(filter("SaleCount").ToDouble(), 2.5);   // sent in both analyses
    com::Call(app, "GetReportData");
    ASSERT_TRUE(com::Get(app, "Result")("OK").ToBool()) << Str(com::Get(app, "Result")("Error"));
    EXPECT_EQ(Columns(app).size(), 19u);
}

TEST_F(BusinessForms, SlowMovingFormReadsItsSchemes) {
    ShowFilter<stockrpt::frmFilter10418>(10418, [&](stockrpt::frmFilter10418& f) {
        f.TEVRptFilter->LoadScheme(*Dict({{"GoodsType", 0}, {"DayCount", 45.0}, {"BItemNum", "0101"}}));
        EXPECT_TRUE(f.optPur->Value());
        EXPECT_EQ(f.PurDay->Text(), "45");
        EXPECT_EQ(f.SaleDay->Text(), "30");
        EXPECT_EQ(f.txtItem(0)->Text(), "0101");
        // An empty scheme: the slow-moving analysis over 30 days.
        f.SaleDay->Text("60");
        f.SaleCount->Text("3");
        f.TEVRptFilter->LoadScheme(*Dict({}));
        EXPECT_TRUE(f.optSale->Value());
        EXPECT_EQ(f.SaleDay->Text(), "30");
        EXPECT_EQ(f.PurDay->Text(), "15");
        EXPECT_EQ(f.SaleCount->Text(), "1.00");
        EXPECT_EQ(f.txtItem(0)->Text(), "");
        // A value that cannot be set leaves its control and goes on.
        f.TEVRptFilter->LoadScheme(*Dict({{"DayCount", "viele"}, {"SaleCount", "2"}}));
        EXPECT_EQ(f.SaleDay->Text(), "30");
        EXPECT_EQ(f.SaleCount->Text(), "2.00");
        // A reset leaves every control as it was.
        f.TEVRptFilter->ApplyScheme("");
        EXPECT_EQ(f.SaleCount->Text(), "2.00");
        Press(f, "Cancel");
    });
}

// ---------------------------------------------------------------- 10419 and 10421

TEST_F(BusinessForms, DailyOverviewFormFromLoadToOK) {
    const std::string periodStart = vb::Format(Variant(rpt::GetPeriodStartDate()), "YYYY-MM-DD");
    Variant app = ShowFilter<StockFilterForm>(10419, [&](StockFilterForm& f) {
        // A new form shows the inventory period from its start; the control's
        // reset when it opens puts today in both.
        EXPECT_EQ(f.Switch("chkOtherInOut")->Value(), 1);
        EXPECT_EQ(f.Frame3->Name(), "Frame1");
        f.DtpBDate->Value(Day(-60));
        f.DtpEDate->Value(Day(-30));
        ui::test::Click(*f.Switch("chkOtherInOut"));
        ui::test::Click(*f.Switch("chkSumOnly"));
        SaveResetLoad(f);
        EXPECT_EQ(Shown(*f.DtpBDate), Day(-60));
        EXPECT_EQ(Shown(*f.DtpEDate), Day());   // the range has begun
        EXPECT_EQ(f.Switch("chkOtherInOut")->Value(), 0);
        // Without the key, other receipts and issues are shown.
        f.TEVRptFilter->LoadScheme(*Dict({}));
        EXPECT_EQ(f.Switch("chkOtherInOut")->Value(), 1);
        EXPECT_EQ(f.Switch("chkSumOnly")->Value(), 0);
        ui::test::Screenshot(f, "frmFilter10419");
        Press(f, "OK");
    });
    Variant filter = com::Get(app, "Filter");
    EXPECT_EQ(Keys(filter), (Strings{"BBranchNumber", "EBranchNumber", "BDate", "EDate", "OtherInOut", "SumOnly", "OK"}));
    EXPECT_EQ(filter("OtherInOut").Type(), vb::vbInteger);
    EXPECT_EQ(filter("OtherInOut").ToLong(), 1);
    com::Call(app, "GetReportData");
    ASSERT_TRUE(com::Get(app, "Result")("OK").ToBool()) << Str(com::Get(app, "Result")("Error"));
    EXPECT_EQ(Columns(app).size(), 16u);

    // The begin date of a new form: the period's start.
    auto form = com::New<stockrpt::frmFilter10419>();
    form->Load();
    EXPECT_EQ(Shown(*form->DtpBDate), periodStart);
    EXPECT_EQ(Shown(*form->DtpEDate), Day());
    form->Unload();

    // At a branch the branch frame goes and the switches take its place.
    session.AtBranch("02", BranchID("02"));
    app = ShowFilter<StockFilterForm>(10419, [&](StockFilterForm& f) {
        EXPECT_FALSE(f.frmCondition->Visible());
        EXPECT_EQ(f.Frame3->Top(), f.frmCondition->Top());
        ui::test::Screenshot(f, "frmFilter10419-branch");
        f.TEVRptFilter->LoadScheme(*Dict({{"BBranchNumber", ""}, {"EBranchNumber", "04"}}));
        Press(f, "OK");
    });
    filter = com::Get(app, "Filter");
    EXPECT_EQ(Str(filter("BBranchNumber")), "02");
    EXPECT_EQ(Str(filter("EBranchNumber")), "02");
}

TEST_F(BusinessForms, GoodsDailyFormFromLoadToOK) {
    Variant app = ShowFilter<stockrpt::frmFilter10421>(10421, [&](stockrpt::frmFilter10421& f) {
        EXPECT_EQ(f.cboGroupBy->ListCount(), 2);
        EXPECT_EQ(f.cboGroupBy->List(f.cboGroupBy->ListIndex()), "商品");
        EXPECT_EQ(f.lbl(1)->Caption(), "商品编码");
        // The left goods box is txtItem 3.
        EXPECT_LT(f.txtItem(3)->Left(), f.txtItem(2)->Left());
        ui::test::Type(*f.txtItem(3), "0101");
        ui::test::Type(*f.txtItem(2), "0199");
        f.cboGroupBy->ListIndex(1);
        ui::test::Click(*f.chkSumOnly);
        f.DtpBDate->Value(Day(-60));
        f.DtpEDate->Value(Day(-30));
        SaveResetLoad(f);
        EXPECT_EQ(Shown(*f.DtpEDate), Day());   // the range has begun
        EXPECT_EQ(f.txtItem(3)->Text(), "0101");
        EXPECT_EQ(f.cboGroupBy->ListIndex(), 1);
        f.DtpBDate->Value(Day(-7));
        f.DtpEDate->Value(Day());
        ui::test::Screenshot(f, "frmFilter10421");
        Press(f, "OK");
    });
    Variant filter = com::Get(app, "Filter");
    EXPECT_EQ(Keys(filter), (Strings{"BBranchNumber", "EBranchNumber", "BItemNum", "EItemNum", "BDate", "EDate",
                                     "GroupBy", "SumOnly", "OK"}));
    EXPECT_EQ(Str(filter("BItemNum")), "0101");
    EXPECT_EQ(Str(filter("EItemNum")), "0199");
    EXPECT_EQ(filter("GroupBy").Type(), vb::vbLong);
    EXPECT_EQ(filter("GroupBy").ToLong(), 1);
    EXPECT_EQ(filter("SumOnly").ToLong(), 1);
    com::Call(app, "GetReportData");
    ASSERT_TRUE(com::Get(app, "Result")("OK").ToBool()) << Str(com::Get(app, "Result")("Error"));
    EXPECT_EQ(Columns(app)[0], "FBranchNO");

    // At a branch: goods only; a scheme grouped by branch selects nothing and
    // leaves the key out.
    session.AtBranch("02", BranchID("02"));
    app = ShowFilter<stockrpt::frmFilter10421>(10421, [&](stockrpt::frmFilter10421& f) {
        EXPECT_EQ(f.cboGroupBy->ListCount(), 1);
        EXPECT_FALSE(f.txtItem(0)->Visible());
        EXPECT_TRUE(f.txtItem(3)->Visible());
        f.TEVRptFilter->LoadScheme(*Dict({{"GroupBy", 1}, {"BBranchNumber", "01"}}));
        EXPECT_EQ(f.cboGroupBy->ListIndex(), -1);
        Press(f, "OK");
    });
    filter = com::Get(app, "Filter");
    EXPECT_FALSE(com::Call(filter, "Exists", "GroupBy").ToBool());
    EXPECT_EQ(Str(filter("BBranchNumber")), "02");
    com::Call(app, "GetReportData");
    ASSERT_TRUE(com::Get(app, "Result")("OK").ToBool()) << Str(com::Get(app, "Result")("Error"));
    EXPECT_EQ(Columns(app).size(), 15u);
    ExpectNothingLoaded();
}

// Each form with a date range restores a saved end date only while the
// saved range has not begun: 03-01..03-31 loaded on 04-15 ends on 04-15,
// loaded on 02-20 it ends on 03-31 (here: a month ago, and a month ahead).
TEST_F(BusinessForms, EachRangeFormRestoresTheEndDateOnlyBeforeTheRangeBegins) {
    const std::string pastBegin = Day(-45), pastEnd = Day(-15), nextBegin = Day(15), nextEnd = Day(45);
    auto check = [&](StockFilterForm& f) {
        f.DtpBDate->Value(pastBegin);
        f.DtpEDate->Value(pastEnd);
        SaveResetLoad(f);
        EXPECT_EQ(Shown(*f.DtpBDate) + ".." + Shown(*f.DtpEDate), pastBegin + ".." + Day());
        f.DtpBDate->Value(nextBegin);
        f.DtpEDate->Value(nextEnd);
        SaveResetLoad(f);
        EXPECT_EQ(Shown(*f.DtpBDate) + ".." + Shown(*f.DtpEDate), nextBegin + ".." + nextEnd);
        Press(f, "Cancel");
    };
    for (int id : {10412, 10413, 10416, 10419, 10421}) {
        SCOPED_TRACE(id);
        ShowFilter<StockFilterForm>(id, [&](StockFilterForm& f) { check(f); });
        ExpectNothingLoaded();
    }
}
