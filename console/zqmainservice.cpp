/*
 * Runs business components for the console, opens their controls in hosted windows and gives them
 * the main window's bars, the cache and a timer. DoCallFunc passes this object to the component,
 * which can call back into ShowForm; the help title stored by the first then reaches the window
 * opened by the second. Windows come from a maker that must be set beforehand, and are found again
 * by their Tag. Maker and timer are shared by the whole process, the help title belongs to one
 * service object.
 */
#include "console/zqmainservice.h"

#include <QWidget>

#include "console/cachewrapper.h"
#include "console/callfunc.h"
#include "console/mdimain.h"
#include "console/mdlmain.h"
#include "console/mmts.h"
#include "console/publics.h"
#include "console/subhost.h"
#include "console/tevpublic.h"
#include "interfaces/ibizconsole.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"

namespace console {

using com::Args;
using com::Variant;

namespace {

constexpr const char* kSource = "ZQMain.ZQMainService";
constexpr const char* kAlertCategory = "Sys_SubSysList";
constexpr const char* kVoucherEdit = "QELVoucherEditLib.VoucherEdit";

SubHostMaker& Maker() {
    static SubHostMaker maker;
    return maker;
}

// Set together once the timer has started and cleared together; the id means something only while
// g_timer holds an object.
Variant g_timer;
int32_t g_timerID = 0;

}  // namespace

void SetSubHostMaker(SubHostMaker maker) { Maker() = std::move(maker); }

com::Ptr<ui::Form> NewSubHostWindow() {
    if (!Maker()) vb::Raise(vb::errCantCreateObject, kSource, "子应用窗口不可用。");
    com::Ptr<ui::Form> f = Maker()();
    // ShowForm uses the AsSubHost result without a null check, so a form of another kind has to be
    // refused here.
    if (!AsSubHost(f.get())) vb::Raise(vb::errTypeMismatch, kSource, "子应用窗口不可用。");
    return f;
}

void ZQMainService::DoCallFunc(const std::string& sProgID, Variant& dct) {
    auto params = com::QueryInterface<trellis::Dictionary>(dct);
    const int32_t log = modZQLogMsg::LogBegin("ZqMainNew::ZQMainService::DoCallFunc::" +
                                              (params ? params->Item("FFuncName").Str() : std::string()));
    const vb::Error e = vb::TryRun([&] {
        // Checked inside TryRun, so that a wrong argument is shown and logged like other failures
        // instead of being raised to the caller.
        if (!params) vb::Raise(vb::errObjectRequired, kSource, "调用参数必须是 Trellis.Dictionary。");
        const com::Ptr<com::Object> component = Publics::CreateObjectSafe(sProgID, true);
        const com::Ptr<IBizConsole> biz = com::QueryInterface<IBizConsole>(component.get());
        if (!biz) vb::Raise(vb::errInvalidProcedureCall, kSource, "组件类型错误,请确认是否支持IBizConsole接口.");

        // Function 6011101 counts as "super" without asking the component. An id other than
        // "super", in any letter case, is replaced by the branch or head value: with BranchType
        // "0", a component that answers "abc" runs as "lsbhtzd".
        std::string subID = vb::Compare(params->Item("FUNCID"), Variant(6011101)) == 0 ? "super" : biz->SubID();
        if (vb::LCase(subID) != "super")
            subID = TEVPublic::BranchType() != "0" && TEVPublic::ISBranch() ? "lsbhtfd" : "lsbhtzd";
        // Stored before CallFunc, because the component may open its window through ShowForm
        // during that call.
        helpTitle_ = params->Item("FHelpTitle").Str();
        CallFunc::SetSubID(subID);
        const bool alert = !HasAlerted(subID);
        if (alert) biz->OneTimeAlert();
        biz->CallFunc(params, com::Ptr<com::Object>(this));
        // Marked only after CallFunc has returned; if either call raises, the sub-system stays
        // unmarked and its next run alerts again.
        if (alert) MarkAlerted(subID);
    });
    // TryRun has caught any error by now, so the log entry is closed on failure too, before the
    // message box opens.
    modZQLogMsg::LogEnd(log, 0);
    if (Failed(e)) ui::MessageHelper::ShowError(e);
}

void ZQMainService::EnterZQApp(const Variant& dictLoginInfo) {
    if (!MdlMain::AppStarted()) {
        auto dict = com::QueryInterface<trellis::Dictionary>(dictLoginInfo);
        // Nothing, Empty and a missing argument all mean "no login values" and start the console
        // with a null dictionary; only other values that are not a dictionary are refused.
        if (!dict && !dictLoginInfo.IsNothing() && !dictLoginInfo.IsEmpty() && !dictLoginInfo.IsMissing())
            vb::Raise(vb::errTypeMismatch, kSource, "登录信息必须是 Trellis.Dictionary。");
        MdlMain::StartApp(dict);
        return;
    }
    // The account set is compared only when the caller hands over an object; without one the main
    // window just comes forward.
    if (dictLoginInfo.IsObject() && !dictLoginInfo.IsNothing() &&
        vb::Compare(dictLoginInfo("AcctID"), Variant(MMTS::SessionAcctID())) != 0)
        vb::Raise(kErrOtherAcctSet, kSource, "无法进入账套不同的系统中!");
    if (ui::MDIForm* main = MainWindow()) Publics::BringWindowToFront(main->widget());
}

Variant ZQMainService::ExistsSubControl(const std::string& FormName, bool bActivateForm) {
    ui::Form* window = FindSubForm(FormName);
    if (!window) return Variant::Nothing();
    if (bActivateForm) ActivateSubForm(*window);
    // FindSubForm returns only windows that pass AsSubHost, so the cast cannot give null here.
    return AsSubHost(window)->HostedObject();
}

void ZQMainService::Refresh(bool bReLogin) {
    com::Call(Variant(MainWindow()), "RefreshEnvironment", bReLogin);
}

Variant ZQMainService::ShowForm(const std::string& SystemName, const std::string& sCtrlProgID, std::string sFormID,
                                bool bGlobal, const std::string& sTitle, bool bRefresh, const Variant& oEvnt) {
    // Without a form id the ProgID serves as the Tag, so a later bGlobal call for the same control
    // finds this window.
    if (sFormID.empty()) sFormID = sCtrlProgID;
    if (bGlobal) {
        Variant open = ExistsSubControl(sFormID, true);
        // A window that is found but hosts no object does not count, and a new one is opened.
        if (open.IsObject() && !open.IsNothing()) return open;
    }
    com::Ptr<ui::Form> window;
    Variant result = Variant::Nothing();
    const vb::Error e = vb::TryRun([&] {
        window = NewSubHostWindow();
        window->Load();
        window->Visible(false);
        // A form that is no longer loaded, or has no window handle, is given up without an error:
        // the result stays Nothing.
        if (!window->IsLoaded() || Publics::WindowHandle(window->widget()) <= 0) {
            window->Unload();
            window = nullptr;
            return;
        }
        SubHostWindow* host = AsSubHost(window.get());
        window->Tag(sFormID);
        host->SystemName(SystemName);
        // Voucher entry has a fixed topic; other controls get the title of this object's latest
        // DoCallFunc, empty if there was none.
        host->G_helpFile(sCtrlProgID == kVoucherEdit ? std::string("::/凭证录入.htm") : helpTitle_);
        if (host->LoadSubApp(sCtrlProgID, sTitle, bRefresh, oEvnt)) result = host->HostedObject();
    });
    // The error is not passed on; the caller sees only Nothing. Unload has its own TryRun so that
    // a second error cannot escape. If creating the window failed, there is nothing to unload.
    if (Failed(e) && window) {
        vb::TryRun([&] { window->Unload(); });
        return Variant::Nothing();
    }
    return result;
}

Variant ZQMainService::ActiveBar() { return com::Get(Variant(MainWindow()), "Bar"); }
Variant ZQMainService::StatusBar() { return com::Get(Variant(MainWindow()), "sb"); }
Variant ZQMainService::Cache() { return Variant(NewCacheWrapper(0)); }

Variant ZQMainService::TimerService() {
    if (!g_timer.IsObject() || g_timer.IsNothing()) {
        Variant timer(Publics::CreateObjectSafe("TEVTimerSrv.TimerSrv", true));
        g_timerID = com::Call(timer, "StartTimer", 1).ToLong();
        // Kept only after StartTimer succeeded; if it raises, g_timer stays empty and the next
        // read tries again.
        g_timer = timer;
    }
    return g_timer;
}

Variant TimerServiceObject() { return g_timer; }
int32_t TimerServiceID() { return g_timerID; }
// Only drops the reference and the id. Whoever wants to stop the timer must read both before
// calling this.
void ReleaseTimerService() {
    g_timer = Variant();
    g_timerID = 0;
}

void ZQMainService::ActivateSubForm(ui::Form& window) {
    // The outcome is ignored: a window that refuses the focus must not keep ExistsSubControl from
    // returning its object.
    vb::TryRun([&] {
        if (window.WindowState() == ui::vbMinimized) {
            if (QWidget* w = window.widget()) w->showNormal();
        } else {
            window.SetFocus();
        }
    });
}

ui::Form* ZQMainService::FindSubForm(const std::string& formID) {
    // The first match wins if several windows carry the same Tag; forms that are not
    // sub-application windows are passed over.
    for (const ui::FormPtr& f : ui::Forms())
        if (AsSubHost(f.get()) && f->Tag() == formID) return f.get();
    return nullptr;
}

bool ZQMainService::HasAlerted(const std::string& subSystemID) {
    // A sub-system without an entry reads as False, that is, not yet alerted.
    return NewCacheWrapper(0)->GetItem(kAlertCategory, subSystemID, Variant(false), "").ToBool();
}

void ZQMainService::MarkAlerted(const std::string& subSystemID) {
    NewCacheWrapper(0)->Add(kAlertCategory, subSystemID, true, "");
}

const com::Members* ZQMainService::GetMembers() const {
    static const com::Members m = com::MakeMembers<ZQMainService>({
        {"DoCallFunc", com::Method,
         [](ZQMainService& s, Args& a) -> Variant {
             s.DoCallFunc(a[0].ToString(), a[1]);
             return Variant();
         }},
        {"EnterZQApp", com::Method,
         [](ZQMainService& s, Args& a) -> Variant {
             // An omitted argument becomes Nothing, which EnterZQApp accepts as no login values.
             s.EnterZQApp(a.Opt(0, Variant::Nothing()));
             return Variant();
         }},
        {"ExistsSubControl", com::Method,
         [](ZQMainService& s, Args& a) -> Variant {
             return s.ExistsSubControl(a[0].ToString(), a.Opt(1, false).ToBool());
         }},
        {"Refresh", com::Method,
         [](ZQMainService& s, Args& a) -> Variant {
             s.Refresh(a.Opt(0, false).ToBool());
             return Variant();
         }},
        {"ShowForm", com::Method,
         [](ZQMainService& s, Args& a) -> Variant {
             return s.ShowForm(a[0].ToString(), a[1].ToString(), a.Opt(2, "").ToString(), a.Opt(3, false).ToBool(),
                               a.Opt(4, "").ToString(), a.Opt(5, false).ToBool(), a.Opt(6, Variant::Nothing()));
         }},
        {"ActiveBar", com::PropGet | com::NoArgs, [](ZQMainService& s, Args&) { return s.ActiveBar(); }},
        {"Cache", com::PropGet | com::NoArgs, [](ZQMainService& s, Args&) { return s.Cache(); }},
        {"StatusBar", com::PropGet | com::NoArgs, [](ZQMainService& s, Args&) { return s.StatusBar(); }},
        {"TimerService", com::PropGet | com::NoArgs, [](ZQMainService& s, Args&) { return s.TimerService(); }},
    });
    return &m;
}

}  // namespace console
