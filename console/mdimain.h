#pragma once
// The console's main window MDIMain: the MDI frame that the start-up shows
// once the user has logged in. The process lives in its message loop until it
// is unloaded.
#include "platform/ui/mdi.h"

namespace console {

class MDIMain : public ui::MDIForm {
public:
    MDIMain();

private:
    void MDIForm_Load() override;
};

// Creates the main window and shows it modeless (the start-up's last step).
void ShowMDIMain();
// The main window while it is loaded, else nullptr.
ui::MDIForm* MainWindow();

}  // namespace console
