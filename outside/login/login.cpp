// QELLogin: the login components. clsLogin logs in through the login dialog
// (Login; LoginStraight straight into the account set whose number it is
// given) and finishes a branch's first start (InitBranch); NoUILogin logs in
// with values given by another program. After a successful login the
// object's properties tell its caller about the session, and the session is
// the process's application context. A refused or cancelled login publishes
// nothing and leaves the properties empty.
#include "outside/common/acctdb.h"
#include "outside/login/frmlogin.h"
#include "outside/login/session.h"
#include "platform/ado/ado.h"
#include "platform/com/component.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/error.h"

using com::Args;
using com::Variant;

namespace outside::login {

namespace {

constexpr const char* kTitle = "信息提示";

// The properties both login components show after a login.
class LoginObject : public com::Object {
    COM_DECLARE_MEMBERS(LoginObject)
public:
    std::optional<Session> session;

    void Take(Session s) {
        Publish(s);
        session = std::move(s);
    }
    template <class F>
    Variant Read(F f) const { return session ? Variant(f(*session)) : Variant(); }
};

const com::Members* LoginMembers() {
    static const com::Members m = com::MakeMembers<LoginObject>({
        {"UserName", com::PropGet, [](LoginObject& o, Args&) { return o.Read([](const Session& s) { return s.userName; }); }},
        {"UserID", com::PropGet, [](LoginObject& o, Args&) { return o.Read([](const Session& s) { return s.userID; }); }},
        {"PropsString", com::PropGet,
         [](LoginObject& o, Args&) { return o.Read([](const Session& s) { return s.propsString; }); }},
        {"LogStatus", com::PropGet, [](LoginObject& o, Args&) { return o.Read([](const Session& s) { return s.logStatus; }); }},
        {"AcctName", com::PropGet, [](LoginObject& o, Args&) { return o.Read([](const Session& s) { return s.acctName; }); }},
        {"AcctType", com::PropGet, [](LoginObject& o, Args&) { return o.Read([](const Session& s) { return s.acctType; }); }},
        {"SetupType", com::PropGet,
         [](LoginObject& o, Args&) { return o.Read([](const Session& s) { return s.setupType; }); }},
        {"AcctID", com::PropGet, [](LoginObject& o, Args&) { return o.Read([](const Session& s) { return s.acctID; }); }},
        {"AcctClosed", com::PropGet,
         [](LoginObject& o, Args&) { return o.Read([](const Session& s) { return s.acctClosed; }); }},
        {"UUID", com::PropGet, [](LoginObject& o, Args&) { return o.Read([](const Session& s) { return s.uuid; }); }},
        {"IP", com::PropGet, [](LoginObject& o, Args&) { return o.Read([](const Session& s) { return s.ip; }); }},
        {"MachineName", com::PropGet,
         [](LoginObject& o, Args&) { return o.Read([](const Session& s) { return s.machineName; }); }},
    });
    return &m;
}

const com::Members* LoginObject::GetMembers() const { return LoginMembers(); }

// Shows the login dialog; true once the user got through.
bool DialogLogin(LoginObject& o, const std::string& caption, int32_t acctID) {
    o.session.reset();
    if (AcctSets().empty()) {
        ui::MsgBox("没有已登记的账套，请先建立账套。", ui::vbExclamation, kTitle);
        return false;
    }
    auto dlg = com::New<frmLogin>(caption, acctID);
    dlg->Show(ui::vbModal);
    if (!dlg->Result()) return false;
    o.Take(*dlg->Result());
    return true;
}

class clsLogin : public LoginObject {
    COM_DECLARE_MEMBERS(clsLogin)
public:
    // InitBranch(props): whether the branch may start. A branch whose initial
    // data has not come from the head office yet cannot be started here.
    bool InitBranch(const std::string& props) {
        auto cn = ConnectionFor(props, "QELLogin.clsLogin");
        if (ProfileValue(*cn, "IC", "is_branch").Str() != "1") return true;
        if (ProfileValue(*cn, "IC", "TransferInitFlag").Dbl() != 0) return true;
        ui::MsgBox("本门店的初始数据尚未从总部传入，请先传入初始数据后再启动。", ui::vbExclamation, kTitle);
        return false;
    }
};

const com::Members* clsLogin::GetMembers() const {
    static const com::Members m = com::MakeMembers<clsLogin>(
        {
            // Login(sub-system, caption, show): -1 when the user logged in, 0
            // when the dialog was cancelled.
            {"Login", com::Method,
             [](clsLogin& o, Args& a) -> Variant { return DialogLogin(o, a.Opt(1, "").ToString(), 0) ? -1 : 0; }},
            // LoginStraight(sub-system, caption, account-set number): the
            // dialog for that account set only.
            {"LoginStraight", com::Method,
             [](clsLogin& o, Args& a) -> Variant {
                 const int32_t id = a[2].ToLong();
                 if (!FindAcctSet(id)) {
                     ui::MsgBox("没有编号为 " + std::to_string(id) + " 的账套。", ui::vbExclamation, kTitle);
                     return false;
                 }
                 return DialogLogin(o, a.Opt(1, "").ToString(), id);
             }},
            {"InitBranch", com::Method, [](clsLogin& o, Args& a) -> Variant { return o.InitBranch(a[0].ToString()); }},
        },
        LoginMembers());
    return &m;
}

class NoUILogin : public LoginObject {
    COM_DECLARE_MEMBERS(NoUILogin)
};

const com::Members* NoUILogin::GetMembers() const {
    static const com::Members m = com::MakeMembers<NoUILogin>(
        {
            // Login(sub-system, caption, account-set number, user, password):
            // the log status; a refused login raises, naming neither the user
            // nor the password as the wrong one.
            {"Login", com::Method,
             [](NoUILogin& o, Args& a) -> Variant {
                 o.session.reset();
                 const int32_t id = a[2].ToLong();
                 auto acct = FindAcctSet(id);
                 if (!acct)
                     vb::Raise(vb::errInvalidProcedureCall, "QELLogin.NoUILogin",
                               "没有编号为 " + std::to_string(id) + " 的账套。");
                 auto s = Authenticate(*acct, a.Opt(3, "").ToString(), a.Opt(4, "").ToString());
                 if (!s) vb::Raise(vb::errInvalidProcedureCall, "QELLogin.NoUILogin", std::string("登录失败：") + kRefused);
                 o.Take(std::move(*s));
                 return o.session->logStatus;
             }},
        },
        LoginMembers());
    return &m;
}

}  // namespace

}  // namespace outside::login

QEL_COMPONENT("QELLogin",
    {"clsLogin", com::Create<outside::login::clsLogin>},
    {"NoUILogin", com::Create<outside::login::NoUILogin>})
