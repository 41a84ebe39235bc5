#pragma once
// The main window against a demo account set and the real outside
// stand-ins: each test logs in without a dialog (as another program entering
// the console does) and opens its own main window, which the fixture closes
// again. The test program has a program folder of its own, with the skin
// folder the window expects in it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "accountset/accountset.h"
#include "console/mainpage.h"
#include "console/mdimain.h"
#include "console/mdlmain.h"
#include "console/mmts.h"
#include "console/publics.h"
#include "console/tests/demo_acctset.h"
#include "console/tevpublic.h"
#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/com/factory.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/app.h"
#include "platform/ui/bars/activebar.h"
#include "platform/ui/comctl.h"
#include "platform/ui/controls.h"
#include "platform/ui/small/smallcontrols.h"
#include "platform/ui/tests/harness.h"

namespace console::test {

inline std::string LocalPath(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

inline std::string SkinDir() { return LocalPath(ui::App::Path() + "\\Graphics\\SkinFile"); }

// An open connection of the test's own to the demo account set.
inline com::Ptr<ado::Connection> DemoDb() {
    auto cn = com::New<ado::Connection>();
    cn->Open(Demo().connection);
    return cn;
}

inline std::string Scalar(const std::string& sql) {
    auto rs = DemoDb()->Execute(sql);
    return rs->Eof() ? std::string("<none>") : rs->Value(0).Str("<null>");
}

inline void Exec(const std::string& sql) { DemoDb()->Execute(sql); }

// The function item of the function row with the class parameter, as the
// console hands it to the function runner (empty when there is no such row).
inline com::Ptr<trellis::Dictionary> FunctionItem(const std::string& classParam) {
    auto rs = ado::Query(*DemoDb(),
                         "SELECT FClassName, FClassParam, FDetailFuncID, FFuncName, FFuncType, FCanRunInInit, "
                         "FHelpTitle FROM t_MF_FuncInfo WHERE FClassParam = ?",
                         {classParam});
    auto item = trellis::Dictionary::New();
    for (int i = 0; !rs->Eof() && i < rs->FieldCount(); ++i) item->Set(rs->Fields()->Item(i)->Name(), rs->Value(i));
    return item;
}

// Logs in to the demo account set as the user, without the dialog.
inline void LogIn(const std::string& user = kAdmin, const std::string& password = kAdminPassword) {
    auto info = trellis::Dictionary::New();
    info->Set("AcctID", Demo().id);
    info->Set("Username", user);
    info->Set("Password", password);
    MdlMain::LoginWithoutDialog(info);
}

// Answers the next login dialog as a user would: with the user and the
// password and OK, or (an empty user) with Cancel.
inline void AnswerLoginDialog(const std::string& user, const std::string& password) {
    ui::script::OnModal("frmLogin", [user, password](ui::Form& dlg) {
        auto* button = dynamic_cast<ui::CommandButton*>(dlg.FindControl(user.empty() ? "cmdCancel" : "cmdOK"));
        auto* txtUser = dynamic_cast<ui::TextBox*>(dlg.FindControl("txtUser"));
        auto* txtPwd = dynamic_cast<ui::TextBox*>(dlg.FindControl("txtPwd"));
        ASSERT_TRUE(button && txtUser && txtPwd);
        if (!user.empty()) {
            txtUser->Text("");
            ui::test::Type(*txtUser, user);
            ui::test::Type(*txtPwd, password);
        }
        ui::test::Click(*button);
    });
}

// A sub-application window as the main window meets it: an MDI child named
// frmSub with its form object ThisForm (the real QELVBF.ThisForm, which
// holds the status text and the toolbar and raises the events the main
// window hands back) and its help topic.
class TestSub : public ui::Form {
public:
    TestSub() : Form("frmSub"), thisForm(com::CreateObject("QELVBF.ThisForm")) {
        MDIChild(true);
        Caption("子系统");
        ClientSize(4000, 3000);
    }
    com::Variant thisForm;
    std::string helpFile;

protected:
    const com::Members* GetMembers() const override {
        static const com::Members m = com::MakeMembers<TestSub>(
            {
                {"ThisForm", com::PropGet, [](TestSub& f, com::Args&) -> com::Variant { return f.thisForm; }},
                {"G_helpFile", com::PropGet, [](TestSub& f, com::Args&) -> com::Variant { return f.helpFile; }},
            },
            Form::BaseMembers());
        return &m;
    }
};

// The skin control of every main window of the test program: it refuses
// to close while the test says so.
class RefusingSkin : public ui::small::Chameleon {
public:
    static inline bool refuse = false;

protected:
    const com::Members* GetMembers() const override {
        static const com::Members m = com::MakeMembers<RefusingSkin>(
            {{"QueryClose", com::Method, [](RefusingSkin&, com::Args&) -> com::Variant { return !refuse; }}},
            Chameleon::GetMembers());
        return &m;
    }
};
inline const bool kRefusingSkinServed = [] {
    com::RegisterClass("PAZ_VELD.Chameleon", [] { return com::Ptr<com::Object>(com::New<RefusingSkin>()); });
    return true;
}();

class MainWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Demo();
        std::filesystem::create_directories(SkinDir());
    }

    void SetUp() override {
        MMTS::ResetSession();
        MdlMain::ResetStart();
        Publics::SetCommand("");
        SysObjects::ReleaseSysObjects();
        TEVPublic::InitAppEnvironment(0);
        LogIn();
    }

    void TearDown() override {
        RefusingSkin::refuse = false;
        Close();
        NoExitQuestion(false);
        MdlMain::ResetStart();
    }

    // A new main window, loaded and shown.
    MDIMain& Open() {
        main_ = com::New<MDIMain>();
        main_->Show(ui::vbModeless);
        return *main_;
    }

    // Closes the window without the exit question and lets it go.
    void Close() {
        if (main_ && main_->IsLoaded()) {
            NoExitQuestion(true);
            main_->Unload();
            NoExitQuestion(false);
        }
        main_ = nullptr;
        ui::test::Process();
    }

    // Closes the window and opens a new one for another user's session.
    MDIMain& ReopenAs(const std::string& user, const std::string& password) {
        Close();
        SysObjects::ReleaseSysObjects();
        TEVPublic::InitAppEnvironment(0);
        LogIn(user, password);
        return Open();
    }

    std::string Panel(const char* key) { return main_->sb->Panels(key)->Text(); }
    ui::bars::Tool* ToolOf(const char* band, const char* tool) {
        return main_->Bar->GetBands()->Item(band)->GetTools()->Item(tool);
    }

    com::Ptr<MDIMain> main_;
};

}  // namespace console::test
