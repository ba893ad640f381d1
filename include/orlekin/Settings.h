// Every setting of Orlekin in one place: the environment variable that overrides it and the
// built-in default. The README's settings table is written from this list.
#pragma once

#include <string>

#include "orlekin/Export.h"

// A UI backend's name is a plain word, so that the setting cannot reach a file outside the
// runtime's folder.
#ifdef _WIN32
#define ORLEKIN_UI_ACCEPTS "headless or win32"
#else
#define ORLEKIN_UI_ACCEPTS                                                                     \
  "headless, or the name of a UI module beside the runtime (liborlekinrt-<name>.so), such as " \
  "fltk: letters a-z, digits, '_' and '-'"
#endif

// X(Id, environment variable, default value, what it accepts, whether its value is a secret)
#define ORLEKIN_SETTINGS(X)                                                                     \
  X(HostDir, "ORLEKIN_HOST_DIR", "", "a directory (a trailing '/' is added)", false)            \
  X(RegistryDir, "ORLEKIN_REGISTRY_DIR", "/var/lib/orlekin/registry", "a directory", false)      \
  X(ProfileDir, "ORLEKIN_PROFILE_DIR", "", "a directory", false)                                \
  X(CodePage, "ORLEKIN_CODEPAGE", "936",                                                        \
    "a code page number that glibc iconv converts (936, 65001 for UTF-8, 1252, 28592, ...)",    \
    false)                                                                                      \
  X(DefaultPassWord, "ORLEKIN_DEFAULT_PASSWORD", "orlekin", "7 characters of UTF-8 text", true) \
  X(CredentialXorKey, "ORLEKIN_CREDENTIAL_XOR_KEY", "0x5A",                                     \
    "a byte, 0 to 255 decimal or 0x00 to 0xFF hex", true)                                       \
  X(EncrypKeyText, "ORLEKIN_ENCRYP_KEY_TEXT", "Q7m#Rt2wKx9", "11 printable ASCII characters",   \
    true)                                                                                       \
  X(UI, "ORLEKIN_UI", "", ORLEKIN_UI_ACCEPTS, false)                                            \
  X(HelpViewer, "ORLEKIN_HELP_VIEWER", "xdg-open", "a program, with arguments after blanks",    \
    false)                                                                                      \
  X(TestConnectionTimeout, "ORLEKIN_TEST_CONNECTION_TIMEOUT", "120",                            \
    "for tests only: a whole number of seconds from 1 to 120", false)

namespace orlekin {

enum class Setting {
#define ORLEKIN_SETTING_ID(id, env, def, accepts, secret) id,
  ORLEKIN_SETTINGS(ORLEKIN_SETTING_ID)
#undef ORLEKIN_SETTING_ID
};

// The setting's current value: the environment variable when it is set (even to an empty
// text), otherwise the built-in default. Read on every call, so tests may change it.
ORLRT_API std::string GetSetting(Setting id);
ORLRT_API const char* SettingName(Setting id);
ORLRT_API const char* SettingDefault(Setting id);
ORLRT_API const char* SettingAccepts(Setting id);

// Throws std::runtime_error naming the setting, its current value (unless it is a secret) and
// what it accepts: the failure of the call that needed a setting whose value is unusable.
[[noreturn]] ORLRT_API void RefuseSetting(Setting id);
// The same with the reason a well-formed value is still not usable here, in place of what the
// setting accepts.
[[noreturn]] ORLRT_API void RefuseSetting(Setting id, const std::string& why);

// The setting DefaultPassWord as wide text: exactly seven characters of UTF-8. Throws
// std::runtime_error naming the setting for any other value.
ORLRT_API std::u16string DefaultPassWord();

}  // namespace orlekin
