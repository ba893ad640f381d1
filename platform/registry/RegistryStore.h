// The registry's content as a value: keys by full path (compared without regard to ASCII case)
// with their values, read from and written to REGEDIT4 text.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "orlekin/RegistryApi.h"

namespace orlekin {

struct CaseInsensitiveLess {
  bool operator()(std::string_view a, std::string_view b) const;
};
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

struct RegistryValue {
  std::string name;  // empty: the key's default value
  DWORD type = 0;
  std::string data;  // REG_SZ without its terminating NUL; other types as raw bytes
};

struct RegistryKey {
  std::string path;  // full path as first created, e.g. HKEY_LOCAL_MACHINE\Software\Classes
  std::vector<RegistryValue> values;

  RegistryValue* Find(std::string_view name);
};

class RegistryStore {
 public:
  // Parses REGEDIT4 text; throws std::runtime_error on a malformed line.
  static RegistryStore Parse(std::string_view text);
  std::string Serialize() const;

  RegistryKey* Find(std::string_view path);
  // Creates the key and every missing parent; returns true when the key itself was new.
  bool Create(std::string_view path);
  bool HasSubkeys(std::string_view path) const;
  // Removes the key and everything below it.
  void RemoveTree(std::string_view path);
  // Removes everything below the key, and its values, keeping the key.
  void ClearBelow(std::string_view path);

 private:
  std::map<std::string, RegistryKey, CaseInsensitiveLess> keys_;
};

}  // namespace orlekin
