#pragma once
// The about component's bitmap resources: the picture buttons "CLOSE", "SYS"
// and "WEB" in states 1 (normal), 2 (pointer over it) and 3 (pressed), for the
// design language ("_CHS"), 79 x 21 pixels each.
#include <string>

#include "platform/ui/picture.h"

namespace about {

// A new picture of the named resource (letter case ignored), or nullptr when
// the component carries none of that name.
ui::PicturePtr LoadResPicture(const std::string& name);

}  // namespace about
