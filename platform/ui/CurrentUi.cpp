#include <cstdlib>
#include <stdexcept>
#include <string>

#include "orlekin/Settings.h"
#include "orlekin/UiBackend.h"
#include "platform/sys/SideModule.h"
#include "platform/ui/FltkUi.h"

namespace orlekin {
namespace {

// The FLTK backend's entry, from its module; null when it does not load (a machine without X
// libraries), with the reason in `why`.
using BackendEntry = UiBackend* (*)();
BackendEntry FltkEntry(std::string* why) {
  return reinterpret_cast<BackendEntry>(SideModuleEntry("fltk", ORLEKIN_FLTK_BACKEND_ENTRY, why));
}

// The FLTK backend when its module loads and the display opens, else null.
UiBackend* FltkIfDisplay(std::string* why) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    if (why) *why = "no X display opens (DISPLAY)";
    return nullptr;
  }
  BackendEntry entry = FltkEntry(why);
  if (!entry) return nullptr;
  UiBackend* backend = entry();
  if (!backend && why) *why = "no X display opens (DISPLAY)";
  return backend;
}

}  // namespace

UiBackend& CurrentUi() {
  const std::string choice = GetSetting(Setting::UI);
  if (choice == "headless") return HeadlessBackend();
  if (choice == "fltk") {
    std::string why;
    if (UiBackend* backend = FltkIfDisplay(&why)) return *backend;
    throw std::runtime_error(std::string(SettingName(Setting::UI)) + "=fltk, but " + why);
  }
  if (choice.empty()) {
    UiBackend* backend = FltkIfDisplay(nullptr);
    return backend ? *backend : HeadlessBackend();
  }
  RefuseSetting(Setting::UI);
}

}  // namespace orlekin
