#pragma once
// The console page ("frmMainConsole") as the main window meets it: its MDI
// child that the load shows. One per process.
#include "platform/com/object.h"

namespace ui { class Form; }

namespace console {

// The page of the process, made on first use (again after it was
// unloaded). The first one hands the page the console's services.
com::Ptr<ui::Form> ConsolePage();
// The page shown again after a login follows the new session.
void ConsolePageFollowsLogin();

}  // namespace console
