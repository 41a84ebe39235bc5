// The console page against a demo account set: loading and the module list
// (head office, branch, refused module lists), a module click filling the
// four function panels, function clicks reaching the function runner with
// their FunctionItem, the click guard, remarks, activation, keys, the skin
// and the bill search.
#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QFile>
#include <QWidget>

#include <algorithm>
#include <cstdio>

#include "accountset/accountset.h"
#include "page_fixture.h"
#include "platform/com/factory.h"
#include "platform/ui/picture.h"
#include "platform/ui/small/common.h"
#include "platform/ui/small/smallcontrols.h"

using namespace pagetest;
using ui::frame::ViewItem;

namespace {

const std::vector<std::string> kHeadOfficeModules = {"采购管理", "批发管理", "库存管理", "结算管理", "财务管理",
                                                     "初始化",   "系统管理", "零售管理", "会员管理", "应用中心",
                                                     "促销管理", "连锁配送", "基础资料"};

// A panel's rows in the order they are drawn: each item, then its children.
std::vector<com::Ptr<ViewItem>> PanelRows(ui::frame::FramePanel& p) {
    std::vector<com::Ptr<ViewItem>> rows;
    for (const auto& it : p.View()->Items()->items()) {
        rows.push_back(it);
        if (it->Children())
            for (const auto& c : it->Children()->items()) rows.push_back(c);
    }
    return rows;
}

}  // namespace

TEST_F(PageTest, HeadOfficeSeesItsModulesAndTheFirstModulesDiagram) {
    ShowPage(16394);
    EXPECT_EQ(Captions("MainFunction"), kHeadOfficeModules);
    ui::frame::ViewItems& modules = *Panel("MainFunction").View()->Items();
    ASSERT_EQ(modules.SelectedItem(), modules.Item(1));
    // Each module item carries its id, help file and report flag, and its icon when drawn.
    ViewItem& retail = ModuleItem("零售管理");
    EXPECT_EQ(retail.Data()->Item("FID").ToLong(), 11);
    EXPECT_EQ(retail.Data()->Item("FHelpFile").ToString(), "TEVRetail.chm");
    EXPECT_TRUE(retail.Data()->Item("FHasRpt").ToBool());
    EXPECT_EQ(retail.Data()->Item("FHelpTitle").ToString(), "");
    EXPECT_EQ(retail.IconFile(), ProgramFolder() + "/Graphics/MainForm/lsgl.ico");
    EXPECT_FALSE(retail.Picture().IsEmpty());
    // The first module (purchase) is shown at once, without its period.
    EXPECT_EQ(Keys("SubFunction"), (std::vector<std::string>{"CG_QELRestock", "CG_Order", "CG_In", "PayBill",
                                                             "CG_Invoice_M", "Phurchase_Out", "Supply_Charge",
                                                             "CG_LYJS", "CG_LYFK"}));
    // The frame knows the host, with the product items behind the context text.
    EXPECT_EQ(page->dfConsole->HostProps(),
              "ConnectString={" + connection + "};UserID=16394;ProductID=R7R008R001;ProductVersion=4.2");
    EXPECT_EQ(page->dfConsole->FramePicture(), ProgramFolder() + "/Graphics/SkinFile/Frame.bmp");
    EXPECT_TRUE(page->CloudView->Started);
    EXPECT_EQ(page->CloudSearch->BoundPanel.RawObject().get(), &Panel("MainFunction"));
    // Becoming active: the main window's own tools, its caption and the module's period.
    EXPECT_EQ(main->Caption(), "TEV零售版测试");
    EXPECT_EQ(page->WindowState(), ui::vbMaximized);
    EXPECT_NE(std::find(main->calls.begin(), main->calls.end(), "SetToolBar:Nothing"), main->calls.end());
    EXPECT_EQ(main->calls.back(), "SetModuleAndPeriod:0/采购管理|采购期间：2024年第3期|1");
    ui::test::Screenshot(*main, "head-office");
}

TEST_F(PageTest, BranchUserSeesTheChosenModulesAndAlwaysTheApplicationModule) {
    env->Set("ISBranch", true);
    env->Set("SVCardShareType", true);
    Exec("insert into t_UserMainIsShow (FUserID, FSubFNCString, FSeperaterPos) values (16395, '( 18, 11 ,14 )', 4)");
    ShowPage(16395);
    EXPECT_EQ(Captions("MainFunction"), (std::vector<std::string>{"零售管理", "会员管理", "应用中心", "连锁配送"}));
    EXPECT_EQ(Keys("SubFunction").front(), "Set_POS");
}

TEST_F(PageTest, AUserWithoutALayoutRowSeesNoModules) {
    ShowPage(16395);
    EXPECT_EQ(Panel("MainFunction").View()->Items()->Count(), 0);
    EXPECT_EQ(Panel("SubFunction").View()->Items()->Count(), 0);
}

TEST_F(PageTest, OnlyAListOfModuleNumbersReachesTheModuleQuery) {
    struct Case {
        const char* list;
        bool accepted;
    };
    const Case cases[] = {
        {"(0,1,2)", true},
        {"( 0 , 2 )", true},
        {"(11)", true},
        {"", false},
        {"()", false},
        {"(0,1", false},
        {"(0,,1)", false},
        {"(0,1) or 1=1", false},
        {"(0);delete from t_User", false},
        {"(0,'1')", false},
        {"(-1)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        Exec("delete from t_UserMainIsShow where FUserID = 16395");
        Exec(std::string("insert into t_UserMainIsShow (FUserID, FSubFNCString, FSeperaterPos) values (16395, ") +
             ado::Quote(c.list) + ", 4)");
        ui::test::Script script;
        if (!c.accepted) ui::script::OnMsgBox("用户的业务模块设置无效", ui::vbOK);
        ShowPage(16395);
        // A refused list stops the loading before the frame builds its panels.
        EXPECT_EQ(page->dfConsole->Initialized(), c.accepted);
        if (c.accepted) EXPECT_GT(Panel("MainFunction").View()->Items()->Count(), 1);
        EXPECT_EQ(Scalar("select count(*) from t_User"), "2");
        page->Unload();
        page = nullptr;
    }
}

TEST_F(PageTest, AModuleClickFillsTheFourPanels) {
    ShowPage();
    ClickModule("零售管理");
    EXPECT_EQ(Keys("SubFunction"), (std::vector<std::string>{"Set_POS", "POS_Machine", "POS_PreSet", "POS_RJ",
                                                             "POS_YJ", "POS_Front", "POS_DayCheck"}));
    EXPECT_EQ(Keys("BaseInfo"), (std::vector<std::string>{"BranchShop", "Cashier", "PayType"}));
    EXPECT_EQ(Keys("Remark"), (std::vector<std::string>{"LS_Remark"}));
    EXPECT_EQ(Captions("Report"),
              (std::vector<std::string>{"零售流水", "收银流水", "零售汇总表", "收银汇总表", "营业员提成表",
                                        "收银员让利查询表", "销售收款统计表", "零售即时库存表", "商品价格信息表",
                                        "每单毛利表", "经营总况日报表", "商品经营日报表", "滞销/呆滞商品分析",
                                        "零售单序时簿", "收银流水序时簿"}));
    for (const std::string& key : Keys("Report")) EXPECT_EQ(key, "");

    ui::frame::ViewItems& flow = *Panel("SubFunction").View()->Items();
    ViewItem& daily = *flow.Item("POS_RJ");
    EXPECT_EQ(daily.Caption(), "零售日结");
    EXPECT_FLOAT_EQ(daily.Left(), 40);
    EXPECT_FLOAT_EQ(daily.Top(), 220);
    EXPECT_EQ(daily.IconFile(), ProgramFolder() + "/Graphics/MainForm/POS_RJ.ico");
    EXPECT_EQ(daily.Data()->Item("FFuncID").ToLong(), 1127);
    ASSERT_NE(daily.Children(), nullptr);
    ASSERT_EQ(daily.Children()->Count(), 1);
    ViewItem& child = *daily.Children()->Item(1);
    EXPECT_EQ(child.Caption(), "零售单序时簿");
    EXPECT_EQ(child.Data()->Item("FClassParam").ToString(), "List_Retail");
    EXPECT_FALSE(child.Data()->Exists("FID"));
    EXPECT_FALSE(child.Picture().IsEmpty());
    EXPECT_EQ(flow.Item("POS_YJ")->Children(), nullptr);
    // The group line of the report list.
    ui::frame::ViewItems& reports = *Panel("Report").View()->Items();
    for (int i = 1; i <= reports.Count(); ++i)
        EXPECT_EQ(reports.Item(i)->BeginGroup(), reports.Item(i)->Caption() == "零售单序时簿") << i;
    EXPECT_FLOAT_EQ(Panel("BaseInfo").View()->Items()->Item("PayType")->Top(), 160);

    EXPECT_EQ(main->calls.back(), "SetModuleAndPeriod:11/零售管理|零售期间：2024年第3期|1");
    EXPECT_FALSE(page->CloudView->CloudShown());
    ui::test::Screenshot(*main, "retail-module");
}

TEST_F(PageTest, TheInitialisationModuleAndTheApplicationModule) {
    ShowPage();
    ui::frame::FramePanel& report = Panel("Report");
    ClickModule("初始化");
    // The closed stock initialisation is offered reversed; the open one is not.
    EXPECT_EQ(Panel("SubFunction").View()->Items()->Item("Init_ICClose")->Caption(), "反结束库存初始化");
    EXPECT_EQ(Panel("SubFunction").View()->Items()->Item("Init_Close")->Caption(), "结束初始化");
    EXPECT_FALSE(report.View()->BackPicture(1).IsEmpty());
    ASSERT_TRUE(page->picTop->Picture());
    EXPECT_EQ(page->picTop->Picture()->Pixmap().toImage(),
              ui::LoadPicture(ProgramFolder() + "/Graphics/SkinFile/Report_cs2.jpg")->Pixmap().toImage());

    ClickModule("应用中心");
    for (const char* p : {"SubFunction", "BaseInfo", "Remark", "Report"}) EXPECT_EQ(Panel(p).View()->Items()->Count(), 0) << p;
    EXPECT_TRUE(page->CloudView->CloudShown());
    EXPECT_TRUE(ModuleItem("应用中心").Selected());
    EXPECT_EQ(main->calls.back(), "SetModuleAndPeriod:16/应用中心||1");
    EXPECT_TRUE(report.View()->BackPicture(1).IsEmpty());

    ClickModule("采购管理");
    EXPECT_FALSE(page->CloudView->CloudShown());
    EXPECT_EQ(Panel("SubFunction").View()->Items()->Count(), 9);
}

TEST_F(PageTest, AModuleWithoutCachedPeriodKeepsItsDiagramAndShowsTheCacheError) {
    periods.erase("ls");
    ShowPage();
    ui::test::Script script;
    ui::script::OnMsgBox("Could not find cached item \"ls\"!", ui::vbOK);
    const size_t before = main->calls.size();
    ClickModule("零售管理");
    EXPECT_EQ(Keys("SubFunction").front(), "Set_POS");
    EXPECT_EQ(main->calls.size(), before);
}

TEST_F(PageTest, AFunctionClickReachesTheRunnerWithTheItemsFunctionItem) {
    ShowPage();
    ClickModule("零售管理");
    ViewItem& front = *Panel("SubFunction").View()->Items()->Item("POS_Front");
    ClickItem("SubFunction", front);
    ASSERT_EQ(runs.size(), 1u);
    const RunCall& call = runs[0];
    EXPECT_EQ(call.key, "POS_Front");
    EXPECT_EQ(call.caption, "POS前台");
    const std::map<std::string, std::string> expected = {
        {"FFuncID", "110"},        {"FID", "107"},          {"FTEVIndex", "6"},
        {"FDetailFuncID", "1000079"}, {"FClassName", "QELDemo.BizApp"}, {"FFuncType", "1"},
        {"FClassParam", "POS_Front"}, {"FFuncName", "POS前台"},        {"FHelpTitle", "POS前台.htm"},
        {"FProjectID", ""},        {"FCanRunInInit", call.data.at("FCanRunInInit")}};
    EXPECT_EQ(call.data, expected);
    EXPECT_FALSE(call.data.at("FCanRunInInit").empty());

    // Within the 500 ms guard a second click starts nothing; after it, a click runs again.
    ClickItem("SubFunction", front);
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_TRUE(page->tmrOperation->Enabled());
    ASSERT_TRUE(GuardOver());
    EXPECT_FALSE(page->tmrOperation->Enabled());
    ClickItem("BaseInfo", *Panel("BaseInfo").View()->Items()->Item("Cashier"));
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].data.at("FClassParam"), "49");
    EXPECT_EQ(runs[1].data.at("FClassName"), "QELBaseSys.Application");

    ASSERT_TRUE(GuardOver());
    ClickItem("Report", *Panel("Report").View()->Items()->Item(3));
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[2].caption, "零售汇总表");
    EXPECT_EQ(runs[2].data.at("FClassParam"), "Rpt10803");

    // A child function runs its own row.
    ASSERT_TRUE(GuardOver());
    ViewItem& daily = *Panel("SubFunction").View()->Items()->Item("POS_RJ");
    ClickItem("SubFunction", *daily.Children()->Item(1));
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[3].data.at("FClassParam"), "List_Retail");
    EXPECT_EQ(runs[3].data.count("FID"), 0u);

    // Only the left button's value 0 acts.
    ASSERT_TRUE(GuardOver());
    Panel("SubFunction").OpenItem(&front, 1);
    EXPECT_EQ(runs.size(), 4u);
}

TEST_F(PageTest, TheDailyClosingCountsUploadsBeforeItsFunctionRuns) {
    Exec("insert into t_POS_Paylist (FFlowNo, FOperDate, fremoteflag) values ('A1', '2024-03-05 10:00:00', '0')");
    ShowPage();
    ClickModule("零售管理");
    ClickItem("SubFunction", *Panel("SubFunction").View()->Items()->Item("POS_RJ"));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].lastSendTime, "2024-03-05 10:00:00");

    // A report item of the same key counts nothing.
    Exec("update t_SystemProfile set FValue='1900-01-01' where FCategory='IC' and FKey='LastSendTime'");
    Exec("insert into t_MF_FuncInfo (FFuncID, FName, FCaption, FClassName, FClassParam, FFuncName) "
         "values (9001, 'POS_RJ', '日结报表', 'QELRpt.Application', 'Rpt1', '日结报表')");
    Exec("insert into t_MF_ModuleFunc values (9001, 2, 11, 0, 9001, 4, 0, 0, 0)");
    page->Unload();
    ShowPage();
    ClickModule("零售管理");
    ClickItem("Report", *Panel("Report").View()->Items()->Item(1));
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].caption, "日结报表");
    EXPECT_EQ(runs[1].lastSendTime, "1900-01-01");
}

TEST_F(PageTest, ARunnerErrorIsShownAndTheNextClickRunsAgain) {
    ShowPage();
    runnerFailures = 1;
    ui::test::Script script;
    ui::script::OnMsgBox("无法创建组件：QELDemo.BizApp", ui::vbOK);
    ClickItem("SubFunction", *Panel("SubFunction").View()->Items()->Item("CG_Order"));
    EXPECT_EQ(runs.size(), 1u);
    ASSERT_TRUE(GuardOver());
    ClickItem("SubFunction", *Panel("SubFunction").View()->Items()->Item("CG_Order"));
    EXPECT_EQ(runs.size(), 2u);
}

TEST_F(PageTest, ARemarkItemOpensItsPageInTheRemarkWindow) {
    ShowPage();
    const QString remarks = QString::fromStdString(ProgramFolder()) + "/Remark/";
    ASSERT_TRUE(QDir().mkpath(remarks));
    QFile page1(remarks + "CG_Remark.htm");
    ASSERT_TRUE(page1.open(QIODevice::WriteOnly));
    page1.write("<html><body><h2>采购业务</h2></body></html>");
    page1.close();

    ui::test::Script script;
    std::string caption, url;
    ui::script::OnModal("frmRemark", [&](ui::Form& f) {
        caption = f.Caption();
        url = com::Get(com::Get(com::Variant(&f), "WebRemark"), "LocationURL").Str();
        f.Unload();
    });
    ClickItem("Remark", *Panel("Remark").View()->Items()->Item("CG_Remark"));
    EXPECT_EQ(caption, "业务说明：采购业务说明");
    EXPECT_EQ(url, ProgramFolder() + "/Remark/CG_Remark.htm");
    EXPECT_TRUE(runs.empty());

    // Without its page a remark item says which page it did not find.
    QFile::remove(remarks + "CG_Remark.htm");
    const std::string missing = "没有找到业务说明文件：" + ProgramFolder() + "/Remark/CG_Remark.htm";
    ui::script::OnMsgBox(missing, ui::vbOK);
    ClickItem("Remark", *Panel("Remark").View()->Items()->Item("CG_Remark"));
    ASSERT_FALSE(ui::script::Messages().empty());
    EXPECT_EQ(ui::script::Messages().back().text.rfind(missing, 0), 0u) << ui::script::Messages().back().text;
    EXPECT_EQ(ui::script::Messages().back().title, "信息提示");
}

TEST_F(PageTest, AltF10GoesToTheMainMenuBarAndF1IsHandled) {
    ShowPage();
    int code = 121, shift = ui::vbAltMask;
    page->RaiseKeyUp(code, shift);
    EXPECT_EQ(main->calls.back(), "Bar.OnKeyUp:121,4 byref");
    const size_t calls = main->calls.size();
    code = 121;
    shift = ui::vbAltMask | ui::vbShiftMask;
    page->RaiseKeyUp(code, shift);
    EXPECT_EQ(main->calls.size(), calls);
}

TEST_F(PageTest, SearchBillSkinAndLateBoundOperations) {
    ShowPage();
    page->SearchBill("CG000123", 7);
    com::Call(com::Variant(page.get()), "SearchBill", "PF000001");
    EXPECT_EQ(searches, (std::vector<std::string>{"CG000123", "PF000001"}));

    page->dfConsole->FramePicture("");
    com::Call(com::Variant(page.get()), "ChangeSkin", "Blue");
    EXPECT_EQ(page->dfConsole->FramePicture(), ProgramFolder() + "/Graphics/SkinFile/Frame.bmp");
}

TEST_F(PageTest, TheSessionComesFromTheApplicationContextWhenTheConsoleGivesNone) {
    console::page::ConsoleLink link = console::page::Link();
    link.session = nullptr;
    console::page::SetConsoleLink(link);
    const com::Variant holder(com::CreateObject("QELAppContext.Holder"));
    com::Call(holder, "NewContext",
              "ConnectString={" + connection + "};UserName=administrator;UserID=16394");
    const console::page::Session s = console::page::CurrentSession();
    EXPECT_EQ(s.userId, 16394);
    ASSERT_TRUE(s.connection);
    ShowPage();
    EXPECT_EQ(Captions("MainFunction"), kHeadOfficeModules);
    com::Call(holder, "ReleaseContext");
}

TEST_F(PageTest, ThePanelsAreSetUpFromTheSkinFolder) {
    ShowPage();
    ui::frame::FramePanel& modules = Panel("MainFunction");
    EXPECT_EQ(modules.Font()->Size(), 11);
    EXPECT_TRUE(modules.Font()->Bold());
    EXPECT_EQ(modules.View()->ForeColor(), ui::RGB(101, 103, 116));
    for (int i : {2, 3}) EXPECT_FALSE(modules.View()->BackPicture(i).IsEmpty()) << i;
    for (int i : {0, 1}) EXPECT_FALSE(modules.View()->ItemPicture(i).IsEmpty()) << i;
    ui::frame::FramePanel& flow = Panel("SubFunction");
    EXPECT_TRUE(flow.Font()->Bold());
    EXPECT_EQ(flow.View()->ForeColor(), ui::RGB(50, 50, 50));
    for (int i : {0, 1, 2}) EXPECT_FALSE(flow.View()->ItemPicture(i).IsEmpty()) << i;
    EXPECT_FALSE(Panel("BaseInfo").View()->ItemPicture(2).IsEmpty());
    EXPECT_FALSE(Panel("Remark").View()->BackPicture(2).IsEmpty());
    EXPECT_FALSE(Panel("Report").View()->ItemPicture(1).IsEmpty());
    EXPECT_TRUE(Panel("Report").View()->BackPicture(1).IsEmpty());
    EXPECT_FALSE(Panel("Alert").View()->BackPicture(3).IsEmpty());
    page->Unload();

    // Without the module list's first picture its set-up ends there: the
    // font and colour stay, none of its four pictures is set.
    const QString skin = QString::fromStdString(ProgramFolder()) + "/Graphics/SkinFile/";
    ASSERT_TRUE(QFile::rename(skin + "leftbg.jpg", skin + "leftbg.keep"));
    ShowPage();
    QFile::rename(skin + "leftbg.keep", skin + "leftbg.jpg");
    ui::frame::FramePanel& bare = Panel("MainFunction");
    EXPECT_EQ(bare.Font()->Size(), 11);
    EXPECT_EQ(bare.View()->ForeColor(), ui::RGB(101, 103, 116));
    for (int i : {2, 3}) EXPECT_TRUE(bare.View()->BackPicture(i).IsEmpty()) << i;
    for (int i : {0, 1}) EXPECT_TRUE(bare.View()->ItemPicture(i).IsEmpty()) << i;
    EXPECT_FALSE(Panel("SubFunction").View()->ItemPicture(0).IsEmpty());
}

TEST_F(PageTest, TheSelectedModulesMarkIsPaintedOnItsRowAndTheCloudViewLiesRightOfTheList) {
    ShowPage();
    auto markColour = [&](const std::string& caption) {
        ClickModule(caption);
        ui::test::Process(20);
        QWidget* w = page->dfConsole->widget();
        const QImage frame = w->grab().toImage();
        ui::frame::FramePanel& modules = Panel("MainFunction");
        const ViewItem& row = ModuleItem(caption);
        // The mark's circle, 22 pixels wide about (16, 18) of the row, left of its character.
        return frame.pixelColor(modules.ContentLeft() - w->x() + 7, modules.ContentTop() - w->y() + row.RectTop() + 18);
    };
    EXPECT_EQ(markColour("采购管理"), QColor(43, 108, 176));
    EXPECT_EQ(markColour("应用中心"), QColor(90, 110, 130));
    EXPECT_EQ(markColour("零售管理"), QColor(46, 139, 87));

    QWidget* cloud = page->CloudView->widget();
    const int x = Panel("SubFunction").ContentLeft();
    EXPECT_EQ(cloud->geometry().topLeft(), QPoint(x, 120 - 52));
    EXPECT_EQ(cloud->geometry().right(), page->clientWidget()->width() - 1);
}

TEST_F(PageTest, UnusualFunctionRows) {
    // A blank caption, a row of no panel, a Null name in the base data.
    Exec("insert into t_MF_FuncInfo (FFuncID, FName, FCaption, FClassName, FClassParam, FFuncName) "
         "values (9101, 'Blank', '   ', 'QELDemo.BizApp', 'Blank', '空白')");
    Exec("insert into t_MF_FuncInfo (FFuncID, FName, FCaption, FClassName, FClassParam, FFuncName) "
         "values (9102, 'Nowhere', '无处', 'QELDemo.BizApp', 'Nowhere', '无处')");
    Exec("insert into t_MF_FuncInfo (FFuncID, FName, FCaption, FClassName, FClassParam, FFuncName) "
         "values (9103, NULL, '无名资料', 'QELDemo.BizApp', 'NoName', '无名资料')");
    Exec("insert into t_MF_ModuleFunc values (9101, 2, 0, 50, 9101, 1, 600, 40, 0)");
    Exec("insert into t_MF_ModuleFunc values (9102, 2, 0, 51, 9102, 5, 0, 0, 0)");
    Exec("insert into t_MF_ModuleFunc values (9103, 2, 0, 52, 9103, 2, 200, 40, 0)");
    ShowPage();
    ui::frame::ViewItems& flow = *Panel("SubFunction").View()->Items();
    EXPECT_TRUE(flow.Item("Blank")->NoText());
    EXPECT_FALSE(flow.Item("CG_Order")->NoText());
    EXPECT_EQ(Keys("SubFunction").size(), 10u);   // the row of no panel is left out
    EXPECT_EQ(flow.Item(flow.Count())->Caption(), "   ");
    EXPECT_EQ(Keys("BaseInfo"), (std::vector<std::string>{"Supplier", "GOODS_BOOKS", " "}));
    EXPECT_EQ(Panel("BaseInfo").View()->Items()->Item(3)->Caption(), "无名资料");
}

TEST_F(PageTest, AChildFunctionFailureEndsTheModuleSelectionInTheErrorDisplay) {
    ShowPage();
    Exec("drop table t_MF_ChildFunc");
    ui::test::Script script;
    ui::script::OnMsgBox("来源：CreateSubItem", ui::vbOK);
    ClickModule("零售管理");
    // The diagram stops at the first flow item; no period is written.
    EXPECT_EQ(Keys("SubFunction"), (std::vector<std::string>{"Set_POS"}));
    EXPECT_NE(main->calls.back(), "SetModuleAndPeriod:11/零售管理|零售期间：2024年第3期|1");
}

TEST_F(PageTest, TheConsoleConnectsThePageToItsServices) {
    // The main window's first page connects the page to the console.
    console::page::SetConsoleLink({});
    com::Ptr<ui::Form> consolePage = console::ConsolePage();
    EXPECT_EQ(consolePage->Name(), "frmMainConsole");
    EXPECT_NE(dynamic_cast<console::frmMainConsole*>(consolePage.get()), nullptr);
    const console::page::ConsoleLink& link = console::page::Link();
    ASSERT_TRUE(link.runFuncItem && link.cachedItem && link.searchKeyWord);

    // The period texts that the main window keeps in the client cache.
    console::NewCacheWrapper(0)->Add("Sys_PeriodStringList", "cg", com::Variant("采购期间：2024年第3期"), "");
    EXPECT_EQ(link.cachedItem("Sys_PeriodStringList", "cg").Str(), "采购期间：2024年第3期");

    // The function runner itself refuses a function that needs an enabled account set.
    env->Set("ICClosed", false);
    com::Ptr<ViewItem> item = com::New<ViewItem>("Init_Stock");
    for (const auto& [key, value] : std::vector<std::pair<const char*, com::Variant>>{
             {"FDetailFuncID", 1000063}, {"FClassName", "QELDemo.BizApp"}, {"FClassParam", "Init_Stock"},
             {"FFuncName", "期初库存录入"}, {"FFuncType", 1}, {"FCanRunInInit", "0"}, {"FHelpTitle", ""}})
        item->Data()->Set(key, value);
    {
        ui::test::Script script;
        ui::script::OnMsgBox("该功能在启用账套后才可使用。", ui::vbOK);
        link.runFuncItem(*item);
    }

    // A search gets a keyword search window of its own.
    link.searchKeyWord("");
    com::Ptr<ui::Form> search;
    for (const ui::FormPtr& f : ui::Forms())
        if (f->Name() == "frmSearch" && f->Visible()) search = f;
    ASSERT_TRUE(search);
    search->Unload();

}

// Modules that have no period code of their own show no period, and no error.
TEST_F(PageTest, ModulesWithoutAPeriodCodeShowNoPeriod) {
    ui::test::Script script;
    Exec("update t_UserMainIsShow set FSubFNCString = '(0,9,10,12,13)' where FUserID = 16394");
    ShowPage();
    for (const char* module : {"常用功能", "明细序时簿", "生鲜加工", "返利管理"}) {
        SCOPED_TRACE(module);
        ClickModule(module);
        ui::test::Process();
        const std::string id = ModuleItem(module).Data()->Item("FID").Str();
        EXPECT_EQ(main->calls.back(), "SetModuleAndPeriod:" + id + "/" + module + "||1");
    }
    // A module with a code still shows its period.
    ClickModule("采购管理");
    EXPECT_EQ(main->calls.back(), "SetModuleAndPeriod:0/采购管理|采购期间：2024年第3期|1");
    EXPECT_TRUE(ui::script::Messages().empty());
}

// Every function row of every module, as the user reaches it: the module
// clicked, the panel turned with the wheel until the row shows, the row
// clicked. The table over the modules is written to the test's output.
TEST_F(PageTest, EveryRowOfEveryModulesPanelsCanBeScrolledIntoViewAndClicked) {
    ShowPage();
    QWidget* w = page->dfConsole->widget();
    struct Line {
        std::string module, panel;
        int rows = 0, belowTheEdge = 0, clicked = 0;
    };
    std::vector<Line> table;
    const std::vector<std::string> modules = Captions("MainFunction");
    ASSERT_EQ(modules, kHeadOfficeModules);
    for (const std::string& module : modules) {
        ClickModule(module);
        for (const char* name : {"SubFunction", "BaseInfo", "Report"}) {
            ui::frame::FramePanel& p = Panel(name);
            Line line{module, name};
            const std::vector<com::Ptr<ViewItem>> rows = PanelRows(p);
            const QPoint over(p.ContentLeft() - w->x() + p.ClientWidth() / 2,
                              p.ContentTop() - w->y() + p.ClientHeight() / 2);
            for (const auto& row : rows) {
                ++line.rows;
                if (row->RectBottom() > p.ClientHeight()) ++line.belowTheEdge;
                for (int turns = 0; turns < 100 && !p.Shows(*row); ++turns)
                    ui::test::Wheel(w, over, row->RectTop() - p.ScrollTop() < ui::frame::FramePanel::kTitleHeight ? 120 : -120);
                if (!p.Shows(*row)) continue;
                const size_t before = runs.size();
                page->tmrOperation->Enabled(false);   // the click guard's time has passed
                ClickItem(name, *row);
                if (runs.size() == before + 1 && runs.back().caption == row->Caption()) ++line.clicked;
            }
            if (module == "零售管理" && std::string(name) == "Report") {
                while (p.ScrollTop() < p.MaxScrollTop()) ui::test::Wheel(w, over, -120);
                ui::test::Screenshot(w, "retail-report-panel-scrolled-to-its-end");
            }
            table.push_back(line);
        }
    }
    std::string text = "module\tpanel\trows\tbelow the panel's edge\tscrolled into view and clicked\n";
    for (const Line& l : table) {
        text += l.module + "\t" + l.panel + "\t" + std::to_string(l.rows) + "\t" + std::to_string(l.belowTheEdge) +
                "\t" + std::to_string(l.clicked) + "\n";
        EXPECT_EQ(l.clicked, l.rows) << l.module << " " << l.panel;
    }
    std::printf("%s", text.c_str());
    // The retail module's report list runs past its panel: its last rows were reached by scrolling.
    const auto retail = std::find_if(table.begin(), table.end(),
                                     [](const Line& l) { return l.module == "零售管理" && l.panel == "Report"; });
    ASSERT_NE(retail, table.end());
    EXPECT_EQ(retail->rows, 15);
    EXPECT_GT(retail->belowTheEdge, 0);
}

// At the main window's first-start size on a 1024 x 768 screen, every
// function of every module (its flow diagram, base data and reports) is
// reached as a user reaches it: the module clicked (its list turned with the
// wheel when it runs past its panel), the panel turned with the wheel, or
// sideways with Shift and the wheel, until the function shows whole, the
// page scrolled to it where the page is wider than the window, and the
// function clicked.
TEST_F(PageTest, AtTheFirstStartSizeEveryFunctionOfEveryModuleCanBeScrolledIntoViewAndClicked) {
    main->Move(0, 0, ui::PixelsToTwipsX(1024), ui::PixelsToTwipsY(740));
    ShowPage();
    QWidget* w = page->dfConsole->widget();
    QScrollArea* pageScroll = nullptr;
    for (QWidget* p = w->parentWidget(); p && !pageScroll; p = p->parentWidget())
        pageScroll = qobject_cast<QScrollArea*>(p);
    auto wheel = [&](ui::frame::FramePanel& p, int delta, bool sideways) {
        const QPoint over(p.ContentLeft() - w->x() + p.ViewWidth() / 2, p.ContentTop() - w->y() + p.ViewHeight() / 2);
        QWheelEvent e(QPointF(over), QPointF(w->mapToGlobal(over)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      sideways ? Qt::ShiftModifier : Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    };
    // Turns the panel until the item shows whole; then scrolls the page, as
    // its scroll bars would, until the item's middle is on screen. False
    // when the item cannot be brought into view.
    auto bringIntoView = [&](ui::frame::FramePanel& p, ViewItem& row) {
        for (int turns = 0; turns < 200 && !p.Shows(row); ++turns) {
            const int top = row.RectTop() - p.ScrollTop(), left = row.RectLeft() - p.ScrollLeft();
            if (top < ui::frame::FramePanel::kTitleHeight) wheel(p, 120, false);
            else if (row.RectBottom() - p.ScrollTop() > p.ViewHeight()) wheel(p, -120, false);
            else if (left < 0) wheel(p, 120, true);
            else wheel(p, -120, true);
        }
        if (!p.Shows(row)) return false;
        const QPoint middle(p.ContentLeft() - w->x() + (row.RectLeft() + row.RectRight()) / 2 - p.ScrollLeft(),
                            p.ContentTop() - w->y() + (row.RectTop() + row.RectBottom()) / 2 - p.ScrollTop());
        if (pageScroll) {
            const QPoint inPage = w->mapTo(pageScroll->widget(), middle);
            pageScroll->ensureVisible(inPage.x(), inPage.y(), 20, 10);
            ui::test::Process();
            const QPoint onViewport = w->mapTo(pageScroll->viewport(), middle);
            if (!pageScroll->viewport()->rect().contains(onViewport)) return false;
        }
        return w->visibleRegion().contains(middle);
    };
    struct Line {
        std::string module, panel;
        int rows = 0, outOfView = 0, clicked = 0;
    };
    std::vector<Line> table;
    const std::vector<std::string> modules = Captions("MainFunction");
    ASSERT_EQ(modules, kHeadOfficeModules);
    bool screenshotTaken = false;
    for (const std::string& module : modules) {
        ASSERT_TRUE(bringIntoView(Panel("MainFunction"), ModuleItem(module))) << module;
        ClickModule(module);
        for (const char* name : {"SubFunction", "BaseInfo", "Report"}) {
            ui::frame::FramePanel& p = Panel(name);
            Line line{module, name};
            const std::vector<com::Ptr<ViewItem>> rows = PanelRows(p);
            for (const auto& row : rows) {
                ++line.rows;
                if (row->RectBottom() > p.ViewHeight() || row->RectRight() > p.ViewWidth()) ++line.outOfView;
                if (!bringIntoView(p, *row)) continue;
                const size_t before = runs.size();
                page->tmrOperation->Enabled(false);   // the click guard's time has passed
                ClickItem(name, *row);
                if (runs.size() == before + 1 && runs.back().caption == row->Caption()) ++line.clicked;
            }
            if (!screenshotTaken && std::string(name) == "SubFunction" && p.MaxScrollLeft() > 0) {
                ui::test::Screenshot(*main, "diagram-scrolled-at-1024x740");
                screenshotTaken = true;
            }
            table.push_back(line);
        }
    }
    std::string text = "module\tpanel\trows\tout of view at first\tscrolled into view and clicked\n";
    for (const Line& l : table) {
        text += l.module + "\t" + l.panel + "\t" + std::to_string(l.rows) + "\t" + std::to_string(l.outOfView) + "\t" +
                std::to_string(l.clicked) + "\n";
        EXPECT_EQ(l.clicked, l.rows) << l.module << " " << l.panel;
    }
    std::printf("%s", text.c_str());
    // The inventory and retail diagrams run past their panel at this size:
    // their functions on the right were reached by scrolling.
    for (const char* module : {"库存管理", "零售管理"}) {
        const auto line = std::find_if(table.begin(), table.end(), [&](const Line& l) {
            return l.module == module && l.panel == "SubFunction";
        });
        ASSERT_NE(line, table.end());
        EXPECT_GT(line->outOfView, 0) << module;
    }
}
