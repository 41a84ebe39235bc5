// The chart-plan dialog and the chart wizard against the chart-plan store of
// a demo account set: listing, proposing a name, the name checks, creating,
// opening, changing, deleting, and a failed save.
#include <gtest/gtest.h>

#include "accountset/accountset.h"
#include "platform/trellis/dictionary.h"
#include "platform/trellis/vector.h"
#include "viewer/dialogs/chartplans.h"
#include "viewer/dialogs/tests/dialogsfixture.h"

namespace viewer::test {
namespace {

// The report's columns: row-key columns 门店 (1), 商品 (3), 日期 (4), 备注 (10);
// data columns 数量 (2), 金额 (5), 单价 (6), 成本 (7), 毛利 (8), 折扣 (9).
com::Ptr<trellis::Vector> Columns() {
    // The second number is the column's FColType, not its order. The tests below show how the
    // dialogs split by it: types 0, 1 and 7 are offered as row keys, types 2 to 6 and -1 as data
    // columns.
    const std::pair<const char*, int> cols[] = {{"门店", 1}, {"数量", 2}, {"商品", 0}, {"日期", 7}, {"金额", 3},
                                                {"单价", 4}, {"成本", 5}, {"毛利", 6}, {"折扣", -1}, {"备注", 1}};
    auto v = trellis::Vector::New();
    int order = 0;
    for (const auto& [caption, type] : cols) {
        auto d = trellis::Dictionary::New();
        d->Set("FColCaption", caption);
        // The order starts at 1 and follows the position in the table above. Plans refer to
        // columns by this number, so RowKey "3" is 商品 and SelCol "2;5" is 数量 and 金额. Moving an
        // entry changes what every stored plan in these tests means.
        d->Set("FColOrder", ++order);
        d->Set("FColType", type);
        v->Add(Variant(d));
    }
    return v;
}

// Each test works on a report number of its own, 1101 to 1105, which keeps their plans apart in
// the table. Store and Stored go straight to the table, so the dialogs' reading and writing are
// checked independently of their own code.
class ChartPlans : public DialogTest {
protected:
    // Stores a plan's rows for a user, as the store keeps them.
    void Store(int32_t rpt, const std::string& plan, std::vector<std::pair<std::string, std::string>> rows,
               int32_t user = accountset::kAdminUserId) {
        // A plan is one row per key, so storing kPlan inserts four rows. FTypeID is fixed at 2
        // here, in Stored and as the dialog's TypeID in Run; the three have to agree or the dialog
        // would not be looking at these rows.
        for (const auto& [key, value] : rows)
            Exec("INSERT INTO t_RptChartProfile (FRptID, FTypeID, FUserID, FPlan, FKey, FValue) VALUES (?, 2, ?, ?, ?, ?)",
                 {rpt, user, plan, key, value});
    }
    std::string Stored(int32_t rpt, const std::string& plan, const std::string& key) {
        auto cn = Demo().Open();
        auto rs = ado::Query(*cn,
                             "SELECT FValue FROM t_RptChartProfile WHERE FRptID = ? AND FTypeID = 2 AND FUserID = ?"
                             " AND FPlan = ? AND FKey = ?",
                             {rpt, accountset::kAdminUserId, plan, key});
        return rs->Eof() ? "<none>" : rs->Value(0).ToString();
    }
    // Shows the plan dialog of a report and runs action on it.
    com::Ptr<frmCustomChart> Run(int32_t rpt, std::function<void(frmCustomChart&)> action) {
        // The members are set before Show, since the dialog lists the plans of this report and
        // type as it opens. The dialog is handed back after closing so that a test can still read
        // m_Result from it.
        auto f = com::New<frmCustomChart>();
        f->ColInfo = Variant(Columns());
        f->RptID = rpt;
        f->TypeID = 2;
        // The action has to be registered before Show: the modal call returns only once the dialog
        // is closed, and the action is what closes it.
        ui::script::OnModalAs<frmCustomChart>("frmCustomChart", std::move(action));
        f->Show(ui::vbModal);
        return f;
    }
    static std::vector<std::string> Plans(frmCustomChart& f) {
        std::vector<std::string> r;
        // List view items count from 1, while the list box entries in Entries below count from 0.
        for (int i = 1; i <= f.lvwProject->ItemCount(); ++i) r.push_back(f.lvwProject->Item(i)->Text());
        return r;
    }
    static void Select(frmCustomChart& f, const std::string& plan) {
        auto item = f.lvwProject->FindItem(plan);
        // A failed ASSERT leaves only this helper; the calling test goes on with whatever
        // selection the list had before.
        ASSERT_TRUE(item) << plan;
        f.lvwProject->SelectedItem(item);
    }
    static std::vector<std::string> Entries(ui::ListBox& l) {
        std::vector<std::string> r;
        for (int i = 0; i < l.ListCount(); ++i) r.push_back(l.List(i));
        return r;
    }
    static void MoveIn(frmWizard& w, const std::string& caption) {
        // Selects the entry by its caption, because positions shift as columns are moved out of
        // the source list. The caption must be present: without a match the selection stays as it
        // was and the click acts on that.
        for (int i = 0; i < w.lstSource->ListCount(); ++i)
            if (w.lstSource->List(i) == caption) w.lstSource->ListIndex(i);
        ui::test::Click(*w.cmdSelect(0));
    }
};

// The plan most tests start from: chart type 4 (折线图), row key column 3 (商品), the first series
// option, and data columns 2 and 5 (数量 and 金额). The row counts of 4 further down rest on its
// having four keys.
const std::vector<std::pair<std::string, std::string>> kPlan = {
    {"Chart", "4"}, {"RowKey", "3"}, {"Series", "0"}, {"SelCol", "2;5"}};

// The stored names leave a gap between 方案1 and 方案3, so the proposal has to be 方案2: the first free
// number, not the one after the last plan.
TEST_F(ChartPlans, ListsTheUsersPlansAndProposesTheFirstFreeName) {
    Store(1101, "方案1", kPlan);
    // This plan has no RowKey and no Series row, and a chart type outside the list; it must still
    // be listed.
    Store(1101, "方案3", {{"Chart", "9"}, {"SelCol", "2"}});
    // Same report but another user. The plan must not show up in the list checked below.
    Store(1101, "别人的方案", kPlan, accountset::kCashierUserId);
    Run(1101, [&](frmCustomChart& f) {
        EXPECT_EQ(f.Caption(), "图表反映报表");
        EXPECT_EQ(Plans(f), (std::vector<std::string>{"方案1", "方案3"}));
        EXPECT_EQ(f.lvwProject->Item(1)->SubItems(1), "折线图");
        EXPECT_EQ(f.lvwProject->Item(2)->SubItems(1), "饼图");   // 9 is no chart type of the list
        EXPECT_EQ(f.m_Result->Item("PlanList")(2)("Plan").ToString(), "方案3");
        // The wizard's script is registered inside the outer one and before the click on
        // cmdFun(2), because that click opens the wizard modally and does not return until the
        // wizard has closed.
        ui::script::OnModalAs<frmWizard>("frmWizard", [](frmWizard& w) {
            EXPECT_EQ(w.Caption(), "图表向导");
            EXPECT_EQ(w.txtPlan->Text(), "方案2");
            EXPECT_EQ(w.lstChart->ListIndex(), 0);
            // The ten columns are divided without overlap: six data columns here and the four
            // row-key columns in cboRowKey, both in column order. A new plan starts with no data
            // column chosen.
            EXPECT_EQ(Entries(*w.lstSource), (std::vector<std::string>{"数量", "金额", "单价", "成本", "毛利", "折扣"}));
            EXPECT_EQ(Entries(*w.lstTarget), std::vector<std::string>{});
            EXPECT_EQ(w.cboRowKey->ListCount(), 4);
            EXPECT_EQ(w.cboRowKey->Text(), "门店");
            ui::test::Screenshot(w, "frmWizard-step0");
            // In the wizard's button array index 1 leaves without storing, 3 goes on to the next
            // step and 4 stores the plan.
            ui::test::Click(*w.cmdNav(1));
        });
        ui::test::Click(*f.cmdFun(2));
        EXPECT_EQ(Plans(f).size(), 2u);   // a cancelled wizard stores nothing
        ui::test::Screenshot(f, "frmCustomChart");
        ui::test::Click(*f.cmdFun(4));
    });
}

// Walks the wizard through all three steps, 0 to 2. The values picked on the way are compared with
// the stored rows after both dialogs have closed.
TEST_F(ChartPlans, NameChecksCleaningAndANewPlanInColumnOrder) {
    Store(1102, "方案1", kPlan);
    Run(1102, [&](frmCustomChart& f) {
        ui::script::OnModalAs<frmWizard>("frmWizard", [](frmWizard& w) {
            struct Case {
                std::string typed, message;
            };
            // One case for each refusal: an empty name, 26 characters where 25 are allowed, and
            // the name of the plan stored above. Each must leave the wizard on step 0, so the next
            // case can start from the same place.
            for (const Case& c : {Case{"", "方案名不能为空！"}, Case{std::string(26, 'x'), "方案名的最大长度为25！"},
                                  Case{"方案1", "方案名方案1已经存在"}}) {
                w.txtPlan->Text(c.typed);
                // The expected message is registered before the click, since the box appears while
                // the click is still being handled.
                ui::script::OnMsgBox(c.message, ui::vbOK);
                ui::test::Click(*w.cmdNav(3));
                EXPECT_EQ(w.Step(), 0) << c.typed;
            }
            w.txtPlan->Text("");
            // The name is typed rather than set by code. The spaces at both ends and the
            // apostrophe are gone before the next button is pressed, and the cleaned name is what
            // gets stored.
            ui::test::Type(*w.txtPlan, " 销售'趋势 ");
            EXPECT_EQ(w.txtPlan->Text(), "销售趋势");
            w.lstChart->ListIndex(2);
            EXPECT_TRUE(w.imgChart->Picture() && !w.imgChart->Picture()->IsEmpty());
            ui::test::Click(*w.cmdNav(3));
            ASSERT_EQ(w.Step(), 1);
            EXPECT_TRUE(w.cmdNav(2)->Enabled());
            // The combo box holds only the row-key columns 门店, 商品, 日期 and 备注, so index 1 is 商品.
            // What is stored is the column's order, 3, and not the index.
            w.cboRowKey->ListIndex(1);   // 商品
            w.OptSerial(1)->Value(true);
            ui::test::Screenshot(w, "frmWizard-step1");
            ui::test::Click(*w.cmdNav(3));
            ASSERT_EQ(w.Step(), 2);
            // Step 2 is the last, so there is no further step to go to, and storing stays disabled
            // until at least one data column has been moved in.
            EXPECT_FALSE(w.cmdNav(3)->Enabled());
            EXPECT_FALSE(w.cmdNav(4)->Enabled());
            // The columns are moved in as 5, 2, 9 to show that the target list sorts by column
            // order and not by the order of choosing.
            MoveIn(w, "金额");
            EXPECT_TRUE(w.cmdNav(4)->Enabled());
            MoveIn(w, "数量");
            MoveIn(w, "折扣");
            EXPECT_EQ(Entries(*w.lstTarget), (std::vector<std::string>{"数量", "金额", "折扣"}));
            EXPECT_EQ(Entries(*w.lstSource), (std::vector<std::string>{"单价", "成本", "毛利"}));
            // Back to the first entry and forth by double click keep the order too.
            w.lstTarget->ListIndex(0);
            // A double click moves the entry back: 数量 returns to the head of the source list, and
            // the selection stays at index 0, now on 金额. Moving it in again restores 2, 5, 9.
            w.lstTarget->Fire(w.lstTarget->DblClick, "DblClick");
            EXPECT_EQ(Entries(*w.lstSource), (std::vector<std::string>{"数量", "单价", "成本", "毛利"}));
            EXPECT_EQ(w.lstTarget->ListIndex(), 0);
            w.lstSource->ListIndex(0);
            w.lstSource->Fire(w.lstSource->DblClick, "DblClick");
            ui::test::Screenshot(w, "frmWizard-step2");
            ui::test::Click(*w.cmdNav(4));
        });
        ui::test::Click(*f.cmdFun(2));
        // The plan list is refreshed after the wizard stores, and the new plan is selected.
        EXPECT_EQ(Plans(f), (std::vector<std::string>{"方案1", "销售趋势"}));
        EXPECT_EQ(f.lvwProject->SelectedItem()->Text(), "销售趋势");
        ui::test::Click(*f.cmdFun(4));
    });
    EXPECT_EQ(Stored(1102, "销售趋势", "Chart"), "2");
    EXPECT_EQ(Stored(1102, "销售趋势", "RowKey"), "3");
    EXPECT_EQ(Stored(1102, "销售趋势", "Series"), "1");
    // The chosen columns are saved as their orders joined by semicolons: 数量 2, 金额 5, 折扣 9.
    EXPECT_EQ(Stored(1102, "销售趋势", "SelCol"), "2;5;9");
}

TEST_F(ChartPlans, OpeningReadsThePlanWithItsFallbacks) {
    // Every part of this plan needs care: a chart type outside the list, a row key beyond the ten
    // columns, no Series row, and data columns stored out of order.
    Store(1103, "方案7", {{"Chart", "9"}, {"RowKey", "99"}, {"SelCol", "9;5;2"}});
    auto f = Run(1103, [&](frmCustomChart& f) {
        Select(f, "方案7");
        // Opening a plan closes the dialog by itself, so this action needs no click on the close
        // button.
        ui::test::Click(*f.cmdFun(0));
    });
    auto& r = *f->m_Result;
    EXPECT_TRUE(r.Item("OK").ToBool());
    EXPECT_EQ(r.Item("Title").ToString(), "方案7");
    // An unknown chart type opens as 2, although the plan list shows the same stored 9 as 饼图, as
    // the first test checks. The two fallbacks differ, and both are pinned here.
    EXPECT_EQ(r.Item("Chart").ToLong(), 2);                      // 柱形图
    EXPECT_EQ(ChartTypeNames()[size_t(r.Item("Chart").ToLong())], "柱形图");
    EXPECT_EQ(r.Item("RowKey").ToLong(), 1);                     // beyond the columns
    EXPECT_TRUE(r.Item("Series").ToBool());                      // no Series: in rows
    EXPECT_EQ(r.Item("SelCol").ToString(), "9;5;2");
    std::vector<std::string> titles;
    // SelCol keeps the stored order "9;5;2", while the entries of cVec follow the columns: 2, 5,
    // 9. Code that pairs the two by position would mix up the columns.
    for (const auto& e : com::QueryInterface<trellis::Vector>(r.Item("cVec"))->items()) titles.push_back(e("FTitle").ToString());
    EXPECT_EQ(titles, (std::vector<std::string>{"数量", "金额", "折扣"}));   // in column order

    // Without a selection Open does nothing; Close leaves OK False.
    auto g = Run(1103, [&](frmCustomChart& d) {
        // The selection is cleared explicitly so that the open button has no plan to act on. The
        // dialog then has to be closed by hand.
        d.lvwProject->SelectedItem(nullptr);
        ui::test::Click(*d.cmdFun(0));
        EXPECT_TRUE(d.IsLoaded());
        ui::test::Click(*d.cmdFun(4));
    });
    EXPECT_FALSE(g->m_Result->Item("OK").ToBool());
}

// Three passes through the wizard for 方案1: stored under its own name, refused under a name already
// listed, then stored under a new name. The deletion at the end works on the list the third pass
// leaves.
TEST_F(ChartPlans, ChangingKeepsOrReplacesTheNameAndDeleteRemoves) {
    Store(1104, "方案1", kPlan);
    Store(1104, "方案2", {{"Chart", "1"}, {"RowKey", "1"}, {"Series", "1"}, {"SelCol", "7"}});
    Run(1104, [&](frmCustomChart& f) {
        // The kept name passes; the wizard shows the stored plan.
        Select(f, "方案1");
        ui::script::OnModalAs<frmWizard>("frmWizard", [](frmWizard& w) {
            // The wizard starts from the stored values: chart "4" becomes list index 4, row key 3
            // shows as 商品, and columns 2 and 5 are already in the target list.
            EXPECT_EQ(w.txtPlan->Text(), "方案1");
            EXPECT_EQ(w.lstChart->ListIndex(), 4);
            EXPECT_EQ(w.cboRowKey->Text(), "商品");
            EXPECT_TRUE(w.OptSerial(0)->Value());
            EXPECT_EQ(Entries(*w.lstTarget), (std::vector<std::string>{"数量", "金额"}));
            ui::test::Click(*w.cmdNav(3));
            EXPECT_EQ(w.Step(), 1);
            ui::test::Click(*w.cmdNav(3));
            // Storing is possible at once here, because the plan brings its data columns along.
            EXPECT_TRUE(w.cmdNav(4)->Enabled());
            ui::test::Click(*w.cmdNav(4));
        });
        ui::test::Click(*f.cmdFun(3));
        EXPECT_EQ(Plans(f), (std::vector<std::string>{"方案1", "方案2"}));
        // Another listed plan's name is refused.
        Select(f, "方案1");
        ui::script::OnModalAs<frmWizard>("frmWizard", [](frmWizard& w) {
            // The name check exempts only the plan being changed, so 方案2 is refused although 方案1
            // passed above.
            w.txtPlan->Text("方案2");
            ui::script::OnMsgBox("方案名方案2已经存在", ui::vbOK);
            ui::test::Click(*w.cmdNav(3));
            EXPECT_EQ(w.Step(), 0);
            ui::test::Click(*w.cmdNav(1));
        });
        ui::test::Click(*f.cmdFun(3));
        // A new name replaces the old plan.
        Select(f, "方案1");
        ui::script::OnModalAs<frmWizard>("frmWizard", [](frmWizard& w) {
            w.txtPlan->Text("门店销量");
            ui::test::Click(*w.cmdNav(3));
            ui::test::Click(*w.cmdNav(3));
            ui::test::Click(*w.cmdNav(4));
        });
        ui::test::Click(*f.cmdFun(3));
        // The renamed plan takes its place after 方案2, so the replacement is a new entry and not an
        // edit of the old one in place.
        EXPECT_EQ(Plans(f), (std::vector<std::string>{"方案2", "门店销量"}));
        EXPECT_EQ(f.lvwProject->SelectedItem()->Text(), "门店销量");
        // Delete, without a question; the first plan left is selected.
        Select(f, "方案2");
        ui::test::Click(*f.cmdFun(1));
        EXPECT_EQ(Plans(f), std::vector<std::string>{"门店销量"});
        EXPECT_EQ(f.lvwProject->SelectedItem()->Text(), "门店销量");
        ui::test::Click(*f.cmdFun(4));
    });
    EXPECT_EQ(Stored(1104, "方案1", "Chart"), "<none>");
    EXPECT_EQ(Stored(1104, "门店销量", "SelCol"), "2;5");
    EXPECT_EQ(Stored(1104, "门店销量", "Chart"), "4");
    // Eight rows were stored at the start. Four are left, those of 门店销量: neither the rename nor
    // the deletion leaves rows behind.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM t_RptChartProfile WHERE FRptID = 1104"), 4);
}

// Renames a plan to a name the database refuses, to show that the old plan is not lost when its
// replacement cannot be stored.
TEST_F(ChartPlans, AFailedSaveKeepsThePlanBeingChanged) {
    Store(1105, "方案1", kPlan);
    // The account set refuses plans of one name, as a full or broken store would.
    ExecNative("CREATE TRIGGER trg_chart_refuse BEFORE INSERT ON t_RptChartProfile WHEN NEW.FPlan = '坏方案'"
         " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    Run(1105, [&](frmCustomChart& f) {
        Select(f, "方案1");
        ui::script::OnModalAs<frmWizard>("frmWizard", [](frmWizard& w) {
            w.txtPlan->Text("坏方案");
            ui::test::Click(*w.cmdNav(3));
            ui::test::Click(*w.cmdNav(3));
            ui::test::Click(*w.cmdNav(4));
        });
        ui::test::Click(*f.cmdFun(3));
        EXPECT_EQ(Plans(f), std::vector<std::string>{"方案1"});
        ui::test::Click(*f.cmdFun(4));
    });
    // The trigger is part of the database and outlives the connection that created it, so it is
    // dropped before anything else uses this account set.
    ExecNative("DROP TRIGGER trg_chart_refuse");
    EXPECT_EQ(Stored(1105, "方案1", "SelCol"), "2;5");
    // Exactly the four original rows: nothing of the old plan was removed and no part of the new
    // one stayed.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM t_RptChartProfile WHERE FRptID = 1105"), 4);
}

}  // namespace
}  // namespace viewer::test
