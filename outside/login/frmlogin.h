#pragma once
// The login dialog: the registered account sets, user and password. It
// checks the login itself and stays open after a refusal, so the user can try
// again; it closes on success or cancel.
#include <optional>
#include <string>

#include "outside/login/session.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace outside::login {

class frmLogin : public ui::Form {
public:
    // caption: the calling program ("主控台"); acctID: the account set to
    // log in to (the others are not offered), 0 for a free choice.
    frmLogin(const std::string& caption, int32_t acctID);

    com::Ptr<ui::Label> lblAcct, lblUser, lblPwd;
    com::Ptr<ui::ComboBox> cboAcct;
    com::Ptr<ui::TextBox> txtUser, txtPwd;
    com::Ptr<ui::CommandButton> cmdOK, cmdCancel;

    // The login, once the user got through.
    const std::optional<Session>& Result() const { return result_; }

private:
    void Form_Load() override;
    void Form_Activate() override;
    void cmdOK_Click();
    void cmdCancel_Click();

    int32_t acctID_;
    bool focused_ = false;   // the first activation has placed the focus
    std::vector<AcctSet> sets_;
    std::optional<Session> result_;
};

}  // namespace outside::login
