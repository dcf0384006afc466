#pragma once

namespace platform {

// Presents the boxes of boxes.h as modal Qt message boxes and the beep as
// the system's beep. Called once by each program's main block.
void InstallWidgetBoxes();

}  // namespace platform
