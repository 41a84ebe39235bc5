#pragma once
// The sub-application host window as the service object uses it: an MDI
// child of the main window that hosts one business component's control.
// The window class (frmSub) implements this beside ui::Form; the service
// object creates windows through the installed maker and finds loaded ones
// among the process's forms.
#include <functional>
#include <string>

#include "platform/com/object.h"
#include "platform/ui/form.h"

namespace console {

class SubHostWindow {
public:
    virtual ~SubHostWindow() = default;
    virtual ui::Form& HostForm() = 0;
    virtual void SystemName(const std::string& name) = 0;
    virtual void G_helpFile(const std::string& topic) = 0;
    // Creates the control by ProgID and shows it in the window; False when
    // that failed (the window has shown why).
    virtual bool LoadSubApp(const std::string& sCtrlProgID, const std::string& sTitle, bool bRefresh,
                            const com::Variant& oEvnt) = 0;
    // The hosted control's own object.
    virtual com::Variant HostedObject() = 0;
};

// Makes a new, not yet loaded host window.
using SubHostMaker = std::function<com::Ptr<ui::Form>()>;
void SetSubHostMaker(SubHostMaker maker);
// A new host window; raises when no window class is installed.
com::Ptr<ui::Form> NewSubHostWindow();

// The host window of a form, or nullptr when the form is none.
inline SubHostWindow* AsSubHost(ui::Form* f) { return dynamic_cast<SubHostWindow*>(f); }

}  // namespace console
