#include <string>

#include "orlekin/Files.h"
#include "orlekin/UiBackend.h"
#include "platform/sys/Directories.h"

namespace orlekin {

std::string ApplicationTitle() {
  std::string name = ProgramFile();
  if (name.empty()) return {};
  name.erase(0, name.rfind('/') + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return AnsiFromOsPath(name);
}

}  // namespace orlekin
