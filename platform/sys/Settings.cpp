#include "orlekin/Settings.h"

#include <cstdlib>

namespace orlekin {
namespace {

struct SettingRow {
  const char* env;
  const char* def;
};

constexpr SettingRow kSettings[] = {
#define ORLEKIN_SETTING_ROW(id, env, def) {env, def},
    ORLEKIN_SETTINGS(ORLEKIN_SETTING_ROW)
#undef ORLEKIN_SETTING_ROW
};

const SettingRow& Row(Setting id) { return kSettings[static_cast<int>(id)]; }

}  // namespace

std::string GetSetting(Setting id) {
  const char* v = std::getenv(Row(id).env);
  return v ? std::string(v) : std::string(Row(id).def);
}

const char* SettingName(Setting id) { return Row(id).env; }
const char* SettingDefault(Setting id) { return Row(id).def; }

}  // namespace orlekin
