#include <unistd.h>

#include <climits>
#include <string>

#include "orlekin/Files.h"
#include "orlekin/UiBackend.h"

namespace orlekin {

std::string ApplicationTitle() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  if (n <= 0) return {};
  std::string name(path, static_cast<size_t>(n));
  name.erase(0, name.rfind('/') + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return AnsiFromOsPath(name);
}

}  // namespace orlekin
