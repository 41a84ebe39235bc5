// TEVConnection.AppConnection: the account-set connection of the session
// the viewer runs in. Execute runs a statement on the current application
// context's connection and gives its rows detached from it.
#include "outside/common/acctdb.h"
#include "outside/common/appcontext.h"
#include "platform/ado/ado.h"
#include "platform/com/component.h"
#include "platform/vb/error.h"

namespace {

constexpr const char* kSource = "TEVConnection.AppConnection";

class AppConnection : public com::Object {
    COM_DECLARE_MEMBERS(AppConnection)
};

com::Variant Execute(const std::string& sql) {
    auto ctx = outside::AppContextHolder::Instance()->Current();
    if (!ctx->Initialised()) vb::Raise(vb::errInvalidProcedureCall, kSource, "没有登录的账套连接。");
    return outside::DetachedRows(*ctx->Connection(), sql);
}

const com::Members* AppConnection::GetMembers() const {
    static const com::Members m = com::MakeMembers<AppConnection>({
        {"Execute", com::Method, [](AppConnection&, com::Args& a) -> com::Variant { return Execute(a[0].ToString()); }},
    });
    return &m;
}

}  // namespace

QEL_COMPONENT("TEVConnection", {"AppConnection", com::Create<AppConnection>})
