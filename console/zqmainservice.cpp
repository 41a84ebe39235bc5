#include "console/zqmainservice.h"

#include "console/mdimain.h"
#include "console/mdlmain.h"
#include "console/mmts.h"
#include "console/publics.h"
#include "platform/trellis/dictionary.h"
#include "platform/vb/error.h"

namespace console {

using com::Args;
using com::Variant;

void ZQMainService::EnterZQApp(const Variant& dictLoginInfo) {
    if (!MdlMain::AppStarted()) {
        auto dict = com::QueryInterface<trellis::Dictionary>(dictLoginInfo);
        if (!dict && !dictLoginInfo.IsNothing() && !dictLoginInfo.IsEmpty() && !dictLoginInfo.IsMissing())
            vb::Raise(vb::errTypeMismatch, "ZQMain.ZQMainService", "登录信息必须是 Trellis.Dictionary。");
        MdlMain::StartApp(dict);
        return;
    }
    if (dictLoginInfo.IsObject() && !dictLoginInfo.IsNothing() &&
        vb::Compare(dictLoginInfo("AcctID"), Variant(MMTS::SessionAcctID())) != 0)
        vb::Raise(kErrOtherAcctSet, "ZQMain.ZQMainService", "无法进入账套不同的系统中!");
    if (ui::MDIForm* main = MainWindow()) Publics::BringWindowToFront(main->widget());
}

const com::Members* ZQMainService::GetMembers() const {
    static const com::Members m = com::MakeMembers<ZQMainService>({
        {"EnterZQApp", com::Method,
         [](ZQMainService& s, Args& a) -> Variant {
             s.EnterZQApp(a.Opt(0, Variant::Nothing()));
             return Variant();
         }},
    });
    return &m;
}

}  // namespace console
