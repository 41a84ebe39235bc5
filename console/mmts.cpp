/*
 * Logs the process in through an outside login component and publishes the result as shared
 * properties, which are written and read under the current process id. Login obtains a login
 * object and hands it to PublishLogin. PublishProps takes another road: it cuts a property string
 * into a dictionary, which PublishPropsDict writes out. The two publishers differ on failure: the
 * first stops at a required value that raises, the second goes on to the next value. The readers
 * ask the shared store on each call, while the straight-login flag and the session's account id
 * live in globals here.
 */
#include "console/mmts.h"

#include "console/mdlmain.h"
#include "console/publics.h"
#include "console/zqloginhelper.h"
#include "platform/com/factory.h"
#include "platform/trellis/dictionary.h"
#include "platform/trellis/helpers.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"
#include "platform/win/process.h"

namespace console::MMTS {

using com::ByRef;
using com::Variant;

namespace {

constexpr const char* kPropsMgr = "QELPropsMgr.ShareProps";
constexpr const char* kZQESC = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\UDA\\ZQESC";
constexpr const char* kSubSystem = "super";
constexpr const char* kCaller = "主控台";

// Set just before the straight attempt, so a refused one is not repeated: later logins go to the
// dialog until ResetSession clears it.
bool g_straightDone = false;
// Written by PublishLogin and by the setter; PublishPropsDict leaves it as it was.
int32_t g_sessionAcctID = 0;
com::Ptr<com::Object> g_propsMgr;      // kept after each publication
com::Ptr<com::Object> g_loginHelper;

Variant Pid() { return Variant(int32_t(win::GetCurrentProcessId())); }

void AddProperty(const Variant& mgr, const char* name, const Variant& value) {
    Variant pid = Pid();
    com::Call(mgr, "addproperty", ByRef(pid), name, value);
}

// The outside application-context holder is told that a login starts: the
// third operation of its interface, which takes no arguments.
void BeginLoginContext() {
    Variant holder(com::CreateObject("QELAppContext.Holder"));
    com::Args none;
    com::InvokeId(holder, 3, com::Method, none);
}

}  // namespace

bool Login(bool bLogin, bool bForce) {
    if (!bLogin) return false;
    if (MdlMain::AppStarted() && !bForce) return true;
    BeginLoginContext();
    Variant login(Publics::CreateObjectSafe("QELLogin.clsLogin", true));
    const std::string command = vb::Trim(Publics::Command());

    if (!command.empty() && !g_straightDone) {
        // The command line goes to the registry only before the console has started; a forced
        // login later on does not write it.
        if (!MdlMain::AppStarted()) trellis::RegWriteValue(kZQESC, "STRCMD", command);
        // Converted before the flag is set: should the conversion raise, the straight login still
        // counts as not attempted.
        Variant number = Variant(command).ToLong();
        g_straightDone = true;
        // A refusal is returned as it is; the dialog is not tried within the same call.
        const bool ok = com::Call(login, "LoginStraight", kSubSystem, kCaller, ByRef(number)).ToBool();
        if (ok) PublishLogin(login);
        return ok;
    }

    Variant show = true;
    const Variant result = com::Call(login, "Login", kSubSystem, kCaller, ByRef(show));
    // Only -1, the number VB gives True, counts as success; a result of 1 is refused.
    if (result.ToLong() != -1) return false;
    PublishLogin(login);
    return true;
}

void PublishLogin(const Variant& login) {
    Variant mgr(Publics::CreateObjectSafe(kPropsMgr, true));
    g_propsMgr = mgr.RawObject().get();
    for (const char* name : {"UserName", "PropsString", "LogStatus", "AcctName"})
        AddProperty(mgr, name, com::Get(login, name));
    AddProperty(mgr, "QELLogin", Variant(GetLoginHelper()));
    AddProperty(mgr, "AcctType", com::Get(login, "AcctType"));
    // Read as SetupType but stored as Setuptype. PublishPropsDict stores under the same spelling,
    // so change both together.
    AddProperty(mgr, "Setuptype", com::Get(login, "SetupType"));
    AddProperty(mgr, "AcctID", com::Get(login, "AcctID"));
    // A login component that does not tell these leaves them unwritten.
    vb::StepRunner steps;
    // One step for each name, so a missing UUID does not keep IP and MachineName from being
    // written.
    for (const char* name : {"UUID", "IP", "MachineName"})
        steps.Step([&] { AddProperty(mgr, name, com::Get(login, name)); });
    // Comes last: when a required value above raises, the former session id stays in place.
    g_sessionAcctID = com::Get(login, "AcctID").ToLong();
}

// LogStatus, AcctID, AcctName and AcctClosed come from the arguments, even if the string holds
// such keys too; the other values are cut out of the string.
void PublishProps(const std::string& propsString, int32_t acctID, int32_t logStatus, const std::string& acctName,
                  int32_t acctClosed) {
    auto dict = trellis::Dictionary::New();
    dict->Set("PropsString", propsString);
    dict->Set("UserName", GetPropValue(propsString, "UserName", ";"));
    dict->Set("LogStatus", Variant::Long(logStatus));
    dict->Set("AcctType", GetPropValue(propsString, "AcctType", ";"));
    dict->Set("SetupType", GetPropValue(propsString, "SetupType", ";"));
    dict->Set("AcctID", Variant::Long(acctID));
    dict->Set("AcctName", acctName);
    dict->Set("SubID", GetPropValue(propsString, "SubID", ";"));
    dict->Set("AcctClosed", Variant::Long(acctClosed));
    dict->Set("UUID", GetPropValue(propsString, "UUID", ";"));
    PublishPropsDict(dict);
}

void PublishPropsDict(const com::Ptr<trellis::Dictionary>& dict) {
    vb::StepRunner steps;
    Variant mgr;
    // If the manager cannot be created, mgr stays Empty and g_propsMgr keeps the former manager,
    // yet the later steps are still tried.
    steps.Step([&] {
        mgr = Variant(com::CreateObject(kPropsMgr));
        g_propsMgr = mgr.RawObject().get();
    });
    auto add = [&](const char* name, const char* key, const Variant& def) {
        steps.Step([&] { AddProperty(mgr, name, dict->GetValue(key, def)); });
    };
    add("UserName", "UserName", "");
    add("PropsString", "PropsString", "");
    add("LogStatus", "LogStatus", 0);
    add("AcctName", "AcctName", "");
    steps.Step([&] { AddProperty(mgr, "QELLogin", Variant(GetLoginHelper())); });
    add("AcctType", "AcctType", "");
    add("Setuptype", "SetupType", "");
    // The text "-1" is used only for a dictionary without AcctID; PublishProps puts a Long there.
    add("AcctID", "AcctID", "-1");
    add("SubID", "SubID", "");
    add("AcctClosed", "AcctClosed", 0);
    add("UUID", "UUID", "");
}

Variant GetShareProperty(std::string_view name) {
    // Each read obtains a manager itself instead of using g_propsMgr, so it does not depend on an
    // earlier publication from here.
    Variant mgr(Publics::CreateObjectSafe(kPropsMgr, true));
    Variant pid = Pid(), vName = std::string(name);
    return com::Call(mgr, "GetProperty", ByRef(pid), ByRef(vName));
}

namespace {
std::string ShareText(const char* name) { return GetShareProperty(name).Str(); }
}  // namespace

std::string PropsString() { return ShareText("PropsString"); }
std::string UserName() { return ShareText("UserName"); }
std::string AcctName() { return ShareText("AcctName"); }
std::string AcctID() { return ShareText("AcctID"); }
std::string AcctClosed() { return ShareText("AcctClosed"); }

bool IsLogStatus2() {
    const Variant v = GetShareProperty("LogStatus");
    return vb::Compare(v, Variant(2)) == 0;
}

std::string GetPropValue(std::string_view props, std::string_view key, std::string_view separator) {
    std::string result;
    vb::TryRun([&] {
        std::string work(props);
        // The last pair may lack its separator; without this addition its end would not be found
        // and its value would be lost.
        if (work.size() < separator.size() || work.compare(work.size() - separator.size(), separator.size(), separator) != 0)
            work += separator;
        const std::string find = std::string(key) + "=";
        const int32_t at = vb::InStr(1, work, find, vb::vbTextCompare);
        if (at == 0) return;
        // Positions count from 1. In "UserName=Ann;AcctType=3;" the text "AcctType=" is found at
        // 14 and is 9 long, so the value starts at 23; the separator is at 24, which leaves one
        // character, "3". For an empty value both positions are equal and the result is empty.
        const int32_t valueStart = at + vb::Len(find);
        const int32_t end = vb::InStr(valueStart, work, separator);
        if (end == 0) return;
        result = vb::Mid(work, valueStart, end - valueStart);
    });
    return result;
}

com::Ptr<com::Object> GetLoginHelper() {
    if (!g_loginHelper) g_loginHelper = com::New<ZQLoginHelper>();
    return g_loginHelper;
}

bool StraightLoginDone() { return g_straightDone; }
int32_t SessionAcctID() { return g_sessionAcctID; }
void SessionAcctID(int32_t id) { g_sessionAcctID = id; }

// The login helper and the properties already in the shared store are left alone, so the readers
// can still return the former login's values.
void ResetSession() {
    g_straightDone = false;
    g_sessionAcctID = 0;
    g_propsMgr = nullptr;
}

}  // namespace console::MMTS
