#pragma once
// The modal progress window inside whose activation a report runs.
//
// The owner keeps a Bar, listens to its "Active" event and calls Show; the
// window opens modally and, once active, raises Active, in whose handler the
// owner does the whole work, reporting through the Bar's members, and ends
// with Unload. Show then returns. Each Show opens a new window and raises
// Active once, however often the window is activated again. Every progress
// update lets pending window events run, so the program repaints while the
// work holds the thread.
#include <cstdint>
#include <string>

#include "platform/com/object.h"

namespace ui { class Form; }

namespace rpt {

class frmProgBar;
class clsPass;

class Bar : public com::Object {
    COM_DECLARE_MEMBERS(Bar)
public:
    Bar();
    ~Bar() override;

    // Every member but Show raises 91 while no window is up.
    void HideProgBar();
    void SetBarMaxValue(int32_t Value);
    void SetBarMinValue(int32_t Value);
    void SetBarValue(int32_t Value);
    void SetBarValueWithMax();
    void SetMsg(const std::string& Msg);
    // The head put before every later message.
    void SetMsgHead(const std::string& MsgHead);
    // Shows a message at once, after the head, without letting other events
    // run: for work that cannot let them (a read inside the data layer).
    // Nothing when no window is up.
    void ShowMsgNow(const std::string& Msg);
    // Opens a new window modally; returns when it has been unloaded.
    void Show();
    void ShowProgBar();
    // Closes the window and releases it.
    void Unload();

    // The window while it is up (null when idle); for tests and owners that look.
    ui::Form* Window() const;

private:
    clsPass& Relay() const;
    com::Ptr<frmProgBar> m_frm;
    com::Ptr<clsPass> m_clsPass;
    int relaySink_ = 0;
};

}  // namespace rpt
