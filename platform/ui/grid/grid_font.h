#pragma once
// Setting a grid's Font, or the Font of a print header or footer slot, takes
// over another font object's properties (ours, or any object with Name,
// Size, Bold, Italic, Underline, Strikethrough and Charset); the target keeps
// a font of its own, so later changes to either stay apart.
#include "platform/com/object.h"

namespace ui::small {
class StdFont;
}

namespace ui::grid {

// Members the other object lacks are left alone; Nothing raises 91.
void CopyFont(small::StdFont& to, const com::Variant& from);

}  // namespace ui::grid
