// What the user does on the work table: clicks under the one-second guard,
// right-clicks, pop-up commands, title buttons, removing an item and the
// item order saved when the page closes.
#include "console/worktable/tests/worktable_fixture.h"

#include "console/worktable/worktablehost.h"

#include "platform/com/factory.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/controls.h"
#include "platform/ui/interaction.h"
#include "platform/ui/msgbox.h"

namespace console::worktable::test {

using com::Variant;
using ui::frame::FramePanel;
using ui::frame::ViewItem;

namespace {

std::vector<int32_t> Fids(const std::vector<Recorded>& r) {
    std::vector<int32_t> v;
    for (const auto& x : r) v.push_back(x.fid);
    return v;
}

// The item chooser: records the panel it is shown with and answers True;
// made to fail when chooserMissing is set.
bool chooserMissing = false;
std::vector<std::string> chooserPanels;

void RegisterChooser() {
    com::RegisterClass("QELAppSetting.CAppSelect", []() -> com::Ptr<com::Object> {
        if (chooserMissing) vb::Raise(vb::errCantCreateObject, "", "ActiveX 部件不能创建对象: QELAppSetting.CAppSelect");
        auto fake = com::New<FakeComponent>();
        fake->On("ShowAppSelect", [](com::Args& a) -> Variant {
            EXPECT_TRUE(a.IsByRef(0));
            chooserPanels.push_back(com::Get(a[0], "Name").ToString());
            return true;
        });
        return fake;
    });
}

}  // namespace

class WorkTableCommands : public WorkTableTest {
protected:
    void RightClick(FramePanel* p, ViewItem* current) {
        p->View()->Items()->CurrentItem(current);
        page->dfTable->RaiseEvent("ItemRightClick", Obj(p));
    }
    void TitleButton(FramePanel* p, const char* key) {
        auto b = com::New<ui::frame::TitleButton>(key);
        page->dfTable->RaiseEvent("TitleButtonClick", Obj(p), Obj(b.get()));
    }
    bool Visible(FramePanel* p, const char* command) { return p->Commands()->Find(command)->visible; }
    std::vector<std::string> TableFids(int user) {
        std::vector<std::string> r;
        for (auto rs = Query("SELECT FID FROM t_MF_TableItem WHERE FUserID=" + std::to_string(user) + " ORDER BY FID");
             !rs->Eof(); rs->MoveNext())
            r.push_back(rs->Value(0).ToString());
        return r;
    }
};

TEST_F(WorkTableCommands, AClickReachesTheRunnerOnceWithinTheGuard) {
    LoadDesktop();
    FramePanel* desk = Panel("Desktop");
    ViewItem* order = ItemByCaption("Desktop", "采购订单");
    ASSERT_NE(order, nullptr);
    ClickItem(desk, order);
    ClickItem(desk, order);
    ClickItem(desk, ItemByCaption("Desktop", "批发销售"));
    EXPECT_EQ(Fids(runFuncItems), std::vector<int32_t>{1070});
    EXPECT_EQ(runFuncItems[0].caption, "采购订单");
    EXPECT_TRUE(page->tmrOperation->Enabled());
    // The guard's tick lets the next click through.
    ASSERT_TRUE(WaitFor([&] { return !page->tmrOperation->Enabled(); }));
    ClickItem(desk, order);
    EXPECT_EQ(Fids(runFuncItems), (std::vector<int32_t>{1070, 1070}));
}

TEST_F(WorkTableCommands, TheGuardAlsoHoldsForSetMyTableAndLockedItems) {
    LoadDesktop();
    FramePanel* desk = Panel("Desktop");
    ViewItem* set = desk->View()->Items()->Add("SetMyTable");
    set->Caption("设置我的工作台");
    desk->OpenItem(set, 0);
    desk->OpenItem(ItemByCaption("Desktop", "采购订单"), 0);
    EXPECT_TRUE(runFuncItems.empty());   // SetMyTable runs nothing but starts the guard
    ASSERT_TRUE(WaitFor([&] { return !page->tmrOperation->Enabled(); }));

    ViewItem* locked = ItemByCaption("Desktop", "批发销售");
    locked->RunLock(true);
    desk->OpenItem(locked, 0);
    EXPECT_TRUE(runFuncItems.empty());
    // A flag other than 0 and the alert panels run nothing.
    ASSERT_TRUE(WaitFor([&] { return !page->tmrOperation->Enabled(); }));
    desk->OpenItem(ItemByCaption("Desktop", "零售日结"), 1);
    ViewItem* alert = Panel("Warning")->View()->Items()->Add("1");
    Panel("Warning")->OpenItem(alert, 0);
    EXPECT_TRUE(runFuncItems.empty());
    EXPECT_FALSE(page->tmrOperation->Enabled());
}

TEST_F(WorkTableCommands, ATableItemRunsThroughRunTableItemWithoutTheGuard) {
    FramePanel* base = Panel("BaseInfo");
    ViewItem* goods = ItemByCaption("BaseInfo", "商品档案");
    goods->Data()->Set("FClassParam", "QELDemo.BizApp/0");
    base->OpenItem(goods, 0);
    base->OpenItem(goods, 0);
    EXPECT_EQ(Fids(runTableItems), (std::vector<int32_t>{1000, 1000}));
    EXPECT_TRUE(runFuncItems.empty());
    EXPECT_FALSE(page->tmrOperation->Enabled());

    // When RunTableItem does not handle it, the item runs under the guard.
    runTableItemAnswer = false;
    base->OpenItem(goods, 0);
    base->OpenItem(goods, 0);
    EXPECT_EQ(runTableItems.size(), 4u);
    EXPECT_EQ(Fids(runFuncItems), std::vector<int32_t>{1000});

    // A plain item of a function panel goes straight to RunFuncItem.
    ASSERT_TRUE(WaitFor([&] { return !page->tmrOperation->Enabled(); }));
    Panel("Report")->OpenItem(ItemByCaption("Report", "库存查询表"), 0);
    EXPECT_EQ(Fids(runFuncItems), (std::vector<int32_t>{1000, 1028}));
    EXPECT_EQ(runTableItems.size(), 4u);
}

TEST_F(WorkTableCommands, RightClickShowsTheCommandsThatApply) {
    FramePanel* base = Panel("BaseInfo");
    RightClick(base, nullptr);
    for (const char* c : {"mnuOpen", "mnuDelete", "mnuHelp"}) EXPECT_FALSE(Visible(base, c)) << c;
    EXPECT_TRUE(Visible(base, "mnuSet"));
    RightClick(base, ItemByCaption("BaseInfo", "仓库"));
    for (const char* c : {"mnuOpen", "mnuDelete", "mnuHelp", "mnuSet"}) EXPECT_TRUE(Visible(base, c)) << c;

    FramePanel* warning = Panel("Warning");
    RightClick(warning, nullptr);
    EXPECT_TRUE(Visible(warning, "mnuRefresh"));
    EXPECT_FALSE(Visible(warning, "mnuOpen"));
    RightClick(warning, warning->View()->Items()->Add("1"));
    EXPECT_FALSE(Visible(warning, "mnuRefresh"));
    EXPECT_TRUE(Visible(warning, "mnuOpen"));
}

TEST_F(WorkTableCommands, OpenRunsTheCurrentItemAsAClickDoes) {
    FramePanel* seq = Panel("SeqBook");
    seq->View()->Items()->CurrentItem(ItemByCaption("SeqBook", "零售单序时簿"));
    PopupCommand(seq, "mnuOpen");
    EXPECT_EQ(Fids(runFuncItems), std::vector<int32_t>{1026});
    // Without a current item it opens nothing.
    seq->View()->Items()->CurrentItem(nullptr);
    ASSERT_TRUE(WaitFor([&] { return !page->tmrOperation->Enabled(); }));
    PopupCommand(seq, "mnuOpen");
    EXPECT_EQ(runFuncItems.size(), 1u);
}

TEST_F(WorkTableCommands, SetAndTheSetButtonOpenTheItemChooser) {
    RegisterChooser();
    chooserMissing = false;
    chooserPanels.clear();
    PopupCommand(Panel("Report"), "mnuSet");
    TitleButton(Panel("SeqBook"), "Refresh");
    TitleButton(Panel("Warning"), "Refresh");    // an alert panel only refreshes
    TitleButton(Panel("BaseInfo"), "SetItem");   // nothing
    EXPECT_EQ(chooserPanels, (std::vector<std::string>{"Report", "SeqBook"}));

    // A chooser that cannot be created is reported.
    ui::test::Script script;
    ui::script::OnMsgBox("QELAppSetting.CAppSelect", ui::vbOK);
    chooserMissing = true;
    PopupCommand(Panel("BaseInfo"), "mnuSet");
    chooserMissing = false;
    EXPECT_EQ(chooserPanels.size(), 2u);
}

TEST_F(WorkTableCommands, DeletingAnItemAsksAndRemovesItFromTableAndPanel) {
    ui::test::Script script;
    FramePanel* report = Panel("Report");
    report->View()->Items()->CurrentItem(ItemByCaption("Report", "零售汇总表"));
    ui::script::OnMsgBox("是否确认将【零售汇总表】从工作台中删除？", ui::vbNo);
    PopupCommand(report, "mnuDelete");
    EXPECT_EQ(Captions("Report").size(), 4u);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM t_MF_TableItem WHERE FID=1044 AND FUserID=16394"), "1");

    report->View()->Items()->CurrentItem(ItemByCaption("Report", "零售汇总表"));
    ui::script::OnMsgBox("是否确认将【零售汇总表】从工作台中删除？", ui::vbYes);
    PopupCommand(report, "mnuDelete");
    EXPECT_EQ(Captions("Report"), (std::vector<std::string>{"库存查询表", "库存查询表(纵向)", "门店销售汇总（自定义）"}));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM t_MF_TableItem WHERE FID=1044 AND FUserID=16394"), "0");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM t_MF_TableItem WHERE FUserID=16394"), "13");
    const auto& asked = ui::script::Messages();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].title, "Orvane提示");
    EXPECT_EQ(asked[1].flags, 36);

    // The Desktop panel has no removal; nothing is asked there.
    LoadDesktop();
    Panel("Desktop")->View()->Items()->CurrentItem(ItemByCaption("Desktop", "采购订单"));
    PopupCommand(Panel("Desktop"), "mnuDelete");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM t_MF_TableItem WHERE FID=1070"), "1");
}

TEST_F(WorkTableCommands, DeletingAFunctionWhoseCaptionIsSharedEmptiesThePanelOfAllOfThem) {
    // A second base-data function captioned 供应商, on this user's and on
    // another user's work table.
    Exec("INSERT t_MF_FuncInfo (FFuncID, FName, FCaption, FDetailFuncType) VALUES (9001, N'Supplier2', N'供应商', 2)");
    Exec("INSERT t_MF_ModuleFunc (FID, FModuleID, FFuncID, FShowArea) VALUES (99001, 19, 9001, 2)");
    Exec("INSERT t_MF_TableItem VALUES (16394, 9001, 5, 0, 0)");
    Exec("INSERT t_MF_TableItem VALUES (16395, 1004, 1, 0, 0)");
    FramePanel* base = Panel("BaseInfo");
    Probe().LoadTableItems(base);
    ASSERT_EQ(Captions("BaseInfo"), (std::vector<std::string>{"商品档案", "供应商", "仓库", "客户", "供应商"}));

    ui::test::Script script;
    ui::script::OnMsgBox("是否确认将【供应商】从工作台中删除？", ui::vbYes);
    base->View()->Items()->CurrentItem(base->View()->Items()->Item(2));
    PopupCommand(base, "mnuDelete");
    // Both functions of the caption leave this user's table, and the panel
    // shows what the table now holds.
    EXPECT_EQ(TableFids(16394), (std::vector<std::string>{"1000", "1005", "1007", "1019", "1022", "1026", "1028",
                                                          "1032", "1044", "1067", "1070", "1080", "1127"}));
    EXPECT_EQ(TableFids(16395), std::vector<std::string>{"1004"});
    EXPECT_EQ(Captions("BaseInfo"), (std::vector<std::string>{"商品档案", "仓库", "客户"}));
}

TEST_F(WorkTableCommands, DeletingAReportContentHidesItFromTheTable) {
    Exec("INSERT t_Rpt_Content (FRptID, FUserID, FRptName, FCustomType, FShowInTable) VALUES (77, 16394, N'我的分析', 1, 1)");
    FramePanel* report = Panel("Report");
    ViewItem* mine = report->View()->Items()->Add("R77");
    mine->Caption("我的分析");
    mine->Data()->Set("FID", 77);
    mine->Data()->Set("FCustomType", 1);

    ui::test::Script script;
    ui::script::OnMsgBox("是否确认将【我的分析】从工作台中删除？", ui::vbYes);
    report->View()->Items()->CurrentItem(mine);
    PopupCommand(report, "mnuDelete");
    EXPECT_FALSE(Query("SELECT FShowInTable FROM t_Rpt_Content WHERE FRptID=77")->Value(0).ToBool());
    EXPECT_EQ(Captions("Report"),
              (std::vector<std::string>{"库存查询表", "库存查询表(纵向)", "零售汇总表", "门店销售汇总（自定义）"}));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM t_MF_TableItem WHERE FUserID=16394"), "14");

    // A failing removal is shown and the item stays.
    Exec("DROP TABLE t_Rpt_Content");
    mine = report->View()->Items()->Add("R78");
    mine->Caption("另一分析");
    mine->Data()->Set("FID", 78);
    mine->Data()->Set("FCustomType", 1);
    report->View()->Items()->CurrentItem(mine);
    ui::script::OnMsgBox("是否确认将【另一分析】从工作台中删除？", ui::vbYes);
    ui::script::OnMsgBox("t_Rpt_Content", ui::vbOK);
    PopupCommand(report, "mnuDelete");
    EXPECT_EQ(Captions("Report").back(), "另一分析");
}

TEST_F(WorkTableCommands, ClosingThePageSavesTheOrderOfTheFunctionPanels) {
    Exec("UPDATE t_MF_TableItem SET FOrderIndex=FOrderIndex*10");
    // The user moved 商品档案 to the end of the BaseInfo panel.
    FramePanel* base = Panel("BaseInfo");
    ui::frame::ViewItems* items = base->View()->Items();
    com::Ptr<trellis::Dictionary> data(items->Item(1)->Data());
    items->Remove(Variant(1));
    ViewItem* moved = items->Add("GOODS_BOOKS");
    moved->Caption("商品档案");
    moved->Data(data);
    LoadDesktop();

    page->Unload();
    auto order = [&](int fid) { return Scalar("SELECT FOrderIndex FROM t_MF_TableItem WHERE FUserID=16394 AND FID=" + std::to_string(fid)); };
    EXPECT_EQ(order(1004), "1");
    EXPECT_EQ(order(1007), "2");
    EXPECT_EQ(order(1005), "3");
    EXPECT_EQ(order(1000), "4");
    EXPECT_EQ(order(1019), "1");
    EXPECT_EQ(order(1026), "3");
    EXPECT_EQ(order(1067), "4");
    EXPECT_EQ(order(1070), "10");   // the Desktop panel's order is not saved
}

TEST_F(WorkTableCommands, AFailedOrderSaveIsReportedAndTheOtherPanelsAreSaved) {
    Exec("UPDATE t_MF_TableItem SET FOrderIndex=FOrderIndex*10");
    ViewItem* odd = Panel("SeqBook")->View()->Items()->Add("odd");
    odd->Caption("外来项目");
    odd->Data()->Set("FID", "x");

    ui::test::Script script;
    ui::script::OnMsgBox("工作台【序时簿】的项目顺序没有保存", ui::vbOK);
    EXPECT_FALSE(Probe().SaveItemOrder());
    EXPECT_EQ(Scalar("SELECT FOrderIndex FROM t_MF_TableItem WHERE FID=1000"), "1");   // BaseInfo saved
    EXPECT_EQ(Scalar("SELECT FOrderIndex FROM t_MF_TableItem WHERE FID=1019"), "10");  // SeqBook not
    EXPECT_EQ(Scalar("SELECT FOrderIndex FROM t_MF_TableItem WHERE FID=1067"), "4");   // Report saved

    Panel("SeqBook")->View()->Items()->Remove(Variant("odd"));
    EXPECT_TRUE(Probe().SaveItemOrder());
    EXPECT_EQ(Scalar("SELECT FOrderIndex FROM t_MF_TableItem WHERE FID=1019"), "1");
}

TEST_F(WorkTableCommands, WithoutRunnersOfItsOwnThePageUsesTheConsolesRunner) {
    std::vector<std::string> shown;
    com::RegisterClass("Test.WtShower", [&shown]() -> com::Ptr<com::Object> {
        auto f = com::New<FakeComponent>();
        f->On("Show", [&shown](com::Args& a) {
            shown.push_back(a[0].ToString());
            return Variant();
        });
        return f;
    });
    SetWorkTableHost({});
    ViewItem* item = ItemByCaption("Report", "库存查询表");
    item->Data()->Set("FClassParam", "Test.WtShower/0");
    Panel("Report")->OpenItem(item, 0);
    Panel("Report")->OpenItem(item, 0);
    EXPECT_EQ(shown.size(), 2u);   // the "/0" form shows the component, without the guard
    EXPECT_FALSE(page->tmrOperation->Enabled());
}

}  // namespace console::worktable::test
