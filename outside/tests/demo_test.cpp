// The demo business components: the IBizConsole component opening its
// function through a service object's ShowForm, its hosted control on a real
// form with the sub-application form object, and the "Other" component.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>

#include <map>

#include "interfaces/ibizconsole.h"
#include "outside/tests/acctfixture.h"
#include "platform/com/factory.h"
#include "platform/com/tests/raised.h"
#include "platform/trellis/dictionary.h"
#include "platform/trellis/vector.h"
#include "platform/ui/bars/activebar.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/host.h"
#include "platform/ui/interaction.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tests/harness.h"

using com::Args;
using com::Variant;
namespace script = ui::script;

namespace {

class frmHost : public ui::Form {
public:
    frmHost() : Form("frmHost") { ClientSize(7200, 4800); }
};

// Stands for the console's service object: ShowForm hosts the control on a
// form of its own with a sub-application form object, as the console does.
class TestService : public com::Object {
    COM_DECLARE_MEMBERS(TestService)
public:
    std::vector<Variant> showFormArgs;
    bool fail = false;
    com::Ptr<frmHost> host;
    Variant thisForm, control;
    std::vector<std::string> changed;

    Variant ShowForm(Args& a) {
        for (size_t i = 0; i < a.size(); ++i) showFormArgs.push_back(a[i]);
        if (fail) return Variant::Nothing();
        Variant obj = com::CreateObject(a[1].ToString());
        host = com::New<frmHost>();
        host->Load();
        control = Variant(host->AddHosted(obj.RawObject().get(), "Control").get());
        thisForm = com::CreateObject("QELVBF.ThisForm");
        thisForm.RawObject()->Advise([this](std::string_view ev, Args& e) {
            if (ev == "PropertyChanged") changed.push_back(e[0].ToString());
        });
        EXPECT_TRUE(com::Call(com::Get(control, "Object"), "Show", thisForm).ToBool());
        // The host shows the control (added hidden) over its whole area.
        com::Let(control, "Visible", true);
        com::Call(control, "Move", 0, 0, host->ScaleWidth(), host->ScaleHeight());
        host->Show();
        return com::Get(control, "Object");
    }
};

const com::Members* TestService::GetMembers() const {
    static const com::Members m = com::MakeMembers<TestService>({
        {"ShowForm", com::Method, [](TestService& s, Args& a) { return s.ShowForm(a); }},
    });
    return &m;
}

com::Ptr<trellis::Dictionary> Params() {
    auto d = trellis::Dictionary::New();
    d->Set("ClassObject", "QELDemo.BizApp");
    d->Set("LoginType", "-Straight");
    d->Set("FUNCID", 1000018);
    d->Set("FClassName", "QELDemo.BizApp");
    d->Set("FFuncName", "调价单");
    d->Set("FClassParam", "EditPrice");
    d->Set("AcctID", "1");
    d->Set("UserName", "administrator");
    return d;
}

std::vector<std::string> Texts(const Variant& vector) {
    std::vector<std::string> out;
    for (const Variant& v : vector.RawObject()->Enumerate()) out.push_back(v.ToString());
    return out;
}

TEST(DemoBizApp, OpensItsFunctionThroughTheServiceObject) {
    ui::test::Script s;
    auto comp = com::QueryInterface<IBizConsole>(Variant(com::CreateObject("QELDemo.BizApp")));
    ASSERT_TRUE(comp) << "QELDemo.BizApp does not implement IBizConsole";
    EXPECT_EQ(comp->SubID(), "lsbhtzd");
    comp->OneTimeAlert();
    auto service = com::New<TestService>();
    auto params = Params();
    comp->CallFunc(params, service);

    // ShowForm(SystemName, control, form id, single window, title, refresh, listener)
    ASSERT_EQ(service->showFormArgs.size(), 7u);
    EXPECT_EQ(service->showFormArgs[1].ToString(), "QELDemo.FuncView");
    EXPECT_EQ(service->showFormArgs[2].ToString(), "QELDemo.FuncView/EditPrice");
    EXPECT_TRUE(service->showFormArgs[3].ToBool());
    EXPECT_EQ(service->showFormArgs[4].ToString(), "调价单");

    // The control published its caption and status text on the form object,
    // and no menus: the main window keeps its own.
    EXPECT_EQ(com::Get(service->thisForm, "Caption").ToString(), "调价单");
    EXPECT_EQ(com::Get(service->thisForm, "StatusString").ToString(), "本系统不包含“调价单”这项业务功能");
    EXPECT_EQ(std::find(service->changed.begin(), service->changed.end(), "ToolBar"), service->changed.end());
    EXPECT_TRUE(com::Get(service->thisForm, "ToolBar").IsNothing() || com::Get(service->thisForm, "ToolBar").IsEmpty());

    // The window says, in words, which function this is and that this
    // system does not include it.
    auto* heading = service->host->widget()->findChild<QLabel*>("lblFunction");
    auto* notice = service->host->widget()->findChild<QLabel*>("lblNotice");
    ASSERT_NE(heading, nullptr);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(heading->text().toStdString(), "调价单");
    EXPECT_EQ(notice->text().toStdString(),
              "“调价单”（功能号 1000018）是一项业务功能。\n\n本系统不包含此业务功能，无法在这里办理这项业务。");
    ui::test::Screenshot(*service->host, "funcview");

    // The component keeps a record of the calls of this process.
    Variant rec = com::CreateObject("QELDemo.BizApp");
    auto calls = Texts(com::Get(rec, "Calls"));
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
              (std::vector<std::string>{"SubID", "OneTimeAlert", "CallFunc:1000018"}));
    EXPECT_TRUE(vb::Same(com::Get(rec, "LastParams"), Variant(params)));
    service->host->Unload();
}

// Nothing of the call reaches the window but the function's name and
// number: no internal key, no connection text, no path, no user or session.
TEST(DemoBizApp, ShowsNoInternalKeysConnectionOrPath) {
    ui::test::Script s;
    auto comp = com::QueryInterface<IBizConsole>(Variant(com::CreateObject("QELDemo.BizApp")));
    ASSERT_TRUE(comp);
    auto service = com::New<TestService>();
    auto params = Params();
    params->Set("ConnectString", "UserName=administrator;UserID=16394;ConnectString={Provider=SQLite;"
                                 "Data Source=/srv/demo.db;Password=Geheim-7};PropsString=");
    params->Set("PropsString", "Provider=SQLite;Data Source=/srv/demo.db;pwd=Geheim-7");
    params->Set("SessionID", "0f3c2a8e-5d4b-4e77-9a51-2b1f6c3d9e10");
    comp->CallFunc(params, service);
    QString shown = com::Get(service->thisForm, "Caption").Str().c_str();
    shown += QString::fromStdString(com::Get(service->thisForm, "StatusString").Str());
    for (QLabel* l : service->host->widget()->findChildren<QLabel*>()) shown += l->text();
    for (QWidget* w : service->host->widget()->findChildren<QWidget*>()) shown += w->toolTip();
    EXPECT_TRUE(shown.contains(QStringLiteral("调价单")));
    EXPECT_TRUE(shown.contains(QStringLiteral("本系统不包含此业务功能")));
    for (const char* hidden : {"ClassObject", "LoginType", "FUNCID", "PropsString", "ConnectString", "FClassParam",
                               "EditPrice", "QELDemo", "/srv/demo.db", "Data Source", "16394", "administrator",
                               "0f3c2a8e", "Geheim"})
        EXPECT_FALSE(shown.contains(QString::fromUtf8(hidden))) << hidden;
    service->host->Unload();
}

TEST(DemoBizApp, NoWindowIsAnError) {
    auto service = com::New<TestService>();
    service->fail = true;
    Variant comp = com::CreateObject("QELDemo.BizApp");
    Raised r = RaisedBy([&] { com::Call(comp, "CallFunc", Variant(Params()), Variant(service)); });
    EXPECT_EQ(r.number, 5);
    EXPECT_NE(r.description.find("调价单"), std::string::npos);
}

TEST(DemoFuncView, MessagesAndClosing) {
    ui::test::Script s;
    Variant view = com::CreateObject("QELDemo.FuncView");
    Variant form = com::CreateObject("QELVBF.ThisForm");
    com::Call(view, "Show", form);
    com::Call(view, "OpenFunction", Variant(Params()));
    for (const char* m : {"FirstShow", "Activate", "Deactivate"}) com::Call(view, "NotifyMessage", m);

    // The control brings no tools of its own.
    Variant tool = com::Get(form, "ToolBar");
    EXPECT_TRUE(tool.IsNothing() || tool.IsEmpty());

    // Closing: without confirmation the window may close; with it the user decides.
    Variant cancel = 0, mode = 0;
    com::Call(view, "NotifyMessage", "QueryUnload", com::ByRef(cancel), com::ByRef(mode));
    EXPECT_EQ(cancel.ToLong(), 0);
    com::Let(view, "ConfirmClose", true);
    script::OnMsgBox("确定要关闭“调价单”吗？", ui::vbNo);
    com::Call(view, "NotifyMessage", "QueryUnload", com::ByRef(cancel), com::ByRef(mode));
    EXPECT_EQ(cancel.ToLong(), 1);
    cancel = 0;
    script::OnMsgBox("确定要关闭“调价单”吗？", ui::vbYes);
    com::Call(view, "NotifyMessage", "QueryUnload", com::ByRef(cancel), com::ByRef(mode));
    EXPECT_EQ(cancel.ToLong(), 0);
    EXPECT_EQ(Texts(com::Get(view, "Messages")),
              (std::vector<std::string>{"FirstShow", "Activate", "Deactivate", "QueryUnload", "QueryUnload",
                                        "QueryUnload"}));
    EXPECT_EQ(ErrorOf([&] { com::Call(com::CreateObject("QELDemo.FuncView"), "Show", Variant::Nothing()); }), 424);
}

TEST(DemoBizApp, PeriodOfTheLoggedInAccountSet) {
    outside::test::NoContext();
    Variant comp = com::CreateObject("QELDemo.BizApp");
    EXPECT_EQ(com::Call(comp, "GetPeriodString").ToString(), "");
    outside::AppContextHolder::Instance()->NewContext(outside::test::Demo().AdminProps());
    const std::string period = com::Call(comp, "GetPeriodString").ToString();
    EXPECT_NE(period.find("年第"), std::string::npos) << period;
    EXPECT_EQ(period.substr(period.size() - 3), "期");
}

// The window names the function and says that this system does not include
// the outside program; the console's values (login switch, account set,
// user) are not shown.
TEST(DemoOtherApp, NamesTheFunctionAndSaysItIsNotIncluded) {
    ui::test::Script s;
    Variant other = com::CreateObject("QELDemo.OtherApp");
    auto d = trellis::Dictionary::New();
    d->Set("FFuncName", "外部程序演示");
    d->Set("LoginType", "-Straight");
    d->Set("AcctID", 1);
    d->Set("UserName", "administrator");
    Variant dct(d);
    com::Call(other, "loadAPPfunc", com::ByRef(dct));
    ui::Form* shown = nullptr;
    for (auto& f : ui::Forms())
        if (f->Name() == "frmOtherApp") shown = f.get();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Caption(), "外部程序演示");
    EXPECT_EQ(shown->widget()->windowTitle().toStdString(), "外部程序演示");
    QString texts;
    for (QLabel* l : shown->widget()->findChildren<QLabel*>()) texts += l->text() + "\n";
    for (QAbstractButton* b : shown->widget()->findChildren<QAbstractButton*>()) texts += b->text() + "\n";
    EXPECT_EQ(texts.toStdString(), "“外部程序演示”是一项外部程序功能。\n\n本系统不包含这个外部程序，无法在这里运行它。\n关闭(&C)\n");
    for (const char* hidden : {"-Straight", "登录方式", "账套", "用户", "administrator"})
        EXPECT_FALSE(texts.contains(QString::fromUtf8(hidden))) << hidden;
    ui::test::Screenshot(*shown, "frmOtherApp");
    auto calls = Texts(com::Get(other, "Calls"));
    EXPECT_EQ(calls.back(), "loadAPPfunc:外部程序演示");
    EXPECT_TRUE(vb::Same(com::Get(other, "LastParams"), dct));
    shown->Unload();
    EXPECT_EQ(ErrorOf([&] { com::Call(other, "loadAPPfunc", Variant::Nothing()); }), 424);
}

}  // namespace
