#include <X11/Xlib.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "orlekin/Settings.h"
#include "orlekin/UiBackend.h"
#include "platform/ui/FltkUi.h"

namespace orlekin {
namespace {

// FLTK ends the process when its display does not open, so try it with Xlib first. The result
// is kept for the DISPLAY value it was found for.
bool DisplayOpens() {
  static std::string checkedDisplay;
  static bool opens = false;
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  if (checkedDisplay != display) {
    checkedDisplay = display;
    Display* connection = XOpenDisplay(display);
    opens = connection != nullptr;
    if (connection) XCloseDisplay(connection);
  }
  return opens;
}

}  // namespace

UiBackend& CurrentUi() {
  const std::string choice = GetSetting(Setting::UI);
  if (choice == "headless") return HeadlessBackend();
  if (choice == "fltk") {
    if (!DisplayOpens()) {
      throw std::runtime_error(std::string(SettingName(Setting::UI)) +
                               "=fltk, but no X display opens (DISPLAY)");
    }
    return FltkBackend();
  }
  if (choice.empty()) return DisplayOpens() ? FltkBackend() : HeadlessBackend();
  RefuseSetting(Setting::UI);
}

}  // namespace orlekin
