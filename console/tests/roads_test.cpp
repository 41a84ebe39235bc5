// The runner's roads for real: function rows of the demo account set run
// against the demo business components and the account set's rights, for a
// user logged in to the demo account set.
#include <gtest/gtest.h>

#include <array>

#include "console/cachewrapper.h"
#include "console/callfunc.h"
#include "console/mdlmain.h"
#include "console/mmts.h"
#include "console/publics.h"
#include "console/tests/demo_acctset.h"
#include "console/tests/fakes.h"
#include "console/tests/testhost.h"
#include "console/tevpublic.h"
#include "console/zqmainservice.h"
#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/trellis/dictionary.h"
#include "platform/trellis/vector.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tests/harness.h"

namespace console::test {
namespace {

using com::Variant;


// A function row of the account set as the console page hands it over.
com::Ptr<trellis::Dictionary> FunctionRow(int funcID) {
    auto cn = com::New<ado::Connection>();
    cn->Open(Demo().connection);
    auto rs = ado::Query(*cn,
                         "SELECT FClassName, FClassParam, FDetailFuncID, FFuncName, FFuncType, FCanRunInInit, "
                         "FHelpTitle FROM t_MF_FuncInfo WHERE FFuncID = ?",
                         {funcID});
    auto item = trellis::Dictionary::New();
    if (rs->Eof()) return item;
    for (int i = 0; i < 7; ++i)
        item->Set(std::array{"FClassName", "FClassParam", "FDetailFuncID", "FFuncName", "FFuncType", "FCanRunInInit",
                             "FHelpTitle"}[size_t(i)],
                  rs->Value(i));
    return item;
}

// What a demo component recorded in this process.
std::vector<std::string> CallsOf(const char* progid) {
    std::vector<std::string> r;
    const Variant calls = com::Get(Variant(com::CreateObject(progid)), "Calls");
    for (const Variant& c : com::QueryInterface<trellis::Vector>(calls)->items()) r.push_back(c.Str());
    return r;
}
com::Ptr<trellis::Dictionary> LastParams(const char* progid) {
    return com::QueryInterface<trellis::Dictionary>(com::Get(Variant(com::CreateObject(progid)), "LastParams"));
}

void LogIn(const char* user, const char* password) {
    auto info = trellis::Dictionary::New();
    info->Set("AcctID", Demo().id);
    info->Set("Username", user);
    info->Set("Password", password);
    MdlMain::LoginWithoutDialog(info);
}

class DemoRoads : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Demo(); }
    void SetUp() override {
        MMTS::ResetSession();
        MdlMain::ResetStart();
        TEVPublic::InitAppEnvironment(0);
        LogIn(kAdmin, kAdminPassword);
        InstallTestHost();
        NewCacheWrapper(1)->RemoveAll();   // no sub-system alerted yet
    }
    void TearDown() override {
        for (const ui::FormPtr& f : ui::Forms()) f->Unload();
        SetSubHostMaker(nullptr);
        TEVPublic::ReleaseAppEnvironment();
    }
    ui::test::Script script_;
};

TEST_F(DemoRoads, ABusinessRowReachesItsComponentWithTheWholeCallDictionary) {
    const size_t before = CallsOf("QELDemo.BizApp").size();
    CallFunc::RunFuncItem(Variant(FunctionRow(1016)));   // 调价单

    std::vector<std::string> calls = CallsOf("QELDemo.BizApp");
    calls.erase(calls.begin(), calls.begin() + long(before));
    EXPECT_EQ(calls, (std::vector<std::string>{"SubID", "OneTimeAlert", "CallFunc:1000018"}));

    auto params = LastParams("QELDemo.BizApp");
    ASSERT_TRUE(params);
    EXPECT_EQ(params->Keys(), kCallParamKeys);
    EXPECT_EQ(params->Item("FUNCID").ToLong(), 1000018);
    EXPECT_EQ(params->Item("FFuncName").ToString(), "调价单");
    EXPECT_EQ(params->Item("UserName").ToString(), kAdmin);
    EXPECT_EQ(params->Item("AcctID").ToString(), std::to_string(Demo().id));
    EXPECT_NE(params->Item("ConnectString").ToString().find(Demo().file), std::string::npos);

    // The component asked the service object for its window.
    ASSERT_EQ(TestHost::Created().size(), 1u);
    const TestHost& host = *TestHost::Created()[0];
    EXPECT_EQ(host.Tag(), "QELDemo.FuncView/EditPrice");
    EXPECT_EQ(host.progid, "QELDemo.FuncView");
    EXPECT_EQ(host.title, "调价单");
    EXPECT_EQ(host.helpFile, "调价单.htm");
    EXPECT_EQ(CallFunc::GetSubID(), "lsbhtzd");
    EXPECT_EQ(MMTS::GetPropValue(MMTS::PropsString(), "SubID", ";"), "lsbhtzd");
    EXPECT_EQ(MMTS::GetShareProperty("SubID").ToString(), "lsbhtzd");
    // Every component of the process finds the service object it was given.
    EXPECT_EQ(MMTS::GetShareProperty("ZQMainApp").RawObject().get(),
              static_cast<com::Object*>(CallFunc::GetMainService().get()));

    // A second function of the same sub-system is not alerted again.
    CallFunc::RunFuncItem(Variant(FunctionRow(1017)));   // 商品淘汰
    calls = CallsOf("QELDemo.BizApp");
    EXPECT_EQ(calls.back(), "CallFunc:1000019");
    EXPECT_NE(calls[calls.size() - 2], "OneTimeAlert");
    EXPECT_EQ(TestHost::Created().size(), 2u);
}

TEST_F(DemoRoads, AnOtherRowHandsItsDictionaryToLoadAppFunc) {
    CallFunc::RunFuncItem(Variant(FunctionRow(1123)));   // 外部程序演示
    EXPECT_EQ(CallsOf("QELDemo.OtherApp").back(), "loadAPPfunc:外部程序演示");
    auto params = LastParams("QELDemo.OtherApp");
    ASSERT_TRUE(params);
    EXPECT_EQ(params->Keys(), kCallParamKeys);
    EXPECT_EQ(params->Item("LoginType").ToString(), "-Straight");
    EXPECT_EQ(params->Item("FClassParam").ToString(), "Other");
    bool shown = false;
    for (const ui::FormPtr& f : ui::Forms()) shown = shown || f->Name() == "frmOtherApp";
    EXPECT_TRUE(shown);
    EXPECT_TRUE(TestHost::Created().empty());
}

TEST_F(DemoRoads, AComponentWithoutTheBusinessInterfaceIsRefused) {
    auto row = FunctionRow(1123);
    row->Set("FClassParam", "Demo");   // the service road for the "Other" component
    ui::script::OnMsgBox("组件类型错误,请确认是否支持IBizConsole接口.", ui::vbOK);
    CallFunc::RunFuncItem(Variant(row));
}

TEST_F(DemoRoads, AFunctionThatNeedsAnEnabledAccountSet) {
    auto row = FunctionRow(1016);
    row->Set("FCanRunInInit", 0);
    TEVPublic::ICClosed(false);
    ui::script::OnMsgBox("该功能在启用账套后才可使用。", ui::vbOK);
    const size_t before = CallsOf("QELDemo.BizApp").size();
    CallFunc::RunFuncItem(Variant(row));
    EXPECT_EQ(CallsOf("QELDemo.BizApp").size(), before);
}

TEST_F(DemoRoads, ABuiltinFunctionRunsBehindTheUsersRight) {
    auto row = FunctionRow(39);   // 助记码更新, code 630 (80, 1200, 32)
    ASSERT_EQ(row->Item("FClassParam").ToString(), "630");
    ui::script::OnMsgBox("本系统没有拼音码表", ui::vbOK);
    CallFunc::RunFuncItem(Variant(row));
    ASSERT_EQ(ui::script::Messages().size(), 1u);

    LogIn("收银员01", "123456");
    ui::script::OnMsgBox("对不起，您没有相应的权限！", ui::vbOK);
    CallFunc::RunFuncItem(Variant(row));
    ASSERT_EQ(ui::script::Messages().size(), 2u);
    EXPECT_EQ(ui::script::Messages()[1].text, "对不起，您没有相应的权限！");
}

}  // namespace
}  // namespace console::test
