#include "report_framework/bar.h"

#include "platform/ui/app.h"
#include "platform/ui/comctl.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/vb/error.h"
#include "report_framework/session.h"

namespace rpt {

using com::Args;
using com::Variant;

// The relay between Bar and its window: each method raises the event of the
// same name with the same argument (SetActive raises Active). One per window.
class clsPass : public com::Object {
public:
    void HideProgBar() { RaiseEvent("HideProgBar"); }
    void SetActive() { RaiseEvent("Active"); }
    void SetBarMaxValue(int32_t v) { RaiseEvent("SetBarMaxValue", v); }
    void SetBarMinValue(int32_t v) { RaiseEvent("SetBarMinValue", v); }
    void SetBarValue(int32_t v) { RaiseEvent("SetBarValue", v); }
    void SetBarValueWithMax() { RaiseEvent("SetBarValueWithMax"); }
    void SetMsg(const std::string& s) { RaiseEvent("SetMsg", s); }
    void SetMsgHead(const std::string& s) { RaiseEvent("SetMsgHead", s); }
    void ShowProgBar() { RaiseEvent("ShowProgBar"); }
    void Unload() { RaiseEvent("Unload"); }
    std::string TypeName() const override { return "clsPass"; }
};

// The progress window: a message line above a progress bar.
class frmProgBar : public ui::Form {
public:
    frmProgBar() : Form("frmProgBar") {
        Caption("请稍候");
        BorderStyle(ui::vbFixedDialog);
        ControlBox(false);
        StartUpPosition(ui::vbStartUpScreen);
        ClientSize(5400, 1200);
        lblMsg = Add<ui::Label>("lblMsg");
        lblMsg->Move(240, 180, 4920, 300);
        ProgressBar1 = Add<ui::ProgressBar>("ProgressBar1");
        ProgressBar1->Move(240, 600, 4920, 300);
    }

    com::Ptr<ui::Label> lblMsg;
    com::Ptr<ui::ProgressBar> ProgressBar1;

    // The message painted now, no event run.
    void ShowNow(const std::string& msg) {
        lblMsg->Caption(msgHead_ + msg);
        Refresh();
    }

    // The relay whose events drive the window.
    void Attach(const com::Ptr<clsPass>& relay) {
        m_clsPass = relay;
        relaySink_ = relay->Advise([this](std::string_view event, Args& args) { OnRelay(event, args); });
    }
    ~frmProgBar() override {
        if (m_clsPass) m_clsPass->Unadvise(relaySink_);
    }

private:
    void Form_Load() override {
        Variant self(static_cast<com::Object*>(this));
        Variant noColumns = Variant::Nothing();
        LoadFormRes(self, noColumns, "M8INDUSTRY");
    }

    // The owner's work runs inside the first activation only: a window that
    // is activated again (the user came back from another program) must not
    // run the report a second time.
    void Form_Activate() override {
        if (activated_ || !m_clsPass) return;
        activated_ = true;
        com::Ptr<clsPass> relay = m_clsPass;
        relay->SetActive();
    }

    void OnRelay(std::string_view event, Args& args) {
        if (event == "Active") return;   // for Bar, not for the window
        if (event == "HideProgBar") ProgressBar1->Visible(false);
        else if (event == "ShowProgBar") ProgressBar1->Visible(true);
        else if (event == "SetBarMaxValue") ProgressBar1->Max(args[0].ToLong());
        else if (event == "SetBarMinValue") ProgressBar1->Min(args[0].ToLong());
        else if (event == "SetBarValue") ProgressBar1->Value(args[0].ToLong());
        else if (event == "SetBarValueWithMax") ProgressBar1->Value(ProgressBar1->Max());
        else if (event == "SetMsg") lblMsg->Caption(msgHead_ + args[0].ToString());
        else if (event == "SetMsgHead") msgHead_ = args[0].ToString();
        else if (event == "Unload") {
            ProgressBar1->Value(ProgressBar1->Max());
            ui::DoEvents();
            com::Ptr<frmProgBar> keep(this);
            Form::Unload();
            return;
        }
        ui::DoEvents();
    }

    com::Ptr<clsPass> m_clsPass;
    int relaySink_ = 0;
    std::string msgHead_;
    bool activated_ = false;
};

Bar::Bar() = default;

Bar::~Bar() {
    if (m_clsPass) m_clsPass->Unadvise(relaySink_);
    if (m_frm && m_frm->IsLoaded()) m_frm->Unload();
}

ui::Form* Bar::Window() const { return m_frm.get(); }

clsPass& Bar::Relay() const {
    if (!m_clsPass) vb::Raise(vb::errObjectVariableNotSet, "Bar");
    return *m_clsPass;
}

void Bar::HideProgBar() { Relay().HideProgBar(); }
void Bar::SetBarMaxValue(int32_t Value) { Relay().SetBarMaxValue(Value); }
void Bar::SetBarMinValue(int32_t Value) { Relay().SetBarMinValue(Value); }
void Bar::SetBarValue(int32_t Value) { Relay().SetBarValue(Value); }
void Bar::SetBarValueWithMax() { Relay().SetBarValueWithMax(); }
void Bar::SetMsg(const std::string& Msg) { Relay().SetMsg(Msg); }
void Bar::SetMsgHead(const std::string& MsgHead) { Relay().SetMsgHead(MsgHead); }
void Bar::ShowProgBar() { Relay().ShowProgBar(); }

void Bar::ShowMsgNow(const std::string& Msg) {
    if (m_frm && m_frm->IsLoaded()) m_frm->ShowNow(Msg);
}

void Bar::Show() {
    com::Ptr<Bar> keep(this);
    if (m_clsPass) m_clsPass->Unadvise(relaySink_);
    m_clsPass = com::New<clsPass>();
    relaySink_ = m_clsPass->Advise([this](std::string_view event, Args&) {
        if (event == "Active") RaiseEvent("Active");
    });
    m_frm = com::New<frmProgBar>();
    m_frm->Attach(m_clsPass);
    com::Ptr<frmProgBar> frm = m_frm;
    frm->Show(ui::vbModal);
    // The closed window's last events run before the owner goes on (and,
    // maybe, opens the next window).
    ui::DoEvents();
}

void Bar::Unload() {
    Relay().Unload();
    if (m_clsPass) m_clsPass->Unadvise(relaySink_);
    m_frm = nullptr;
    m_clsPass = nullptr;
    ui::DoEvents();
}

const com::Members* Bar::GetMembers() const {
    using com::Method;
    static const com::Members m = com::MakeMembers<Bar>({
        {"HideProgBar", Method, [](Bar& b, Args&) -> Variant { b.HideProgBar(); return {}; }},
        {"SetBarMaxValue", Method, [](Bar& b, Args& a) -> Variant { b.SetBarMaxValue(a[0].ToLong()); return {}; }},
        {"SetBarMinValue", Method, [](Bar& b, Args& a) -> Variant { b.SetBarMinValue(a[0].ToLong()); return {}; }},
        {"SetBarValue", Method, [](Bar& b, Args& a) -> Variant { b.SetBarValue(a[0].ToLong()); return {}; }},
        {"SetBarValueWithMax", Method, [](Bar& b, Args&) -> Variant { b.SetBarValueWithMax(); return {}; }},
        {"SetMsg", Method, [](Bar& b, Args& a) -> Variant { b.SetMsg(a[0].ToString()); return {}; }},
        {"SetMsgHead", Method, [](Bar& b, Args& a) -> Variant { b.SetMsgHead(a[0].ToString()); return {}; }},
        {"Show", Method, [](Bar& b, Args&) -> Variant { b.Show(); return {}; }},
        {"ShowProgBar", Method, [](Bar& b, Args&) -> Variant { b.ShowProgBar(); return {}; }},
        {"Unload", Method, [](Bar& b, Args&) -> Variant { b.Unload(); return {}; }},
    });
    return &m;
}

}  // namespace rpt
