// The command dispatcher of the main window's menus: the order of its name
// tests, the call dictionary a menu tool's tag gives, the report centre and
// its right, the rule for functions that need an enabled account set, the
// "Other" road, the base-data tools, and the fixed commands.
#include "console/callfunc.h"
#include "console/tests/fakes.h"
#include "console/tests/mainwin_fixture.h"
#include "platform/ui/msgbox.h"

namespace console::test {
namespace {

namespace script = ui::script;
using com::Variant;
using ui::bars::Tool;

// Components of the test's own kinds, recording what the console hands them.
struct Recorders {
    com::Ptr<FakeObject> other = Serve("Test.OtherApp");      // kind "Other", run by the dispatcher
    com::Ptr<FakeObject> routed = Serve("Test.RoutedApp");    // class parameter beginning with "Other"
    com::Ptr<FakeObject> view = Serve("QELJOCGLView.GLView");
    com::Ptr<FakeObject> baseData = Serve("QELLSBaseData.BaseDataManage");
    Recorders() {
        for (auto* f : {other.get(), routed.get()}) f->Returns("loadAPPfunc", Variant());
        view->Returns("itemlookup", Variant());
        baseData->Returns("ShowBaseData", Variant());
    }
    void Clear() {
        for (auto* f : {other.get(), routed.get(), view.get(), baseData.get()}) f->Clear();
    }
    // The call dictionary of a component's one loadAPPfunc call.
    static com::Ptr<trellis::Dictionary> Params(FakeObject& f) {
        auto calls = f.CallsOf("loadAPPfunc");
        if (calls.size() != 1) return nullptr;
        return com::QueryInterface<trellis::Dictionary>(calls[0].args[0]);
    }
};

Recorders& Rec() {
    static Recorders r;
    return r;
}

class Dispatcher : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        Rec().Clear();
        Open();
    }
    // A tool of the bar that no band shows, named and tagged for the test.
    Tool* NewTool(const std::string& name, const std::string& tag, int32_t id = 4711) {
        Tool* t = main_->Bar->GetTools()->Add(id, name);
        t->Tag(tag);
        return t;
    }
    void Click(Tool* t) { main_->Bar_ToolClick(t); }
};

TEST_F(Dispatcher, TheNameDecidesTheRoadInAFixedOrder) {
    const std::string other = "450001,P1,名称,0,0,0,Other,Test.OtherApp";
    const std::string routed = "450002,OtherX,名称,0,0,0,OtherX,Test.RoutedApp,帮助,1";
    const std::string builtin = "450009,4#1,名称,0,0,0,OtherX,Test.RoutedApp";
    struct Case {
        const char* name;
        std::string tag;
        const char* road;   // which recorder is reached, "" for none
    };
    const Case cases[] = {
        {"MF_Test1", other, "other"},
        {"mf_mnuInit", builtin, "routed"},          // "MF_" before "mnuInit": the tag's own function
        {"xmnuReportY", routed, "routed"},
        {"mnuSystem99", other, "other"},
        {"mnuSrvMnuFunc", other, ""},               // service tools do nothing, before "mnuFunc"
        {"mnuInit77", builtin, "builtin"},          // a numeric code: the built-in function
        {"mnuInit78", other, "other"},              // "P1" is no code: the tag's function
        {"mnuFuncABC", routed, "routed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::test::Script s;
        Rec().Clear();
        Click(NewTool(c.name, c.tag));
        const std::string road = c.road;
        EXPECT_EQ(Rec().other->Calls().size(), road == "other" ? 1u : 0u);
        EXPECT_EQ(Rec().routed->Calls().size(), road == "routed" ? 1u : 0u);
        EXPECT_EQ(Rec().view->CallsOf("itemlookup").size(), road == "builtin" ? 1u : 0u);
        EXPECT_TRUE(script::Messages().empty());
    }
}

TEST_F(Dispatcher, ATagBecomesTheCallDictionary) {
    ui::test::Script s;
    // The "Other" road: the dispatcher runs the component itself.
    Click(NewTool("MF_Other", "450001,Opt1,采购订单,3,,7,other,Test.OtherApp,采购.htm"));
    auto p = Recorders::Params(*Rec().other);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Keys(), (std::vector<std::string>{"AppType", "ISRT", "FUNCID", "OTHERPARAM", "FFuncName", "FSubSystemID",
                                                   "FInterID", "FClassParam", "FClassName", "FHelpTitle", "LoginType",
                                                   "AcctID", "UserName"}));
    EXPECT_EQ(p->Item("FUNCID").Type(), vb::vbString);
    EXPECT_EQ(p->Item("FUNCID").ToString(), "450001");
    EXPECT_EQ(p->Item("FInterID").ToString(), "7");
    EXPECT_EQ(p->Item("FHelpTitle").ToString(), "采购.htm");
    EXPECT_EQ(p->Item("LoginType").ToString(), "-Straight");
    EXPECT_EQ(p->Item("AcctID").Type(), vb::vbLong);
    EXPECT_EQ(p->Item("AcctID").ToLong(), Demo().id);
    EXPECT_EQ(p->Item("UserName").ToString(), kAdmin);
    EXPECT_EQ(p->Item("AppType").ToLong(), 2);

    // A class parameter that only begins with "Other" goes through the
    // function runner, which adds its own keys.
    Click(NewTool("MF_Routed", "450002,OtherX,零售单,11,0,0,OtherX,Test.RoutedApp,,1"));
    p = Recorders::Params(*Rec().routed);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Item("FFlag").Type(), vb::vbInteger);
    EXPECT_EQ(p->Item("FHelpTitle").ToString(), "");
    EXPECT_EQ(p->Item("FCanRunInInit").Type(), vb::vbBoolean);
    EXPECT_TRUE(p->Item("FCanRunInInit").ToBool());
    EXPECT_FALSE(p->Exists("LoginType"));
    EXPECT_TRUE(script::Messages().empty());
}

TEST_F(Dispatcher, AFunctionThatNeedsAnEnabledAccountSetWaitsForIt) {
    TEVPublic::ICClosed(false);
    struct Case {
        const char* tag;
        bool refused;
    };
    const Case cases[] = {
        {"450003,OtherX,期初,0,0,0,OtherX,Test.RoutedApp,,0", true},
        {"450003,OtherX,期初,0,0,0,OtherX,Test.RoutedApp,,False", true},
        {"450003,OtherX,期初,0,0,0,OtherX,Test.RoutedApp,,1", false},
        {"450003,OtherX,期初,0,0,0,OtherX,Test.RoutedApp,帮助", false},           // nine fields: no rule
        {"450003,OtherX,期初,0,0,0,OtherX,Test.RoutedApp,,0,extra", false},       // eleven: no rule
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        ui::test::Script s;
        Rec().Clear();
        if (c.refused) script::OnMsgBox("该功能在启用账套后才可使用。", ui::vbOK);
        Click(NewTool("mnuFuncX", c.tag));
        EXPECT_EQ(Rec().routed->Calls().empty(), c.refused);
    }
}

TEST_F(Dispatcher, ATagTooShortIsShown) {
    ui::test::Script s;
    script::OnMsgBox("错误号：9", ui::vbOK);
    Click(NewTool("MF_Short", "1,2,3"));
    EXPECT_EQ(script::Messages().size(), 1u);
}

TEST_F(Dispatcher, TheReportCentreNeedsTheRight) {
    ui::test::Script s;
    ReopenAs("收银员01", "123456");
    script::OnMsgBox("对不起，您没有相应的权限！", ui::vbOK);
    Click(ToolOf("mnuReport", "mnuReportCenter"));
    ASSERT_EQ(script::Messages().size(), 1u);
    EXPECT_EQ(script::Messages()[0].text, "对不起，您没有相应的权限！");
    Exec("delete from t_UserMainIsShow where FUserID=16395");
}

TEST_F(Dispatcher, TheReportCentresChoiceRunsLikeAMenuTool) {
    // Nothing chosen: nothing more.
    {
        ui::test::Script s;
        script::OnModal("frmDataList", [](ui::Form& f) {
            ui::test::Click(*dynamic_cast<ui::CommandButton*>(f.FindControl("cmdCancel")));
        });
        Click(ToolOf("mnuReport", "mnuReportCenter"));
        EXPECT_EQ(script::Messages().size(), 1u);
    }
    // A report chosen whose function needs an enabled account set.
    ui::test::Script s;
    Exec("update t_MF_FuncInfo set FCanRunInInit=0 where FFuncID=1019");
    TEVPublic::ICClosed(false);
    script::OnModal("frmDataList", [](ui::Form& f) {
        auto* list = dynamic_cast<ui::ListView*>(f.FindControl("lvwRows"));
        ASSERT_TRUE(list);
        list->SelectedItem(list->FindItem("1019"));
        ui::test::Click(*dynamic_cast<ui::CommandButton*>(f.FindControl("cmdOK")));
    });
    script::OnMsgBox("该功能在启用账套后才可使用。", ui::vbOK);
    Click(ToolOf("mnuReport", "mnuReportCenter"));
    Exec("update t_MF_FuncInfo set FCanRunInInit=1 where FFuncID=1019");
    EXPECT_EQ(script::Messages().size(), 2u);
}

TEST_F(Dispatcher, BaseDataToolsRunTheBuiltInFunctionOfTheirDescription) {
    ui::test::Script s;
    // A tool the main window built itself (recorded with its ID).
    Tool* tool = nullptr;
    for (const auto& t : main_->Bar->GetBands()->Item("mnuBase")->GetTools()->items())
        if (t->ControlType() != ui::bars::ToolSeparator) tool = t.get();
    ASSERT_NE(tool, nullptr);
    tool->Description("620.4;1");
    Click(tool);
    auto shown = Rec().baseData->CallsOf("ShowBaseData");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].args[0].ToDouble(), 620);
    tool->Description("4#1;2");
    Click(tool);
    EXPECT_EQ(Rec().view->CallsOf("itemlookup").size(), 1u);
    // The same ID under another name is a child's tool: not run here.
    Rec().Clear();
    Tool* foreign = NewTool("cmdForeign", "", tool->ID());
    foreign->Description("620;1");
    Click(foreign);
    EXPECT_TRUE(Rec().baseData->Calls().empty());
    EXPECT_TRUE(script::Messages().empty());
}

TEST_F(Dispatcher, QuitInAnyCaseAsksAndCloses) {
    ui::test::Script s;
    Tool* quit = NewTool("quit", "");
    script::OnMsgBox("是否确认退出TEV零售版？", ui::vbNo);
    Click(quit);
    EXPECT_TRUE(main_->IsLoaded());
    script::OnMsgBox("是否确认退出TEV零售版？", ui::vbYes);
    Click(quit);
    EXPECT_FALSE(main_->IsLoaded());
}

TEST_F(Dispatcher, ChildWindowCommands) {
    ui::test::Script s;
    auto sub = com::New<TestSub>();
    sub->Show();
    ASSERT_EQ(main_->ActiveForm(), sub.get());
    sub->WindowState(ui::vbNormal);
    Click(NewTool("miChildWindow", ""));
    EXPECT_EQ(sub->WindowState(), ui::vbMaximized);
    // Help with a child that is neither a sub-application nor the page: nothing.
    class frmOther : public ui::Form {
    public:
        frmOther() : Form("frmOther") { MDIChild(true); }
    };
    auto otherChild = com::New<frmOther>();
    otherChild->Show();
    Click(NewTool("miHContents", ""));
    EXPECT_TRUE(script::Messages().empty());
    otherChild->Unload();
    sub->Unload();
}

TEST_F(Dispatcher, ModuleSettingsChangedOfferTheReLogin) {
    ui::test::Script s;
    const std::string row = Scalar("select FSubFNCString from t_UserMainIsShow where FUserID=16394");
    script::OnModal("frmModuleSetting", [](ui::Form& f) {
        auto* list = dynamic_cast<ui::ListView*>(f.FindControl("lvwModules"));
        ASSERT_TRUE(list);
        list->Item(1)->Checked(!list->Item(1)->Checked());
        ui::test::Click(*dynamic_cast<ui::CommandButton*>(f.FindControl("cmdOK")));
    });
    script::OnMsgBox("设置成功，模块显示设置将在下次登录后生效，点击确定立即重新登录。", ui::vbOK);
    AnswerLoginDialog(kAdmin, kAdminPassword);
    Click(ToolOf("mnuSystem", "UserDefine"));
    ASSERT_EQ(script::Messages().size(), 3u);
    EXPECT_EQ(script::Messages()[1].flags, ui::vbOKCancel | ui::vbInformation);
    EXPECT_EQ(script::Messages()[2].text, "frmLogin");
    EXPECT_NE(Scalar("select FSubFNCString from t_UserMainIsShow where FUserID=16394"), row);
    Exec("update t_UserMainIsShow set FSubFNCString='" + row + "' where FUserID=16394");
}

}  // namespace
}  // namespace console::test

namespace console::test {
namespace {

using MainWindowServices = Dispatcher;

TEST_F(MainWindowServices, AccessCheckAsksTheRightsComponent) {
    ui::test::Script s;
    std::string props = MMTS::PropsString();
    int32_t mask = 32;
    EXPECT_TRUE(main_->AccessCheck(props, 27, 100, mask, "QELMain.MDIMain"));
    ReopenAs("收银员01", "123456");
    props = MMTS::PropsString();
    // The rights component tells the user of a refusal itself.
    script::OnMsgBox("对不起，您没有相应的权限！", ui::vbOK);
    EXPECT_FALSE(main_->AccessCheck(props, 27, 100, mask, "QELMain.MDIMain"));
    // Late-bound, as sub-applications call it.
    script::OnMsgBox("对不起，您没有相应的权限！", ui::vbOK);
    Variant p = props, type = 27, id = 100, m = 32;
    EXPECT_FALSE(com::Call(Variant(main_), "AccessCheck", com::ByRef(p), type, id, com::ByRef(m), "x").ToBool());
    Exec("delete from t_UserMainIsShow where FUserID=16395");
}

// The login's property string names the account set's DBMS right after the
// user id, where the report bridge cuts the user for its rights: the cashier
// may run the store sales report only.
TEST_F(MainWindowServices, ThePropertyStringNamesTheDbmsAndTheBridgeReadsTheUser) {
    ui::test::Script s;
#ifdef QEL_TEST_SERVER_SET
    const std::string dbms = "PostgreSQL";
#else
    const std::string dbms = "SQLite";
#endif
    static com::Ptr<FakeObject> engine = Serve("VOSKReportEngine.rptX");
    engine->Clear();
    engine->Returns("getReportdata", Variant(true));
    ReopenAs("收银员01", "123456");
    const std::string props = MMTS::PropsString();
    EXPECT_NE(props.find(";UserID=16395;DBMS Name=" + dbms + ";"), std::string::npos) << props;

    auto run = [](const std::string& key) {
        Variant rpt(com::CreateObject("VOSKReportLyr.Rpt"));
        Variant cn(DemoDb()), loc = Variant::Nothing();
        com::Call(rpt, "GetRptByID", key, com::ByRef(cn), com::ByRef(loc), Variant(int16_t(2)));
        return com::Get(rpt, "OK").ToBool();
    };
    EXPECT_TRUE(run("QEL_STORESALES"));
    script::OnMsgBox("对不起，你没有相应的权限！", ui::vbOK);
    EXPECT_FALSE(run("QEL_GOODSMOVE"));
    ASSERT_EQ(engine->CallsOf("getReportdata").size(), 1u);
    EXPECT_EQ(engine->CallsOf("getReportdata")[0].args[0].Str(), "QEL_STORESALES");
    EXPECT_TRUE(script::Unused().empty());
    Exec("delete from t_UserMainIsShow where FUserID=16395");
}

TEST_F(MainWindowServices, CallOnlineServiceByApplicationType) {
    static com::Ptr<FakeObject> online = Serve("TEVOnlineUpdateLib.clsOnlineUpdate");
    online->On("CallOnlineService", [](com::Args& a) {
        a[0] = a[0].ToString() + "!";
        return Variant();
    });
    struct Case {
        int32_t appType;
        bool isRT;
        int32_t product;   // 0: nothing is called
    };
    const Case cases[] = {{1, false, 100}, {2, false, 101}, {4, false, 102}, {4, true, 103}, {3, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appType);
        online->Clear();
        TEVPublic::AppType(c.appType);
        TEVPublic::ISRT(c.isRT);
        std::string text = "升级";
        bool flag = true;
        main_->CallOnlineService(text, flag);
        auto calls = online->CallsOf("CallOnlineService");
        ASSERT_EQ(calls.size(), c.product ? 1u : 0u);
        if (!c.product) continue;
        EXPECT_EQ(calls[0].args[1].ToLong(), c.product);
        EXPECT_EQ(text, "升级!");   // by reference
    }
    TEVPublic::AppType(2);
    TEVPublic::ISRT(false);
}

TEST_F(MainWindowServices, ShowPlatShowsTheOneWorkTable) {
    ui::test::Script s;
    com::Ptr<ui::Form> plat = main_->ShowPlat();
    ASSERT_TRUE(plat);
    EXPECT_EQ(plat->Name(), "frmWorkTable");
    EXPECT_TRUE(plat->IsLoaded());
    EXPECT_EQ(main_->ShowPlat().get(), plat.get());
    EXPECT_EQ(com::Call(Variant(main_), "ShowPlat").ToObject().get(), plat.get());
    EXPECT_TRUE(script::Messages().empty());
    plat->Unload();
}

// 系统维护 opens the same window from the 系统 menu as from the page: the
// function row names the console's own class, which both roads run as the
// built-in function, and no road asks for that class as a component.
TEST_F(Dispatcher, SystemMaintenanceOpensTheSameWindowFromTheMenuAndFromThePage) {
    ui::test::Script s;
    std::vector<std::string> shown;
    auto expectWindow = [&shown] {
        script::OnModal("frmDataList", [&shown](ui::Form& f) {
            shown.push_back(f.Caption());
            ui::test::Click(*dynamic_cast<ui::CommandButton*>(f.FindControl("cmdOK")));
        });
    };
    Tool* menu = nullptr;
    for (const auto& t : main_->Bar->GetTools()->items())
        if (t->Caption().find("系统维护") != std::string::npos &&
            t->Name().find("mnuSystem") != std::string::npos)
            menu = t.get();
    ASSERT_NE(menu, nullptr);
    expectWindow();
    Click(menu);
    const auto fromPage = FunctionItem("15");
    ASSERT_EQ(fromPage->Item("FClassName").Str(), "QELBaseSys.Application");
    expectWindow();
    CallFunc::RunFuncItem(Variant(fromPage));
    EXPECT_EQ(shown, (std::vector<std::string>{"系统参数", "系统参数"}));
    EXPECT_TRUE(script::Unused().empty());
}

}  // namespace
}  // namespace console::test
