// QELMSystem: the operation log. WriteLog(code, type, text, props) writes one
// row of t_Log for the property string's user and this station.
#include "outside/common/acctdb.h"
#include "outside/common/props.h"
#include "platform/ado/ado.h"
#include "platform/com/component.h"
#include "platform/win/station.h"

using com::Args;
using com::Variant;

namespace {

class TransLog : public com::Object {
    COM_DECLARE_MEMBERS(TransLog)
};

const com::Members* TransLog::GetMembers() const {
    static const com::Members m = com::MakeMembers<TransLog>({
        {"WriteLog", com::Method,
         [](TransLog&, Args& a) -> Variant {
             const std::string props = a[3].ToString();
             auto cn = outside::ConnectionFor(props, "QELMSystem.TransLog");
             outside::LogEntry e;
             e.userID = outside::PropsUserID(props);
             e.code = a[0].ToString();
             e.statement = a[1].ToLong();
             e.description = a[2].ToString();
             e.machine = win::GetComputerName();
             outside::WriteLog(*cn, e);
             return Variant();
         }},
    });
    return &m;
}

}  // namespace

QEL_COMPONENT("QELMSystem", {"TransLog", com::Create<TransLog>})
