#include <algorithm>
#include <string>

#include "orlekin/Settings.h"
#include "orlekin/UiBackend.h"
#include "platform/ui/PlatformUi.h"
#include "platform/ui/headless/HeadlessUi.h"

namespace orlekin {
namespace {

bool IsBackendName(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

}  // namespace

UiBackend& CurrentUi() {
  const std::string name = GetSetting(Setting::UI);
  if (name.empty()) {
    UiBackend* backend = DefaultUi();
    return backend ? *backend : HeadlessBackend();
  }
  if (!IsBackendName(name)) RefuseSetting(Setting::UI);
  if (name == "headless") return HeadlessBackend();
  std::string why;
  if (UiBackend* backend = NamedUi(name, &why)) return *backend;
  RefuseSetting(Setting::UI, why);
}

}  // namespace orlekin
