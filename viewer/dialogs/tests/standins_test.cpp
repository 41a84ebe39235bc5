// The outside components the dialogs call, on their own: the chart-plan
// store, the connection objects, the BOM list, the goods list and the item
// look-up's answer and condition.
#include <gtest/gtest.h>

#include "accountset/accountset.h"
#include "platform/com/tests/raised.h"
#include "platform/trellis/dictionary.h"
#include "platform/trellis/vector.h"
#include "viewer/dialogs/tests/dialogsfixture.h"

namespace viewer::test {
namespace {

using StandIns = DialogTest;

Variant New(const char* progid) { return Variant(com::CreateObject(progid)); }

Variant PlanRows(int32_t rpt, const std::string& plan, std::vector<std::pair<std::string, std::string>> rows) {
    auto v = trellis::Vector::New();
    for (const auto& [key, value] : rows) {
        auto d = trellis::Dictionary::New();
        d->Set("RptID", rpt);
        d->Set("TypeID", 0);
        d->Set("Plan", plan);
        d->Set("Key", key);
        d->Set("Value", value);
        v->Add(Variant(d));
    }
    return Variant(v);
}

std::vector<std::string> Column(const Variant& rs, const char* field) {
    std::vector<std::string> r;
    auto set = com::QueryInterface<ado::Recordset>(rs);
    for (; set && !set->Eof(); set->MoveNext()) r.push_back(set->Value(field).ToString());
    return r;
}

TEST_F(StandIns, ChartPlanStoreKeepsPlansPerUserAndReplacesByName) {
    Variant store = New("TEVMCaculateRpt.Profile");
    const std::string admin = Demo().AdminProps(), cashier = Demo().CashierProps();
    com::Call(store, "SaveChartProfile", admin, PlanRows(1201, "甲", {{"Chart", "3"}, {"SelCol", "2;5"}}));
    com::Call(store, "SaveChartProfile", cashier, PlanRows(1201, "乙", {{"Chart", "1"}}));
    EXPECT_EQ(Column(com::Call(store, "GetChartList", admin, 1201, 0), "FPlan"), std::vector<std::string>{"甲"});
    EXPECT_EQ(Column(com::Call(store, "GetChartList", admin, 1201, 0), "FValue"), std::vector<std::string>{"3"});
    EXPECT_EQ(Column(com::Call(store, "GetChartList", cashier, 1201, 0), "FPlan"), std::vector<std::string>{"乙"});
    // Saving a plan of the same name replaces all of its rows.
    com::Call(store, "SaveChartProfile", admin, PlanRows(1201, "甲", {{"Chart", "6"}}));
    EXPECT_EQ(Column(com::Call(store, "GetChartPlan", admin, 1201, 0, "甲"), "FKey"), std::vector<std::string>{"Chart"});
    // A failure inside the save keeps the stored plan.
    ExecNative("CREATE TRIGGER trg_store_refuse BEFORE INSERT ON t_RptChartProfile WHEN NEW.FKey = 'Bad'"
         " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    Raised failed = RaisedBy([&] {
        com::Call(store, "SaveChartProfile", admin, PlanRows(1201, "甲", {{"Chart", "1"}, {"Bad", "x"}}));
    });
    ExecNative("DROP TRIGGER trg_store_refuse");
    EXPECT_NE(failed.number, 0);
    EXPECT_EQ(Column(com::Call(store, "GetChartPlan", admin, 1201, 0, "甲"), "FValue"), std::vector<std::string>{"6"});
    com::Call(store, "DelChartPlan", admin, 1201, 0, "甲");
    EXPECT_TRUE(Column(com::Call(store, "GetChartList", admin, 1201, 0), "FPlan").empty());
    EXPECT_EQ(Column(com::Call(store, "GetChartList", cashier, 1201, 0), "FPlan"), std::vector<std::string>{"乙"});
    // Without a user there is nobody to keep plans for; nothing to save is no success either.
    EXPECT_EQ(RaisedBy([&] { com::Call(store, "GetChartList", "ConnectString={" + Demo().Connection() + "};", 1, 0); })
                  .source,
              "TEVMCaculateRpt.Profile");
    EXPECT_EQ(RaisedBy([&] { com::Call(store, "SaveChartProfile", admin, Variant(trellis::Vector::New())); }).number, 5);
}

TEST_F(StandIns, ConnectionObjectsOfEveryEditionRunAStatement) {
    for (const char* progid : {"TEVConnection.AppConnection", "PAZConnection.AppConnection", "QELConnection.AppConnection"}) {
        Variant cn = New(progid);
        Variant sql = "SELECT FNumber FROM t_ICItem WHERE FErpClsID=7 ORDER BY FNumber";
        EXPECT_EQ(Column(com::Call(cn, "GetAnyRecordset", com::ByRef(sql)), "FNumber"),
                  (std::vector<std::string>{"0302901", "0302902"}))
            << progid;
        EXPECT_EQ(Column(com::Call(cn, "Execute", sql), "FNumber").size(), 2u) << progid;
    }
    outside::test::NoContext();
    Raised r = RaisedBy([] { com::Call(New("PAZConnection.AppConnection"), "Execute", "SELECT 1"); });
    EXPECT_EQ(r.number, 91);
    EXPECT_EQ(r.source, "PAZConnection.AppConnection");
}

TEST_F(StandIns, BOMListTakesTheItemIdOfItsFilterAsANumber) {
    Variant bom = New("TEVBOM.GetBomInfo");
    auto options = [](const std::string& filter) {
        auto d = trellis::Dictionary::New();
        d->Set("ShowMode", 1);
        d->Set("Filter", filter);
        d->Set("Filter1", "");
        return Variant(d);
    };
    for (const char* bad : {"t1.FItemID=2901 OR 1=1", "t1.FItemID=", "FBOMType=3"}) {
        Variant o = options(bad);
        EXPECT_EQ(RaisedBy([&] { com::Call(bom, "GetBomList", com::ByRef(o)); }).number, 5) << bad;
    }
    ui::script::OnModal("frmDataList", [](ui::Form& list) {
        EXPECT_EQ(Find<ui::ListView>(list, "lvwRows").ItemCount(), 3);
        PickRow(list, "BZBOM-001");
    });
    Variant o = options("t1.FItemID=2901");
    Variant chosen = com::Call(bom, "GetBomList", com::ByRef(o));
    EXPECT_EQ(chosen("FInterID").ToLong(), 3903);
    EXPECT_EQ(chosen("FBOMNUMBER").ToString(), "BZBOM-001");
    ui::script::OnModal("frmDataList", [](ui::Form& list) {
        ui::test::Click(Find<ui::CommandButton>(list, "cmdCancel"));
    });
    EXPECT_TRUE(com::Call(bom, "GetBomList", com::ByRef(o)).IsNothing());
}

TEST_F(StandIns, ItemLookUpAnswersTheChosenItemNarrowedByItsCondition) {
    Variant view = New("TEVJOCGLView.GLView");
    Variant cls = Variant::Integer(4);
    Variant bad = "FErpClsID=7 OR 1=1";
    EXPECT_EQ(RaisedBy([&] { com::Call(view, "ItemLookUp", com::ByRef(cls), Variant::Missing(), com::ByRef(bad)); }).number,
              5);
    ui::script::OnModal("frmDataList", [](ui::Form& list) {
        EXPECT_EQ(Find<ui::ListView>(list, "lvwRows").ItemCount(), 2);
        PickRow(list, "0302902");
    });
    Variant condition = "FErpClsID=7";
    Variant answer = com::Call(view, "ItemLookUp", com::ByRef(cls), Variant::Missing(), com::ByRef(condition));
    ASSERT_TRUE(com::Get(answer, "ReturnOK").ToBool());
    Variant item = com::Get(answer, "ReturnObject");
    EXPECT_EQ(com::Get(item, "Number").ToString(), "0302902");
    EXPECT_EQ(com::Get(item, "ItemID").ToLong(), 2902);
    Variant props = com::Get(item, "Properties");
    EXPECT_EQ(props("FShortNumber").ToString(), "DFB02");
    EXPECT_EQ(props("FName").ToString(), "定制智能电饭煲");
    EXPECT_EQ(props("FItemID").ToLong(), 2902);
    ui::script::OnModal("frmDataList", [](ui::Form& list) {
        ui::test::Click(Find<ui::CommandButton>(list, "cmdCancel"));
    });
    answer = com::Call(view, "ItemLookUp", com::ByRef(cls));
    EXPECT_FALSE(com::Get(answer, "ReturnOK").ToBool());
}

TEST_F(StandIns, GoodsListTakesNoFilterAndOnlyGoods) {
    Variant list = New("TEVBaseList.BaseList");
    Variant cls = Variant::Integer(4);
    com::Let(list, "Filter", "FErpClsID=7");
    EXPECT_EQ(RaisedBy([&] { com::Call(list, "Show", 0, com::ByRef(cls)); }).number, 5);
    com::Let(list, "Filter", "");
    Variant customers = Variant::Integer(1);
    EXPECT_EQ(RaisedBy([&] { com::Call(list, "Show", 0, com::ByRef(customers)); }).number, 5);
    com::Let(list, "KeyWord", "DFB");
    ui::script::OnModal("frmDataList", [](ui::Form& f) {
        EXPECT_EQ(Find<ui::ListView>(f, "lvwRows").ItemCount(), 1);
        PickRow(f, "0302902");
    });
    Variant row = com::Call(list, "Show", 0, com::ByRef(cls));
    EXPECT_EQ(row("FNumber").ToString(), "0302902");
    EXPECT_EQ(row("FShortNumber").ToString(), "DFB02");
}

}  // namespace
}  // namespace viewer::test
