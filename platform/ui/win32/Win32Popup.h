// The Win32 view of the code search popup: a borderless topmost window drawn from the model's
// face, forwarding its window messages (keys as they come, mouse, moves) to the model.
#pragma once

#include <windows.h>

#include <string>

#include "orlekin/UiBackend.h"

namespace orlekin {

// Shows the popup modally on the calling thread until the model is closed, owned by `owner`
// (null for none); the thread's other windows are disabled meanwhile. Throws
// std::runtime_error when the window cannot be made.
void RunWin32Popup(PopupModel& popup, HWND owner);

// Width in pixels of 8-bit text in the list's font.
int Win32PopupTextWidth(const std::string& text);

}  // namespace orlekin
