#pragma once
// modReportPublic: value and property-string readers of the viewer.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/vb/variant.h"

namespace viewer::modReportPublic {

// The value, unless it is Null: then the default, or "" when none is given
// (a Missing default counts as none).
vb::Variant NullToValue(const vb::Variant& value, const vb::Variant& def = vb::Variant::Missing());

// Element `index` (from 0) of text split at every delimiter (case-sensitive);
// "" past the last element and for an empty text; a negative index raises 9.
std::string SplitItem(std::string_view text, std::string_view delimiter, int16_t index);

// The connection text between the first "{" and the next "}" (part 0), or
// the value of the first or second item after the first "};" (parts 1 and 2;
// part 2 is the user id of the stored layouts). Any other part: "".
std::string GetConnectPart(std::string_view text, int16_t part);

// The trimmed text after the first case-sensitive `key=` up to the next ";"
// (or the end); "" when not found. The key need not start an item.
std::string GetKeyValue(std::string_view text, std::string_view key);

}  // namespace viewer::modReportPublic
