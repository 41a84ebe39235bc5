#pragma once
// The pictures the work table draws itself.
#include "platform/ui/picture.h"

namespace console::worktable {

// The background of the panel frame: a light wash from white at the top to
// a pale blue-grey at the bottom, with two soft bands across it.
ui::PicturePtr WorkTableBackPicture();

}  // namespace console::worktable
