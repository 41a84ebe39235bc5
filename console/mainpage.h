#pragma once
// The pages the main window shows as its MDI children: the console page
// ("frmMainConsole"), which the load shows, and the work-table page
// ("frmWorkTable"), which ShowPlat shows. One of each per process.
#include "platform/com/object.h"

namespace ui { class Form; }

namespace console {

// The page of the process, made on first use (again after it was unloaded).
com::Ptr<ui::Form> ConsolePage();
com::Ptr<ui::Form> WorkTablePage();

}  // namespace console
