/*
 * Runs one hosted control inside an MDI child window and keeps it in step with the main window.
 * Form_Load makes ThisForm and subscribes to its events; LoadSubApp then creates the control, asks
 * an optional listener, has the control shown and makes the window visible last. From then on the
 * window passes activation, size and unloading down to the control, while changes on ThisForm come
 * back as events and go up to the main window. SubAppObject is the state the handlers share: while
 * it is null they leave the control alone. Form_Unload takes the links apart in a fixed order.
 */
#include "console/frmsub.h"

#include "console/callfunc.h"
#include "console/mdlmain.h"
#include "console/mmts.h"
#include "console/publics.h"
#include "interfaces/ibizconsole.h"
#include "platform/com/factory.h"
#include "platform/com/names.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/bars/activebar.h"
#include "platform/ui/host.h"
#include "platform/ui/mdi.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/picture.h"
#include "platform/ui/small/smallcontrols.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"

namespace console {

namespace {

// The windows of base data whose opening goes into the account set's audit
// log, by their title.
struct AuditTitle {
    const char* caption;
    const char* code;
};
constexpr AuditTitle kAuditTitles[] = {
    {"科目", "K810008"},   {"币别", "K810009"},         {"凭证字", "K820007"},   {"计量单位", "K810007"},
    {"结算方式", "K820008"}, {"全部核算项目", "K820009"}, {"辅助资料", "K810011"},
};

// The audit code for a window title, or null when the title is not in the table and nothing is to
// be logged. The comparison ignores case; "币别" gives "K810009", an empty caption gives null.
const char* AuditCode(const std::string& caption) {
    for (const auto& t : kAuditTitles)
        if (vb::StrComp(caption, t.caption, vb::vbTextCompare) == 0) return t.code;
    return nullptr;
}

// The log entry of an audited window: action 1 before its control is made,
// 3 once it is shown.
void WriteAuditLog(const com::Variant& logServer, const char* code, int action, std::string& caption) {
    // The title travels by reference, so the log server may rewrite it; the result goes back into
    // the caller's caption, which LoadSubApp then uses as the window's title.
    com::Variant text(caption);
    com::Call(logServer, "WriteLog", MMTS::PropsString(), code, action, com::ByRef(text), MdlMain::GetComputerNameVar(),
              MdlMain::GetAppServerName());
    caption = text.Str();
}

// The main window, whose public members the window calls by name.
com::Variant MainFrame() { return com::Variant(static_cast<com::Object*>(ui::MDIForm::Instance())); }

void SetStatusString(const std::string& text) { com::Call(MainFrame(), "SetStatusString", text); }

// The ProgIDs of the voucher editors, which take keypad plus as F12.
bool IsVoucherEditor(const std::string& progid) {
    return com::SameName(progid, "VoucherEditLib.VoucherEdit") || com::SameName(progid, "VchCheck.VoucherEdit");
}

constexpr int kMenuBarBand = 1;
// Dispatch ids for members of cmlVELD that are called by number: this one before the control's
// Show, kSkinDispId after it. Both get the hosted object as their one argument.
constexpr int kAttachDispId = 0x60030002;
constexpr int kSkinDispId = 0x6003005c;

}  // namespace

// ---------------------------------------------------------------- design

frmSub::frmSub() : Form("frmSub") {
    MDIChild(true);
    // F1 and the voucher editors' keypad plus reach the window first.
    KeyPreview(true);
    cmlVELD = Add<ui::small::Chameleon>("cmlVELD");
    cmlVELD->PaintBar = true;
}

// The event sink captures this, so it must be gone before the window is, even when Form_Unload did
// not run.
frmSub::~frmSub() { ReleaseThisForm(); }

com::Variant frmSub::HostedObject() {
    if (!SubAppObject) return com::Variant::Nothing();
    return com::Variant(SubAppObject->Object());
}

// Guards the shared parts of the main window: a child in the background must not replace the
// status text or toolbar of the one in front. False also when there is no main window.
bool frmSub::IsActiveChild() const {
    ui::MDIForm* frame = ui::MDIForm::Instance();
    return frame && frame->ActiveForm() == this;
}

void frmSub::NotifyControl(const std::string& message) {
    com::Call(HostedObject(), "NotifyMessage", message);
}

// ---------------------------------------------------------------- loading

void frmSub::Form_Load() {
    ThisForm = com::Variant(com::CreateObject("QELVBF.ThisForm"));
    // The sink id is kept for ReleaseThisForm. PropertyChanged carries a property's name alone;
    // the handler reads the new value from ThisForm. Events without an argument are ignored.
    thisFormSink_ = ThisForm.RawObject()->Advise([this](std::string_view event, com::Args& a) {
        if (com::SameName(event, "PropertyChanged") && a.size() >= 1) ThisForm_PropertyChanged(a[0].ToString());
        else if (com::SameName(event, "ToolBarClick") && a.size() >= 1) ThisForm_ToolBarClick(a[0]);
    });
    LoadSubID = CallFunc::GetSubID();
}

// Works in stages within one TryRun: audit, create, ask the listener, show, ask again, make
// visible. A refusal by the listener or a False from Show unloads the window and returns False
// without a message; an error is shown first, and the log then ends with 1 instead of 0.
bool frmSub::LoadSubApp(const std::string& sProgID, const std::string& CaptionText, bool bRefresh,
                        const com::Variant& oEventListener) {
    const int32_t log = modZQLogMsg::LogBegin("ZqMainNew.frmSub.LoadSubApp");
    std::string caption = CaptionText;
    bool result = false;
    const vb::Error e = vb::TryRun([&] {
        const com::Variant logServer(com::CreateObject("QELJOSBase.LogServer"));
        // Looked up before an empty caption is replaced by the ProgID, and kept for the second
        // entry, so both entries bear the same code even if the title changes meanwhile.
        const char* audit = AuditCode(caption);
        if (audit) WriteAuditLog(logServer, audit, 1, caption);
        WaitCursor wait;
        SubAppObjectName = sProgID;
        if (caption.empty()) caption = sProgID;
        Caption(caption);
        SetStatusString("正在装载 " + caption + "...");
        SubAppObject = AddHosted(com::CreateObject(sProgID), "Control");
        const com::Variant control = HostedObject();
        com::Args attach{control};
        cmlVELD->InvokeId(kAttachDispId, com::Method, attach);

        // A listener that offers SelfShowingListener takes over the showing: the control's own
        // Show is not called, and the window goes on as if it had returned True.
        bool selfShowing = false;
        if (oEventListener.IsObject() && !oEventListener.IsNothing()) {
            selfShowing = bool(com::QueryInterface<SelfShowingListener>(oEventListener));
            const com::Variant container(static_cast<com::Object*>(SubAppObject.get()));
            bool goOn;
            if (auto typed = com::QueryInterface<SubAppLoadListener>(oEventListener))
                goOn = typed->BeforeShow(SubAppObject.get(), ThisForm.RawObject().get());
            else
                goOn = com::Call(oEventListener, "BeforeShow", container, ThisForm).ToBool();
            if (!goOn) {
                Unload();
                return;
            }
            Listener = oEventListener;
        }
        // Set before Show and Visible, since either may activate the window; the first activation
        // that finds this window in front sends "FirstShow".
        PendingFirstShow = true;

        // Four cases, the first match wins: a self-showing listener skips Show; the Tag
        // "REPORTLYR", in any mix of case, adds the property string and disregards bRefresh;
        // bRefresh True passes ThisForm alone; bRefresh False adds an explicit False.
        bool shown;
        if (selfShowing) shown = true;
        else if (vb::UCase(Tag()) == "REPORTLYR") shown = com::Call(control, "Show", ThisForm, MMTS::PropsString()).ToBool();
        else if (bRefresh) shown = com::Call(control, "Show", ThisForm).ToBool();
        else shown = com::Call(control, "Show", ThisForm, false).ToBool();
        com::Args skin{control};
        cmlVELD->InvokeId(kSkinDispId, com::Method, skin);
        if (!shown || !ListenerAcceptsShow()) {
            Unload();
            return;
        }
        if (Caption() == "价格方案") Caption("销售价格资料");
        if (audit) WriteAuditLog(logServer, audit, 3, caption);
        Visible(true);
        if (Tag() == "CashVoucher") Form_Resize();
        result = true;
    });
    // An error may have a number, a description or both. Unload runs in its own TryRun so that a
    // second error during cleanup does not escape and the log is still closed.
    if (e.Number() != 0 || !e.Description().empty()) {
        ui::MessageHelper::ShowError(e);
        vb::TryRun([&] { Unload(); });
        modZQLogMsg::LogEnd(log, 1);
        return false;
    }
    modZQLogMsg::LogEnd(log, 0);
    return result;
}

bool frmSub::ListenerAcceptsShow() {
    if (!Listener.IsObject() || Listener.IsNothing()) return true;
    if (auto typed = com::QueryInterface<SubAppLoadListener>(Listener)) return typed->AfterShow();
    return com::Call(Listener, "AfterShow").ToBool();
}

// ---------------------------------------------------------------- activation

void frmSub::Form_Activate() {
    const int32_t log = modZQLogMsg::LogBegin("ZqMainNew.frmSub.Form_Activate");
    vb::StepRunner run;
    if (IsActiveChild()) {
        run.Step([&] { com::Call(MainFrame(), "NotifyActiveForm", com::Variant(static_cast<com::Object*>(this))); });
        if (SubAppObject) {
            run.Step([&] { CallFunc::SetSubID(LoadSubID); });
            if (PendingFirstShow) {
                // Cleared before the steps run: making the control visible or notifying it could
                // activate the window again, and "FirstShow" must go out once.
                PendingFirstShow = false;
                run.Step([&] {
                    if (!SubAppObject->Visible()) SubAppObject->Visible(true);
                });
                run.Step([&] { NotifyControl("FirstShow"); });
            }
            if (WindowState() != ui::vbMinimized) {
                run.Step([&] { SubAppObject->SetFocus(); });
                run.Step([&] { NotifyControl("Activate"); });
            }
        }
    }
    modZQLogMsg::LogEnd(log, 0);
    // The main window's menus follow its active child by themselves: no
    // activation message needs to reach the frame.
}

void frmSub::Form_Deactivate() {
    if (SubAppObject) vb::TryRun([&] { NotifyControl("Deactivate"); });
}

// KeyCode is passed by reference, so a change made here is what goes on to the control: 0 swallows
// F1, 123 turns keypad plus into F12. Other keys pass unchanged.
void frmSub::Form_KeyDown(int& KeyCode, int& Shift) {
    vb::TryRun([&] {
        if (KeyCode == 112) {   // F1
            auto context = trellis::Dictionary::New();
            context->Set("HelpFile", helpFile_);
            com::Variant dict(context);
            CallFunc::DoShellAction("ShowHelp", dict);
            KeyCode = 0;
            Shift = 0;
        } else if (KeyCode == 107 && IsVoucherEditor(SubAppObjectName)) {   // keypad plus
            KeyCode = 123;   // F12
        }
    });
}

void frmSub::Form_Resize() {
    // Sizing may come before the control is added or after it is gone.
    if (!SubAppObject || WindowState() == ui::vbMinimized) return;
    vb::TryRun([&] { SubAppObject->Move(0, 0, ScaleWidth(), ScaleHeight()); });
}

// ---------------------------------------------------------------- the form object's events

void frmSub::ThisForm_PropertyChanged(const std::string& PropName) {
    vb::TryRun([&] {
        if (com::SameName(PropName, "Caption")) {
            Caption(com::Get(ThisForm, "Caption").Str());
        } else if (com::SameName(PropName, "Icon")) {
            const com::Variant icon = com::Get(ThisForm, "Icon");
            if (icon.IsObject() && !icon.IsNothing()) Icon(com::QueryInterface<ui::Picture>(icon));
        } else if (com::SameName(PropName, "StatusString")) {
            if (IsActiveChild()) SetStatusString(com::Get(ThisForm, "StatusString").Str());
        } else if (com::SameName(PropName, "ToolBar")) {
            const com::Variant toolBar = com::Get(ThisForm, "ToolBar");
            // The control's menu bar joins the main window's under its name.
            if (auto bar = com::QueryInterface<ui::bars::ActiveBar>(toolBar)) {
                for (const auto& band : bar->GetBands()->items()) {
                    if (band->Type() != kMenuBarBand) continue;
                    band->DockingArea(0);
                    if (band->Name() != "Menu") band->Name("Menu");
                }
                bar->RecalcLayout();
            }
            if (IsActiveChild()) {
                // The main window's band event rests until the merge is done.
                com::Let(com::Get(MainFrame(), "sb"), "Tag", "Cancel");
                com::Call(MainFrame(), "SetToolBar", toolBar);
            }
        } else {
            ui::MessageHelper::ShowText("Unknown PropName : " + PropName);
        }
    });
}

void frmSub::ThisForm_ToolBarClick(const com::Variant& Tool) {
    vb::TryRun([&] {
        if (vb::LCase(com::Get(Tool, "Name").Str()) == "close") Unload();
    });
}

// ---------------------------------------------------------------- closing

void frmSub::Form_QueryUnload(int& Cancel, int& UnloadMode) {
    if (!SubAppObject) return;
    // Copies that the control may change by reference. They are written back after the call, so if
    // it fails Cancel and UnloadMode keep their values and an error in the control does not block
    // closing.
    com::Variant cancel(Cancel), mode(UnloadMode);
    vb::TryRun([&] {
        com::Call(HostedObject(), "NotifyMessage", "QueryUnload", com::ByRef(cancel), com::ByRef(mode));
        Cancel = vb::CLng(cancel);
        UnloadMode = vb::CLng(mode);
    });
}

// May be called repeatedly: the id drops to 0 and a second call does nothing.
void frmSub::ReleaseThisForm() {
    if (thisFormSink_ && ThisForm.IsObject() && !ThisForm.IsNothing()) ThisForm.RawObject()->Unadvise(thisFormSink_);
    thisFormSink_ = 0;
}

void frmSub::Form_Unload(int& Cancel) {
    (void)Cancel;
    vb::StepRunner run;
    run.Step([&] { SetStatusString(""); });
    SubAppObject = nullptr;
    // ToolBar and Icon are emptied while the sink is still on, so that a change event raised by
    // ThisForm still reaches the window and an active child can withdraw its toolbar from the main
    // window. ReleaseThisForm must follow, before ThisForm is let go.
    run.Step([&] { com::Set(ThisForm, "ToolBar", com::Variant::Nothing()); });
    run.Step([&] { com::Set(ThisForm, "Icon", com::Variant::Nothing()); });
    ReleaseThisForm();
    ThisForm = com::Variant::Nothing();
    Listener = com::Variant::Nothing();
    run.Step([&] { RemoveControl("Control"); });
    SubAppObjectName.clear();
}

// ---------------------------------------------------------------- late binding

const com::Members* frmSub::SubMembers() {
    using com::Args;
    using com::Variant;
    // One table, built at the first call and shared by the windows of this class. The number
    // closing an entry is the member's slot; the get and let of a property share it, and it
    // follows the order of the public members in the header.
    static const com::Members m = com::MakeMembers<frmSub>(
        {
            {"SubAppObjectName", com::PropGet, [](frmSub& f, Args&) -> Variant { return f.SubAppObjectName; }, 1},
            {"SubAppObjectName", com::PropLet,
             [](frmSub& f, Args& a) -> Variant {
                 f.SubAppObjectName = a.Value().ToString();
                 return {};
             },
             1},
            {"SubAppObject", com::PropGet,
             [](frmSub& f, Args&) -> Variant {
                 if (!f.SubAppObject) return Variant::Nothing();
                 return Variant(static_cast<com::Object*>(f.SubAppObject.get()));
             },
             2},
            {"SubAppObject", com::PropLet | com::PropSet,
             [](frmSub& f, Args& a) -> Variant {
                 f.SubAppObject = com::QueryInterface<ui::HostedControl>(a.Value());
                 return {};
             },
             2},
            {"SystemName", com::PropGet, [](frmSub& f, Args&) -> Variant { return f.SystemName(); }, 3},
            {"SystemName", com::PropLet,
             [](frmSub& f, Args& a) -> Variant {
                 f.SystemName(a.Value().ToString());
                 return {};
             },
             3},
            {"G_helpFile", com::PropGet, [](frmSub& f, Args&) -> Variant { return f.G_helpFile(); }, 4},
            {"G_helpFile", com::PropLet,
             [](frmSub& f, Args& a) -> Variant {
                 f.G_helpFile(a.Value().ToString());
                 return {};
             },
             4},
            {"ThisForm", com::PropGet, [](frmSub& f, Args&) -> Variant { return f.ThisForm; }, 5},
            {"ThisForm", com::PropLet | com::PropSet,
             [](frmSub& f, Args& a) -> Variant {
                 // Must come before the assignment: the sink id belongs to the old object.
                 f.ReleaseThisForm();
                 f.ThisForm = a.Value();
                 return {};
             },
             5},
            {"LoadSubApp", com::Method,
             [](frmSub& f, Args& a) -> Variant {
                 return f.LoadSubApp(a[0].ToString(), a[1].ToString(), a[2].ToBool(),
                                     a.Opt(3, Variant::Nothing()));
             },
             6},
        },
        BaseMembers());
    return &m;
}

const com::Members* frmSub::GetMembers() const { return SubMembers(); }

void InstallSubHostWindow() {
    SetSubHostMaker([] { return com::Ptr<ui::Form>(com::New<frmSub>()); });
}

}  // namespace console
