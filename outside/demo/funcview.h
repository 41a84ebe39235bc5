#pragma once
// The demo business function's window content: the hosted control that the
// console's sub-application window shows. It lists the call values the
// function was opened with, publishes its caption, status text and menus
// on the window's form object, and takes part in closing (it may ask first).
#include <string>
#include <vector>

#include "platform/com/object.h"
#include "platform/ui/host.h"

class QLabel;
class QTableWidget;
class QCheckBox;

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
    // A message of the host window: "FirstShow", "Activate", "Deactivate",
    // "QueryUnload" (with Cancel, set to 1 to keep the window open).
    void NotifyMessage(const std::string& message, vb::Variant* cancel);

    // Ask before the window closes.
    bool confirmClose = false;
    void SetConfirmClose(bool on);
    // The messages received, in order.
    std::vector<std::string> messages;

    QWidget* CreateHostWidget(QWidget* parent) override;

private:
    void Publish();
    void Fill();
    void ToolClicked(const vb::Variant& tool, vb::Variant& used);
    vb::Variant thisForm_, params_, toolBar_;
    int sink_ = 0;
    std::string title_ = "演示功能";
    QLabel* caption_ = nullptr;
    QTableWidget* table_ = nullptr;
    QCheckBox* confirm_ = nullptr;
};

}  // namespace outside::demo
