#pragma once
// The stand-in business function's window content: the hosted control that
// the console's sub-application window shows. It tells the user, in words,
// which business function was opened and that this system does not include
// it; it publishes its caption and status text on the window's form object
// (no menus of its own, so the main window keeps its menus), and takes part
// in closing (it may ask first).
#include <string>
#include <vector>

#include "platform/com/object.h"
#include "platform/ui/host.h"

class QLabel;

namespace outside::demo {

class FuncView : public ui::Hostable {
    COM_DECLARE_MEMBERS(FuncView)
public:
    FuncView();
    ~FuncView() override;

    // Show(ThisForm [, props]): keeps the form object and publishes on it.
    bool Show(const vb::Variant& thisForm);
    // The function to show: the call dictionary of CallFunc.
    void OpenFunction(const vb::Variant& params);
    // What the window tells the user: the function and that this system
    // does not include it.
    std::string Notice() const;
    // A message of the host window: "FirstShow", "Activate", "Deactivate",
    // "QueryUnload" (with Cancel, set to 1 to keep the window open).
    void NotifyMessage(const std::string& message, vb::Variant* cancel);

    // Ask before the window closes.
    bool confirmClose = false;
    void SetConfirmClose(bool on) { confirmClose = on; }
    // The messages received, in order.
    std::vector<std::string> messages;

    QWidget* CreateHostWidget(QWidget* parent) override;

private:
    void Publish();
    void Fill();
    vb::Variant thisForm_, params_;
    std::string title_ = "业务功能";
    QLabel* caption_ = nullptr;
    QLabel* notice_ = nullptr;
};

}  // namespace outside::demo
