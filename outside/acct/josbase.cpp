// QELJOSBase: the account set's system profile, operation log and rights,
// each call given the login property string that names the account set.
#include "outside/common/acctdb.h"
#include "outside/common/props.h"
#include "platform/ado/ado.h"
#include "platform/com/component.h"
#include "platform/ui/msgbox.h"

using com::Args;
using com::Variant;

namespace {

// The log warns the console once it holds this many rows.
constexpr int64_t kLogWarnRows = 100000;

class SystemProfile : public com::Object {
    COM_DECLARE_MEMBERS(SystemProfile)
};

const com::Members* SystemProfile::GetMembers() const {
    static const com::Members m = com::MakeMembers<SystemProfile>({
        // GetProfile(props, category, key): the stored text, "" when none.
        {"GetProfile", com::Method,
         [](SystemProfile&, Args& a) -> Variant {
             auto cn = outside::ConnectionFor(a[0].ToString(), "QELJOSBase.SystemProfile");
             return outside::ProfileValue(*cn, a[1].ToString(), a[2].ToString()).Str();
         }},
    });
    return &m;
}

class LogServer : public com::Object {
    COM_DECLARE_MEMBERS(LogServer)
};

const com::Members* LogServer::GetMembers() const {
    static const com::Members m = com::MakeMembers<LogServer>({
        // WriteLog(props, code, action, caption [, machine] [, application server])
        {"WriteLog", com::Method,
         [](LogServer&, Args& a) -> Variant {
             const std::string props = a[0].ToString();
             auto cn = outside::ConnectionFor(props, "QELJOSBase.LogServer");
             outside::LogEntry e;
             e.userID = outside::PropsUserID(props);
             e.code = a[1].ToString();
             e.statement = a[2].ToLong();
             e.description = a.Opt(3, "").ToString();
             e.machine = a.Opt(4, "").ToString();
             e.address = a.Opt(5, "").ToString();
             outside::WriteLog(*cn, e);
             return Variant();
         }},
        // GetLogCount(props): the number of log rows once there are so many
        // that the log should be cleared; 0 below that.
        {"GetLogCount", com::Method,
         [](LogServer&, Args& a) -> Variant {
             auto cn = outside::ConnectionFor(a[0].ToString(), "QELJOSBase.LogServer");
             int64_t n = outside::LogCount(*cn);
             return n >= kLogWarnRows ? Variant(double(n)) : Variant(0);
         }},
    });
    return &m;
}

class SecurityInfo : public com::Object {
    COM_DECLARE_MEMBERS(SecurityInfo)
};

const com::Members* SecurityInfo::GetMembers() const {
    static const com::Members m = com::MakeMembers<SecurityInfo>({
        // AccessCheck(props, object type, object id, mask [, tell] [, caller]):
        // whether the property string's user holds the right; with tell True
        // a refusal is also told to the user.
        {"AccessCheck", com::Method,
         [](SecurityInfo&, Args& a) -> Variant {
             const std::string props = a[0].ToString();
             auto cn = outside::ConnectionFor(props, "QELJOSBase.SecurityInfo");
             const bool allowed = outside::AccessCheck(*cn, outside::PropsUserID(props), a[1].ToLong(),
                                                       a[2].ToLong(), a[3].ToLong());
             if (!allowed && a.Opt(4, false).ToBool())
                 ui::MsgBox("对不起，您没有相应的权限！", ui::vbExclamation, "信息提示");
             return allowed;
         }},
    });
    return &m;
}

}  // namespace

QEL_COMPONENT("QELJOSBase",
    {"SystemProfile", com::Create<SystemProfile>},
    {"LogServer", com::Create<LogServer>},
    {"SecurityInfo", com::Create<SecurityInfo>})
