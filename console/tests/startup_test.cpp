// The start procedure and the start-up sequence against recording stand-ins
// of the outside components: the update check, the registry test, the
// logins with and without a dialog, the branch's first start, the main
// window, and the service object's entry for other programs.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "accountset/accountset.h"
#include "console/mdimain.h"
#include "console/mdlmain.h"
#include "console/mmts.h"
#include "console/publics.h"
#include "console/tests/fakes.h"
#include "console/tevpublic.h"
#include "console/zqmainservice.h"
#include "platform/ado/ado.h"
#include "platform/trellis/dictionary.h"
#include "platform/trellis/helpers.h"
#include "platform/ui/app.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tests/harness.h"
#include "platform/win/registry.h"

namespace console::test {
namespace {

// This test program's own service channel, so it is never taken for an
// instance of a console that runs on the station.
const bool kOwnChannel = [] {
    char dir[] = "/tmp/qel-console-test-XXXXXX";
    if (::mkdtemp(dir)) ::setenv("QEL_CHANNEL_DIR", dir, 1);
    return true;
}();

const char* kProps =
    "ConnectString={Provider=SQLite;Data Source=/d/demo.db};UserName=administrator;UserID=16394;"
    "DBMS Name=SQLite;AcctType=1;SetupType=0;SubID=super;UUID=U-7;ProductID=R7R008R001;";

// The outside components of the start, as recording stand-ins.
class StartTest : public ::testing::Test {
protected:
    void SetUp() override {
        store_.Reset();
        MMTS::ResetSession();
        MdlMain::ResetStart();
        Publics::SetCommand("");
        Serve("QELVBF.ZQF");
        Serve("QELLangInfo.LangInfo")->Returns("CurrentLanguage", "chs");
        loader_ = Serve("M8ResLoader.Loader");
        for (const char* m : {"ResDirectory", "ResFileBaseName", "LanguageID", "Unload"}) loader_->Returns(m, Variant());
        update_ = Serve("TEVApAutoUpdate.Update");
        update_->Returns("PropsString", Variant()).On("AppUpdate", [this](Args&) { return Variant(updateFound_); });

        noUI_ = Serve("QELLogin.NoUILogin");
        noUI_->On("Login", [this](Args& a) -> Variant {
                 if (a[3].ToString() != "administrator" || a[4].ToString() != "admin123")
                     vb::Raise(5, "QELLogin.NoUILogin", "登录失败：用户名或密码错误，请重新输入。");
                 return status_;
             })
            .Returns("AcctName", "惠民连锁演示账套")
            .On("PropsString", [this](Args&) { return Variant(props_); })
            .Returns("AcctClosed", 1);

        login_ = Serve("QELLogin.clsLogin");
        login_->On("Login", [this](Args&) { return dialogResult_; })
            .On("InitBranch", [this](Args&) { return Variant(initBranch_); });
        for (const char* name : {"UserName", "LogStatus", "AcctName", "AcctType", "SetupType", "AcctID", "UUID"})
            login_->Returns(name, name == std::string("AcctID") ? Variant(1) : Variant(std::string("v")));
        login_->Returns("PropsString", kProps);

        profile_ = Serve("QELJOSBase.SystemProfile");
        profile_->On("GetProfile", [this](Args& a) { return Variant(a[2].ToString() == "is_branch" ? isBranch_ : transferDone_); });
        ServeMainWindowWorld();
    }
    void TearDown() override {
        if (ui::MDIForm* main = MainWindow()) {
            NoExitQuestion(true);
            main->Unload();
            NoExitQuestion(false);
        }
        MdlMain::ResetStart();
        Publics::SetCommand("");
    }

    // What the main window's load reads: the system profile (every default),
    // the ledger data, the function tables and the user's console row in an
    // account set of its own, and the log count.
    static void ServeMainWindowWorld() {
        static com::Ptr<FakeObject> sysProfile = [] {
            auto p = com::New<FakeObject>("SystemProfile");
            p->On("GetSystemProfile", [](Args& a) { return a[2]; })
                .Returns("CompanyName", "")
                .Returns("glGetCurrentYear", 0)
                .Returns("glGetCurrentPeriod", 0)
                .Returns("Refresh", Variant());
            return p;
        }();
        Serve("QELJOCGLView.GLData")
            ->Returns("SystemProfile", Variant(sysProfile))
            .Returns("GetNeedAuthority", false)
            .Returns("GetAuthItemClassList", "");
        static com::Ptr<ado::Connection> acct = [] {
            auto cn = com::New<ado::Connection>();
            cn->Open("Provider=SQLite;Data Source=:memory:");
            accountset::RunScripts(cn->Db());
            return cn;
        }();
        auto user = com::New<FakeObject>("AppUser");
        user->Returns("UserID", 16394).Returns("UserName", "administrator");
        auto context = com::New<FakeObject>("AppContext");
        context->Returns("Connection", Variant(acct)).Returns("User", Variant(user)).Returns("ContextText", kProps);
        Serve("QELAppContext.Holder")->OnId(3, [](Args&) { return Variant(); }).Returns("CurrentContext", Variant(context));
        Serve("QELJOSBase.LogServer")->Returns("GetLogCount", 0);
    }

    static com::Ptr<trellis::Dictionary> LoginInfo(Variant acct, const char* user = "administrator",
                                                   const char* password = "admin123") {
        auto d = trellis::Dictionary::New();
        d->Set("AcctID", acct);
        if (user) d->Set("Username", user);
        if (password) d->Set("Password", password);
        return d;
    }

    SharedStore& store_ = ServeSharedProperties();
    com::Ptr<FakeObject> loader_, update_, noUI_, login_, profile_;
    bool updateFound_ = false;
    Variant status_ = 1;
    std::string props_ = kProps;
    Variant dialogResult_ = -1;
    bool initBranch_ = true;
    std::string isBranch_ = "0", transferDone_ = "0";
};

TEST_F(StartTest, LoginWithoutDialogPublishesTheLogin) {
    MdlMain::LoginWithoutDialog(LoginInfo(3));
    auto calls = noUI_->CallsOf("Login");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[0].ToString(), "super");
    EXPECT_EQ(calls[0].args[1].ToString(), "");
    EXPECT_EQ(calls[0].args[2].ToLong(), 3);
    EXPECT_EQ(store_.Get("PropsString").ToString(), kProps);
    EXPECT_EQ(store_.Get("UserName").ToString(), "administrator");
    EXPECT_EQ(store_.Get("AcctID").ToString(), "3");
    EXPECT_EQ(store_.Get("AcctName").ToString(), "惠民连锁演示账套");
    EXPECT_EQ(store_.Get("AcctClosed").ToLong(), 1);
    EXPECT_EQ(store_.Get("LogStatus").ToLong(), 1);
    EXPECT_EQ(MMTS::SessionAcctID(), 3);
}

TEST_F(StartTest, LoginWithoutDialogPassesEmptyTextsForMissingValues) {
    const Raised r = RaisedBy([] { MdlMain::LoginWithoutDialog(LoginInfo(3, nullptr, nullptr)); });
    auto calls = noUI_->CallsOf("Login");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[3].Type(), vb::vbString);
    EXPECT_EQ(calls[0].args[3].ToString(), "");
    EXPECT_EQ(calls[0].args[4].ToString(), "");
    // The login component's own refusal reaches the caller unchanged.
    EXPECT_EQ(r.number, 5);
    EXPECT_EQ(r.source, "QELLogin.NoUILogin");
    EXPECT_EQ(r.description, "登录失败：用户名或密码错误，请重新输入。");
    EXPECT_TRUE(store_.added.empty());
    EXPECT_EQ(MMTS::SessionAcctID(), 0);
}

TEST_F(StartTest, ALoginWithoutDialogThatWasNotGrantedEntersNothing) {
    for (Variant status : {Variant(0), Variant(-1)}) {
        status_ = status;
        const Raised r = RaisedBy([] { MdlMain::LoginWithoutDialog(LoginInfo(3)); });
        EXPECT_EQ(r.number, 5);
        EXPECT_NE(r.description.find("登录账套失败"), std::string::npos) << r.description;
        EXPECT_TRUE(store_.added.empty());
    }
    status_ = 1;
    props_ = "";
    EXPECT_NE(RaisedBy([] { MdlMain::LoginWithoutDialog(LoginInfo(3)); }).number, 0);
    EXPECT_TRUE(store_.added.empty());
}

struct BranchCase {
    const char* isBranch;
    const char* transferDone;
    bool initBranch;
    bool result;
    bool asked;   // InitBranch called
};

void PrintTo(const BranchCase& c, std::ostream* os) {
    *os << "is_branch " << c.isBranch << " / TransferInitFlag " << c.transferDone << " / InitBranch " << c.initBranch;
}

class BranchInitTest : public StartTest, public ::testing::WithParamInterface<BranchCase> {};

TEST_P(BranchInitTest, OnlyABranchWithoutItsInitialTransferIsAsked) {
    const BranchCase& c = GetParam();
    isBranch_ = c.isBranch;
    transferDone_ = c.transferDone;
    initBranch_ = c.initBranch;
    store_.values["propsstring"] = kProps;
    EXPECT_EQ(MdlMain::CheckBranchInit(), c.result);
    auto asked = login_->CallsOf("InitBranch");
    ASSERT_EQ(asked.size(), c.asked ? 1u : 0u);
    if (c.asked) {
        EXPECT_EQ(asked[0].args[0].ToString(), kProps);
    }
    for (const Call& call : profile_->CallsOf("GetProfile")) {
        EXPECT_EQ(call.args[0].ToString(), kProps);
        EXPECT_EQ(call.args[1].ToString(), "IC");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BranchInitTest,
                         ::testing::Values(BranchCase{"0", "0", false, true, false},
                                           BranchCase{"", "0", false, true, false},
                                           BranchCase{"1", "1", false, true, false},
                                           BranchCase{"1", "0", true, true, true},
                                           BranchCase{"1", "0", false, false, true}));

TEST_F(StartTest, ABranchCheckThatFailsShowsNoWindow) {
    Uninstall("QELJOSBase.SystemProfile");
    EXPECT_FALSE(MdlMain::CheckBranchInit());
}

TEST_F(StartTest, StartedByAnotherProgramWithAReadOnlyRegistry) {
    ui::test::Script script;   // no message may appear
    {
        EnvGuard unwritable("QEL_CONFIG_DIR", "/dev/null/qel");
        EXPECT_FALSE(MdlMain::CanWriteRegistry());
        MdlMain::StartApp(LoginInfo(3));
    }
    ASSERT_TRUE(MdlMain::AppStarted());
    ASSERT_NE(MainWindow(), nullptr);
    EXPECT_EQ(MainWindow()->Caption(), "TEV零售版");
    EXPECT_EQ(ui::App::Title(), "TEV主控台");
    EXPECT_EQ(TEVPublic::AppType(), 2);
    EXPECT_EQ(TEVPublic::BranchType(), "");
    EXPECT_EQ(MMTS::SessionAcctID(), 3);
    EXPECT_TRUE(login_->CallsOf("Login").empty());
    EXPECT_EQ(MdlMain::OleBusy().serverBusyText, "程序组件正在调用服务器，请稍候......");
    EXPECT_EQ(MdlMain::OleBusy().requestPendingTimeout, 50000);
    // The language resources were loaded for the current language.
    bool language = false;
    for (const Call& c : loader_->CallsOf("LanguageID")) language = language || c.args[0].ToString() == "chs";
    EXPECT_TRUE(language);
    // Once started, a login without force is no login.
    EXPECT_TRUE(MMTS::Login(true, false));
    EXPECT_TRUE(login_->CallsOf("Login").empty());
}

TEST_F(StartTest, AnInteractiveStartNeedsAWritableRegistry) {
    ui::test::Script script;
    ui::script::OnMsgBox("注册表权限不够，请参考安装目录的帮助文件进行权限配置。", ui::vbOK);
    {
        EnvGuard unwritable("QEL_CONFIG_DIR", "/dev/null/qel");
        MdlMain::StartApp(nullptr);
    }
    const auto& shown = ui::script::Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].flags, ui::vbCritical);
    EXPECT_EQ(shown[0].title, "信息提示");
    EXPECT_FALSE(MdlMain::AppStarted());
    EXPECT_TRUE(login_->CallsOf("Login").empty());
    EXPECT_EQ(MainWindow(), nullptr);
}

TEST_F(StartTest, ADialogLoginStartsTheConsole) {
    win::RegSetValue(win::Hive::LocalMachine, "SOFTWARE\\Orvane\\Retail\\TEVRetailChain", "BranchType",
                     win::RegValue::Sz(" 1 "));
    MdlMain::StartApp(nullptr);
    EXPECT_TRUE(MdlMain::AppStarted());
    ASSERT_NE(MainWindow(), nullptr);
    EXPECT_TRUE(MainWindow()->Visible());
    EXPECT_EQ(TEVPublic::BranchType(), "1");
    EXPECT_EQ(trellis::RegReadValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\UDA\\ZQESC", "Setup").ToString(), "0");
    EXPECT_EQ(trellis::GetSetting("UDA", "QELLogin", "RegVoke"), "1");
    EXPECT_EQ(store_.Get("PropsString").ToString(), kProps);
    win::RegDeleteValue(win::Hive::LocalMachine, "SOFTWARE\\Orvane\\Retail\\TEVRetailChain", "BranchType");
}

TEST_F(StartTest, ACancelledDialogLoginEndsTheProcess) {
    dialogResult_ = 0;
    EXPECT_THROW(MdlMain::StartApp(nullptr), ProgramEnd);
    EXPECT_FALSE(MdlMain::AppStarted());
    EXPECT_EQ(MainWindow(), nullptr);
    EXPECT_TRUE(store_.added.empty());
}

TEST_F(StartTest, ABranchThatMayNotStartShowsNoMainWindow) {
    isBranch_ = "1";
    initBranch_ = false;
    MdlMain::StartApp(LoginInfo(3));
    EXPECT_FALSE(MdlMain::AppStarted());
    EXPECT_EQ(MainWindow(), nullptr);
    EXPECT_EQ(login_->CallsOf("InitBranch").size(), 1u);
}

TEST_F(StartTest, AMissingPreloadedComponentStopsTheStart) {
    Uninstall("QELVBF.ZQF");
    const Raised r = RaisedBy([] { MdlMain::StartApp(nullptr); });
    EXPECT_EQ(r.number, vb::errCantCreateObject);
    EXPECT_TRUE(r.description.ends_with(" - QELVBF.ZQF")) << r.description;
    EXPECT_TRUE(login_->Calls().empty());
}

TEST_F(StartTest, AnUpdateEndsTheProcessBeforeAnyLogin) {
    updateFound_ = true;
    EXPECT_EQ(MdlMain::Main(), MdlMain::MainResult::End);
    EXPECT_TRUE(login_->Calls().empty());
    auto props = update_->CallsOf("PropsString");
    ASSERT_EQ(props.size(), 1u);
    EXPECT_EQ(props[0].args.back().ToString(), "ProductID=R7R008R001;ProductVersion=4.2");
    auto update = update_->CallsOf("AppUpdate");
    ASSERT_EQ(update.size(), 1u);
    EXPECT_EQ(update[0].args[0].ToString(), ui::App::Path() + "\\QELMain.exe");
    EXPECT_EQ(update[0].args[1].ToString(), "tev_retail_stan\\R7R008R001\\update.ini");
    EXPECT_FALSE(update[0].args[2].ToBool());
}

TEST_F(StartTest, NoUpdateStartsTheConsole) {
    EXPECT_EQ(MdlMain::Main(), MdlMain::MainResult::Running);
    EXPECT_EQ(login_->CallsOf("Login").size(), 1u);
    EXPECT_TRUE(MdlMain::AppStarted());
}

TEST_F(StartTest, AStartErrorIsShownAndEndsTheProcess) {
    ui::test::Script script;
    Uninstall("TEVApAutoUpdate.Update");
    ui::script::OnMsgBox("TEVApAutoUpdate.Update", ui::vbOK, 2);
    {
        EnvGuard chinese("LANG", "zh_CN.UTF-8");
        EXPECT_EQ(MdlMain::Main(), MdlMain::MainResult::End);
    }
    {
        EnvGuard english("LANG", "en_US.UTF-8");
        EXPECT_EQ(MdlMain::Main(), MdlMain::MainResult::End);
    }
    ASSERT_EQ(ui::script::Messages().size(), 2u);
    EXPECT_EQ(ui::script::Messages()[0].flags, ui::vbExclamation);
    EXPECT_EQ(ui::script::Messages()[0].title, "信息提示");
    EXPECT_EQ(ui::script::Messages()[1].title, "Orvane Prompt");
    EXPECT_TRUE(login_->Calls().empty());
}

TEST_F(StartTest, AnEmbeddingStartOnlyServes) {
    Publics::SetCommand("/x -EMBEDDING");
    EXPECT_EQ(MdlMain::Main(), MdlMain::MainResult::Serving);
    EXPECT_TRUE(update_->Calls().empty());
    EXPECT_TRUE(login_->Calls().empty());
    EXPECT_FALSE(MdlMain::AppStarted());
    // The service object is served to this process's components too.
    EXPECT_EQ(com::CreateObject("QELMain.ZQMainService")->TypeName(), "ZQMainService");
}

TEST_F(StartTest, EnterZQAppStartsOnceThenRefusesAnotherAccountSet) {
    auto service = com::New<ZQMainService>();
    service->EnterZQApp(Variant(LoginInfo(3)));
    ASSERT_TRUE(MdlMain::AppStarted());
    EXPECT_EQ(noUI_->CallsOf("Login").size(), 1u);

    service->EnterZQApp(Variant(LoginInfo(3)));         // same account set: forward only
    service->EnterZQApp(Variant::Nothing());
    EXPECT_EQ(noUI_->CallsOf("Login").size(), 1u);

    const Raised r = RaisedBy([&] { com::Call(Variant(service), "EnterZQApp", Variant(LoginInfo(4))); });
    EXPECT_EQ(r.number, kErrOtherAcctSet);
    EXPECT_EQ(r.source, "ZQMain.ZQMainService");
    EXPECT_EQ(r.description, "无法进入账套不同的系统中!");
}

TEST_F(StartTest, EnterZQAppPassesALoginFailureToTheCaller) {
    auto service = com::New<ZQMainService>();
    const Raised r = RaisedBy([&] { service->EnterZQApp(Variant(LoginInfo(3, "administrator", "wrong"))); });
    EXPECT_EQ(r.source, "QELLogin.NoUILogin");
    EXPECT_FALSE(MdlMain::AppStarted());
    EXPECT_EQ(MainWindow(), nullptr);
}

}  // namespace
}  // namespace console::test
