// The FLTK view of the code search popup: a borderless modal window drawn from the model's
// face, forwarding keys (as virtual-key codes), mouse and window moves to the model.
#pragma once

#include "orlekin/UiBackend.h"

namespace orlekin {

// Shows the popup on the calling thread until the model is closed. FLTK's display must be open.
void RunFltkPopup(PopupModel& popup);

}  // namespace orlekin
