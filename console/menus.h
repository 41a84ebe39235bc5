#pragma once
// The main window's menus built from the account set's function tables: the
// base-data menu, the system band, the initialisation and function menus with
// one entry per business module, the detail-list and report bands, the retail,
// processing and rebate bands and the often-used reports. Every tool built
// here either opens a pop-up band or carries a MenuToolTag from which the
// dispatcher runs its function.
//
// Tool IDs are a fixed base plus a row value, and names follow the band:
//   base data, top level      separator 99999 + FMenuID,  tool 999999 + FMenuID, named FKey
//   base data, second level   separator 888888 + FMenuID, tool 777777 + FMenuID, named FKey
//   system band functions     tool 666666 + FDetailFuncID, "mnuSystem" & FIndex
//   end of the system band    separator 10000, tool "Quit" 10000000
//   module entries            tool 66666 + FModuleID, named the module's FName
//   AddFunctionTools          separator 555555 + FDetailFuncID, tool 444444 + FDetailFuncID
//   AddMenuTools (general)    separator 333333 + FDetailFuncID, tool 222222 + FDetailFuncID
//   AddMenuTools (detail list) separator 333 + FDetailFuncID,   tool 211 + FDetailFuncID
//   often-used reports        tool 111111 + n, "mnuReportCY_" & FKey
// The builders' tools are named after their band followed by FIndex; every
// separator is "miSeparator" with control type 5. IDs need not be unique.
//
// The builders work on the menu control, the account-set connection and the
// values below, which the main window takes from the environment dictionary
// and the system profile when it calls them.
#include <cstdint>

#include "platform/com/object.h"

namespace ado {
class Connection;
class Recordset;
}  // namespace ado
namespace trellis {
class Dictionary;
}
namespace ui::bars {
class ActiveBar;
class Band;
}  // namespace ui::bars

namespace console::Menus {

// What the builders and the menu rules read besides the function tables.
struct MenuState {
    int32_t appType = 2;          // the main window's copy of AppType, taken at load
    bool isBranch = false;        // ISBranch
    bool initClosed = false;      // InitClosed
    bool retailEnabled = false;   // RetailEnalbed
    bool glAndICUnite = false;    // GLAndICUnite
    // The system-profile object; its late-bound GetSystemProfile(category,
    // key, default) gives the closing states of the account set.
    com::Variant systemProfile;
};

// The values as the environment dictionary and the session's system profile
// hold them now, with the application type the main window took at load.
MenuState CurrentMenuState(int32_t appType);

// The main window's records of its own tools, replaced by LoadMenus.
struct MenuRegistries {
    // band name -> dictionary of the band's tool names (key and item alike)
    com::Ptr<trellis::Dictionary> bandTools;
    // tool ID in decimal -> tool name
    com::Ptr<trellis::Dictionary> toolIDs;
};

// The designed part of the menus that the builders complete: the menu bar
// band "Menu" with its eight entries, the report band's designed tools, the
// system band's designed tools, the pop-up bands the builders fill (empty)
// and the tool mnuReportOften that opens the often-used reports. Bands the
// bar already has are left as they are.
void DesignMenuBands(ui::bars::ActiveBar& bar);

// Builds every menu and then records the bar's tools: new registries, then
// LoadBaseDataMenu, then every band's tools by name and every tool's ID.
// Errors while recording reach the caller.
void LoadMenus(ui::bars::ActiveBar& bar, const com::Ptr<ado::Connection>& connection, const MenuState& state,
               MenuRegistries& registries);

// Builds the menus from the function tables and applies the menu rules.
// Handles its own errors: the first error ends the building, the tools built
// so far stay, and the error is shown with its place. Without a connection
// it builds nothing and shows nothing.
void LoadBaseDataMenu(ui::bars::ActiveBar& bar, const com::Ptr<ado::Connection>& connection,
                      const MenuState& state);

// One pop-up band per business module of t_MF_SubModule (module 5 fills the
// initialisation band), each with an entry on band mnuFunction, then the
// functions of module 9 and function 110 on band mnuFunction.
void LoadModuleMenus(ui::bars::ActiveBar& bar, ado::Connection& connection, const MenuState& state);

// The functions and reports of module 11 (retail), 12 (processing) or 13
// (rebates) on bands mnuFuncLS/mnuReportLS, mnuFuncJG/mnuReportJG or
// mnuFuncFL/mnuReportFL.
void LoadRetailMenus(ui::bars::ActiveBar& bar, ado::Connection& connection, int32_t moduleID,
                     const MenuState& state);

// The often-used report band mnuReportCY of a user, from t_OftenReport
// (created, with the old shared list copied to every user, when missing);
// records its tools in both registries. Ends silently on an error.
void LoadOftenReportMenu(ui::bars::ActiveBar& bar, const com::Ptr<ado::Connection>& connection, int16_t userID,
                         MenuRegistries& registries);

// Appends one tool per function row, from the record set's current row to
// its end. Functions 6001104 and 6001103 read "反" before their caption while
// the stock initialisation (IC/ICClosed) or the initialisation (GL/InitClosed)
// is closed.
void AddFunctionTools(ado::Recordset& rs, ui::bars::Band& band, const com::Variant& systemProfile);

// Appends one tool per report row, from the current row to the end. The
// detail-list form (band mnuReportView only) uses the ID bases 333 and 211.
enum class MenuToolsForm { General, DetailList };
void AddMenuTools(ado::Recordset& rs, ui::bars::Band& band, MenuToolsForm form = MenuToolsForm::General);

}  // namespace console::Menus
