#pragma once
// What the work table asks of the console around it: the function runner
// that an item click hands the clicked item to, the process flag that lets
// the main window close without its exit question, and the environment's
// AppName. The console fills it in when it starts; the main window's own
// members (SetToolBar, SetModuleAndPeriod, RefreshSystem) are reached through
// the MDI frame by name.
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
    // The environment value AppName; when left empty, the environment
    // dictionary that the console publishes is read.
    std::function<std::string()> appName;
};

void SetWorkTableHost(WorkTableHost host);
const WorkTableHost& GetWorkTableHost();

}  // namespace console::worktable
