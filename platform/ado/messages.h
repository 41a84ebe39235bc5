#pragma once
// The errors the data-access objects raise in common (internal), with the
// numbers and texts callers know them by. source names the raising class.
#include <string_view>

namespace ado::detail {

[[noreturn]] void RaiseClosed(const char* source);            // 3704
[[noreturn]] void RaiseOpen(const char* source);              // 3705
[[noreturn]] void RaiseItemNotFound(const char* source);      // 3265
[[noreturn]] void RaiseNoConnection(const char* source);      // 3709
[[noreturn]] void RaiseNoCurrentRecord(const char* source);   // 3021
[[noreturn]] void RaiseInvalidArgument(const char* source, std::string_view what);   // 3001

}  // namespace ado::detail
