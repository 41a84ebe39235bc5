// The sub-application host window inside an MDI frame of the test that
// offers the main window's public members (NotifyActiveForm,
// SetStatusString, SetToolBar and the status bar sb) and merges a child's
// menus into its own bar: a recording control of the test, the demo
// component's control, listeners, the audit log of a demo account set, the
// sub-system id, help and keys.
#include <gtest/gtest.h>

#include <QFile>
#include <QWidget>
#include <QThread>
#include <QElapsedTimer>
#include <cstdlib>

#include "console/callfunc.h"
#include "console/zqmainservice.h"
#include "console/frmsub.h"
#include "console/mmts.h"
#include "console/tevpublic.h"
#include "console/tests/subapp_fixture.h"
#include "interfaces/ibizconsole.h"
#include "outside/tests/acctfixture.h"
#include "platform/ado/sqlsafe.h"
#include "platform/com/factory.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/app.h"
#include "platform/ui/bars/activebar.h"
#include "platform/ui/comctl.h"
#include "platform/ui/host.h"
#include "platform/ui/mdi.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tests/harness.h"

using com::Args;
using com::Variant;
using console::frmSub;
using outside::test::Demo;
namespace bars = ui::bars;

namespace {

// ---------------------------------------------------------------- the main window of the test

class TestFrame : public ui::MDIForm {
public:
    TestFrame() : MDIForm("MDIMain") {
        Bar = Add<bars::ActiveBar>("Bar");
        auto* menu = Bar->GetBands()->Add("Menu");
        menu->Type(bars::BandMenuBar);
        menu->GetTools()->Add(100, "mnuSystem")->Caption("系统(&S)");
        sb = Add<ui::StatusBar>("sb");
    }
    com::Ptr<bars::ActiveBar> Bar;
    com::Ptr<ui::StatusBar> sb;
    std::string status = "就绪";
    std::vector<std::string> calls;
    std::vector<std::string> tagAtMerge;   // the status bar's Tag when each merge began

    void SetStatusString(const std::string& text) {
        calls.push_back("SetStatusString:" + text);
        status = text.empty() ? "就绪" : text;
    }
    void SetToolBar(const Variant& toolbar) {
        calls.push_back("SetToolBar");
        tagAtMerge.push_back(sb->Tag());
        Bar->UnmergeBands();
        if (auto child = com::QueryInterface<bars::ActiveBar>(toolbar)) Bar->MergeBands(child.get());
        sb->Tag("");
    }
    void NotifyActiveForm(ui::Form* window) {
        calls.push_back("NotifyActiveForm:" + (window ? window->Caption() : std::string("-")));
        if (!window) {
            SetToolBar(Variant::Nothing());
            SetStatusString("");
            return;
        }
        const Variant thisForm = com::Get(Variant(static_cast<com::Object*>(window)), "ThisForm");
        SetStatusString(com::Get(thisForm, "StatusString").Str());
        SetToolBar(com::Get(thisForm, "ToolBar"));
    }
    std::vector<std::string> BandNames() const {
        std::vector<std::string> names;
        for (const auto& b : Bar->GetBands()->items()) names.push_back(b->Name());
        return names;
    }

protected:
    const com::Members* GetMembers() const override {
        static const com::Members m = com::MakeMembers<TestFrame>(
            {
                {"NotifyActiveForm", com::Method,
                 [](TestFrame& f, Args& a) -> Variant {
                     f.NotifyActiveForm(dynamic_cast<ui::Form*>(a[0].RawObject().get()));
                     return {};
                 }},
                {"SetStatusString", com::Method,
                 [](TestFrame& f, Args& a) -> Variant {
                     f.SetStatusString(a[0].Str());
                     return {};
                 }},
                {"SetToolBar", com::Method,
                 [](TestFrame& f, Args& a) -> Variant {
                     f.SetToolBar(a[0]);
                     return {};
                 }},
            },
            MDIMembers());
        return &m;
    }
};

// ---------------------------------------------------------------- the control of the test

struct ControlScript {
    Variant showResult = true;
    bool cancelClose = false;
    std::string caption = "测试功能";
    std::string status = "测试状态";
    bool menuBar = true;   // publish a toolbar with a menu-bar band "mnuTest"
};

ControlScript& Script() {
    static ControlScript s;
    return s;
}

class TestControl : public ui::Hostable {
    COM_DECLARE_MEMBERS(TestControl)
public:
    std::vector<std::string> messages;
    std::vector<std::vector<Variant>> shows;
    Variant thisForm;
    com::Ptr<bars::ActiveBar> bar;

    QWidget* CreateHostWidget(QWidget* parent) override { return new QWidget(parent); }

    Variant Show(Args& a) {
        std::vector<Variant> args;
        for (size_t i = 0; i < a.size(); ++i) args.push_back(a[i]);
        shows.push_back(args);
        thisForm = a[0];
        if (!Script().showResult.ToBool()) return false;
        com::Let(thisForm, "Caption", Script().caption);
        com::Let(thisForm, "StatusString", Script().status);
        if (Script().menuBar) {
            bar = com::New<bars::ActiveBar>();
            auto* menu = bar->GetBands()->Add("mnuTest");
            menu->Type(bars::BandMenuBar);
            auto* popup = bar->GetBands()->Add("mnuTestPopup");
            popup->Type(bars::BandPopup);
            auto* tools = bar->GetBands()->Add("bndTool");
            tools->Type(bars::BandNormal);
            menu->GetTools()->Add(9001, "mnuTestFunc")->SubBand("mnuTestPopup");
            popup->GetTools()->Add(9002, "Close")->Caption("关闭");
            com::Set(thisForm, "ToolBar", Variant(bar));
        }
        return Script().showResult;
    }
    void NotifyMessage(Args& a) {
        messages.push_back(a[0].ToString());
        if (a[0].ToString() == "QueryUnload" && Script().cancelClose) a[1] = 1;
    }
};

const com::Members* TestControl::GetMembers() const {
    static const com::Members m = com::MakeMembers<TestControl>({
        {"Show", com::Method, [](TestControl& c, Args& a) { return c.Show(a); }},
        {"NotifyMessage", com::Method,
         [](TestControl& c, Args& a) -> Variant {
             c.NotifyMessage(a);
             return {};
         }},
    });
    return &m;
}

// ---------------------------------------------------------------- listeners

struct ListenerLog {
    std::vector<std::string> calls;
    bool before = true, after = true;
    Variant container, thisForm;
};

class Listener : public SubAppLoadListener {
    COM_DECLARE_MEMBERS(Listener)
public:
    explicit Listener(ListenerLog& log) : log_(log) {}
    bool BeforeShow(const com::Ptr<com::Object>& subAppObject, const com::Ptr<com::Object>& thisForm) override {
        log_.calls.push_back("BeforeShow");
        log_.container = Variant(subAppObject.get());
        log_.thisForm = Variant(thisForm.get());
        return log_.before;
    }
    bool AfterShow() override {
        log_.calls.push_back("AfterShow");
        return log_.after;
    }

protected:
    ListenerLog& log_;
};

const com::Members* Listener::GetMembers() const {
    static const com::Members m = com::MakeMembers<Listener>({});
    return &m;
}

class SelfShowing : public Listener, public SelfShowingListener {
public:
    using Listener::Listener;
};

// ---------------------------------------------------------------- fixture

class HostWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        com::RegisterClass("Test.Control", [] { return com::Ptr<com::Object>(com::New<TestControl>()); });
        com::RegisterClass("VchCheck.VoucherEdit", [] { return com::Ptr<com::Object>(com::New<TestControl>()); });
        frame = com::New<TestFrame>();
        frame->Show();
        console::InstallSubHostWindow();
    }
    static void TearDownTestSuite() {
        frame->Unload();
        frame = nullptr;
    }
    void SetUp() override {
        Script() = ControlScript();
        subapp::test::PublishPropsString(Demo().AdminProps());
        frame->calls.clear();
        frame->tagAtMerge.clear();
    }
    void TearDown() override {
        for (auto& f : ui::Forms())
            if (dynamic_cast<frmSub*>(f.get())) f->Unload();
        ui::test::Process();
    }
    // As the service object opens a window (ShowForm).
    static com::Ptr<frmSub> Open(const std::string& progid, const std::string& title, const std::string& formID = "",
                                 bool bRefresh = false, Variant listener = Variant::Nothing(), bool* loaded = nullptr) {
        com::Ptr<ui::Form> made = console::NewSubHostWindow();
        auto f = com::QueryInterface<frmSub>(Variant(made));
        f->Load();
        f->Visible(false);
        f->Tag(formID.empty() ? progid : formID);
        f->SystemName("测试");
        f->G_helpFile("::/测试.htm");
        const bool ok = f->LoadSubApp(progid, title, bRefresh, listener);
        if (loaded) *loaded = ok;
        ui::test::Process();
        return f;
    }
    static TestControl& Control(frmSub& f) {
        return dynamic_cast<TestControl&>(*f.SubAppObject->Object());
    }
    static com::Ptr<TestFrame> frame;
};

com::Ptr<TestFrame> HostWindow::frame;

// ---------------------------------------------------------------- tests

TEST_F(HostWindow, FirstShowThenActivate) {
    bool loaded = false;
    auto f = Open("Test.Control", "库存调拨", "", false, Variant::Nothing(), &loaded);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(f->Visible());
    EXPECT_EQ(f->SubAppObjectName, "Test.Control");
    TestControl& c = Control(*f);
    EXPECT_EQ(c.messages, (std::vector<std::string>{"FirstShow", "Activate"}));
    EXPECT_TRUE(f->SubAppObject->Visible());
    ASSERT_EQ(c.shows.size(), 1u);
    // Show(ThisForm, False) without the refresh flag.
    ASSERT_EQ(c.shows[0].size(), 2u);
    EXPECT_TRUE(vb::Same(c.shows[0][0], f->ThisForm));
    EXPECT_EQ(c.shows[0][1].Type(), vb::vbBoolean);
    EXPECT_FALSE(c.shows[0][1].ToBool());
    EXPECT_TRUE(vb::Same(f->HostedObject(), Variant(static_cast<com::Object*>(&c))));

    // Another child, then back: Deactivate, and Activate without FirstShow.
    auto g = Open("Test.Control", "第二个");
    EXPECT_EQ(c.messages, (std::vector<std::string>{"FirstShow", "Activate", "Deactivate"}));
    f->SetFocus();
    ui::test::Process();
    EXPECT_EQ(c.messages, (std::vector<std::string>{"FirstShow", "Activate", "Deactivate", "Activate"}));
    EXPECT_EQ(Control(*g).messages, (std::vector<std::string>{"FirstShow", "Activate", "Deactivate"}));
}

TEST_F(HostWindow, CaptionStatusAndToolbarReachTheMainWindow) {
    auto f = Open("Test.Control", "调拨单");
    // The control's caption replaces the title it was opened with.
    EXPECT_EQ(f->Caption(), "测试功能");
    EXPECT_EQ(frame->status, "测试状态");
    // The control's menu bar joined the main window's as "Menu"; its pop-up band was copied.
    auto* childMenu = Control(*f).bar->GetBands()->Item(0);
    EXPECT_EQ(childMenu->Name(), "Menu");
    EXPECT_EQ(Control(*f).bar->GetBands()->Item(1)->Name(), "mnuTestPopup");
    EXPECT_EQ(frame->BandNames(), (std::vector<std::string>{"Menu", "mnuTestPopup"}));
    EXPECT_NE(frame->Bar->GetBands()->Item("Menu")->GetTools()->Find("mnuTestFunc"), nullptr);
    // A new toolbar of the active window: the band event rests while it merges.
    frame->tagAtMerge.clear();
    com::Set(f->ThisForm, "ToolBar", Variant(Control(*f).bar));
    ASSERT_EQ(frame->tagAtMerge.size(), 1u);
    EXPECT_EQ(frame->tagAtMerge[0], "Cancel");
    EXPECT_EQ(frame->sb->Tag(), "");
    EXPECT_EQ(frame->BandNames(), (std::vector<std::string>{"Menu", "mnuTestPopup"}));

    // Later changes follow while the window is active.
    com::Let(f->ThisForm, "StatusString", "已保存");
    EXPECT_EQ(frame->status, "已保存");
    com::Let(f->ThisForm, "Caption", "调拨单 - 0001");
    EXPECT_EQ(f->Caption(), "调拨单 - 0001");
    auto icon = com::New<ui::Picture>();
    com::Set(f->ThisForm, "Icon", Variant(icon));
    EXPECT_EQ(f->Icon().get(), icon.get());

    // A second window takes the main window over; a status change of the
    // first then changes nothing there.
    Script().menuBar = false;
    Script().status = "";
    auto g = Open("Test.Control", "第二个");
    EXPECT_EQ(frame->status, "就绪");
    EXPECT_EQ(frame->BandNames(), (std::vector<std::string>{"Menu"}));
    com::Let(f->ThisForm, "StatusString", "不该显示");
    EXPECT_EQ(frame->status, "就绪");
    // Activating the first one brings its status and menus back.
    f->SetFocus();
    ui::test::Process();
    EXPECT_EQ(frame->status, "不该显示");
    EXPECT_EQ(frame->BandNames(), (std::vector<std::string>{"Menu", "mnuTestPopup"}));
    ui::test::Screenshot(*frame, "host-merged");
}

TEST_F(HostWindow, AnEmptyTitleGivesTheProgID) {
    auto f = Open("Test.Control", "");
    ASSERT_FALSE(frame->calls.empty());
    EXPECT_EQ(frame->calls.front(), "SetStatusString:正在装载 Test.Control...");
    Script().caption = "";
    auto g = Open("Test.Control", "");
    EXPECT_EQ(g->Caption(), "");   // the control published an empty caption
    Script().showResult = true;
}

TEST_F(HostWindow, PriceSchemeIsShownAsSalesPrices) {
    Script().caption = "价格方案";
    auto f = Open("Test.Control", "价格方案");
    EXPECT_EQ(f->Caption(), "销售价格资料");
}

TEST_F(HostWindow, ShowArgumentsByTagAndRefresh) {
    struct Case {
        const char* tag;
        bool refresh;
        size_t args;
        bool props;
    } cases[] = {
        {"Test.Control", false, 2, false},
        {"Test.Control", true, 1, false},
        {"reportlyr", false, 2, true},
        {"ReportLyr", true, 2, true},
    };
    for (const auto& c : cases) {
        auto f = Open("Test.Control", "报表", c.tag, c.refresh);
        auto& shows = Control(*f).shows;
        ASSERT_EQ(shows.size(), 1u) << c.tag;
        ASSERT_EQ(shows[0].size(), c.args) << c.tag;
        if (c.props) {
            EXPECT_EQ(shows[0][1].ToString(), console::MMTS::PropsString()) << c.tag;
        }
        f->Unload();
    }
}

TEST_F(HostWindow, QueryUnloadCancelledByTheControl) {
    auto f = Open("Test.Control", "调拨单");
    Script().cancelClose = true;
    EXPECT_FALSE(f->Unload(ui::vbFormControlMenu));
    EXPECT_TRUE(f->IsLoaded());
    EXPECT_EQ(Control(*f).messages.back(), "QueryUnload");
    Script().cancelClose = false;
    TestControl& c = Control(*f);
    com::Ptr<TestControl> keep(&c);
    frame->calls.clear();
    EXPECT_TRUE(f->Unload(ui::vbFormControlMenu));
    EXPECT_FALSE(f->IsLoaded());
    EXPECT_EQ(std::count(c.messages.begin(), c.messages.end(), "QueryUnload"), 2);
    EXPECT_NE(std::find(frame->calls.begin(), frame->calls.end(), "SetStatusString:"), frame->calls.end());
    EXPECT_FALSE(f->SubAppObject);
    EXPECT_TRUE(f->ThisForm.IsNothing());
    EXPECT_EQ(f->SubAppObjectName, "");
    EXPECT_EQ(f->FindControl("Control"), nullptr);
}

TEST_F(HostWindow, TheCloseToolUnloadsTheWindow) {
    auto f = Open("Test.Control", "调拨单");
    auto* other = Control(*f).bar->GetTools()->Add(9003, "Save");
    Variant use = false;
    com::Call(f->ThisForm, "FireToolBarClick", Variant(static_cast<com::Object*>(other)), com::ByRef(use));
    EXPECT_TRUE(f->IsLoaded());
    auto* close = Control(*f).bar->GetTools()->Item("Close");
    close->Name("CLOSE");
    com::Call(f->ThisForm, "FireToolBarClick", Variant(static_cast<com::Object*>(close)), com::ByRef(use));
    EXPECT_FALSE(f->IsLoaded());
    EXPECT_EQ(frame->status, "就绪");
}

TEST_F(HostWindow, TheSubSystemIdFollowsTheActiveWindow) {
    ASSERT_EQ(console::CallFunc::GetSubID(), "super");
    console::CallFunc::SetSubID("lsbhtzd");
    auto a = Open("Test.Control", "零售");
    console::CallFunc::SetSubID("super");
    auto b = Open("Test.Control", "系统");
    EXPECT_EQ(console::CallFunc::GetSubID(), "super");
    console::CallFunc::SetSubID("other");
    a->SetFocus();
    ui::test::Process();
    EXPECT_EQ(console::CallFunc::GetSubID(), "lsbhtzd");
    b->SetFocus();
    ui::test::Process();
    EXPECT_EQ(console::CallFunc::GetSubID(), "super");
    a->SetFocus();
    ui::test::Process();
    EXPECT_EQ(console::CallFunc::GetSubID(), "lsbhtzd");
    EXPECT_NE(console::MMTS::PropsString().find("SubID=lsbhtzd;"), std::string::npos);
    console::CallFunc::SetSubID("super");
}

TEST_F(HostWindow, AnActivationWhileMinimizedSendsNoActivate) {
    auto a = Open("Test.Control", "第一个");
    auto b = Open("Test.Control", "第二个");
    a->WindowState(ui::vbMinimized);
    ui::test::Process();
    ASSERT_EQ(a->WindowState(), ui::vbMinimized);
    a->SetFocus();
    ui::test::Process();
    ASSERT_EQ(ui::MDIForm::Instance()->ActiveForm(), a.get());
    EXPECT_EQ(a->WindowState(), ui::vbMinimized);
    EXPECT_EQ(Control(*a).messages, (std::vector<std::string>{"FirstShow", "Activate", "Deactivate"}));
}

TEST_F(HostWindow, TheControlFillsTheWindow) {
    auto f = Open("Test.Control", "调拨单");
    f->WindowState(ui::vbNormal);
    f->Width(8000);
    f->Height(6000);
    ui::test::Process();
    EXPECT_EQ(f->SubAppObject->Width(), f->ScaleWidth());
    EXPECT_EQ(f->SubAppObject->Height(), f->ScaleHeight());
}

TEST_F(HostWindow, Listeners) {
    struct Case {
        const char* what;
        bool selfShowing, before, after;
        bool loaded;
        std::vector<std::string> calls;
        size_t shows;
    } cases[] = {
        {"accepting", false, true, true, true, {"BeforeShow", "AfterShow"}, 1},
        {"refusing before", false, false, true, false, {"BeforeShow"}, 0},
        {"refusing after", false, true, false, false, {"BeforeShow", "AfterShow"}, 1},
        {"showing the control itself", true, true, true, true, {"BeforeShow", "AfterShow"}, 0},
    };
    for (const auto& c : cases) {
        ListenerLog log;
        log.before = c.before;
        log.after = c.after;
        Variant listener = c.selfShowing ? Variant(com::New<SelfShowing>(log)) : Variant(com::New<Listener>(log));
        bool loaded = !c.loaded;
        com::Ptr<TestControl> control;
        com::RegisterClass("Test.Listened", [&] {
            control = com::New<TestControl>();
            return com::Ptr<com::Object>(control);
        });
        auto f = Open("Test.Listened", "监听", "", false, listener, &loaded);
        EXPECT_EQ(loaded, c.loaded) << c.what;
        EXPECT_EQ(f->IsLoaded(), c.loaded) << c.what;
        EXPECT_EQ(log.calls, c.calls) << c.what;
        ASSERT_TRUE(control) << c.what;
        EXPECT_EQ(control->shows.size(), c.shows) << c.what;
        // BeforeShow gets the container and the form object.
        auto container = com::QueryInterface<ui::HostedControl>(log.container);
        ASSERT_TRUE(container) << c.what;
        EXPECT_EQ(container->Object(), control.get()) << c.what;
        EXPECT_TRUE(log.thisForm.IsObject()) << c.what;
        if (f->IsLoaded()) f->Unload();
    }
}

TEST_F(HostWindow, FailuresAreShownAndTheWindowGoes) {
    ui::test::Script s;
    ui::script::OnMsgBox("无法创建该功能所需的部件", ui::vbOK);
    bool loaded = true;
    auto f = Open("No.Such.Control", "不存在", "", false, Variant::Nothing(), &loaded);
    EXPECT_EQ(ui::script::Messages().back().text.find("No.Such.Control"), std::string::npos);
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(f->IsLoaded());

    // A control that refuses to show goes silently.
    Script().showResult = false;
    auto g = Open("Test.Control", "拒绝", "", false, Variant::Nothing(), &loaded);
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(g->IsLoaded());
}

TEST_F(HostWindow, AnUnknownPropertyIsTold) {
    auto f = Open("Test.Control", "调拨单");
    ui::test::Script s;
    ui::script::OnMsgBox("Unknown PropName : Color", ui::vbOK);
    f->ThisForm.RawObject()->RaiseEvent("PropertyChanged", std::string("Color"));
    EXPECT_EQ(f->Caption(), "测试功能");
}

TEST_F(HostWindow, AuditedWindowsWriteTheLog) {
    auto count = [](int action) {
        auto cn = Demo().Open();
        return ado::Query(*cn, "SELECT COUNT(*) FROM t_Log WHERE FFunctionID = ? AND FStatement = ? AND FDescription = ?",
                          {std::string("K810008"), action, std::string("科目")})
            ->Value(0)
            .Lng();
    };
    const int before1 = count(1), before3 = count(3);
    auto f = Open("Test.Control", "科目");
    EXPECT_EQ(count(1), before1 + 1);
    EXPECT_EQ(count(3), before3 + 1);
    // A failed load writes the first entry only.
    Script().showResult = false;
    auto g = Open("Test.Control", "科目");
    EXPECT_EQ(count(1), before1 + 2);
    EXPECT_EQ(count(3), before3 + 1);
    // Other titles write nothing.
    auto cn = Demo().Open();
    const int all = ado::Query(*cn, "SELECT COUNT(*) FROM t_Log", {})->Value(0).Lng();
    Script().showResult = true;
    auto h = Open("Test.Control", "调拨单");
    EXPECT_EQ(ado::Query(*cn, "SELECT COUNT(*) FROM t_Log", {})->Value(0).Lng(), all);
}

TEST_F(HostWindow, HelpAndKeys) {
    // The help viewer is a script of the test that writes down its arguments.
    const QString script = QString::fromStdString(ui::App::Path()) + "/subapp-help.sh";
    {
        QFile out(script);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("#!/bin/sh\nprintf '%s|%s' \"$1\" \"$2\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.out\"\n");
        out.setPermissions(out.permissions() | QFileDevice::ExeOwner);
    }
    QFile::remove(script + ".out");
    {
        // The help file is installed in the program folder.
        QFile help(QString::fromStdString(ui::App::Path() + "/TEVRetail.chm"));
        if (!help.exists()) ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    }
    ::setenv("QEL_HELP_COMMAND", (script.toStdString() + " %f %t").c_str(), 1);
    // The help file depends on the edition: the environment says head office.
    console::TEVPublic::InitAppEnvironment(0);
    auto f = Open("Test.Control", "凭证录入");
    f->G_helpFile("::/凭证录入.htm");
    int key = 112, shift = 0;
    f->RaiseKeyDown(key, shift);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(shift, 0);
    while (!QFile::exists(script + ".out")) QThread::msleep(20);   // bounded by the test command's limit
    QFile out(script + ".out");
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll().toStdString(), ui::App::Path() + "/TEVRetail.chm|/凭证录入.htm");
    out.close();
    QFile::remove(script + ".out");
    QFile::remove(script);
    ::unsetenv("QEL_HELP_COMMAND");
    console::TEVPublic::ReleaseAppEnvironment();

    // Keypad plus is F12 for the voucher editors only.
    key = 107;
    f->RaiseKeyDown(key, shift);
    EXPECT_EQ(key, 107);
    auto v = Open("VchCheck.VoucherEdit", "凭证审核");
    key = 107;
    v->RaiseKeyDown(key, shift);
    EXPECT_EQ(key, 123);
}

// ---------------------------------------------------------------- the demo component's road

TEST_F(HostWindow, TheDemoFunctionOpensInAHostWindow) {
    // The console's service object runs the demo component, which asks it
    // for a window of its control.
    console::TEVPublic::InitAppEnvironment(0);
    console::CallFunc::SetSubID("super");
    auto params = trellis::Dictionary::New();
    params->Set("FUNCID", 1000018);
    params->Set("FFuncName", "调价单");
    params->Set("FClassParam", "EditPrice");
    Variant dct(params);
    console::CallFunc::GetMainService()->DoCallFunc("QELDemo.BizApp", dct);
    console::TEVPublic::ReleaseAppEnvironment();
    ui::test::Process();
    frmSub* f = nullptr;
    for (auto& w : ui::Forms())
        if (auto* s = dynamic_cast<frmSub*>(w.get())) f = s;
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Tag(), "QELDemo.FuncView/EditPrice");
    EXPECT_EQ(f->SystemName(), "QELDemo");
    // Opened under the component's sub-system, which its activation restores.
    EXPECT_EQ(console::CallFunc::GetSubID(), "lsbhtzd");
    console::CallFunc::SetSubID("super");
    Script().menuBar = false;
    auto other = Open("Test.Control", "其他");
    EXPECT_EQ(console::CallFunc::GetSubID(), "super");
    other->Unload();
    ui::test::Process();
    EXPECT_EQ(console::CallFunc::GetSubID(), "lsbhtzd");
    EXPECT_EQ(f->Caption(), "调价单");
    EXPECT_EQ(frame->status, "本系统不包含“调价单”这项业务功能");
    // The stand-in brings no menus: only the frame's own band is left.
    EXPECT_EQ(frame->BandNames(), (std::vector<std::string>{"Menu"}));
    auto messages = com::Get(f->HostedObject(), "Messages");
    std::vector<std::string> got;
    for (const Variant& v : messages.RawObject()->Enumerate()) got.push_back(v.ToString());
    EXPECT_EQ(got, (std::vector<std::string>{"FirstShow", "Activate", "Deactivate", "Activate"}));
    ui::test::Screenshot(*frame, "demo-function");

    // The demo control asks before it closes: "No" keeps the window.
    com::Let(f->HostedObject(), "ConfirmClose", true);
    ui::test::Script s;
    ui::script::OnMsgBox("确定要关闭", ui::vbNo);
    EXPECT_FALSE(f->Unload(ui::vbFormControlMenu));
    ui::script::OnMsgBox("确定要关闭", ui::vbYes);
    EXPECT_TRUE(f->Unload(ui::vbFormControlMenu));
}

}  // namespace
