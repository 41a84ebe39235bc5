// The work table's panels: the page and its activation, the set-up of each
// panel, the items loaded for the user from the function tables, the skin
// pictures and the placeholder of empty to-do and alert panels.
#include "console/worktable/tests/worktable_fixture.h"

#include <QImage>

#include <cstdlib>

#include "accountset/accountset.h"
#include "outside/common/props.h"
#include "platform/com/factory.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/app.h"
#include "platform/ui/bars/activebar.h"
#include "platform/ui/picture.h"

namespace console::worktable::test {

using com::Variant;
using ui::frame::FramePanel;

namespace {

bool HasPicture(const Variant& v) {
    auto* p = v.IsObject() ? dynamic_cast<ui::Picture*>(v.RawObject().get()) : nullptr;
    return p && !p->IsEmpty();
}

std::vector<std::string> Keys(FramePanel* p) {
    std::vector<std::string> r;
    for (const auto& it : p->View()->Items()->items()) r.push_back(it->Key());
    return r;
}

// Pixels of the panel's area that are close to the colour.
int PixelsNear(const QImage& img, const FramePanel& p, int dx, int dy, QColor c) {
    int n = 0;
    for (int y = 0; y < p.ClientHeight(); ++y)
        for (int x = 0; x < p.ClientWidth(); ++x) {
            const QColor q = img.pixelColor(p.ContentLeft() - dx + x, p.ContentTop() - dy + y);
            if (std::abs(q.red() - c.red()) + std::abs(q.green() - c.green()) + std::abs(q.blue() - c.blue()) < 12) ++n;
        }
    return n;
}

}  // namespace

TEST_F(WorkTableTest, ThePageIsOneChildOfTheMainWindowAndHandsItItsBar) {
    EXPECT_EQ(page->Caption(), "应用平台");
    EXPECT_EQ(page->FontName(), "宋体");
    EXPECT_EQ(main->ActiveForm(), page.get());
    // Activation: the page's bar to the main window, AppName as its caption,
    // then the status and the system refresh.
    EXPECT_EQ(main->toolBar, page->Bar.get());
    EXPECT_EQ(main->Caption(), "TEV零售版");
    ASSERT_GE(main->calls.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(main->calls.begin(), main->calls.begin() + 3),
              (std::vector<std::string>{"SetToolBar", "SetModuleAndPeriod(,,2)", "RefreshSystem"}));
    EXPECT_EQ(Probe().UserID(), accountset::kAdminUserId);

    // The bar carries the 系统 menu and the templates of the pop-up commands.
    ui::bars::Tools* tools = page->Bar->GetTools();
    EXPECT_EQ(tools->Item("mnuSystem")->Caption(), "系统(&S)");
    EXPECT_EQ(tools->Item("mnuSetMyTable")->Caption(), "设置我的工作台");
    EXPECT_EQ(tools->Item("Import")->Caption(), "自定义报表维护");

    // One page per process: showing it again gives the same page.
    EXPECT_EQ(ShowWorkTable().get(), page.get());
    page->Unload();
    com::Ptr<frmWorkTable> again = ShowWorkTable();
    EXPECT_NE(again.get(), page.get());
    page = again;
}

TEST_F(WorkTableTest, EachPanelIsSetUpByItsName) {
    struct Expect {
        const char* panel;
        std::vector<std::string> commands;
        std::string button, tip;
        bool icon;
    };
    const std::vector<Expect> table = {
        {"Desktop", {}, "", "", false},
        {"BaseInfo", {"mnuOpen", "mnuDelete", "mnuHelp", "mnuSet"}, "设置", "", true},
        {"SeqBook", {"mnuOpen", "mnuDelete", "mnuHelp", "mnuSet"}, "设置", "", true},
        {"Report", {"mnuOpen", "mnuDelete", "mnuHelp", "mnuSet"}, "设置", "", true},
        {"PendingRemind", {"mnuRefresh", "mnuOpen"}, "刷新", "点击刷新待办事项", true},
        {"Warning", {"mnuRefresh", "mnuOpen"}, "刷新", "点击刷新预警信息", true},
        {"Schedule", {}, "", "", true},
    };
    for (const Expect& e : table) {
        SCOPED_TRACE(e.panel);
        FramePanel* p = Panel(e.panel);
        ASSERT_NE(p, nullptr);
        std::vector<std::string> names;
        for (const auto& c : p->Commands()->items()) {
            names.push_back(c->Name());
            // A copy of the bar's tool of the same name.
            EXPECT_EQ(c->caption, page->Bar->GetTools()->Item(std::string_view(c->Name()))->Caption());
            EXPECT_TRUE(c->visible);
        }
        EXPECT_EQ(names, e.commands);
        if (e.button.empty()) {
            EXPECT_EQ(p->Buttons()->Count(), 0);
        } else {
            ASSERT_EQ(p->Buttons()->Count(), 1);
            EXPECT_EQ(p->Buttons()->items()[0]->Key(), "Refresh");
            EXPECT_EQ(p->Buttons()->items()[0]->caption, e.button);
            EXPECT_EQ(p->Buttons()->items()[0]->toolTipText, e.tip);
        }
        EXPECT_EQ(HasPicture(p->Icon()), e.icon);
    }
    // The item pictures of the function panels come from the skin folder.
    for (const char* name : {"Desktop", "BaseInfo", "SeqBook", "Report"})
        EXPECT_TRUE(HasPicture(Panel(name)->View()->ItemPicture(1))) << name;
    EXPECT_FALSE(HasPicture(Panel("Warning")->View()->ItemPicture(1)));
}

TEST_F(WorkTableTest, TheFunctionPanelsShowTheUsersItemsInTheirOrder) {
    EXPECT_EQ(Captions("BaseInfo"), (std::vector<std::string>{"商品档案", "供应商", "仓库", "客户"}));
    EXPECT_EQ(Captions("SeqBook"), (std::vector<std::string>{"采购订单序时簿", "批发销售单序时簿", "零售单序时簿"}));
    EXPECT_EQ(Captions("Report"),
              (std::vector<std::string>{"库存查询表", "库存查询表(纵向)", "零售汇总表", "门店销售汇总（自定义）"}));
    // The Desktop panel waits for its notification.
    EXPECT_EQ(Panel("Desktop")->View()->Items()->Count(), 0);
    LoadDesktop();
    EXPECT_EQ(Captions("Desktop"), (std::vector<std::string>{"采购订单", "批发销售", "零售日结"}));
    EXPECT_EQ(Keys(Panel("Desktop")), (std::vector<std::string>{"CG_Order", "PF_Sale", "POS_RJ"}));
    EXPECT_EQ(Keys(Panel("BaseInfo")), (std::vector<std::string>{"GOODS_BOOKS", "Supplier", "Stcok", "Customer"}));
    EXPECT_EQ(Keys(Panel("SeqBook")), (std::vector<std::string>{"1019", "1022", "1026"}));

    // The Report panel holds the rows of the Report query, in its order.
    const std::string reportSql =
        "SELECT a.FLeftRatio,a.FTopRatio,b.FFuncID as FID,b.FFuncID as FTEVIndex,0 as FSubFuncID,b.FCaption as "
        "FTEVCaption,a.FOrderIndex,c.FBeginGroup,b.*,d.FHelpFile FROM t_MF_TableItem a JOIN t_MF_FuncInfo b  ON "
        "a.FID=b.FFuncID inner join t_MF_ModuleFunc c on c.FFuncID=b.FFuncID inner join t_MF_SubModule d on "
        "c.FModuleID=d.FModuleID  WHERE a.FUserID=16394 AND FDetailFuncType=-1 AND d.FModuleID<>6 ORDER BY "
        "a.FOrderIndex";
    std::vector<std::string> expected;
    for (auto rs = Query(reportSql); !rs->Eof(); rs->MoveNext()) expected.push_back(rs->Value("FID").ToString());
    EXPECT_EQ(Keys(Panel("Report")), expected);
    EXPECT_EQ(expected, (std::vector<std::string>{"1028", "1032", "1044", "1067"}));

    // Every item carries its FunctionItem, keys in this order.
    trellis::Dictionary* d = Panel("Report")->View()->Items()->Item("1028")->Data();
    EXPECT_EQ(d->Keys(), (std::vector<std::string>{"FID", "FTEVIndex", "FDetailFuncID", "FSubFuncID", "FFuncType",
                                                   "FClassName", "FClassParam", "FFuncName", "FHelpTitle",
                                                   "FProjectID", "FHelpFile", "FCanRunInInit"}));
    EXPECT_EQ(d->Item("FID").ToLong(), 1028);
    EXPECT_EQ(d->Item("FTEVIndex").ToLong(), 1028);
    EXPECT_EQ(d->Item("FDetailFuncID").ToLong(), 302);
    EXPECT_EQ(d->Item("FSubFuncID").ToLong(), 0);
    EXPECT_TRUE(d->Item("FFuncType").ToBool());
    EXPECT_EQ(d->Item("FClassName").ToString(), "QELRpt.Application");
    EXPECT_EQ(d->Item("FClassParam").ToString(), "Rpt302");
    EXPECT_EQ(d->Item("FFuncName").ToString(), "库存查询表");
    EXPECT_EQ(d->Item("FHelpTitle").ToString(), "库存查询表.htm");
    EXPECT_TRUE(d->Item("FProjectID").IsString());
    EXPECT_EQ(d->Item("FHelpFile").ToString(), "TEVRetail.chm");
    EXPECT_TRUE(d->Item("FCanRunInInit").IsString());
    EXPECT_TRUE(d->Item("FCanRunInInit").ToBool());
}

TEST_F(WorkTableTest, LoadingKeepsToTheRulesOfEachItemType) {
    // 9001: a second base-data row of the name "Supplier"; 9002: a function
    // of type 1 in the base-data module; 9003: a report listed under two
    // modules; 9004: a report of the system module; 9005: a report without
    // caption or group mark; 1004 also listed under a second module.
    Exec("INSERT t_MF_FuncInfo (FFuncID, FName, FCaption, FDetailFuncType, FClassName) "
         "VALUES (9001, N'Supplier', N'供应商二', 2, N'QELDemo.BizApp')");
    Exec("INSERT t_MF_FuncInfo (FFuncID, FName, FCaption, FDetailFuncType) VALUES (9002, N' Brand2 ', N'品牌二', 1)");
    Exec("INSERT t_MF_FuncInfo (FFuncID, FName, FCaption, FDetailFuncType) VALUES (9003, N'R9003', N'双模块报表', -1)");
    Exec("INSERT t_MF_FuncInfo (FFuncID, FName, FCaption, FDetailFuncType) VALUES (9004, N'R9004', N'系统报表', -1)");
    Exec("INSERT t_MF_FuncInfo (FFuncID, FName, FCaption, FDetailFuncType) VALUES (9005, N'R9005', NULL, -1)");
    Exec("INSERT t_MF_ModuleFunc (FID, FModuleID, FFuncID, FShowArea, FBeginGroup) VALUES (99001, 19, 9001, 2, 0)");
    Exec("INSERT t_MF_ModuleFunc (FID, FModuleID, FFuncID, FShowArea, FBeginGroup) VALUES (99002, 19, 9002, 2, 0)");
    Exec("INSERT t_MF_ModuleFunc (FID, FModuleID, FFuncID, FShowArea, FBeginGroup) VALUES (99003, 2, 9003, 4, 1)");
    Exec("INSERT t_MF_ModuleFunc (FID, FModuleID, FFuncID, FShowArea, FBeginGroup) VALUES (99004, 11, 9003, 4, 0)");
    Exec("INSERT t_MF_ModuleFunc (FID, FModuleID, FFuncID, FShowArea, FBeginGroup) VALUES (99005, 6, 9004, 4, 0)");
    Exec("INSERT t_MF_ModuleFunc (FID, FModuleID, FFuncID, FShowArea, FBeginGroup) VALUES (99006, 2, 9005, 4, NULL)");
    Exec("INSERT t_MF_ModuleFunc (FID, FModuleID, FFuncID, FShowArea, FBeginGroup) VALUES (99007, 11, 1004, 2, 0)");
    for (int fid : {9001, 9002, 9003, 9004, 9005})
        Exec("INSERT t_MF_TableItem VALUES (16394, " + std::to_string(fid) + ", 10, 0, 0)");
    // A Desktop function whose icon exists, and one whose icon does not.
    Exec("UPDATE t_MF_FuncInfo SET FImage=N'TAB_REPORT' WHERE FFuncID=1070");
    Exec("UPDATE t_MF_FuncInfo SET FImage=N'NoSuchIcon' WHERE FFuncID=1080");
    Exec("UPDATE t_MF_FuncInfo SET FImage=NULL WHERE FFuncID=1127");

    for (const char* name : {"BaseInfo", "Report"}) Probe().LoadTableItems(Panel(name));
    LoadDesktop();

    // One item per base-data name, whatever the row's own type; keys untrimmed.
    EXPECT_EQ(Keys(Panel("BaseInfo")),
              (std::vector<std::string>{"GOODS_BOOKS", "Supplier", "Stcok", "Customer", " Brand2 "}));
    EXPECT_EQ(Captions("BaseInfo").back(), "品牌二");
    // Reports are added row by row: one per module; the system module's is left out.
    EXPECT_EQ(Keys(Panel("Report")),
              (std::vector<std::string>{"1028", "1032", "1044", "1067", "9003", "9003", "9005"}));
    ui::frame::ViewItems* reports = Panel("Report")->View()->Items();
    EXPECT_TRUE(reports->Item(5)->BeginGroup());
    EXPECT_FALSE(reports->Item(6)->BeginGroup());
    EXPECT_FALSE(reports->Item(7)->BeginGroup());   // no group mark: no group
    EXPECT_EQ(reports->Item(7)->Caption(), "");
    EXPECT_EQ(reports->Item(7)->Data()->Item("FClassName").ToString(), "");
    // Desktop keys are trimmed names; a picture only where its icon exists.
    ui::frame::ViewItems* desk = Panel("Desktop")->View()->Items();
    EXPECT_TRUE(HasPicture(desk->Item("CG_Order")->Picture()));
    EXPECT_FALSE(HasPicture(desk->Item("PF_Sale")->Picture()));
    EXPECT_FALSE(HasPicture(desk->Item("POS_RJ")->Picture()));
}

TEST_F(WorkTableTest, AUserWithoutItemsGetsEmptyPanels) {
    page->Unload();
    outside::LoginProps props;
    props.connection = accountset::ConnectionText(file);
    props.userName = "收银员01";
    props.userID = accountset::kCashierUserId;
    com::Call(Variant(com::CreateObject("QELAppContext.Holder")), "NewContext", outside::BuildPropsString(props));
    page = ShowWorkTable();
    ui::test::Process();
    EXPECT_EQ(Probe().UserID(), accountset::kCashierUserId);
    for (const char* name : {"BaseInfo", "SeqBook", "Report"}) EXPECT_EQ(Panel(name)->View()->Items()->Count(), 0) << name;
}

TEST_F(WorkTableTest, ChangeSkinLoadsTheSkinFolderPicturesWhateverTheName) {
    for (const char* name : {"Desktop", "BaseInfo", "SeqBook", "Report"})
        Panel(name)->View()->ItemPicture(1, Variant(static_cast<com::Object*>(ui::LoadPicture().get())));
    com::Call(Variant(static_cast<com::Object*>(page.get())), "ChangeSkin", "蓝色经典");
    for (const char* name : {"Desktop", "BaseInfo", "SeqBook", "Report"})
        EXPECT_TRUE(HasPicture(Panel(name)->View()->ItemPicture(1))) << name;
    // Nothing else happens on the public RefreshWarningItems.
    com::Call(Variant(static_cast<com::Object*>(page.get())), "RefreshWarningItems");
}

TEST_F(WorkTableTest, EmptyAlertPanelsShowTheirPlaceholderInGrey) {
    main->Move(0, 0, 1280 * 15, 860 * 15);
    page->WindowState(ui::vbMaximized);
    ui::test::Process(50);
    QWidget* w = page->dfTable->Widget();
    const QColor grey(148, 150, 153);
    QImage img = w->grab().toImage();
    ui::test::Screenshot(*main, "work-table");
    // The placeholder's strokes, against the few edge pixels of ordinary
    // black item captions.
    constexpr int kText = 200, kEdges = 120;
    EXPECT_GT(PixelsNear(img, *Panel("Warning"), w->x(), w->y(), grey), kText);
    EXPECT_GT(PixelsNear(img, *Panel("PendingRemind"), w->x(), w->y(), grey), kText);
    EXPECT_LT(PixelsNear(img, *Panel("Report"), w->x(), w->y(), grey), kEdges);
    // The text stands in the middle of the panel.
    FramePanel* warning = Panel("Warning");
    int left = warning->ClientWidth(), right = 0;
    for (int y = 0; y < warning->ClientHeight(); ++y)
        for (int x = 0; x < warning->ClientWidth(); ++x) {
            const QColor q = img.pixelColor(warning->ContentLeft() - w->x() + x, warning->ContentTop() - w->y() + y);
            if (std::abs(q.red() - grey.red()) + std::abs(q.green() - grey.green()) + std::abs(q.blue() - grey.blue()) < 12) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    EXPECT_LT(std::abs(left - (warning->ClientWidth() - 1 - right)), 40);

    // An alert panel with an item shows no placeholder.
    warning->View()->Items()->Add("1")->Caption("负库存预警");
    ui::test::Process(20);
    img = w->grab().toImage();
    EXPECT_LT(PixelsNear(img, *warning, w->x(), w->y(), grey), kEdges);
    EXPECT_GT(PixelsNear(img, *Panel("PendingRemind"), w->x(), w->y(), grey), kText);
}

}  // namespace console::worktable::test
