// The system's own text for an error code, for the messages of our exceptions.
#pragma once

#include <windows.h>

#include <string>

namespace orlekin {

// Without the line break and full stop the system ends it with; "error <code>" when the system
// has no text for it.
std::string SystemMessage(DWORD code);

}  // namespace orlekin
