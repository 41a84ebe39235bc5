#pragma once
// The console page ("frmMainConsole") as the main window meets it: its MDI
// child that the load shows. One per process.
#include "platform/com/object.h"

namespace ui { class Form; }

namespace console {

// The page of the process, made on first use (again after it was unloaded).
com::Ptr<ui::Form> ConsolePage();

// Connects the console page to the console's services: the function
// runner, the client cache, the keyword search window and the help windows.
void ConnectConsolePage();

}  // namespace console
