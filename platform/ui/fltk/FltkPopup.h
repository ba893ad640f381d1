// The FLTK view of the code search popup: a borderless modal window drawn from the model's
// face, forwarding keys (as virtual-key codes), mouse and window moves to the model.
#pragma once

#include "orlekin/UiBackend.h"

namespace orlekin {

// Shows the popup on the calling thread until the model is closed, transient for the X window
// `ownerWindow` (0 for none) so that the window manager keeps it above the application's
// window. FLTK's display must be open.
void RunFltkPopup(PopupModel& popup, unsigned long ownerWindow);

}  // namespace orlekin
