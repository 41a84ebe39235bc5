// The function runner: which road a function takes, the call dictionary on
// both roads, the sub-system ids, the one-time alert, the refusals, the
// "Other" road's messages, the work table's "/" forms, the sub-system id
// rewrite and the rights check.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

#include <QFile>
#include <QElapsedTimer>
#include <QThread>

#include "console/cachewrapper.h"
#include "console/callfunc.h"
#include "console/mdllanguage.h"
#include "console/mmts.h"
#include "console/tests/runner_fakes.h"
#include "console/tevpublic.h"
#include "console/zqmainservice.h"
#include "platform/ui/app.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tests/harness.h"

namespace console::test {
namespace {

const char* kProps =
    "ConnectString={Provider=SQLite;Data Source=/d/demo.db};UserName=administrator;UserID=16394;"
    "DBMS Name=SQLite;AcctType=1;SetupType=0;SubID=super;UUID=U-7;ProductID=R7R008R001;";


std::vector<std::string> KeysOf(const trellis::Dictionary& d) { return d.Keys(); }

com::Ptr<trellis::Dictionary> Item(const std::string& cls, const std::string& param, Variant funcID,
                                   bool canRunInInit = true) {
    auto d = trellis::Dictionary::New();
    d->Set("FClassName", cls);
    d->Set("FClassParam", param);
    d->Set("FDetailFuncID", funcID);
    d->Set("FFuncName", "测试功能");
    d->Set("FFuncType", 1);
    d->Set("FCanRunInInit", canRunInInit ? 1 : 0);
    d->Set("FHelpTitle", "测试功能.htm");
    return d;
}

class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        store_.Reset();
        store_.values["propsstring"] = kProps;
        store_.values["username"] = "administrator";
        store_.values["acctid"] = "3";
        store_.values["acctclosed"] = 1;
        TEVPublic::InitAppEnvironment(0);
        NewCacheWrapper(1)->RemoveAll();
        auto loader = Serve("M8ResLoader.Loader");
        for (const char* m : {"ResDirectory", "ResFileBaseName", "LanguageID", "Unload"}) loader->Returns(m, Variant());
        mdlLanguage::InitResLoader("chs");
        bizA_ = &ServeBiz("Test.BizA", "abc");
        bizB_ = &ServeBiz("Test.BizB", "xyz");
        bizSuper_ = &ServeBiz("Test.BizSuper", "super");
        other_ = Serve("Test.Other");
        other_->On("loadAPPfunc", [this](Args& a) {
            otherParams_ = com::QueryInterface<trellis::Dictionary>(a[0]);
            if (otherError_) vb::Raise(otherError_, "Test.Other", "组件出错");
            return Variant();
        });
        Serve("Test.NotBiz")->Returns("CallFunc", Variant());
        view_ = Serve("QELJOCGLView.GLView");
        for (const char* m : {"CurrencyShowList", "itemlookup"}) view_->Returns(m, Variant());
        security_ = Serve("QELJOSBase.SecurityInfo");
        security_->Returns("AccessCheck", true);
        log_ = Serve("QELMSystem.TransLog");
        log_->Returns("WriteLog", Variant());
    }
    void TearDown() override { TEVPublic::ReleaseAppEnvironment(); }

    void Run(const com::Ptr<trellis::Dictionary>& item) { CallFunc::RunFuncItem(Variant(item)); }

    SharedStore& store_ = ServeSharedProperties();
    ui::test::Script script_;
    BizLog *bizA_ = nullptr, *bizB_ = nullptr, *bizSuper_ = nullptr;
    com::Ptr<FakeObject> other_, view_, security_, log_;
    com::Ptr<trellis::Dictionary> otherParams_;
    int otherError_ = 0;
};

// ---- which road ------------------------------------------------------------

enum class Road { Builtin, Service, Other, Nothing, Message };

struct RoadCase {
    const char* cls;
    const char* param;
    int funcID;
    Road road;
    const char* message = nullptr;   // the text shown, for Road::Message
};

void PrintTo(const RoadCase& c, std::ostream* os) { *os << c.cls << " / " << c.param << " / " << c.funcID; }

class RunnerRoads : public RunnerTest, public ::testing::WithParamInterface<RoadCase> {};

TEST_P(RunnerRoads, TheItemTakesItsRoad) {
    const RoadCase& c = GetParam();
    if (c.message) ui::script::OnMsgBox(c.message, ui::vbOK);
    Run(Item(c.cls, c.param, c.funcID));
    EXPECT_EQ(!view_->Calls().empty(), c.road == Road::Builtin);
    EXPECT_EQ(!bizA_->calls.empty(), c.road == Road::Service);
    EXPECT_EQ(otherParams_ != nullptr, c.road == Road::Other);
    EXPECT_EQ(ui::script::Messages().size(), c.message ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunnerRoads,
    ::testing::Values(
        RoadCase{"QELBaseSys.Application", "42", 1000001, Road::Builtin},
        RoadCase{"QELBaseSys.Application", "4#1", 1000001, Road::Builtin},   // "#" and digits
        RoadCase{"Test.BizA", "42", 1000001, Road::Service},                  // not the built-in class
        RoadCase{"QELBaseSys.Application", "abc", 1000001, Road::Message,      // no number: the ordinary road
                 "无法创建该功能所需的部件"},
        RoadCase{"Test.BizA", "EditPrice", 1000018, Road::Service},
        RoadCase{"Test.Other", "Other", 1000073, Road::Other},
        RoadCase{"Test.Other", "OTHERwise", 1000073, Road::Other},            // the first five characters
        RoadCase{"Test.BizA", "AccBak", 1000018, Road::Nothing},
        RoadCase{"Test.BizA", "accbak", 1000018, Road::Nothing},
        RoadCase{"Test.BizA", "NoteSet", 1000018, Road::Message, "系统没有检测到安装文件，请确认是否已经安装!"},
        RoadCase{"no-such-file.txt", "SelfDefine", 1000018, Road::Message,
                 "调用失败，请确认文件路径是否正确: no-such-file.txt"},
        RoadCase{"Test.NotBiz", "x", 1000018, Road::Message, "组件类型错误,请确认是否支持IBizConsole接口."}));

TEST_F(RunnerTest, TheBuiltinCodeGoesUnchanged) {
    Run(Item("QELBaseSys.Application", "4#2", 1));
    auto lookups = view_->CallsOf("itemlookup");
    ASSERT_EQ(lookups.size(), 1u);
    EXPECT_EQ(lookups[0].args[0].ToLong(), 4);
    EXPECT_EQ(lookups[0].args[3]("ItemTypeID").ToLong(), 2);
}

TEST_F(RunnerTest, TwoFunctionIdsOpenConsoleMenus) {
    auto main = com::New<TestMain>();
    main->Show();
    auto params = Item("Test.BizA", "x", 200210);
    Run(params);
    ASSERT_EQ(main->toolClicks.size(), 1u);
    EXPECT_EQ(main->toolClicks[0].RawObject().get(), main->tool.get());
    EXPECT_EQ(main->bar->CallsOf("Tools")[0].args[0].ToString(), "mnuReportCenter");

    Run(Item("Test.BizA", "x", 6011100));
    EXPECT_EQ(main->bar->CallsOf("Bands")[0].args[0].ToString(), "mnuBase");
    EXPECT_EQ(main->band->CallsOf("PopupMenu").size(), 1u);
    EXPECT_TRUE(bizA_->calls.empty());
    main->Unload();
}

// ---- the call dictionary ---------------------------------------------------

TEST_F(RunnerTest, TheItemRoadHandsTheWholeCallDictionaryInOrder) {
    auto item = Item("Test.BizA", "EditPrice", 1000018);
    Run(item);
    ASSERT_TRUE(bizA_->params);
    const trellis::Dictionary& p = *bizA_->params;
    EXPECT_EQ(KeysOf(p), kCallParamKeys);
    EXPECT_EQ(p.Item("ClassObject").ToString(), "Test.BizA");
    EXPECT_EQ(p.Item("LoginType").ToString(), "-Straight");
    EXPECT_EQ(p.Item("FUNCID").ToLong(), 1000018);
    EXPECT_EQ(p.Item("OTHERPARAM").ToString(), "EditPrice");
    EXPECT_EQ(p.Item("FClassParam").ToString(), "EditPrice");
    EXPECT_EQ(p.Item("FFuncName").ToString(), "测试功能");
    EXPECT_EQ(p.Item("AcctID").Type(), vb::vbString);
    EXPECT_EQ(p.Item("AcctID").ToString(), "3");
    EXPECT_EQ(p.Item("UserName").ToString(), "administrator");
    EXPECT_EQ(p.Item("CurrentFrameWnd").Type(), vb::vbLong);
    EXPECT_EQ(p.Item("FFuncType").Type(), vb::vbBoolean);
    EXPECT_TRUE(p.Item("FCanRunInInit").ToBool());
    EXPECT_EQ(p.Item("FHelpTitle").ToString(), "测试功能.htm");
    EXPECT_EQ(p.Item("FNoFilter").Type(), vb::vbBoolean);
    EXPECT_FALSE(p.Item("FNoFilter").ToBool());
    EXPECT_EQ(p.Item("ConnectString").ToString(), kProps);   // the whole session string
    EXPECT_EQ(p.Item("PropsString").ToString(), "");         // no AppString
    EXPECT_EQ(p.Item("AppType").ToLong(), 2);
    EXPECT_EQ(p.Item("ISRT").Type(), vb::vbBoolean);
    // The component got the console's service object.
    EXPECT_EQ(bizA_->service.get(), CallFunc::GetMainService().get());

    item->Set("AppString", "UserName=other;");
    Run(item);
    EXPECT_EQ(bizA_->params->Item("PropsString").ToString(), "UserName=other;");
}

TEST_F(RunnerTest, TheMenuRoadKeepsTheTagsKeysAndTypesItsFlags) {
    auto params = trellis::Dictionary::New();
    params->Set("FUNCID", "1000018");
    params->Set("OTHERPARAM", "EditPrice");
    params->Set("FFuncName", "调价单");
    params->Set("FSubSystemID", "5");
    params->Set("FFlag", "3");
    params->Set("FInterID", "x");
    params->Set("FClassParam", "EditPrice");
    params->Set("FClassName", "Test.BizA");
    params->Set("FHelpTitle", "调价单.htm");
    params->Set("FCanRunInInit", true);
    CallFunc::LoadAppFunc(params);
    ASSERT_TRUE(bizA_->params);
    EXPECT_EQ(bizA_->params.get(), params.get());   // the same dictionary, not a copy
    const std::vector<std::string> keys = {"FUNCID",      "OTHERPARAM", "FFuncName",  "FSubSystemID",
                                           "FFlag",       "FInterID",   "FClassParam", "FClassName",
                                           "FHelpTitle",  "FCanRunInInit", "AppType",  "ISRT"};
    EXPECT_EQ(KeysOf(*params), keys);
    EXPECT_EQ(params->Item("FFlag").Type(), vb::vbInteger);
    EXPECT_EQ(params->Item("FFlag").ToLong(), 3);
    EXPECT_EQ(params->Item("FInterID").Type(), vb::vbInteger);
    EXPECT_EQ(params->Item("FInterID").ToLong(), 0);   // no number: the default
}

TEST_F(RunnerTest, TheOtherRoadHandsTheDictionaryByReference) {
    auto params = Item("Test.Other", "Other", 1000073);
    auto replacement = trellis::Dictionary::New();
    other_->On("loadAPPfunc", [&](Args& a) {
        otherParams_ = com::QueryInterface<trellis::Dictionary>(a[0]);
        a[0] = Variant(replacement);
        return Variant();
    });
    Run(params);
    ASSERT_TRUE(otherParams_);
    EXPECT_EQ(KeysOf(*otherParams_), kCallParamKeys);
    EXPECT_EQ(CallFunc::FunctionKind(), "Other");
    EXPECT_TRUE(other_->CallsOf("loadAPPfunc")[0].byRef[0]);

    // On the menu road the caller gets the dictionary the component left.
    auto menu = trellis::Dictionary::New();
    menu->Set("FUNCID", 1000073);
    menu->Set("FClassParam", "Other");
    menu->Set("FClassName", "Test.Other");
    auto before = menu;
    CallFunc::LoadAppFunc(menu);
    EXPECT_EQ(menu.get(), replacement.get());
    EXPECT_NE(before.get(), replacement.get());
}

TEST_F(RunnerTest, TheReportApplicationIsLoggedOnTheOtherRoad) {
    auto rpt = Serve("QELRpt.Application");
    rpt->Returns("loadAPPfunc", Variant());
    Run(Item("qelrpt.application", "Other", 1000073));
    auto log = log_->CallsOf("WriteLog");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].args[0].ToString(), "A00403");
    EXPECT_EQ(log[0].args[1].ToLong(), 1);
    EXPECT_EQ(log[0].args[2].ToString(), "操作");
    EXPECT_EQ(rpt->CallsOf("loadAPPfunc").size(), 1u);
}

struct OtherErrorCase {
    int number;
    const char* message;   // nullptr: nothing shown
};

void PrintTo(const OtherErrorCase& c, std::ostream* os) { *os << "error " << c.number; }

class OtherRoadErrors : public RunnerTest, public ::testing::WithParamInterface<OtherErrorCase> {};

TEST_P(OtherRoadErrors, AreToldInTheRunnersWords) {
    otherError_ = GetParam().number;
    if (GetParam().message) ui::script::OnMsgBox(GetParam().message, ui::vbOK);
    Run(Item("Test.Other", "Other", 1000073));
    ASSERT_EQ(ui::script::Messages().size(), GetParam().message ? 1u : 0u);
    if (GetParam().message) {
        EXPECT_EQ(ui::script::Messages()[0].text, GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OtherRoadErrors,
    ::testing::Values(OtherErrorCase{429, "你没有安装\"测试功能\"，若要使用该功能请重新安装。"},
                      OtherErrorCase{53, "你没有安装\"测试功能\"，若要使用该功能请重新安装。"},
                      OtherErrorCase{76, "你没有安装\"测试功能\"，若要使用该功能请重新安装。"},
                      OtherErrorCase{401, "你正在调用该系统的某个功能，请退出该功能后重新进入。"},
                      OtherErrorCase{438, nullptr}, OtherErrorCase{440, nullptr}, OtherErrorCase{462, nullptr},
                      OtherErrorCase{5, "5:组件出错"}));

TEST_F(RunnerTest, AnOtherComponentThatIsNotInstalled) {
    ui::script::OnMsgBox("你没有安装\"测试功能\"", ui::vbOK);
    Run(Item("Test.NotInstalled", "Other", 1000073));
}

// ---- refusals --------------------------------------------------------------

TEST_F(RunnerTest, AFunctionThatNeedsAnEnabledAccountSet) {
    TEVPublic::ICClosed(false);
    ui::script::OnMsgBox("该功能在启用账套后才可使用。", ui::vbOK);
    Run(Item("Test.BizA", "x", 1000018, false));
    EXPECT_TRUE(bizA_->calls.empty());
    TEVPublic::ICClosed(true);
    Run(Item("Test.BizA", "x", 1000018, false));
    EXPECT_FALSE(bizA_->calls.empty());
}

struct PeriodCase {
    int funcID;
    bool runs;
};

void PrintTo(const PeriodCase& c, std::ostream* os) { *os << "FUNCID " << c.funcID; }

class PeriodsNotSet : public RunnerTest, public ::testing::WithParamInterface<PeriodCase> {};

TEST_P(PeriodsNotSet, OnlyGroups45And46And601Run) {
    store_.values["acctclosed"] = 0;
    if (!GetParam().runs) ui::script::OnMsgBox("请先到系统参数中设置会计期间、启用期间和记账本位币！", ui::vbOK);
    Run(Item("Test.BizA", "x", GetParam().funcID));
    EXPECT_EQ(!bizA_->calls.empty(), GetParam().runs) << GetParam().funcID;
}

INSTANTIATE_TEST_SUITE_P(Cases, PeriodsNotSet,
                         ::testing::Values(PeriodCase{450001, true}, PeriodCase{469999, true},
                                           PeriodCase{6010001, true}, PeriodCase{1000018, false},
                                           PeriodCase{440001, false}, PeriodCase{60100, false}));

// ---- sub-system ids and the one-time alert ---------------------------------

struct SubIDCase {
    const char* componentSubID;
    int funcID;
    const char* branchType;
    bool isBranch;
    const char* expected;
};

void PrintTo(const SubIDCase& c, std::ostream* os) {
    *os << c.componentSubID << " / " << c.funcID << " / BranchType " << c.branchType << " / ISBranch " << c.isBranch;
}

class SubIDs : public RunnerTest, public ::testing::WithParamInterface<SubIDCase> {};

TEST_P(SubIDs, TheSessionRunsUnderTheComponentsSubSystem) {
    const SubIDCase& c = GetParam();
    bizA_->subID = c.componentSubID;
    TEVPublic::BranchType(c.branchType);
    TEVPublic::ISBranch(c.isBranch);
    Run(Item("Test.BizA", "x", c.funcID));
    EXPECT_EQ(CallFunc::GetSubID(), c.expected);
    EXPECT_EQ(store_.Get("SubID").ToString(), c.expected);
    EXPECT_EQ(MMTS::GetPropValue(MMTS::PropsString(), "SubID", ";"), c.expected);
    EXPECT_NE(MMTS::PropsString().find("UUID=U-7;"), std::string::npos);   // the rest unchanged
    EXPECT_EQ(bizA_->calls.front() == "SubID", c.funcID != 6011101);
}

INSTANTIATE_TEST_SUITE_P(Cases, SubIDs,
                         ::testing::Values(SubIDCase{"super", 1000018, "", false, "super"},
                                           SubIDCase{"SUPER", 1000018, "", false, "SUPER"},
                                           SubIDCase{"abc", 1000018, "", false, "lsbhtzd"},
                                           SubIDCase{"abc", 1000018, "1", true, "lsbhtfd"},
                                           SubIDCase{"abc", 1000018, "0", true, "lsbhtzd"},
                                           SubIDCase{"abc", 1000018, "1", false, "lsbhtzd"},
                                           SubIDCase{"abc", 6011101, "1", true, "super"}));

TEST_F(RunnerTest, EachSubSystemAlertsOncePerProcess) {
    auto count = [](const BizLog& l) { return std::count(l.calls.begin(), l.calls.end(), "OneTimeAlert"); };
    Run(Item("Test.BizA", "x", 1000018));
    Run(Item("Test.BizB", "x", 1000018));   // also "lsbhtzd"
    Run(Item("Test.BizA", "x", 1000018));
    EXPECT_EQ(count(*bizA_), 1);
    EXPECT_EQ(count(*bizB_), 0);
    Run(Item("Test.BizSuper", "x", 1000018));
    Run(Item("Test.BizSuper", "x", 1000018));
    EXPECT_EQ(count(*bizSuper_), 1);
    // The alert comes before the call.
    EXPECT_EQ(bizSuper_->calls, (std::vector<std::string>{"SubID", "OneTimeAlert", "CallFunc", "SubID", "CallFunc"}));
}

TEST_F(RunnerTest, AFailedCallLeavesNoAlertRecord) {
    bizA_->raiseInCallFunc = "功能出错";
    ui::script::OnMsgBox("功能出错", ui::vbOK);
    Run(Item("Test.BizA", "x", 1000018));
    ASSERT_EQ(ui::script::Messages().size(), 1u);
    EXPECT_EQ(ui::script::Messages()[0].flags & ui::vbCritical, ui::vbCritical);   // the error display
    bizA_->raiseInCallFunc.clear();
    Run(Item("Test.BizA", "x", 1000018));
    EXPECT_EQ(std::count(bizA_->calls.begin(), bizA_->calls.end(), "OneTimeAlert"), 2);
}

// The user reads what failed, with its number, and no component class.
TEST_F(RunnerTest, AComponentThatCannotBeCreatedIsShownWithoutItsProgID) {
    ui::script::OnMsgBox("无法创建该功能所需的部件", ui::vbOK);
    Run(Item("Test.Missing", "x", 1000018));
    ASSERT_EQ(ui::script::Messages().size(), 1u);
    EXPECT_NE(ui::script::Messages()[0].text.find("429"), std::string::npos);
    EXPECT_EQ(ui::script::Messages()[0].text.find("Test.Missing"), std::string::npos);
}

TEST_F(RunnerTest, SubIDRewriteOfAPropertyStringWithoutTheItem) {
    store_.values["propsstring"] = "UserName=administrator;UserID=16394";
    CallFunc::SetSubID("lsbhtzd");
    EXPECT_EQ(MMTS::PropsString(), "UserName=administrator;UserID=16394;SubID=lsbhtzd;");
    EXPECT_EQ(CallFunc::GetSubID(), "lsbhtzd");
    store_.values["propsstring"] = "UserName=a;SubID=super";
    CallFunc::SetSubID("lsbhtfd");
    EXPECT_EQ(MMTS::PropsString(), "UserName=a;SubID=lsbhtfd;");
    // The item is found with its own spelling only.
    store_.values["propsstring"] = "subid=x;SubID=super;";
    CallFunc::SetSubID("lsbhtzd");
    EXPECT_EQ(MMTS::PropsString(), "subid=x;SubID=lsbhtzd;");
}

// ---- the work table's "/" forms ---------------------------------------------

TEST_F(RunnerTest, WorkTableComponentsAreShownWithTheSessionString) {
    auto shower = Serve("Test.Shower");
    shower->Returns("Show", Variant());
    auto item = Item("Test.Shower", "Test.Shower/0", 1);
    EXPECT_TRUE(CallFunc::RunTableItem(Variant(item)));
    item->Set("FClassParam", "dll/x/Test.Shower");
    EXPECT_TRUE(CallFunc::RunTableItem(Variant(item)));
    auto shows = shower->CallsOf("Show");
    ASSERT_EQ(shows.size(), 2u);
    for (const Call& c : shows) EXPECT_EQ(c.args[0].ToString(), kProps);

    item->Set("FClassParam", "EXE/tool");
    EXPECT_TRUE(CallFunc::RunTableItem(Variant(item)));
    item->Set("FClassParam", "Test.Shower/2");
    EXPECT_FALSE(CallFunc::RunTableItem(Variant(item)));
    item->Set("FClassParam", "EditPrice");
    EXPECT_FALSE(CallFunc::RunTableItem(Variant(item)));
    EXPECT_EQ(shower->CallsOf("Show").size(), 2u);

    ui::script::OnMsgBox("无法创建该功能所需的部件", ui::vbOK);
    item->Set("FClassParam", "Test.NotThere/0");
    EXPECT_FALSE(CallFunc::RunTableItem(Variant(item)));
    EXPECT_EQ(ui::script::Messages().back().text.find("Test.NotThere"), std::string::npos);
}

TEST_F(RunnerTest, AWorkTableProgramGetsTheSessionOutsideItsCommandLine) {
    const std::string name = "qel-worktable-tool-" + std::to_string(::getpid()) + ".sh";
    const QString script = QString::fromStdString(ui::App::Path() + "/" + name);
    const QString out = script + ".out";
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("#!/bin/sh\nprintf '%s|%s' \"$QEL_PROPSSTRING\" \"$*\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.out\"\n"));
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    EXPECT_TRUE(CallFunc::RunTableItem(Variant(Item("x", name + "/1", 1))));
    while (!QFile::exists(out)) QThread::msleep(20);   // the test command's limit bounds a program that never runs
    QFile result(out);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly)) << "the program did not run";
    EXPECT_EQ(result.readAll().toStdString(), std::string(kProps) + "|");   // no arguments
    QFile::remove(script);
    QFile::remove(out);
}

// ---- the rights check ------------------------------------------------------

TEST_F(RunnerTest, CheckAccessAsksTheRightsComponent) {
    std::string props = kProps;
    EXPECT_TRUE(CallFunc::CheckAccess(props, 40, 1600, 1, "QELMain.MDIMain"));
    auto calls = security_->CallsOf("AccessCheck");
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].args.size(), 6u);
    EXPECT_EQ(calls[0].args[0].ToString(), kProps);
    EXPECT_EQ(calls[0].args[1].ToLong(), 40);
    EXPECT_EQ(calls[0].args[2].ToLong(), 1600);
    EXPECT_EQ(calls[0].args[3].ToLong(), 1);
    EXPECT_TRUE(calls[0].args[4].ToBool());
    EXPECT_EQ(calls[0].args[5].ToString(), "QELMain.MDIMain");
    EXPECT_EQ(calls[0].byRef, (std::vector<bool>{true, true, true, true, false, true}));

    security_->Returns("AccessCheck", false);
    EXPECT_FALSE(CallFunc::CheckAccess(props, 40, 1600, 1, "x"));
    security_->On("AccessCheck", [](Args&) -> Variant { vb::Raise(5, "SecurityInfo", "权限表损坏"); });
    ui::script::OnMsgBox("权限表损坏", ui::vbOK);
    EXPECT_FALSE(CallFunc::CheckAccess(props, 40, 1600, 1, "x"));
}

}  // namespace
}  // namespace console::test
