#pragma once
// Rules that show, hide or re-caption tools of the main window's menus once
// they are built: by whether retail is enabled, whether the ledger and the
// stock ledger are united, whether the console runs at a branch, the
// application type and the closing states of the account set. They change
// only tools that exist; they add and remove nothing.
#include <string_view>

#include "console/menus.h"
#include "platform/vb/variant.h"

namespace console::Menus {

// Retail entries follow RetailEnalbed (the detail-list band's last group
// with it); the ledger tools of module MF_CW follow GLAndICUnite at the head
// office; application type 1 calls the layout tool "单据自定义". Missing
// bands or tools raise, except those of module MF_CW and of mnuStorehouse.
void ApplyMenuRules(ui::bars::ActiveBar& bar, const MenuState& state);

// Shows the menu bar's initialisation, function and report entries.
void EnableMenusByState(ui::bars::ActiveBar& bar);

// The last two tools of band mnuInit read "反" before their caption exactly
// while the initialisation (the last) or the stock initialisation (the one
// before it) is closed.
void SetInitMenuState(ui::bars::ActiveBar& bar, const com::Variant& systemProfile);

// The Boolean of the system profile's value (its GetSystemProfile with the
// category, key and default).
bool ProfileFlag(const com::Variant& systemProfile, std::string_view category, std::string_view key,
                 const vb::Variant& def);

}  // namespace console::Menus
