#pragma once
// Window properties: named values kept on a window, here on the desktop
// window above all. The table is process-wide, so every component loaded into
// the process sees what another one published (the environment dictionary is
// published this way, named by the decimal process id).
//
// A property's value is a plain address-sized number, as on the original
// platform: the publisher stores an object's address and keeps its own
// reference; readers use the address without taking one.
#include <cstdint>
#include <string_view>

#include "platform/win/types.h"

namespace win {

// The desktop window: the one window every process has.
HWND GetDesktopWindow();

// SetProp: sets (or replaces) the property; false for a null window or an
// empty name. Names ignore letter case.
bool SetProp(HWND hwnd, std::string_view name, intptr_t value);
// GetProp: the property's value, 0 when it is not set.
intptr_t GetProp(HWND hwnd, std::string_view name);
// RemoveProp: removes the property and returns the value it held (0 when none).
intptr_t RemoveProp(HWND hwnd, std::string_view name);

}  // namespace win
