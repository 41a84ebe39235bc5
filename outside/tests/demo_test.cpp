// The demo business components: the IBizConsole component opening its
// function through a service object's ShowForm, its hosted control on a real
// form with the sub-application form object, and the "Other" component.
#include <gtest/gtest.h>

#include <QTableWidget>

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

    // The control published its caption, status text and menus on the form object.
    EXPECT_EQ(com::Get(service->thisForm, "Caption").ToString(), "调价单");
    EXPECT_EQ(com::Get(service->thisForm, "StatusString").ToString(), "功能号 1000018，共 8 项参数");
    EXPECT_NE(std::find(service->changed.begin(), service->changed.end(), "ToolBar"), service->changed.end());
    auto bar = com::QueryInterface<ui::bars::ActiveBar>(com::Get(service->thisForm, "ToolBar"));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->GetBands()->Item("Menu")->Type(), ui::bars::BandMenuBar);
    EXPECT_EQ(bar->GetBands()->Item("Menu")->GetTools()->Item("mnuDemoFunc")->SubBand(), "mnuDemoFunc");
    EXPECT_EQ(bar->GetBands()->Item("mnuDemoFunc")->GetTools()->Count(), 2);

    // The hosted control lists the call values.
    auto* table = service->host->widget()->findChild<QTableWidget*>();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), params->Count());
    EXPECT_EQ(table->item(4, 1)->text().toStdString(), "调价单");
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

// The call values are listed with every password value masked: the login
// property string and the connection text carry the account set's.
TEST(DemoBizApp, ListsTheCallValuesWithoutPasswords) {
    ui::test::Script s;
    auto comp = com::QueryInterface<IBizConsole>(Variant(com::CreateObject("QELDemo.BizApp")));
    ASSERT_TRUE(comp);
    auto service = com::New<TestService>();
    auto params = Params();
    params->Set("ConnectString", "UserName=administrator;UserID=16394;ConnectString={Provider=SQLite;"
                                 "Data Source=/srv/demo.db;Password=Geheim-7};PropsString=");
    params->Set("PropsString", "Provider=SQLite;Data Source=/srv/demo.db;pwd=Geheim-7");
    comp->CallFunc(params, service);
    auto* table = service->host->widget()->findChild<QTableWidget*>();
    ASSERT_NE(table, nullptr);
    std::map<std::string, std::string> shown;
    for (int row = 0; row < table->rowCount(); ++row)
        shown[table->item(row, 0)->text().toStdString()] = table->item(row, 1)->text().toStdString();
    EXPECT_EQ(shown["ConnectString"], "UserName=administrator;UserID=16394;ConnectString={Provider=SQLite;"
                                      "Data Source=/srv/demo.db;Password=******};PropsString=");
    EXPECT_EQ(shown["PropsString"], "Provider=SQLite;Data Source=/srv/demo.db;pwd=******");
    EXPECT_EQ(shown["FFuncName"], "调价单");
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

TEST(DemoFuncView, MessagesToolsAndClosing) {
    ui::test::Script s;
    Variant view = com::CreateObject("QELDemo.FuncView");
    Variant form = com::CreateObject("QELVBF.ThisForm");
    com::Call(view, "Show", form);
    com::Call(view, "OpenFunction", Variant(Params()));
    for (const char* m : {"FirstShow", "Activate", "Deactivate"}) com::Call(view, "NotifyMessage", m);

    // Refresh is the control's tool; others are not.
    auto bar = com::QueryInterface<ui::bars::ActiveBar>(com::Get(form, "ToolBar"));
    ASSERT_TRUE(bar);
    Variant refresh(static_cast<com::Object*>(bar->GetTools()->Item("Refresh"))), used = false;
    com::Call(form, "FireToolBarClick", com::ByRef(refresh), com::ByRef(used));
    EXPECT_TRUE(used.ToBool());
    Variant close(static_cast<com::Object*>(bar->GetTools()->Item("Close")));
    used = false;
    com::Call(form, "FireToolBarClick", com::ByRef(close), com::ByRef(used));
    EXPECT_FALSE(used.ToBool());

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

TEST(DemoOtherApp, LoadsItsWindowWithTheConsolesValues) {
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
    auto* info = dynamic_cast<ui::Label*>(shown->FindControl("lblInfo"));
    ASSERT_NE(info, nullptr);
    EXPECT_NE(info->Caption().find("-Straight"), std::string::npos);
    EXPECT_NE(info->Caption().find("administrator"), std::string::npos);
    auto calls = Texts(com::Get(other, "Calls"));
    EXPECT_EQ(calls.back(), "loadAPPfunc:外部程序演示");
    EXPECT_TRUE(vb::Same(com::Get(other, "LastParams"), dct));
    shown->Unload();
    EXPECT_EQ(ErrorOf([&] { com::Call(other, "loadAPPfunc", Variant::Nothing()); }), 424);
}

}  // namespace
