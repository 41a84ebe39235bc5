#pragma once
// Handle types shared by the Windows services.
#include <cstdint>

namespace win {

// A window handle: 0 is no window.
using HWND = intptr_t;

}  // namespace win
