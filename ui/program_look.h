// The look of every window of the program, the same on every desktop: the Fusion style with
// the program's slider thumbs, buttons that are plainly down while pressed or checked, the
// button face of the skins, and the dialog font. The
// desktop's own colours stay as they are; only the program's windows change.
#pragma once

namespace velmor8::ui {

// Applies to the running QApplication; call it before any window exists.
void ApplyProgramLook();

}  // namespace velmor8::ui
