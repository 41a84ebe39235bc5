#pragma once
// The foundation library's small helpers: the registry helper, the
// value-or-default helper and the template formatter.
#include <string>
#include <string_view>
#include <vector>

#include "platform/vb/variant.h"

namespace trellis {

using vb::Variant;

// Writes a value at a full key path ("HKEY_LOCAL_MACHINE\SOFTWARE\...\ZQESC"):
// whole numbers as REG_DWORD, everything else as text (REG_SZ). An unknown
// root raises 5 naming the path.
void RegWriteValue(std::string_view keyPath, std::string_view name, const Variant& value);
// Reads a value at a full key path; def when the key or value is missing.
Variant RegReadValue(std::string_view keyPath, std::string_view name, const Variant& def = Variant());

// Per-user settings by application, section and key: VB's own per-user
// settings (platform/win/settings.h), so either side reads what the other saved.
void SaveSetting(std::string_view app, std::string_view section, std::string_view key, const Variant& value);
std::string GetSetting(std::string_view app, std::string_view section, std::string_view key,
                       std::string_view def = "");

// The value, or def when it is Null, Empty or an omitted argument.
Variant ValueOrDefault(const Variant& value, const Variant& def);

// Fills "%1", "%2", ... of a template with the values (the first value is
// %1); a number outside the values stays as written.
std::string FormatTemplate(std::string_view tpl, const std::vector<Variant>& values);

}  // namespace trellis
