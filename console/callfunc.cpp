/*
 * Takes a clicked function item to the code that runs it. RunFuncItem hands numeric codes of the
 * console's own class to RunBuiltinFunc and packs other items into a call dictionary for
 * LoadAppFunc, which checks the account set and lets RouteAppFunc pick the main window, the
 * ZQMainService object or an "Other" component. RouteAppFunc reports that last case through
 * g_functionKind, which LoadAppFunc reads right after it, so their order matters. Work-table items
 * go through RunTableItem instead. The remaining functions keep the sub-system id in the shared
 * login properties and ask the rights component about access.
 */
#include "console/callfunc.h"

#include <cmath>

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include "console/mdimain.h"
#include "console/mmts.h"
#include "console/publics.h"
#include "console/tevpublic.h"
#include "console/zqmainservice.h"
#include "platform/com/factory.h"
#include "platform/com/names.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/app.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"
#include "platform/win/process.h"
#include "platform/win/channel.h"
#include "platform/win/shell.h"
#include "platform/win/station.h"

namespace console::CallFunc {

using com::ByRef;
using com::Variant;

namespace {

// RouteAppFunc alone writes this and clears it first. A call that LoadAppFunc ends before routing
// leaves the value of the previous call in place.
std::string g_functionKind;
com::Ptr<ZQMainService> g_mainService;

constexpr const char* kBuiltinClass = "QELBaseSys.Application";

// The FunctionItem of a clicked item: its Data, or the item itself when it
// is the dictionary.
com::Ptr<trellis::Dictionary> FunctionItemOf(const Variant& item) {
    // The item is tried as the dictionary first, so Data is read only from other objects. When
    // neither is a dictionary an error is raised instead of returning null, because the callers
    // dereference the result without a check.
    if (auto d = com::QueryInterface<trellis::Dictionary>(item)) return d;
    auto d = com::QueryInterface<trellis::Dictionary>(com::Get(item, "Data"));
    if (!d) vb::Raise(vb::errObjectRequired, "QELMain.CallFunc", "功能项没有功能数据。");
    return d;
}

}  // namespace

// The class name must match exactly, case included. "#" is dropped just for the numeric test:
// "12#3" is tested as "123" and counts as built-in. RunFuncItem passes the parameter on with its
// "#" still there.
bool IsBuiltin(const trellis::Dictionary& fi) {
    if (fi.Item("FClassName").Str() != kBuiltinClass) return false;
    const std::string param = fi.Item("FClassParam").Str();
    return vb::IsNumeric(Variant(param)) || vb::IsNumeric(Variant(vb::Replace(param, "#", "")));
}

namespace {

// A value of the dictionary equals a function id (compared as VB does).
bool IsFuncID(const trellis::Dictionary& d, int32_t id) { return vb::Compare(d.Item("FUNCID"), Variant(id)) == 0; }

// The program folder's file, unless the name is a full path of its own.
std::string InProgramFolder(const std::string& name) {
    if (vb::InStr(name, ":\\") != 0 || (!name.empty() && name[0] == '/')) return name;
    return ui::App::Path() + "\\" + name;
}

// Creates the "Other" component and hands it the call dictionary; the
// errors of this road are told in the runner's own words.
void RunOtherComponent(com::Ptr<trellis::Dictionary>& params) {
    // Read ahead of the guarded block because the "not installed" message below needs the name
    // after a failure.
    const std::string funcName = params->Item("FFuncName").Str();
    vb::Error e = vb::TryRun([&] {
        const std::string progid = params->Item("FClassName").Str();
        Variant component(com::CreateObject(progid));
        if (com::SameName(progid, "QELRpt.APPLICATION")) Publics::WriteTransLog("A00403", 1, "操作");
        // The component gets the dictionary by reference and may put another one in its place.
        // Whatever comes back that is not a dictionary leaves params as it was.
        Variant dict(params);
        com::Call(component, "loadAPPfunc", ByRef(dict));
        if (auto back = com::QueryInterface<trellis::Dictionary>(dict)) params = back;
    });
    // 429, 53 and 76 mean the component, its file or its path was not found, so the user is told
    // to reinstall. 438, 440 and 462 end without a message. Other numbers fall through to the
    // general text, as does number 0 when it carries a description.
    switch (e.Number()) {
        case 0:
            if (e.Description().empty()) return;
            break;
        case 429: case 53: case 76:
            ui::MessageHelper::ShowText("你没有安装\"" + funcName + "\"，若要使用该功能请重新安装。");
            return;
        case 401:
            ui::MessageHelper::ShowText("你正在调用该系统的某个功能，请退出该功能后重新进入。");
            return;
        case 438: case 440: case 462:
            return;
    }
    ui::MessageHelper::ShowText(std::to_string(e.Number()) + ":" + ui::MessageHelper::ErrorWords(e).first);
}

// Starts a program of the program folder for a work-table item. The login
// property string holds the account set's connection text, so it goes to
// the program in its environment, where other users cannot read it, never
// on its command line.
void StartWithSession(const std::string& file) {
    const QString path = QString::fromStdString(win::LocalPath(file));
    const QFileInfo info(path);
    if (info.isFile() && info.isExecutable()) {
        QProcess p;
        p.setProgram(path);
        // Starting from a copy of this process's environment keeps what the program would inherit
        // anyway; the login string is one more variable in that copy and does not change the
        // console's own environment.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kPropsEnvironment, QString::fromStdString(MMTS::PropsString()));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(info.absolutePath());
        if (!p.startDetached()) vb::Raise(vb::errFileNotFound, "QELMain.CallFunc", "无法启动程序：" + file);
        return;
    }
    // A document opens with its handler; it has no use for the session.
    if (win::ShellExecute(0, "open", file, "", "", 0) <= 32)
        vb::Raise(vb::errFileNotFound, "QELMain.CallFunc", "无法打开文件：" + file);
}

}  // namespace

const std::string& FunctionKind() { return g_functionKind; }

void RunFuncItem(const Variant& item) {
    const com::Ptr<trellis::Dictionary> fi = FunctionItemOf(item);
    if (IsBuiltin(*fi)) {
        RunBuiltinFunc(fi->Item("FClassParam").Str());
        return;
    }
    // The dictionary is built afresh for each call, so what a component changes in it does not
    // reach the function item.
    com::Ptr<trellis::Dictionary> params = trellis::Dictionary::New();
    params->Set("ClassObject", fi->Item("FClassName"));
    params->Set("LoginType", "-Straight");
    params->Set("FUNCID", fi->Item("FDetailFuncID"));
    params->Set("FClassName", fi->Item("FClassName"));
    params->Set("OTHERPARAM", fi->Item("FClassParam"));
    params->Set("FFuncName", fi->Item("FFuncName"));
    params->Set("FClassParam", fi->Item("FClassParam"));
    params->Set("AcctID", MMTS::AcctID());
    params->Set("UserName", MMTS::UserName());
    params->Set("CurrentFrameWnd", Variant::Long(Publics::GetCurrentFrameWnd()));
    params->Set("FFuncType", vb::CBool(fi->Item("FFuncType")));
    params->Set("FCanRunInInit", vb::CBool(fi->Item("FCanRunInInit")));
    params->Set("FHelpTitle", fi->Item("FHelpTitle"));
    params->Set("FNoFilter", false);
    params->Set("ConnectString", MMTS::PropsString());
    // An item without the FCanRunInInit flag is refused here until ICClosed is true, before
    // LoadAppFunc makes its own checks.
    if (!params->Item("FCanRunInInit").ToBool() && !TEVPublic::ICClosed()) {
        ui::MessageHelper::ShowText("该功能在启用账套后才可使用。");
        return;
    }
    // This key takes the item's own AppString, or "" where the item has none. The session's login
    // string travels under ConnectString.
    params->Set("PropsString", fi->GetValue("AppString", "").ToString());
    LoadAppFunc(params);
}

void LoadAppFunc(com::Ptr<trellis::Dictionary>& params) {
    params->Set("AppType", Variant::Long(TEVPublic::AppType()));
    params->Set("ISRT", TEVPublic::ISRT());

    // The group is the id without its last four digits: 6011100 gives 601 and 200210 gives 20. The
    // floor is needed because CLng rounds: 469999 / 10000 is 46.9999, which would become 47 and
    // lose the exemption of group 46.
    const int32_t group = vb::CLng(Variant(std::floor(vb::CDbl(params->Item("FUNCID")) / 10000)));
    if (group != 45 && group != 46) {
        const double closed = vb::Val(std::string_view(MMTS::AcctClosed()));
        if (group != 601 && closed == 0) {
            ui::MessageHelper::ShowText("请先到系统参数中设置会计期间、启用期间和记账本位币！");
            return;
        }
    }

    const std::string param = vb::LCase(params->Item("FClassParam").Str());
    if (param == "accbak") return;
    if (param == "noteset") {
        RunExternalTool("QELDesign.exe");
        return;
    }
    if (param == "selfdefine") {
        const std::string name = params->Item("FClassName").Str();
        if (win::ShellExecute(0, "open", InProgramFolder(name), "", "", win::SW_SHOWNORMAL) <= 32)
            ui::MessageHelper::ShowText("调用失败，请确认文件路径是否正确: " + name);
        return;
    }
    RouteAppFunc(params);
    // The kind is "Other" only when RouteAppFunc has run nothing itself, so a function is not
    // started twice.
    if (com::SameName(g_functionKind, "Other")) RunOtherComponent(params);
}

void RouteAppFunc(const com::Ptr<trellis::Dictionary>& params) {
    g_functionKind.clear();
    if (IsFuncID(*params, 200210)) {
        Variant main(MainWindow());
        Variant tool = com::Get(com::Get(main, "Bar"), "Tools", "mnuReportCenter");
        com::Call(main, "Bar_ToolClick", tool);
        return;
    }
    if (IsFuncID(*params, 6011100)) {
        Variant main(MainWindow());
        com::Call(com::Get(com::Get(main, "Bar"), "Bands", "mnuBase"), "PopupMenu");
        return;
    }
    // Keys that are present are rewritten as Integer before the dictionary goes out; absent keys
    // stay absent.
    for (const char* key : {"FFlag", "FInterID"})
        if (params->Exists(key)) params->Set(key, Variant::Integer(params->GetValue(key, Variant::Integer(0)).ToInteger()));
    if (vb::LCase(vb::Left(params->Item("FClassParam").Str(), 5)) != "other") {
        Variant dct(params);
        GetMainService()->DoCallFunc(params->Item("FClassName").Str(), dct);
        return;
    }
    g_functionKind = "Other";
}

bool RunTableItem(const Variant& item) {
    bool handled = false;
    vb::Error e = vb::TryRun([&] {
        const com::Ptr<trellis::Dictionary> fi = FunctionItemOf(item);
        // In the short form "Tool.exe/1" part 0 is the program and part 1 the switch: "0" creates
        // part 0 as a component and calls Show, "1" starts it as a program. The long form
        // "DLL/x/Some.Class" has the component in part 2. The part helper gives "" past the end,
        // so short parameters match no form.
        const vb::Array parts = vb::Split(fi->Item("FClassParam").Str(), "/");
        auto part = [&](int i) { return i <= parts.UBound() ? parts[i].Str() : std::string(); };
        if (parts.UBound() >= 1 && (part(1) == "0" || part(1) == "1")) {
            if (part(1) == "0") {
                com::Call(Variant(com::CreateObject(part(0))), "Show", MMTS::PropsString());
            } else {
                StartWithSession(ui::App::Path() + "\\" + part(0));
            }
            handled = true;
            return;
        }
        const std::string kind = vb::UCase(part(0));
        if (kind == "DLL") {
            com::Call(Variant(com::CreateObject(part(2))), "Show", MMTS::PropsString());
            handled = true;
        } else if (kind == "EXE") {
            handled = true;
        }
    });
    // handled is set after the component or program has started, so a failed start is shown here
    // and returned as false.
    if (Failed(e)) ui::MessageHelper::ShowError(e);
    return handled;
}

com::Ptr<ZQMainService> GetMainService() {
    if (!g_mainService) {
        Variant service(com::New<ZQMainService>());
        Variant mgr(com::CreateObject("QELPropsMgr.ShareProps"));
        Variant pid = Variant::Long(int32_t(win::GetCurrentProcessId()));
        // The object is published before it is remembered. If publishing raises, g_mainService
        // stays empty and the next call tries again.
        com::Call(mgr, "addproperty", pid, "ZQMainApp", ByRef(service));
        g_mainService = com::QueryInterface<ZQMainService>(service);
    }
    return g_mainService;
}

namespace {

constexpr const char* kSubIDKey = "SubID=";

// The shared property again, written anew.
void ReplaceShared(const Variant& mgr, const char* name, const Variant& value) {
    // The old entry is deleted before the new one is added, both under this process id. SetSubID
    // relies on this for two entries that must agree.
    Variant pid = Variant::Long(int32_t(win::GetCurrentProcessId())), removed;
    com::Call(mgr, "delproperty", pid, name, ByRef(removed));
    Variant v = value;
    com::Call(mgr, "addproperty", pid, name, ByRef(v));
}

}  // namespace

void SetSubID(const std::string& id) {
    Variant mgr(com::CreateObject("QELPropsMgr.ShareProps"));
    Variant pid = Variant::Long(int32_t(win::GetCurrentProcessId()));
    std::string props = com::Call(mgr, "GetProperty", ByRef(pid), "PropsString").Str();
    const size_t at = props.find(kSubIDKey);
    if (at == std::string::npos) {
        // A property string without the item gets it, so the id is not lost.
        if (!props.empty() && props.back() != ';') props += ';';
        props += kSubIDKey + id + ";";
    } else {
        // Only the text between "SubID=" and the next ";" changes: with id "12", "A=1;SubID=5;B=2"
        // becomes "A=1;SubID=12;B=2". A value that ran to the end of the string also gets its
        // closing ";", so that later items can be appended.
        const size_t start = at + std::string_view(kSubIDKey).size();
        const size_t end = props.find(';', start);
        props.replace(start, end == std::string::npos ? std::string::npos : end - start, id);
        if (end == std::string::npos) props += ';';
    }
    ReplaceShared(mgr, "PropsString", props);
    ReplaceShared(mgr, "SubID", id);
}

std::string GetSubID() {
    const std::string props = MMTS::PropsString();
    const size_t at = props.find(kSubIDKey);
    // A login string without the item gives an empty id, the same result as an item with an empty
    // value.
    if (at == std::string::npos) return {};
    const size_t start = at + std::string_view(kSubIDKey).size();
    const size_t end = props.find(';', start);
    return props.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool CheckAccess(std::string& props, int32_t objectType, int32_t objectID, int32_t mask, const std::string& caller) {
    bool allowed = false;
    vb::Error e = vb::TryRun([&] {
        Variant security = com::Call(Variant(com::ObjectFactory()), "CreateObject", "QELJOSBase.SecurityInfo");
        Variant vProps = props, vType = objectType, vID = objectID, vMask = mask, vCaller = caller;
        allowed = com::Call(security, "AccessCheck", ByRef(vProps), ByRef(vType), ByRef(vID), ByRef(vMask), true,
                            ByRef(vCaller))
                      .ToBool();
        // The component may change the property string, and the caller gets the changed text back
        // only when the check went through. After an error props is untouched and the answer is
        // false, so a failed check never grants the right.
        props = vProps.Str();
    });
    if (Failed(e)) {
        ui::MessageHelper::ShowError(e);
        return false;
    }
    return allowed;
}

}  // namespace console::CallFunc
