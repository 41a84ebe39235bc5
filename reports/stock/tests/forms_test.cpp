// The stock filter forms, driven offscreen as the user drives them: shown by
// the component's Application, filled, confirmed; the keys they write, the
// way their controls depend on each other, their look-ups, schemes read
// back, and the branch range at a branch.
#include <gtest/gtest.h>

#include <QPushButton>

#include <functional>

#include "platform/ado/sqlsafe.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/comctl.h"
#include "platform/ui/filterscheme/lookup.h"
#include "platform/ui/filterscheme/reportfilter.h"
#include "platform/ui/interaction.h"
#include "platform/ui/small/smallcontrols.h"
#include "platform/ui/tests/harness.h"
#include "platform/vb/dates.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"
#include "platform/win/settings.h"
#include "reports/stock/stockreports.h"
#include "reports/stock/tests/fixture.h"
#include "reports/stock/tests/helpers.h"
#include "stock_data/tests/stockfixture.h"

using com::Variant;
using stockrpt::StockFilterForm;
using namespace stocktest;

namespace {

using Action = std::function<void(StockFilterForm&)>;

std::string Today() { return vb::Format(Variant(vb::Now()), "YYYY-MM-DD"); }

void Press(StockFilterForm& f, const char* button) {
    ui::test::Click(f.TEVRptFilter->widget()->findChild<QPushButton*>(button));
}

// Shows the report's filter form through a new Application, with the action as the user.
Variant ShowFilter(int id, Action action, bool showFilter = true) {
    return ShowFilterOf<StockFilterForm>(NewApp, id, std::move(action), showFilter);
}

std::string Str(const Variant& v) { return v.Str("<null>"); }

// The item class and condition the form's look-up gives for a text box.
std::pair<int, std::string> Lookup(StockFilterForm& f, int index) {
    int itemClass = -1;
    std::string condition = "unchanged";
    Variant extra;
    f.TEVRptFilter->GetLookupInfo(f.txtItem(index), itemClass, condition, extra);
    return {itemClass, condition};
}

class StockForms : public stocktest::SessionTest {
protected:
    void SetUp() override { ForgetSchemes({302, 303, 304, 305, 3021}); }
};

}  // namespace

TEST_F(StockForms, StockQueryFromLoadToOK) {
    std::string shownLevel;
    Variant app = ShowFilter(302, [&](StockFilterForm& f) {
        EXPECT_EQ(f.cboLevelBase->List(f.cboLevelBase->ListIndex()), "分店");   // head office
        EXPECT_FALSE(f.DtpBDate->Enabled());    // current stock takes no date
        ui::test::Click(*f.chkStock);
        EXPECT_TRUE(f.DtpBDate->Enabled());
        f.DtpBDate->Value("2024-03-05");
        const char* texts[] = {"", "", "0101", "0102", "01001", "02002", " 01 ", "", "可乐", ""};
        for (int i = 2; i < 10; ++i) ui::test::Type(*f.txtItem(i), texts[i]);
        ui::test::Click(*f.Switch("chkByStock"));
        EXPECT_FALSE(f.chkDisSumOnly->Enabled());
        ui::test::Click(*f.chkByLevel);
        EXPECT_TRUE(f.chkDisSumOnly->Enabled());
        EXPECT_TRUE(f.cboLevelBase->Enabled());
        f.cboLevelBase->ListIndex(1);   // 商品类别
        EXPECT_TRUE(f.intDisLevel->Enabled());
        f.intDisLevel->Value(2);
        shownLevel = f.intDisLevel->Text();
        ui::test::Screenshot(f, "frmFilter302");
        // The buttons' bar stands clear of the window's lower edge.
        EXPECT_GE(f.ScaleHeight() - (f.TEVRptFilter->Top() + f.TEVRptFilter->Height()), 120);
        Press(f, "OK");
    });
    Variant result = com::Get(app, "Result");
    ASSERT_TRUE(result("OK").ToBool());
    EXPECT_EQ(Str(result("Error")), "");
    EXPECT_TRUE(result("OpenNew").ToBool());   // the grouping changed the layout

    Variant filter = com::Get(app, "Filter");
    EXPECT_EQ(Keys(filter), (Strings{"BDate", "BItemNumber", "EItemNumber", "BStock", "eStock", "Vender", "Brand",
                                     "ItemName", "FBarcode", "BBranchNumber", "EBranchNumber", "Stock",
                                     "DisUnusedGoods", "ByStock", "DisZeroStock", "ByAux", "ByBranch", "ByLevel",
                                     "DisSumOnly", "LevelBase", "DisLevel", "OnlyDisNegative", "OK", "OpenNew"}));
    EXPECT_EQ(Str(filter("BDate")), "2024-03-05");
    EXPECT_EQ(Str(filter("EStock")), "02002");
    EXPECT_EQ(Str(filter("Vender")), "01");   // trimmed
    EXPECT_EQ(Str(filter("ItemName")), "可乐");
    EXPECT_EQ(Str(filter("BBranchNumber")), "");
    EXPECT_EQ(filter("Stock").Type(), vb::vbInteger);
    EXPECT_EQ(filter("Stock").ToLong(), 0);
    EXPECT_EQ(filter("ByStock").ToLong(), 1);
    EXPECT_EQ(filter("ByLevel").ToLong(), 1);
    EXPECT_EQ(filter("LevelBase").Type(), vb::vbLong);
    EXPECT_EQ(filter("LevelBase").ToLong(), 1);
    EXPECT_EQ(filter("DisLevel").Type(), vb::vbString);
    EXPECT_EQ(Str(filter("DisLevel")), shownLevel);
    EXPECT_TRUE(filter("OK").ToBool());

    // The run takes the form's dictionary itself and adds its id.
    com::Call(app, "GetReportData");
    result = com::Get(app, "Result");
    EXPECT_TRUE(result("OK").ToBool()) << Str(result("Error"));
    EXPECT_EQ(Keys(filter).back(), "RptID");
    ExpectHeaderInRs(app, "302 from its form");
    EXPECT_EQ(Columns(app, "FColCaption")[0], "类别级次" + shownLevel + "$");
    EXPECT_EQ(TitleLines(app), (Strings{"商品编码从[0101]到[0102]", "仓库编码从[01001]到[02002]"}));
    ExpectNothingLoaded();
}

TEST_F(StockForms, StockQuerySwitchesDependOnEachOther) {
    Variant app = ShowFilter(302, [&](StockFilterForm& f) {
        ui::CheckBox& unused = *f.Switch("chkDisUnusedGoods");
        ui::CheckBox& zero = *f.Switch("chkDisZeroStock");
        ui::CheckBox& negative = *f.Switch("ChkOnlyDisNegative");
        // Retired goods come with zero stock, locked.
        ui::test::Click(unused);
        EXPECT_EQ(zero.Value(), 1);
        EXPECT_FALSE(zero.Enabled());
        // Negative stock alone clears zero stock (the lock stays) and grouping.
        ui::test::Click(*f.chkByLevel);
        ui::test::Click(negative);
        EXPECT_EQ(zero.Value(), 0);
        EXPECT_FALSE(zero.Enabled());
        EXPECT_EQ(f.chkByLevel->Value(), 0);
        EXPECT_FALSE(f.cboLevelBase->Enabled());
        // Grouping again clears negative stock.
        ui::test::Click(*f.chkByLevel);
        EXPECT_EQ(negative.Value(), 0);
        // Branch as level base: the display level stays at 1, disabled.
        EXPECT_FALSE(f.intDisLevel->Enabled());
        EXPECT_EQ(f.intDisLevel->Value(), 1);
        ui::test::Click(unused);
        EXPECT_EQ(zero.Value(), 0);
        EXPECT_TRUE(zero.Enabled());

        // A reset: today's date, current stock, the switches cleared; the
        // summary-only box and the level settings keep their values.
        ui::test::Click(*f.chkDisSumOnly);
        ui::test::Click(*f.Switch("chkByAux"));
        f.cboLevelBase->ListIndex(2);
        f.TEVRptFilter->ApplyScheme("");
        EXPECT_EQ(f.chkStock->Value(), 1);
        EXPECT_EQ(vb::Format(f.DtpBDate->Value(), "YYYY-MM-DD"), Today());
        EXPECT_EQ(f.Switch("chkByAux")->Value(), 0);
        EXPECT_EQ(f.chkByLevel->Value(), 0);
        EXPECT_EQ(f.chkDisSumOnly->Value(), 1);
        EXPECT_EQ(f.cboLevelBase->ListIndex(), 2);
        EXPECT_FALSE(f.chkDisSumOnly->Enabled());
        Press(f, "Cancel");
    });
    // A cancelled dialog leaves nothing to run.
    EXPECT_FALSE(com::Get(app, "Result")("OK").ToBool());
    EXPECT_TRUE(com::Get(app, "Filter").IsNothing());
    com::Call(app, "GetReportData");
    EXPECT_TRUE(com::Get(app, "rs").IsNothing());
    ExpectNothingLoaded();
}

TEST_F(StockForms, AtABranchTheBranchRangeIsTheBranchItself) {
    const std::string own = BranchID("02");
    session.AtBranch("02", own);
    Variant app = ShowFilter(302, [&](StockFilterForm& f) {
        for (ui::Control* c : std::initializer_list<ui::Control*>{f.lbl(0), f.txtItem(0), f.txtItem(1), f.cmdItem(0),
                                                                   f.cmdItem(1), f.Switch("chkByBranch"), f.Line2(1)})
            EXPECT_FALSE(c->Visible()) << c->Name();
        EXPECT_TRUE(f.lbl2(0)->Visible());
        EXPECT_EQ(f.txtItem(0)->Text(), "02");
        EXPECT_EQ(f.txtItem(1)->Text(), "02");
        // No branch among the level bases; goods classes selected, level box enabled.
        EXPECT_EQ(f.cboLevelBase->ListCount(), 4);
        EXPECT_EQ(f.cboLevelBase->List(0), "商品类别");
        EXPECT_EQ(f.cboLevelBase->ListIndex(), 0);
        EXPECT_TRUE(f.intDisLevel->Enabled());
        // The branch's own warehouses in the warehouse look-up.
        EXPECT_EQ(Lookup(f, 4), std::make_pair(5, "x2.FParentID= " + own));

        // A scheme saved at head office: other branches, the branch as level base.
        auto scheme = Dict({{"BBranchNumber", "01"}, {"EBranchNumber", "04"}, {"LevelBase", 5}, {"ByBranch", 1},
                            {"EStock", "02002"}, {"ByLevel", 1}});
        f.TEVRptFilter->LoadScheme(*scheme);
        EXPECT_EQ(f.txtItem(0)->Text(), "02");
        EXPECT_EQ(f.txtItem(1)->Text(), "02");
        EXPECT_EQ(f.txtItem(5)->Text(), "02002");
        EXPECT_EQ(f.Switch("chkByBranch")->Value(), 1);   // hidden, but it acts
        EXPECT_EQ(f.cboLevelBase->ListIndex(), -1);        // not offered here
        EXPECT_FALSE(f.intDisLevel->Enabled());
        EXPECT_EQ(f.intDisLevel->Value(), 1);
        Press(f, "OK");
    });
    Variant filter = com::Get(app, "Filter");
    ASSERT_TRUE(filter.IsObject());
    EXPECT_EQ(Str(filter("BBranchNumber")), "02");
    EXPECT_EQ(Str(filter("EBranchNumber")), "02");
    EXPECT_FALSE(com::Call(filter, "Exists", "LevelBase").ToBool());   // nothing to write
    EXPECT_EQ(filter("ByBranch").ToLong(), 1);

    com::Call(app, "GetReportData");
    EXPECT_TRUE(com::Get(app, "Result")("OK").ToBool()) << Str(com::Get(app, "Result")("Error"));
    EXPECT_TRUE(Column(app, "FPrice").IsNothing());
    ExpectNothingLoaded();
}

TEST_F(StockForms, AConfirmedFilterComesBackWhenTheFormOpensAgain) {
    ShowFilter(302, [](StockFilterForm& f) {
        ui::test::Type(*f.txtItem(4), "01001");
        ui::test::Type(*f.txtItem(5), "01002");
        ui::test::Click(*f.Switch("chkByAux"));
        Press(f, "OK");
    });
    // ShowFilter(False) leaves the control's automatic filter on.
    Variant app = ShowFilter(302, [](StockFilterForm& f) {
        EXPECT_EQ(f.txtItem(4)->Text(), "01001");
        EXPECT_EQ(f.txtItem(5)->Text(), "01002");   // saved as "eStock", read as "EStock"
        EXPECT_EQ(f.Switch("chkByAux")->Value(), 1);
        Press(f, "OK");
    }, false);
    EXPECT_FALSE(com::Get(app, "Result")("OpenNew").ToBool());
    // With ShowFilter(True) the form opens at its defaults.
    ShowFilter(302, [](StockFilterForm& f) {
        EXPECT_EQ(f.txtItem(4)->Text(), "");
        Press(f, "Cancel");
    });
}

TEST_F(StockForms, LookupsOfTheConditionBoxes) {
    struct Case {
        int id;
        bool atBranch;
        std::vector<std::pair<int, std::string>> byIndex;   // index 0 .. 8 (302: 9)
    };
    const std::string own = BranchID("03");
    const std::vector<Case> cases = {
        {302, false, {{5, " x2.FParentID=0 "}, {5, " x2.FParentID=0 "}, {4, " x2.FSaleWay<>'D'"},
                      {4, " x2.FSaleWay<>'D'"}, {5, " x2.FParentID>0 "}, {5, " x2.FParentID>0 "},
                      {8, " x2.FSaleWay<>'D'"}, {713, "unchanged"}, {-1, "unchanged"}, {-1, "unchanged"}}},
        {303, true, {{5, " x2.FParentID=0 "}, {5, " x2.FParentID=0 "}, {4, "unchanged"}, {4, "unchanged"},
                     {5, "x2.FParentID= " + own}, {5, "x2.FParentID= " + own}, {8, "unchanged"},
                     {713, "unchanged"}, {-1, "unchanged"}}},
        {3021, false, {{5, " x2.FParentID=0 and x2.FItemID<>" + own}, {5, " x2.FParentID=0 and x2.FItemID<>" + own},
                       {4, "unchanged"}, {4, "unchanged"}, {5, "x2.FParentID<> " + own},
                       {5, "x2.FParentID<> " + own}, {8, "unchanged"}, {713, "unchanged"}, {-1, "unchanged"}}},
    };
    session.Environment().Set("BranchID", own);
    for (const Case& c : cases) {
        session.Environment().Set("ISBranch", c.atBranch);
        com::Ptr<ui::Form> form = stockrpt::kStockRpt.Find(c.id)->createFilterForm();
        auto* f = dynamic_cast<StockFilterForm*>(form.get());
        ASSERT_TRUE(f);
        for (size_t i = 0; i < c.byIndex.size(); ++i) EXPECT_EQ(Lookup(*f, int(i)), c.byIndex[i]) << c.id << " " << i;
    }
}

TEST_F(StockForms, ALookUpOffersTheItemsItsConditionAllows) {
    const std::string own = BranchID("03");
    session.AtBranch("03", own);
    std::vector<std::string> offered;
    Variant app = ShowFilter(303, [&](StockFilterForm& f) {
        ui::script::OnModalAs<ui::filter::frmLookup>("frmLookup", [&](ui::filter::frmLookup& l) {
            for (int i = 0; i < l.lstItems->ListCount(); ++i) offered.push_back(l.lstItems->List(i));
            l.lstItems->ListIndex(l.lstItems->ListCount() - 1);
            ui::test::Click(*l.cmdOK);
        });
        ui::test::Click(*f.cmdItem(5));
        Press(f, "OK");
    });
    // The branch's own warehouses only; the last one chosen.
    ASSERT_FALSE(offered.empty());
    for (const std::string& item : offered) EXPECT_EQ(item.rfind("03", 0), 0u) << item;
    EXPECT_EQ(Str(com::Get(app, "Filter")("EStock")).substr(0, 3), "030");
}

TEST_F(StockForms, OtherBranchesFormLeavesTheBranchRangeFree) {
    session.AtBranch("02", BranchID("02"));
    Variant app = ShowFilter(3021, [&](StockFilterForm& f) {
        EXPECT_TRUE(f.txtItem(0)->Visible());
        EXPECT_TRUE(f.Switch("chkByBranch")->Visible());
        EXPECT_EQ(f.txtItem(0)->Text(), "");
        EXPECT_EQ(f.cboLevelBase->List(0), "商品类别");
        EXPECT_EQ(f.Switch("ChkOnlyDisNegative"), nullptr);
        ui::test::Type(*f.txtItem(0), "03");
        ui::test::Type(*f.txtItem(1), "04");
        Press(f, "OK");
    });
    Variant filter = com::Get(app, "Filter");
    EXPECT_EQ(Keys(filter), (Strings{"BDate", "BItemNumber", "EItemNumber", "BStock", "eStock", "Vender", "Brand",
                                     "ItemName", "BBranchNumber", "EBranchNumber", "Stock", "DisUnusedGoods",
                                     "ByStock", "DisZeroStock", "ByAux", "ByBranch", "ByLevel", "DisSumOnly",
                                     "LevelBase", "DisLevel", "OK", "OpenNew"}));
    EXPECT_EQ(Str(filter("BBranchNumber")), "03");
    EXPECT_EQ(Str(filter("EBranchNumber")), "04");
    EXPECT_EQ(Str(filter("BDate")), Today());
}

TEST_F(StockForms, RetailStockFormWritesItsKeysAndTheLayoutFlag) {
    Variant app = ShowFilter(303, [](StockFilterForm& f) {
        EXPECT_EQ(f.DtpBDate, nullptr);
        // Another level base chosen from the list does not change the layout.
        f.cboLevelBase->ListIndex(2);
        Press(f, "OK");
    });
    Variant filter = com::Get(app, "Filter");
    EXPECT_EQ(Keys(filter), (Strings{"BItemNumber", "EItemNumber", "BStock", "eStock", "Vender", "Brand", "ItemName",
                                     "BBranchNumber", "EBranchNumber", "DisUnusedGoods", "ByStock", "DisZeroStock",
                                     "ByAux", "ByBranch", "ByLevel", "DisSumOnly", "LevelBase", "DisLevel", "OK",
                                     "OpenNew"}));
    EXPECT_EQ(filter("LevelBase").ToLong(), 2);   // the third head-office entry: 仓库
    EXPECT_FALSE(com::Get(app, "Result")("OpenNew").ToBool());

    app = ShowFilter(303, [](StockFilterForm& f) {
        // The filter switch sees the keys first: no apostrophe reaches a box.
        ui::test::Type(*f.txtItem(2), "01'02");
        EXPECT_EQ(f.txtItem(2)->Text(), "0102");
        ui::test::Click(*f.chkByLevel);
        // A confirmation the control cancels forgets the layout change.
        bool cancel = true;
        f.TEVRptFilter->FilterOK(cancel);
        Press(f, "OK");
    });
    EXPECT_FALSE(com::Get(app, "Result")("OpenNew").ToBool());
    EXPECT_EQ(Str(com::Get(app, "Filter")("BItemNumber")), "0102");

    app = ShowFilter(303, [](StockFilterForm& f) {
        ui::test::Click(*f.chkByLevel);
        ui::test::Click(*f.chkByLevel);
        Press(f, "OK");
    });
    EXPECT_TRUE(com::Get(app, "Result")("OpenNew").ToBool());
    com::Call(app, "GetReportData");
    EXPECT_TRUE(com::Get(app, "Result")("OK").ToBool());
    ExpectHeaderInRs(app, "303 from its form");
}

TEST_F(StockForms, ShelfLifeFormsPeriodOption) {
    Variant app = ShowFilter(304, [](StockFilterForm& f) {
        EXPECT_EQ(f.Chkperiod->Value(), 0);
        EXPECT_EQ(f.PeriodDay->Text(), "30");
        ui::test::Screenshot(f, "frmFilter304");
        Press(f, "OK");
    });
    Variant filter = com::Get(app, "Filter");
    EXPECT_EQ(Keys(filter), (Strings{"BItemNumber", "EItemNumber", "BStock", "eStock", "Vender", "Brand", "ItemName",
                                     "BBranchNumber", "EBranchNumber", "Date", "Showperiod", "ByStock", "ByAux",
                                     "ByBranch", "ByPeriod", "OK", "OpenNew"}));
    EXPECT_EQ(filter("Date").Type(), vb::vbLong);
    EXPECT_EQ(filter("Date").ToLong(), 30);
    EXPECT_EQ(filter("Showperiod").ToLong(), 0);
    EXPECT_EQ(filter("ByPeriod").ToLong(), 0);
    EXPECT_FALSE(filter("OpenNew").ToBool());

    app = ShowFilter(304, [](StockFilterForm& f) {
        // A saved scheme shows its days only with the option ticked.
        f.TEVRptFilter->LoadScheme(*Dict({{"Showperiod", 0}, {"Date", 7}}));
        EXPECT_EQ(f.PeriodDay->Text(), "30");
        f.TEVRptFilter->LoadScheme(*Dict({{"Showperiod", 1}, {"Date", 7}}));
        EXPECT_EQ(f.PeriodDay->Text(), "7");
        // A reset leaves the option and the days.
        f.TEVRptFilter->ApplyScheme("");
        EXPECT_EQ(f.Chkperiod->Value(), 1);
        EXPECT_EQ(f.PeriodDay->Text(), "7");
        Press(f, "OK");
    });
    filter = com::Get(app, "Filter");
    EXPECT_EQ(filter("Showperiod").ToLong(), 1);
    EXPECT_EQ(filter("ByPeriod").ToLong(), 1);
    EXPECT_EQ(filter("Date").ToLong(), 7);
    com::Call(app, "GetReportData");
    EXPECT_TRUE(com::Get(app, "Result")("OK").ToBool()) << Str(com::Get(app, "Result")("Error"));
    ExpectHeaderInRs(app, "304 from its form");
}

TEST_F(StockForms, BranchColumnsFormAtABranch) {
    session.AtBranch("04", BranchID("04"));
    Variant app = ShowFilter(305, [](StockFilterForm& f) {
        EXPECT_FALSE(f.txtItem(0)->Visible());
        EXPECT_FALSE(f.Switch("chkByBranch")->Visible());
        EXPECT_TRUE(f.lbl2(0)->Visible());
        EXPECT_FALSE(f.DtpBDate->Enabled());
        f.TEVRptFilter->LoadScheme(*Dict({{"Stock", 0}, {"BDate", "2024-02-29"}, {"BBranchNumber", "01"}}));
        EXPECT_TRUE(f.DtpBDate->Enabled());
        EXPECT_EQ(vb::Format(f.DtpBDate->Value(), "YYYY-MM-DD"), "2024-02-29");
        EXPECT_EQ(f.txtItem(0)->Text(), "04");
        Press(f, "OK");
    });
    Variant filter = com::Get(app, "Filter");
    EXPECT_EQ(Keys(filter), (Strings{"BDate", "BItemNumber", "EItemNumber", "BStock", "eStock", "Vender", "Brand",
                                     "ItemName", "BBranchNumber", "EBranchNumber", "Stock", "DisUnusedGoods",
                                     "DisZeroStock", "ByAux", "ByBranch", "OK", "OpenNew"}));
    EXPECT_EQ(Str(filter("BBranchNumber")), "04");
    EXPECT_EQ(Str(filter("EBranchNumber")), "04");
    EXPECT_EQ(Str(filter("BDate")), "2024-02-29");
    EXPECT_FALSE(filter("OpenNew").ToBool());
}

// A saved range keeps "from this date on": its end date comes back only
// while its begin date is later than today; otherwise the range runs to the
// end date already on the form. A form's own key (here the session's branch
// flag) goes through its own code.
TEST_F(StockForms, ASavedRangeEndsWhereTheFormEndsOnceItHasBegun) {
    static const stockrpt::KeyDef keys[] = {{"BDate", stockrpt::KeyKind::Date, "DtpBDate"},
                                            {"EDate", stockrpt::KeyKind::EndDate, "DtpEDate"},
                                            {"ISBranch", stockrpt::KeyKind::Custom, nullptr}};
    static const stockrpt::ConditionRow rows[] = {{"分    店", true, true, nullptr, 5, " x2.FParentID=0 "}};
    static const stockrpt::FormDef def{"frmFilterRange", "", "Chameleon1", stockrpt::DateFrame::Range, rows, {},
                                       false, false, true, keys};
    class frmFilterRange : public StockFilterForm {
    public:
        frmFilterRange() : StockFilterForm(def) {}
        using StockFilterForm::LoadScheme;
        using StockFilterForm::SaveScheme;
        int loaded = 0;
    protected:
        void SaveCustomKey(trellis::Dictionary& dict, const stockrpt::KeyDef& k) override {
            dict.Set(k.key, Variant::Integer(BranchFixed() ? 1 : 0));
        }
        void LoadCustomKey(trellis::Dictionary&, const stockrpt::KeyDef&) override { ++loaded; }
    };
    auto f = com::New<frmFilterRange>();
    f->Load();
    EXPECT_EQ(vb::Format(f->DtpEDate->Value(), "YYYY-MM-DD"), Today());
    auto shown = [&] {
        return vb::Format(f->DtpBDate->Value(), "YYYY-MM-DD") + ".." + vb::Format(f->DtpEDate->Value(), "YYYY-MM-DD");
    };
    // A past month loaded later (03-01..03-31 on 04-15 gives 03-01..04-15):
    // the end date on the form stays.
    f->LoadScheme(*Dict({{"BDate", Day(-40)}, {"EDate", Day(-25)}}));
    EXPECT_EQ(shown(), Day(-40) + ".." + Today());
    // A range beginning today has begun too.
    f->LoadScheme(*Dict({{"BDate", Day(0)}, {"EDate", Day(5)}}));
    EXPECT_EQ(shown(), Day(0) + ".." + Today());
    // A range still to come (03-01..03-31 on 02-20) comes back whole.
    f->LoadScheme(*Dict({{"BDate", Day(10)}, {"EDate", Day(40)}}));
    EXPECT_EQ(shown(), Day(10) + ".." + Day(40));
    // Not a date: the picker keeps its value.
    f->LoadScheme(*Dict({{"EDate", "no date"}}));
    EXPECT_EQ(shown(), Day(10) + ".." + Day(40));
    // Without a begin date in the scheme, the begin date on the form decides.
    f->DtpEDate->Value(Day(60));
    f->LoadScheme(*Dict({{"EDate", Day(50)}}));
    EXPECT_EQ(shown(), Day(10) + ".." + Day(50));
    f->DtpBDate->Value(Day(-1));
    f->LoadScheme(*Dict({{"EDate", Day(70)}}));
    EXPECT_EQ(shown(), Day(-1) + ".." + Day(50));
    f->DtpEDate->Value("2024-01-20");
    EXPECT_EQ(f->loaded, 6);
    session.AtBranch("02", BranchID("02"));
    auto saved = trellis::Dictionary::New();
    f->SaveScheme(*saved);
    EXPECT_EQ(Keys(Variant(saved)), (Strings{"BDate", "EDate", "ISBranch"}));
    EXPECT_EQ(Str(saved->Item("EDate")), "2024-01-20");
    EXPECT_EQ(saved->Item("ISBranch").ToLong(), 1);
    f->Unload();
}
