// Every setting of Orlekin in one place: the environment variable that overrides it and the
// built-in default. The README's settings table is written from this list.
#pragma once

#include <string>

#include "orlekin/Export.h"

// X(Id, environment variable, default value)
#define ORLEKIN_SETTINGS(X)                                                          \
  X(HostDir, "ORLEKIN_HOST_DIR", "")                                                 \
  X(RegistryDir, "ORLEKIN_REGISTRY_DIR", "/var/lib/orlekin/registry")                \
  X(ProfileDir, "ORLEKIN_PROFILE_DIR", "")                                           \
  X(CodePage, "ORLEKIN_CODEPAGE", "936")                                             \
  X(DefaultPassWord, "ORLEKIN_DEFAULT_PASSWORD", "orlekin")                          \
  X(CredentialXorKey, "ORLEKIN_CREDENTIAL_XOR_KEY", "0x5A")                          \
  X(EncrypKeyText, "ORLEKIN_ENCRYP_KEY_TEXT", "Q7m#Rt2wKx9")                         \
  X(UI, "ORLEKIN_UI", "")                                                            \
  X(HelpViewer, "ORLEKIN_HELP_VIEWER", "xdg-open")

namespace orlekin {

enum class Setting {
#define ORLEKIN_SETTING_ID(id, env, def) id,
  ORLEKIN_SETTINGS(ORLEKIN_SETTING_ID)
#undef ORLEKIN_SETTING_ID
};

// The setting's current value: the environment variable when it is set (even to an empty
// text), otherwise the built-in default. Read on every call, so tests may change it.
ORLRT_API std::string GetSetting(Setting id);
ORLRT_API const char* SettingName(Setting id);
ORLRT_API const char* SettingDefault(Setting id);

// The setting DefaultPassWord as wide text: exactly seven characters of UTF-8. Throws
// std::runtime_error naming the setting for any other value.
ORLRT_API std::u16string DefaultPassWord();

}  // namespace orlekin
