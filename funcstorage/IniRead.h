// One value of an INI file, read the way IniInfo reads it; shared by FuncStorage's IniInfo and
// GetSRF/GetSRM, and by DataCtl's RIniInfo and the connection settings.
#pragma once

#include <string>

namespace orlekin {

// The value of `key` in `section` of the INI file `file` (all 8-bit), up to its first NUL, or
// empty when the file, section or key is missing. `file` is used as given.
std::string ReadIniString(const std::string& file, const std::string& section,
                          const std::string& key);

}  // namespace orlekin
