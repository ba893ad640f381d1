// The backends beside the built-in headless one, as each platform offers them: UI modules loaded
// by name on Linux (platform/ui/UiModules.cpp), the system's windows on Windows
// (platform/ui/win32/Win32Ui.cpp). CurrentUi (platform/ui/CurrentUi.cpp) chooses among them.
#pragma once

#include <string>

#include "orlekin/UiBackend.h"

namespace orlekin {

// The backend called `name`, a checked word of [a-z0-9_-] other than "headless"; null, with the
// reason in `why`, when there is none or it cannot show anything here.
UiBackend* NamedUi(const std::string& name, std::string* why);

// The backend an empty setting chooses when it can show something here; null for headless.
UiBackend* DefaultUi();

}  // namespace orlekin
