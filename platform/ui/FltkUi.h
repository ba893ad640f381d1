// The FLTK backend: real modal windows on the X display named by DISPLAY.
#pragma once

#include "orlekin/UiBackend.h"

namespace orlekin {

// The process's FLTK backend; opens the display on first use. The caller has checked that the
// display opens (FLTK ends the process when it does not).
UiBackend& FltkBackend();

}  // namespace orlekin
