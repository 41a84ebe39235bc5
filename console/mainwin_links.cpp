// The main window's calls into the console's function runner and services.
#include "console/mainwin_links.h"

#include "console/cachewrapper.h"
#include "console/callfunc.h"
#include "console/zqmainservice.h"
#include "platform/trellis/dictionary.h"

namespace console::links {

using com::Variant;

Variant GetMainService() { return Variant(CallFunc::GetMainService()); }

void LoadAppFunc(const com::Ptr<trellis::Dictionary>& params) {
    // The copy points to the same dictionary, so entries changed during the call show in the
    // caller's too, while another pointer put in dict does not reach params.
    com::Ptr<trellis::Dictionary> dict = params;
    CallFunc::LoadAppFunc(dict);
}

void RunBuiltinFunc(const std::string& code) { CallFunc::RunBuiltinFunc(code); }
bool IsBuiltin(const trellis::Dictionary& params) { return CallFunc::IsBuiltin(params); }

void DoShellAction(const std::string& action, const Variant& context) {
    Variant ctx = context;
    CallFunc::DoShellAction(action, ctx);
}

void AddCacheItem(const std::string& category, const std::string& key, const Variant& value) {
    NewCacheWrapper(0)->Add(category, key, value, "");
}

void ClearProcessCache() { NewCacheWrapper(1)->RemoveAll(); }

void StopTimerService() {
    const Variant timer = TimerServiceObject();
    // Without a timer object there is nothing to stop or release, and the id is not read.
    // Otherwise the timer is stopped first, since the call needs the object that is then released.
    if (!timer.IsObject() || timer.IsNothing()) return;
    Variant id = TimerServiceID();
    com::Call(timer, "StopTimer", com::ByRef(id));
    ReleaseTimerService();
}

}  // namespace console::links
