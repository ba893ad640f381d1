#include "orlekin/Settings.h"

#include <cstdlib>
#include <stdexcept>

#include "orlekin/TextApi.h"

namespace orlekin {
namespace {

struct SettingRow {
  const char* env;
  const char* def;
  const char* accepts;
  bool secret;
};

constexpr SettingRow kSettings[] = {
#define ORLEKIN_SETTING_ROW(id, env, def, accepts, secret) {env, def, accepts, secret},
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
const char* SettingAccepts(Setting id) { return Row(id).accepts; }

void RefuseSetting(Setting id) { RefuseSetting(id, std::string("it takes ") + Row(id).accepts); }

void RefuseSetting(Setting id, const std::string& why) {
  const SettingRow& row = Row(id);
  std::string what = std::string("setting ") + row.env;
  what += row.secret ? " (its value is not shown)" : "=\"" + GetSetting(id) + "\"";
  throw std::runtime_error(what + " is not usable: " + why);
}

std::u16string DefaultPassWord() {
  constexpr size_t kLength = 7;
  const std::string value = GetSetting(Setting::DefaultPassWord);
  const std::u16string wide = FromAnsi(value, CP_UTF8);
  // A character beyond the 16-bit range takes two units, the second a low surrogate.
  size_t characters = 0;
  for (char16_t unit : wide) characters += unit < 0xDC00 || unit > 0xDFFF;
  // Text that is not UTF-8 does not convert back unchanged.
  if (characters != kLength || ToAnsi(wide, CP_UTF8) != value) RefuseSetting(Setting::DefaultPassWord);
  return wide;
}

}  // namespace orlekin
