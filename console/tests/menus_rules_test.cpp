// The menu rules by edition and closing state, on the menus built from the
// demo account set and on small hand-made bands for the edges.
#include <gtest/gtest.h>

#include "console/tests/menus_fixture.h"
#include "platform/com/tests/raised.h"

using namespace menus_test;
using console::Menus::ApplyMenuRules;
using console::Menus::MenuState;

namespace {

class MenuRules : public MenusTest {
protected:
    void SetUp() override {
        MenusTest::SetUp();
        ui::test::Script script;
        Load(HeadOffice());
    }
    bool Visible(const std::string& band, const std::string& tool) { return ToolOf(band, tool)->Visible(); }
};

TEST_F(MenuRules, RetailDisabledHidesTheRetailEntriesAndTheDetailListsLastGroup) {
    for (bool retail : {false, true, false}) {
        SCOPED_TRACE(retail);
        MenuState s = HeadOffice();
        s.retailEnabled = retail;
        ApplyMenuRules(*bar_, s);
        EXPECT_EQ(Visible("mnuBase", "RetailData"), retail);
        EXPECT_EQ(Visible("mnuReport", "mnuReportLS"), retail);
        // The group after the band's last separator, and that separator.
        auto* view = BandOf("mnuReportView")->GetTools();
        for (int i = 0; i < view->Count(); ++i) {
            ui::bars::Tool* t = view->Item(i);
            bool inLastGroup = i >= view->IndexOf(ToolOf("mnuReportView", "mnuReportView9")) - 1;
            EXPECT_EQ(t->Visible(), inLastGroup ? retail : true) << t->Name();
        }
        // Other tools keep their state.
        EXPECT_TRUE(Visible("mnuBase", "Supplier"));
        EXPECT_TRUE(Visible("mnuReport", "mnuReportCC"));
    }
}

struct UniteCase {
    bool unite;
    bool branch;
    bool visible;
};

TEST_F(MenuRules, LedgerToolsFollowTheUnionAtTheHeadOfficeOnly) {
    for (const UniteCase& c : {UniteCase{true, false, true}, UniteCase{false, false, false},
                               UniteCase{true, true, false}, UniteCase{false, true, false}}) {
        SCOPED_TRACE(std::to_string(c.unite) + "/" + std::to_string(c.branch));
        MenuState s = HeadOffice();
        s.glAndICUnite = c.unite;
        s.isBranch = c.branch;
        ApplyMenuRules(*bar_, s);
        EXPECT_EQ(Visible("MF_CW", "MF_CW7"), c.visible);
        EXPECT_EQ(Visible("MF_CW", "MF_CW10"), c.visible);
        EXPECT_TRUE(Visible("MF_CW", "MF_CW8"));
    }
}

TEST_F(MenuRules, InStoreTypeIsAlwaysShown) {
    ToolOf("mnuStorehouse", "InStoreType")->Visible(false);
    ApplyMenuRules(*bar_, HeadOffice());
    EXPECT_TRUE(Visible("mnuStorehouse", "InStoreType"));
}

TEST_F(MenuRules, MissingLedgerAndStorehouseBandsArePassedOver) {
    bar_->GetBands()->Remove("MF_CW");
    bar_->GetBands()->Remove("mnuStorehouse");
    MenuState s = HeadOffice();
    s.retailEnabled = false;
    ApplyMenuRules(*bar_, s);   // no error
    EXPECT_FALSE(Visible("mnuBase", "RetailData"));
}

TEST_F(MenuRules, ApplicationTypeOneNamesTheLayoutToolForBills) {
    ApplyMenuRules(*bar_, HeadOffice());
    EXPECT_EQ(ToolOf("mnuSystem", "UserDefine")->Caption(), "界面自定义");
    MenuState s = HeadOffice();
    s.appType = 1;
    ApplyMenuRules(*bar_, s);
    EXPECT_EQ(ToolOf("mnuSystem", "UserDefine")->Caption(), "单据自定义");
    // Another type later does not restore the designed caption.
    ApplyMenuRules(*bar_, HeadOffice());
    EXPECT_EQ(ToolOf("mnuSystem", "UserDefine")->Caption(), "单据自定义");
}

TEST_F(MenuRules, RunningTheRulesAgainGivesTheSameMenus) {
    MenuState s = HeadOffice();
    s.retailEnabled = false;
    s.glAndICUnite = false;
    auto snapshot = [&] {
        std::string v;
        for (const auto& b : bar_->GetBands()->items())
            for (const auto& t : b->GetTools()->items()) v += t->Name() + (t->Visible() ? "1" : "0") + t->Caption();
        return v;
    };
    ApplyMenuRules(*bar_, s);
    std::string once = snapshot();
    ApplyMenuRules(*bar_, s);
    EXPECT_EQ(snapshot(), once);
}

TEST_F(MenuRules, MissingRetailEntryIsAnErrorForTheCaller) {
    BandOf("mnuBase")->GetTools()->Remove("RetailData");
    Raised r = RaisedBy([&] { ApplyMenuRules(*bar_, HeadOffice()); });
    EXPECT_NE(r.number, 0);
}

TEST_F(MenuRules, EnableMenusByStateShowsTheMenuBarsEntries) {
    for (const char* name : {"mnuInit", "mnuFunction", "mnuReport"}) ToolOf("Menu", name)->Visible(false);
    ToolOf("Menu", "mnuHelp")->Visible(false);
    console::Menus::EnableMenusByState(*bar_);
    for (const char* name : {"mnuInit", "mnuFunction", "mnuReport"}) EXPECT_TRUE(Visible("Menu", name)) << name;
    EXPECT_FALSE(Visible("Menu", "mnuHelp"));
}

struct InitStateCase {
    const char* initClosed;
    const char* icClosed;
    const char* before5;
    const char* before6;
    const char* after5;
    const char* after6;
};

TEST_F(MenuRules, SetInitMenuStateMarksTheLastTwoInitialisationTools) {
    const InitStateCase cases[] = {
        // flags clear: every "反" goes
        {"0", "0", "反结束库存初始化", "反结束初始化", "结束库存初始化", "结束初始化"},
        // flags set: exactly one "反" in front
        {"1", "1", "结束库存初始化", "反结束初始化", "反结束库存初始化", "反结束初始化"},
        // a "反" elsewhere in the caption is dropped before the prefix is decided
        {"1", "0", "库存反初始化", "结束反初始化", "库存初始化", "反结束初始化"},
        {"0", "1", "反反结束库存初始化", "结束初始化", "反结束库存初始化", "结束初始化"},
    };
    for (const InitStateCase& c : cases) {
        SCOPED_TRACE(std::string(c.initClosed) + c.icClosed + c.before5 + c.before6);
        SetProfile("GL", "InitClosed", c.initClosed);
        SetProfile("IC", "ICClosed", c.icClosed);
        ToolOf("mnuInit", "mnuInit5")->Caption(c.before5);
        ToolOf("mnuInit", "mnuInit6")->Caption(c.before6);
        ToolOf("mnuInit", "mnuInit4")->Caption("反初始化数据检查");
        console::Menus::SetInitMenuState(*bar_, profile_);
        EXPECT_EQ(ToolOf("mnuInit", "mnuInit5")->Caption(), c.after5);
        EXPECT_EQ(ToolOf("mnuInit", "mnuInit6")->Caption(), c.after6);
        EXPECT_EQ(ToolOf("mnuInit", "mnuInit4")->Caption(), "反初始化数据检查");
    }
}

TEST_F(MenuRules, SetInitMenuStateOnShortBands) {
    SetProfile("GL", "InitClosed", "1");
    SetProfile("IC", "ICClosed", "0");
    auto* init = BandOf("mnuInit")->GetTools();
    while (init->Count() > 1) init->RemoveAt(0);
    // One tool: the initialisation rule.
    console::Menus::SetInitMenuState(*bar_, profile_);
    EXPECT_EQ(init->Item(0)->Caption(), "反结束初始化");
    init->Clear();
    console::Menus::SetInitMenuState(*bar_, profile_);   // nothing to do
    EXPECT_EQ(init->Count(), 0);
}

// Small bands of its own for the edges of the detail list's rule.
class DetailListRule : public ::testing::Test {
protected:
    void SetUp() override {
        bar_ = com::New<ui::bars::ActiveBar>();
        console::Menus::DesignMenuBands(*bar_);
        bar_->GetBands()->Item("mnuBase")->GetTools()->Add(1000010, "RetailData");
        state_.retailEnabled = false;
    }
    ui::bars::Tools* View() { return bar_->GetBands()->Item("mnuReportView")->GetTools(); }
    com::Ptr<ui::bars::ActiveBar> bar_;
    MenuState state_;
};

TEST_F(DetailListRule, EmptyBandStaysEmpty) {
    ApplyMenuRules(*bar_, state_);
    EXPECT_EQ(View()->Count(), 0);
}

TEST_F(DetailListRule, BandWithoutSeparatorsFollowsAsAWhole) {
    for (int i = 1; i <= 3; ++i) View()->Add(211 + i, "mnuReportView" + std::to_string(i));
    ApplyMenuRules(*bar_, state_);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(View()->Item(i)->Visible());
    state_.retailEnabled = true;
    ApplyMenuRules(*bar_, state_);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(View()->Item(i)->Visible());
}

}  // namespace
