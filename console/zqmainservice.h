#pragma once
// ZQMainService: the console's service object. Business components get it
// with every call and find it as the shared property "ZQMainApp"; through it
// they run further functions, open their windows as hosted sub-applications
// of the main window, refresh the console and reach its menu bar, status
// bar, client cache and timer service. Other programs create it by its
// ProgID to enter the console.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/com/object.h"

namespace trellis { class Dictionary; }
namespace ui { class Form; }

namespace console {

class ZQMainService : public com::Object {
    COM_DECLARE_MEMBERS(ZQMainService)
public:
    // Runs a business component: creates it, requires IBizConsole, sets the
    // sub-system id, lets it alert once per sub-system and calls CallFunc
    // with the call dictionary and this object. Errors are shown, not raised.
    void DoCallFunc(const std::string& sProgID, com::Variant& dct);
    // Starts the console with the caller's login values when it has not
    // started; otherwise brings its main window forward, refusing a caller
    // of another account set (&H80040263).
    void EnterZQApp(const com::Variant& dictLoginInfo);
    // The hosted object of the loaded sub-application window whose Tag is
    // FormName, or Nothing.
    com::Variant ExistsSubControl(const std::string& FormName, bool bActivateForm = false);
    void Refresh(bool bReLogin = false);
    // Opens the control in a new sub-application window (or, with bGlobal,
    // the open one of that form id); the hosted object, or Nothing.
    com::Variant ShowForm(const std::string& SystemName, const std::string& sCtrlProgID, std::string sFormID = "",
                          bool bGlobal = false, const std::string& sTitle = "", bool bRefresh = false,
                          const com::Variant& oEvnt = com::Variant::Nothing());
    com::Variant ActiveBar();
    com::Variant Cache();
    com::Variant StatusBar();
    com::Variant TimerService();

    // The help topic of the latest DoCallFunc, for the next ShowForm.
    const std::string& HelpTitle() const { return helpTitle_; }

private:
    void ActivateSubForm(ui::Form& window);
    ui::Form* FindSubForm(const std::string& formID);
    bool HasAlerted(const std::string& subSystemID);
    void MarkAlerted(const std::string& subSystemID);

    std::string helpTitle_;
};

// The error of a caller that belongs to another account set.
inline constexpr int32_t kErrOtherAcctSet = int32_t(0x80040263u);

// The console's timer service and its timer, once TimerService was read;
// the main window stops the timer at unload.
com::Variant TimerServiceObject();
int32_t TimerServiceID();
void ReleaseTimerService();

}  // namespace console
