// The FLTK module's one connection to the X display: opened here once, handed to FLTK (which
// would otherwise open a second one, and end the process when that fails), and guarded so that
// a display that goes away fails the call that was using it instead of ending the host. Xlib
// calls its I/O error handler when the connection breaks and ends the process once the handler
// returns; the handler here jumps out of the toolkit's loop to the innermost OnFltkDisplay,
// which fails with a clear message. From then on every call that needs the display fails the
// same way; the host goes on.
#pragma once

#include <functional>

namespace orlekin {

// Opens the display that DISPLAY names, once, and hands it to FLTK; false when it does not open.
bool OpenFltkDisplay();

bool FltkDisplayLost();
[[noreturn]] void ThrowFltkDisplayLost();

// Runs `work`, which talks to the display. A connection lost meanwhile ends `work` at once
// (frames between are left without unwinding: only the toolkit's, the views' and the windows,
// which can no longer be destroyed anyway) and throws std::runtime_error; so does a call after
// the loss. Calls nest: the innermost one fails first.
void OnFltkDisplay(const std::function<void()>& work);

}  // namespace orlekin
