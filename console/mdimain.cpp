#include "console/mdimain.h"

#include "console/tevpublic.h"

namespace console {

MDIMain::MDIMain() : MDIForm("MDIMain") {}

void MDIMain::MDIForm_Load() { Caption(TEVPublic::AppName()); }

void ShowMDIMain() {
    auto main = com::New<MDIMain>();
    main->Show(ui::vbModeless);
}

ui::MDIForm* MainWindow() {
    ui::MDIForm* f = ui::MDIForm::Instance();
    return f && f->IsLoaded() ? f : nullptr;
}

}  // namespace console
