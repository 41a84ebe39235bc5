// The console's service object: its members by name, hosted windows opened
// through ShowForm and found again, the main window's controls, the cache
// and the timer service; and the help, about and tool actions.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include "console/cachewrapper.h"
#include "console/callfunc.h"
#include "console/mdllanguage.h"
#include "console/tests/runner_fakes.h"
#include "console/tests/testhost.h"
#include "console/tevpublic.h"
#include "console/zqmainservice.h"
#include "platform/ui/app.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tests/harness.h"

namespace console::test {
namespace {

TEST(ServiceObject, OffersItsMembersByName) {
    auto service = com::New<ZQMainService>();
    for (const char* name : {"DoCallFunc", "EnterZQApp", "ExistsSubControl", "Refresh", "ShowForm", "ActiveBar",
                             "Cache", "StatusBar", "TimerService"})
        EXPECT_TRUE(service->HasMember(name)) << name;
    for (const char* name : {"ActivateSubForm", "FindSubForm", "HasAlerted", "MarkAlerted"})
        EXPECT_FALSE(service->HasMember(name)) << name;
}

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallTestHost();
        // A hosted control: any object by ProgID.
        control_ = Serve("Test.Control");
        control_->Returns("Show", Variant());
    }
    void TearDown() override {
        for (const ui::FormPtr& f : ui::Forms())
            if (AsSubHost(f.get())) f->Unload();
        SetSubHostMaker(nullptr);
    }
    com::Ptr<ZQMainService> service_ = com::New<ZQMainService>();
    com::Ptr<FakeObject> control_;
};

TEST_F(ServiceTest, AGlobalFormIsOpenedOnce) {
    Variant first = service_->ShowForm("QELDemo", "Test.Control", "F1", true, "调价单");
    ASSERT_TRUE(first.IsObject() && !first.IsNothing());
    EXPECT_EQ(first.RawObject().get(), control_.get());
    Variant again = service_->ShowForm("QELDemo", "Test.Control", "F1", true, "调价单");
    EXPECT_EQ(again.RawObject().get(), first.RawObject().get());
    ASSERT_EQ(TestHost::Created().size(), 1u);
    TestHost& host = *TestHost::Created()[0];
    EXPECT_EQ(host.Tag(), "F1");
    EXPECT_EQ(host.systemName, "QELDemo");
    EXPECT_EQ(host.title, "调价单");
    EXPECT_TRUE(host.IsLoaded());

    // Not global: a second window of the same form id.
    service_->ShowForm("QELDemo", "Test.Control", "F1", false, "调价单");
    EXPECT_EQ(TestHost::Created().size(), 2u);
}

TEST_F(ServiceTest, WithoutAFormIdTheProgIDNamesTheWindow) {
    service_->ShowForm("QELDemo", "Test.Control");
    ASSERT_EQ(TestHost::Created().size(), 1u);
    EXPECT_EQ(TestHost::Created()[0]->Tag(), "Test.Control");
    EXPECT_EQ(service_->ExistsSubControl("Test.Control", false).RawObject().get(), control_.get());
    EXPECT_TRUE(service_->ExistsSubControl("test.control").IsNothing());   // the Tag compares exactly
    EXPECT_TRUE(com::Call(Variant(service_), "ExistsSubControl", "Nothing open").IsNothing());
}

TEST_F(ServiceTest, HelpTopicsOfTheWindows) {
    auto voucher = Serve("QELVoucherEditLib.VoucherEdit");
    service_->ShowForm("GL", "QELVoucherEditLib.VoucherEdit");
    service_->ShowForm("X", "Test.Control");
    ASSERT_EQ(TestHost::Created().size(), 2u);
    EXPECT_EQ(TestHost::Created()[0]->helpFile, "::/凭证录入.htm");
    EXPECT_EQ(TestHost::Created()[1]->helpFile, "");   // no DoCallFunc yet
}

TEST_F(ServiceTest, AWindowThatCannotLoadItsControlGivesNothing) {
    InstallTestHost(true);
    EXPECT_TRUE(service_->ShowForm("X", "Test.Control", "F2", true).IsNothing());
    SetSubHostMaker(nullptr);
    EXPECT_TRUE(service_->ShowForm("X", "Test.Control").IsNothing());
}

TEST_F(ServiceTest, TheMainWindowsControlsAndRefresh) {
    EXPECT_EQ(RaisedBy([&] { service_->ActiveBar(); }).number, vb::errObjectVariableNotSet);   // no main window
    auto main = com::New<TestMain>();
    main->Show();
    EXPECT_EQ(com::Get(Variant(service_), "ActiveBar").RawObject().get(), main->bar.get());
    EXPECT_EQ(com::Get(Variant(service_), "StatusBar").RawObject().get(), main->statusBar.get());
    com::Call(Variant(service_), "Refresh", true);
    com::Call(Variant(service_), "Refresh");
    EXPECT_EQ(main->refreshes, (std::vector<bool>{true, false}));
    main->Unload();
}

TEST_F(ServiceTest, CacheGivesANewWrapperOfLevelZero) {
    Variant a = com::Get(Variant(service_), "Cache");
    Variant b = com::Get(Variant(service_), "Cache");
    EXPECT_FALSE(vb::Same(a, b));
    EXPECT_EQ(a.RawObject()->TypeName(), "CacheWrapper");
    com::Call(a, "Add", "Svc", "k", 5);
    com::Call(a, "RemoveAll");   // level 0: nothing goes
    EXPECT_EQ(com::Call(b, "GetItem", "Svc", "k").ToLong(), 5);
    NewCacheWrapper(1)->RemoveAll();
}

TEST_F(ServiceTest, TheTimerServiceStartsOneTimer) {
    auto timer = Serve("TEVTimerSrv.TimerSrv");
    timer->Returns("StartTimer", 42);
    ReleaseTimerService();
    Variant first = service_->TimerService();
    Variant second = com::Get(Variant(com::New<ZQMainService>()), "TimerService");
    EXPECT_TRUE(vb::Same(first, second));
    auto starts = timer->CallsOf("StartTimer");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].args[0].ToLong(), 1);
    EXPECT_EQ(TimerServiceID(), 42);
    ReleaseTimerService();
    Uninstall("TEVTimerSrv.TimerSrv");
    const Raised r = RaisedBy([&] { service_->TimerService(); });
    EXPECT_TRUE(r.description.ends_with(" - TEVTimerSrv.TimerSrv")) << r.description;
}

TEST_F(ServiceTest, DoCallFuncHandsItsHelpTitleToTheNextWindow) {
    ServeSharedProperties().Reset();
    ServeSharedProperties().values["propsstring"] = "UserName=a;SubID=super;";
    TEVPublic::InitAppEnvironment(0);
    BizLog& log = ServeBiz("Test.HelpBiz", "super");
    auto params = trellis::Dictionary::New();
    params->Set("FUNCID", 1000018);
    params->Set("FHelpTitle", "调价单.htm");
    Variant dct(params);
    service_->DoCallFunc("Test.HelpBiz", dct);
    EXPECT_EQ(service_->HelpTitle(), "调价单.htm");
    EXPECT_EQ(log.service.get(), service_.get());
    service_->ShowForm("X", "Test.Control");
    EXPECT_EQ(TestHost::Created().back()->helpFile, "调价单.htm");
    TEVPublic::ReleaseAppEnvironment();
}

// ---- help, about box, links and tools -----------------------------------

class ShellActions : public ::testing::Test {
protected:
    void SetUp() override {
        auto loader = Serve("M8ResLoader.Loader");
        for (const char* m : {"ResDirectory", "ResFileBaseName", "LanguageID", "Unload"}) loader->Returns(m, Variant());
        mdlLanguage::InitResLoader("chs");
    }
    ui::test::Script script_;
};

TEST_F(ShellActions, TheAboutBoxFailsAsAnyMissingComponent) {
    Uninstall("QELAboutLib.About");
    ui::script::OnMsgBox("QELAboutLib.About", ui::vbOK);
    Variant context = Variant::Nothing();
    CallFunc::DoShellAction("ShowAbout", context);
    ASSERT_EQ(ui::script::Messages().size(), 1u);
}

TEST_F(ShellActions, TheAboutBoxGetsTheApplicationObject) {
    auto about = Serve("QELAboutLib.About");
    std::string path;
    about->On("Show", [&](Args& a) {
        path = com::Get(a[0], "Path").ToString();
        return Variant();
    });
    Variant context = Variant::Nothing();
    CallFunc::DoShellAction("ShowAbout", context);
    EXPECT_EQ(path, ui::App::Path());
}

TEST_F(ShellActions, UnknownActionsDoNothing) {
    Variant context = Variant::Nothing();
    CallFunc::DoShellAction("showabout", context);   // names compare exactly
    CallFunc::DoShellAction("Nothing", context);
    EXPECT_TRUE(ui::script::Messages().empty());
}

TEST_F(ShellActions, AMissingToolIsReported) {
    ui::script::OnMsgBox("系统没有检测到安装文件，请确认是否已经安装!", ui::vbOK, 2);
    CallFunc::RunExternalTool("QELDesign.exe");
    CallFunc::RunExternalTool("[SYSTEM]qel-no-such-tool");
    ASSERT_EQ(ui::script::Messages().size(), 2u);
    EXPECT_EQ(ui::script::Messages()[0].title, "信息提示");
    EXPECT_EQ(ui::script::Messages()[0].flags, ui::vbInformation);
}

TEST_F(ShellActions, SystemToolsStartFromTheSystemFolder) {
    const std::string dir = CallFunc::GetSystemDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '\\');
    CallFunc::RunExternalTool("[system]true");   // a tool every station has
    EXPECT_TRUE(ui::script::Messages().empty());
    std::string path = "a";
    CallFunc::EnsureTrailingBackslash(path);
    CallFunc::EnsureTrailingBackslash(path);
    EXPECT_EQ(path, "a\\");
}

TEST_F(ShellActions, HelpClosesTheConsolesHelpWindowsOnly) {
    QWidget help1, help2, other;
    help1.setWindowTitle("OrvaneTEV零售版联机帮助 - 目录");
    help2.setWindowTitle("OrvaneTEV零售版联机帮助");
    other.setWindowTitle("调价单");
    for (QWidget* w : {&help1, &help2, &other}) w->show();
    EXPECT_TRUE(CallFunc::CloseHelpWindows());
    EXPECT_FALSE(help1.isVisible());
    EXPECT_FALSE(help2.isVisible());
    EXPECT_TRUE(other.isVisible());
}

// The help viewer is a command of the station; the test's own records what
// it was asked to open.
TEST_F(ShellActions, HelpOpensTheHelpFileOfTheInstallationWithItsTopic) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString script = dir.path() + "/viewer.sh";
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nprintf '%s|%s' \"$1\" \"$2\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.out\"\n");
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    EnvGuard viewer("QEL_HELP_COMMAND", script.toStdString() + " %f %t");
    // Both help files are installed in the program folder.
    for (const char* name : {"/TEVRetail.chm", "/TEVRetailB.chm"}) {
        QFile help(QString::fromStdString(ui::App::Path() + name));
        if (!help.exists()) ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    }
    TEVPublic::InitAppEnvironment(0);
    auto read = [&]() -> std::string {
        while (!QFile::exists(script + ".out")) QThread::msleep(20);   // bounded by the test command's limit
        QFile out(script + ".out");
        if (!out.open(QIODevice::ReadOnly)) return "(not started)";
        const std::string text = out.readAll().toStdString();
        out.close();
        QFile::remove(script + ".out");
        return text;
    };

    auto context = trellis::Dictionary::New();
    context->Set("HelpFile", "::/凭证录入.htm");
    CallFunc::ShowHelp(Variant(context));
    EXPECT_EQ(read(), ui::App::Path() + "/TEVRetail.chm|/凭证录入.htm");

    TEVPublic::ISBranch(true);
    Variant none = Variant::Nothing();
    CallFunc::DoShellAction("ShowHelp", none);
    EXPECT_EQ(read(), ui::App::Path() + "/TEVRetailB.chm|");
    TEVPublic::ReleaseAppEnvironment();
}

}  // namespace
}  // namespace console::test
