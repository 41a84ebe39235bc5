#pragma once
// The dialogs' pictures, drawn here: the look-up buttons' magnifier, the
// seven chart samples of the wizard and the plan list's two icons.
#include "platform/ui/picture.h"

namespace viewer {

ui::PicturePtr LookUpPicture();
// Chart type 0 to 6: pie, 3-D pie, bars, 3-D bars, lines, stacked, 3-D stacked.
ui::PicturePtr ChartSample(int type);
// "CrossTab" (a grid) or "Sql" (a sheet of lines).
ui::PicturePtr PlanIcon(bool crossTab);

}  // namespace viewer
