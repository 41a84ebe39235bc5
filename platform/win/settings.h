#pragma once
// VB's per-user settings: text values by application, section and key, kept
// in the registry under HKEY_CURRENT_USER\Software\VB and VBA Program
// Settings\<application>\<section>, where VB kept them.
#include <string>
#include <string_view>

#include "platform/vb/variant.h"

namespace win {

// The key below HKEY_CURRENT_USER that holds one application's sections.
std::string SettingsKey(std::string_view app);

// SaveSetting: raises 5 when the application, section or key is empty.
void SaveSetting(std::string_view app, std::string_view section, std::string_view key,
                 std::string_view setting);
// GetSetting: the saved text, or the default when none is saved.
std::string GetSetting(std::string_view app, std::string_view section, std::string_view key,
                       std::string_view def = "");
// DeleteSetting: removes the key, or with no key the whole section; raises 5
// when there is nothing of that name to remove.
void DeleteSetting(std::string_view app, std::string_view section);
void DeleteSetting(std::string_view app, std::string_view section, std::string_view key);
// GetAllSettings: a two-dimensional array (0 to n - 1, 0 to 1) of the
// section's keys and values in the order they were first saved; Empty when
// the section holds none.
vb::Variant GetAllSettings(std::string_view app, std::string_view section);

}  // namespace win
