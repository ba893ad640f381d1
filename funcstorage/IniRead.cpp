#include "funcstorage/IniRead.h"

#include "orlekin/ProfileApi.h"

namespace orlekin {

std::string ReadIniString(const std::string& file, const std::string& section,
                          const std::string& key) {
  std::string buffer(256, '\0');
  for (;;) {
    DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer.data(),
                                       static_cast<DWORD>(buffer.size()), file.c_str());
    // A value that filled the buffer may have been cut: read again with more room.
    if (n + 1 < buffer.size()) return buffer.c_str();
    buffer.assign(buffer.size() * 4, '\0');
  }
}

}  // namespace orlekin
