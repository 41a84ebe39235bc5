// The main window's menus: the designed bands are completed from the
// account set's function tables, and the names and IDs of every tool the
// main window owns are recorded, so that the dispatcher and the merging of
// child toolbars can tell them from the tools a child window brings.
//
// The builders that fill the bands from the function tables, and the rules
// by edition and closing state, are added here with their own change; until
// then the window carries its designed menus only, and LoadMenus records
// those.
#include "console/mdimain.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/bars/activebar.h"

namespace console {

void MDIMain::LoadMenus() {
    m_dctBandTools = trellis::Dictionary::New();
    m_dctToolIDs = trellis::Dictionary::New();
    LoadBaseDataMenu();
    for (const auto& band : Bar->GetBands()->items()) {
        auto names = trellis::Dictionary::New();
        m_dctBandTools->Set(band->Name(), com::Variant(names));
        for (const auto& tool : band->GetTools()->items()) {
            names->Set(tool->Name(), tool->Name());
            m_dctToolIDs->Set(std::to_string(tool->ID()), tool->Name());
        }
    }
}

// Builds the menus of the function tables (base data, system, modules,
// reports); see the note at the top.
void MDIMain::LoadBaseDataMenu() {}

// Shows, hides and names the tools that depend on the edition and the
// account set; see the note at the top.
void MDIMain::ApplyMenuRules() {}

// The captions of the initialisation band's last two tools follow the
// closing state; see the note at the top.
void MDIMain::SetInitMenuState() {}

void MDIMain::EnableMenusByState() {
    ui::bars::Tools* menu = Bar->GetBands()->Item("Menu")->GetTools();
    for (const char* name : {"mnuInit", "mnuFunction", "mnuReport"}) menu->Item(name)->Visible(true);
}

}  // namespace console
