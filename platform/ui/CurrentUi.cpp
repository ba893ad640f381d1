#include <dlfcn.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "orlekin/Settings.h"
#include "orlekin/UiBackend.h"
#include "platform/ui/FltkUi.h"

namespace orlekin {
namespace {

constexpr char kFltkModule[] = "liborlekinrt-fltk.so";

// The FLTK backend's module, beside this runtime, loaded once on first use; null when it does
// not load (a machine without X libraries), with the reason in `why`.
using BackendEntry = UiBackend* (*)();
BackendEntry FltkEntry(std::string* why) {
  static std::string failure;
  static BackendEntry entry = [] {
    Dl_info self{};
    std::string path = kFltkModule;
    if (dladdr(reinterpret_cast<void*>(&CurrentUi), &self) && self.dli_fname) {
      const std::string runtime = self.dli_fname;
      const size_t slash = runtime.rfind('/');
      if (slash != std::string::npos) path = runtime.substr(0, slash + 1) + kFltkModule;
    }
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      failure = dlerror();
      return BackendEntry{};
    }
    auto found = reinterpret_cast<BackendEntry>(dlsym(module, ORLEKIN_FLTK_BACKEND_ENTRY));
    if (!found) failure = path + " has no " ORLEKIN_FLTK_BACKEND_ENTRY;
    return found;
  }();
  if (why) *why = failure;
  return entry;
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
