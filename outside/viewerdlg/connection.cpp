// The edition's account-set connection object (TEV, PAZ and QEL forms of
// AppConnection): Execute and GetAnyRecordset run a T-SQL text of the
// system's own code on the logged-in account set and give its rows.
#include "outside/common/acctdb.h"
#include "outside/ui/datalist.h"
#include "platform/com/component.h"

#ifndef CONNECTION_COMPONENT
#error CONNECTION_COMPONENT names the component
#endif

using com::Args;
using com::Variant;

namespace {

constexpr const char* kSource = CONNECTION_COMPONENT ".AppConnection";

Variant Run(const Variant& sql) { return outside::DetachedRows(*outside::LoggedInAccountSet(kSource), sql.ToString()); }

class AppConnection : public com::Object {
    COM_DECLARE_MEMBERS(AppConnection)
};

const com::Members* AppConnection::GetMembers() const {
    static const com::Members m = com::MakeMembers<AppConnection>({
        {"Execute", com::Method, [](AppConnection&, Args& a) { return Run(a[0]); }},
        {"GetAnyRecordset", com::Method, [](AppConnection&, Args& a) { return Run(a[0]); }},
    });
    return &m;
}

}  // namespace

QEL_COMPONENT(CONNECTION_COMPONENT, {"AppConnection", com::Create<AppConnection>})
