// The FLTK view of a message box: draws the layout and turns clicks and keys into its answer.
#pragma once

#include <string>

#include "orlekin/UiBackend.h"

namespace orlekin {

// Shows the box modally on the calling thread until it is answered and returns the ID* chosen.
// Caption and text are UTF-8. With an owner (an X11 window id, 0 for none) the box is transient
// for it and above it. FLTK's display must be open.
int RunFltkMessageBox(const std::string& caption, const std::string& text,
                      const MessageBoxLayout& layout, unsigned long ownerWindow);

}  // namespace orlekin
