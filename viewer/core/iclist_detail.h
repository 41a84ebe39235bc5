// ICList's readings of the Variants a report hands over, shared by its
// source files.
#pragma once

#include <string>
#include <string_view>

#include "platform/vb/variant.h"
#include "platform/vb/convert.h"

namespace viewer::detail {

inline double ValOf(std::string_view s) { return vb::Val(s); }

inline std::string Text(const vb::Variant& v) {
    if (v.IsNull() || v.IsEmpty()) return {};
    return v.ToString();
}

// A cell's number as Val reads its text; a whole number without making the text.
inline double Number(const vb::Variant& v) {
    switch (v.Type()) {
    case vb::vbInteger: case vb::vbLong: case vb::vbByte: return double(v.RawLong());
    default: return ValOf(Text(v));
    }
}

}  // namespace viewer::detail
