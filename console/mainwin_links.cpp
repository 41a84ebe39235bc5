// The main window's calls into the console's function runner and services.
#include "console/mainwin_links.h"

#include "console/zqmainservice.h"
#include "platform/com/factory.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/error.h"
#include "platform/win/process.h"

namespace console::links {

using com::Variant;

namespace {
com::Ptr<ZQMainService> g_service;

void NotYet(const std::string& what) {
    vb::Raise(vb::errInvalidProcedureCall, "QELMain.MDIMain", "该功能暂不可用：" + what);
}
}  // namespace

Variant GetMainService() {
    if (!g_service) {
        g_service = com::New<ZQMainService>();
        Variant mgr(com::CreateObject("QELPropsMgr.ShareProps"));
        Variant pid = Variant::Long(int32_t(win::GetCurrentProcessId()));
        Variant svc(g_service);
        com::Call(mgr, "addproperty", com::ByRef(pid), "ZQMainApp", com::ByRef(svc));
    }
    return Variant(g_service);
}

void LoadAppFunc(const com::Ptr<trellis::Dictionary>& params) { NotYet(params->Item("FFuncName").Str()); }
void RunBuiltinFunc(const std::string& code) { NotYet(code); }
void DoShellAction(const std::string& action, const Variant&) { NotYet(action); }
void AddCacheItem(const std::string&, const std::string&, const Variant&) {}
void ClearProcessCache() {}
void StopTimerService() {}

}  // namespace console::links
