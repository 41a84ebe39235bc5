// The main window's menus: the designed bands completed from the account
// set's function tables (menus.h), the rules by edition and closing state
// (menurules.h), and the records of the tools the main window owns, so that
// the dispatcher and the merging of child toolbars can tell them from the
// tools a child window brings.
#include "console/mdimain.h"
#include "console/menurules.h"
#include "console/menus.h"
#include "console/publics.h"
#include "platform/ado/ado.h"
#include "platform/trellis/dictionary.h"

namespace console {

void MDIMain::LoadMenus() {
    Menus::MenuRegistries registries;
    Menus::LoadMenus(*Bar, CurrentConnection(), Menus::CurrentMenuState(m_lAppType), registries);
    m_dctBandTools = registries.bandTools;
    m_dctToolIDs = registries.toolIDs;
}

void MDIMain::ApplyMenuRules() { Menus::ApplyMenuRules(*Bar, Menus::CurrentMenuState(m_lAppType)); }

void MDIMain::EnableMenusByState() { Menus::EnableMenusByState(*Bar); }

void MDIMain::SetInitMenuState() { Menus::SetInitMenuState(*Bar, SysObjects::SystemProfile()); }

}  // namespace console
