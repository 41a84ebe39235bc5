// The card-management server's query, as the stock reports' branch routines
// call it: QELMCardManage.MCMaintain's ExecQuery runs a statement of the
// system's own on the current application context's account set and gives
// back its rows without the connection.
#include "outside/common/acctdb.h"
#include "outside/common/appcontext.h"
#include "platform/ado/ado.h"
#include "platform/com/component.h"
#include "platform/vb/error.h"

using com::Args;
using com::Variant;

namespace {

class MCMaintain : public com::Object {
    COM_DECLARE_MEMBERS(MCMaintain)
public:
    static Variant ExecQuery(const std::string& sql) {
        auto context = outside::AppContextHolder::Instance()->Current();
        com::Ptr<ado::Connection> cn = context ? context->Connection() : nullptr;
        if (!cn)
            vb::Raise(5, "QELMCardManage.MCMaintain", "没有打开的账套，无法查询。");
        return outside::DetachedRows(*cn, sql);
    }
};

const com::Members* MCMaintain::GetMembers() const {
    static const com::Members m = com::MakeMembers<MCMaintain>({
        // (sql, by reference): the rows of the statement.
        {"ExecQuery", com::Method, [](MCMaintain&, Args& a) -> Variant { return ExecQuery(a[0].ToString()); }},
    });
    return &m;
}

}  // namespace

QEL_COMPONENT("QELMCardManage", {"MCMaintain", com::Create<MCMaintain>})
