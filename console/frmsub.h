#pragma once
// frmSub: the MDI child window of the main window that hosts one
// sub-application control. The service object's ShowForm makes and loads
// it, sets its Tag (the form id), SystemName and G_helpFile, hides it and
// calls LoadSubApp, which adds the control by its ProgID, hands it the
// window's sub-application form object ThisForm and shows the window.
//
// While it lives the window is the bridge between its control and the main
// window: it tells the control of its life ("FirstShow", "Activate",
// "Deactivate", "QueryUnload"), mirrors what the control publishes on
// ThisForm (caption, icon, status text, toolbar) into itself and the main
// window, restores the sub-system id it was opened under when it is
// activated, and writes the audit log of the seven base-data windows.
//
// The main window is reached by its public members, late-bound:
// NotifyActiveForm(window), SetStatusString(text), SetToolBar(toolbar) and
// the Tag of its status bar sb. It reads ThisForm and G_helpFile of its
// active child the same way.
#include <string>

#include "console/subhost.h"
#include "platform/ui/form.h"

namespace ui {
class HostedControl;
namespace small { class Chameleon; }
}  // namespace ui

namespace console {

class frmSub : public ui::Form, public SubHostWindow {
public:
    frmSub();
    ~frmSub() override;

    // Public members, in the order of their slots.
    // The ProgID of the hosted control; "" before loading and after unloading.
    std::string SubAppObjectName;
    // The hosted control as its container sees it (Visible, SetFocus, Move,
    // Object); null before loading and after unloading.
    com::Ptr<ui::HostedControl> SubAppObject;
    const std::string& SystemName() const { return systemName_; }
    void SystemName(const std::string& name) override { systemName_ = name; }
    // The help topic of the hosted function ("::/凭证录入.htm").
    const std::string& G_helpFile() const { return helpFile_; }
    void G_helpFile(const std::string& topic) override { helpFile_ = topic; }
    // The sub-application form object; Nothing after unloading.
    com::Variant ThisForm;
    // Hosts the control of sProgID and shows the window; False when the
    // window has been unloaded instead (an error has been shown).
    bool LoadSubApp(const std::string& sProgID, const std::string& Caption, bool bRefresh,
                    const com::Variant& oEventListener) override;

    ui::Form& HostForm() override { return *this; }
    // The hosted control's own object, or Nothing.
    com::Variant HostedObject() override;

    com::Ptr<ui::small::Chameleon> cmlVELD;

    static const com::Members* SubMembers();

protected:
    const com::Members* GetMembers() const override;

private:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Deactivate() override;
    void Form_KeyDown(int& KeyCode, int& Shift) override;
    void Form_Resize() override;
    void Form_QueryUnload(int& Cancel, int& UnloadMode) override;
    void Form_Unload(int& Cancel) override;

    void ThisForm_PropertyChanged(const std::string& PropName);
    void ThisForm_ToolBarClick(const com::Variant& Tool);
    bool ListenerAcceptsShow();
    bool IsActiveChild() const;
    void NotifyControl(const std::string& message);
    void ReleaseThisForm();

    std::string systemName_;
    std::string helpFile_;
    std::string LoadSubID;
    bool PendingFirstShow = false;
    com::Variant Listener = com::Variant::Nothing();
    int thisFormSink_ = 0;
};

// Makes frmSub the window that the service object's ShowForm opens; the
// console calls it once at start-up.
void InstallSubHostWindow();

}  // namespace console
