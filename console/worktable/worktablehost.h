#pragma once
// What the work table asks of the console around it: the function runner
// that an item click hands the clicked item to, the process flag that lets
// the main window close without its exit question, and the environment's
// AppName. A part left empty is the console's own (CallFunc's RunFuncItem
// and RunTableItem, TEVPublic's AppName; without a NoExitQuestion setter the
// main window asks its question). The main window's members (SetToolBar,
// SetModuleAndPeriod, RefreshSystem) are reached through the MDI frame by name.
#include <functional>
#include <string>

namespace ui::frame { class ViewItem; }

namespace console::worktable {

struct WorkTableHost {
    // RunFuncItem of the function runner: runs the item's FunctionItem.
    std::function<void(ui::frame::ViewItem& item)> runFuncItem;
    // RunTableItem of the function runner: True when it handled the item
    // (class parameters with "/").
    std::function<bool(ui::frame::ViewItem& item)> runTableItem;
    // Sets the main window's NoExitQuestion flag.
    std::function<void(bool value)> setNoExitQuestion;
    // The environment value AppName.
    std::function<std::string()> appName;
};

void SetWorkTableHost(WorkTableHost host);
const WorkTableHost& GetWorkTableHost();

}  // namespace console::worktable
