#include <cstdlib>
#include <string>

#include "platform/sys/SideModule.h"
#include "platform/ui/PlatformUi.h"

namespace orlekin {

UiBackend* NamedUi(const std::string& name, std::string* why) {
  const auto entry = reinterpret_cast<OrlekinUiBackendEntry>(
      SideModuleEntry(name, ORLEKIN_UI_BACKEND_ENTRY, why));
  return entry ? entry(why) : nullptr;
}

// FLTK's windows when DISPLAY names a display that opens. Without DISPLAY its module, and the X
// libraries with it, are not even loaded.
UiBackend* DefaultUi() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return nullptr;
  std::string why;
  return NamedUi("fltk", &why);
}

}  // namespace orlekin
