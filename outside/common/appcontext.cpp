#include "outside/common/appcontext.h"

#include "outside/common/acctdb.h"
#include "outside/common/props.h"
#include "platform/ado/ado.h"
#include "platform/vb/error.h"

using com::Args;
using com::Variant;

namespace outside {

const com::Members* AppUser::GetMembers() const {
    static const com::Members m = com::MakeMembers<AppUser>({
        {"UserID", com::PropGet, [](AppUser& u, Args&) -> Variant { return u.UserID; }},
        {"UserName", com::PropGet, [](AppUser& u, Args&) -> Variant { return u.UserName; }},
    });
    return &m;
}

AppContext::AppContext() = default;
AppContext::~AppContext() = default;

void AppContext::Init(std::string_view props) {
    std::string conn = outside::ConnectionText(props);
    if (conn.empty())
        vb::Raise(vb::errInvalidProcedureCall, "QELAppContext.Context", "属性串中没有账套的连接串，无法建立应用上下文。");
    if (!connection_ || conn != connectionText_ || connection_->State() != ado::adStateOpen) {
        connection_ = OpenConnection(conn);
        connectionText_ = conn;
    }
    auto user = com::New<AppUser>();
    user->UserID = PropsUserID(props);
    user->UserName = PropItem(props, "UserName");
    user_ = user;
    text_ = ContextText(props);
}

com::Ptr<ado::Connection> AppContext::Connection() const { return connection_; }

const com::Members* AppContext::GetMembers() const {
    static const com::Members m = com::MakeMembers<AppContext>({
        {"InitContext", com::Method,
         [](AppContext& c, Args& a) -> Variant {
             c.Init(a[0].ToString());
             return Variant();
         }},
        {"ContextText", com::PropGet, [](AppContext& c, Args&) -> Variant { return c.Text(); }},
        // Nothing until the context is initialised.
        {"Connection", com::PropGet,
         [](AppContext& c, Args&) -> Variant { return Variant(static_cast<com::Object*>(c.Connection().get())); }},
        {"User", com::PropGet, [](AppContext& c, Args&) -> Variant { return c.User(); }},
    });
    return &m;
}

com::Ptr<AppContextHolder> AppContextHolder::Instance() {
    static com::Ptr<AppContextHolder> holder = com::New<AppContextHolder>();
    return holder;
}

com::Ptr<AppContext> AppContextHolder::Current() {
    if (!current_) current_ = com::New<AppContext>();
    return current_;
}

void AppContext::Close() {
    if (connection_ && connection_->State() == ado::adStateOpen) connection_->Close();
    // The links the process keeps for the set's text go too.
    if (!connectionText_.empty()) ado::CloseKeptLinks(connectionText_);
}

com::Ptr<AppContext> AppContextHolder::NewContext(std::string_view props) {
    const com::Ptr<AppContext> previous = kept_ ? kept_ : current_;
    auto ctx = com::New<AppContext>();
    ctx->Init(props);
    // A login to another account set lets go of the previous one: no file
    // of it stays open in this program, whoever still holds its connection.
    if (previous && previous->Initialised() && previous->ConnectionText() != ctx->ConnectionText()) previous->Close();
    current_ = ctx;
    kept_ = nullptr;
    loginPending_ = false;
    return ctx;
}

void AppContextHolder::BeginLogin() {
    kept_ = current_;
    loginPending_ = true;
}

void AppContextHolder::ReleaseContext() {
    current_ = nullptr;
    kept_ = nullptr;
    loginPending_ = false;
}

void AppContextHolder::CancelLogin() {
    if (!loginPending_) return;
    current_ = kept_;
    kept_ = nullptr;
    loginPending_ = false;
}

const com::Members* AppContextHolder::GetMembers() const {
    static const com::Members m = com::MakeMembers<AppContextHolder>({
        {"CurrentContext", com::PropGet | com::Default,
         [](AppContextHolder& h, Args&) -> Variant { return h.Current(); }, 1},
        {"NewContext", com::Method,
         [](AppContextHolder& h, Args& a) -> Variant { return h.NewContext(a[0].ToString()); }, 2},
        {"BeginLogin", com::Method,
         [](AppContextHolder& h, Args&) -> Variant {
             h.BeginLogin();
             return Variant();
         },
         3},
        {"ReleaseContext", com::Method,
         [](AppContextHolder& h, Args&) -> Variant {
             h.ReleaseContext();
             return Variant();
         },
         4},
        {"CancelLogin", com::Method,
         [](AppContextHolder& h, Args&) -> Variant {
             h.CancelLogin();
             return Variant();
         },
         5},
    });
    return &m;
}

}  // namespace outside
