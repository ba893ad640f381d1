#include "funcstorage/MachineInfo.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <vector>

#include "orlekin/VersionApi.h"

namespace orlekin {

// The host entry keeps the resolver's own order of addresses; getaddrinfo would re-sort them
// by destination address selection, so its first address is not the one the resolver lists first.
LocalHostEntry ResolveLocalHost() {
  char name[128] = {};
  if (gethostname(name, sizeof name - 1) != 0)
    throw std::runtime_error(std::string("cannot query the host name: ") + std::strerror(errno));
  hostent entry{};
  hostent* found = nullptr;
  int error = 0;
  std::vector<char> buffer(1024);
  int rc = 0;
  while ((rc = gethostbyname_r(name, &entry, buffer.data(), buffer.size(), &found, &error)) ==
         ERANGE)
    buffer.resize(buffer.size() * 2);
  if (rc != 0 || !found)
    throw std::runtime_error("cannot resolve the host name \"" + std::string(name) +
                             "\": " + hstrerror(error));
  if (found->h_addrtype != AF_INET || !found->h_addr_list[0])
    throw std::runtime_error("the host name \"" + std::string(name) + "\" has no IPv4 address");
  char address[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, found->h_addr_list[0], address, sizeof address);
  return {found->h_name ? found->h_name : name, address};
}

std::string FileVersionText(std::string ansiFileName) {
  const std::string none = "0.0.0.0";
  if (ansiFileName.size() > 255) ansiFileName.resize(255);
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeA(ansiFileName.c_str(), &handle);
  if (size == 0) return none;
  std::vector<unsigned char> data(size, 0);
  if (!GetFileVersionInfoA(ansiFileName.c_str(), handle, size, data.data())) return none;
  void* block = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(data.data(), "\\", &block, &length)) return none;
  const auto* info = static_cast<const VS_FIXEDFILEINFO*>(block);
  return std::to_string(info->dwFileVersionMS >> 16) + "." +
         std::to_string(info->dwFileVersionMS & 0xFFFF) + "." +
         std::to_string(info->dwFileVersionLS >> 16) + "." +
         std::to_string(info->dwFileVersionLS & 0xFFFF);
}

std::string TimeSerialText(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const auto sinceEpoch = duration_cast<milliseconds>(when.time_since_epoch());
  const std::time_t seconds =
      static_cast<std::time_t>(floor<std::chrono::seconds>(sinceEpoch).count());
  const int millis = static_cast<int>(sinceEpoch.count() - seconds * 1000LL);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[64];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d%03d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis);
  return text;
}

}  // namespace orlekin
