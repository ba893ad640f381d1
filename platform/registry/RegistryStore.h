// The registry's content as a value: keys by full path (compared without regard to ASCII case)
// with their values, read from and written to REGEDIT4 text.
//
// The text: a first line "REGEDIT4"; then per key a line "[full\path]" followed by one line per
// value, `@=` for the default value or `"name"=`, then `"text"` (a REG_SZ of text without
// control characters followed by its one terminator, which the text leaves out), `dword:` and
// 1 to 8 hex digits, or `hex(type):` / `hex:` and comma-separated bytes, every byte of the value
// as it is. Inside quotes `\"` and `\\` stand for `"` and `\`. Every line ends with a line
// break, the last one included. A key line runs from its first "[" to its last "]", so brackets,
// quotes and "=" in names stand as they are; only a line break cannot, and a name holding CR or
// LF is refused (IsStorableName).
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orlekin/RegistryApi.h"
#include "platform/text/AsciiCase.h"

namespace orlekin {

// Whether a key name (one level of a path) or a value name can stand in the store's text.
bool IsStorableName(std::string_view name);

struct RegistryValue {
  std::string name;  // empty: the key's default value
  DWORD type = 0;
  std::string data;  // the bytes as set: a string with its NULs and terminator, if it has one

  friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

struct RegistryKey {
  std::string path;  // full path as first created, e.g. HKEY_LOCAL_MACHINE\Software\Classes
  std::vector<RegistryValue> values;

  RegistryValue* Find(std::string_view name);
  const RegistryValue* Find(std::string_view name) const;
  friend bool operator==(const RegistryKey&, const RegistryKey&) = default;
};

// The first line of a store text that could not be read, and why.
struct StoreDamage {
  size_t line = 0;
  std::string reason;
};

class RegistryStore {
 public:
  // Parses REGEDIT4 text. A malformed line does not end the parse: the first one is kept as the
  // store's damage, and the lines after it are read on, except the values that follow a damaged
  // key line (they would land in the wrong key) and a last line without its line break (it was
  // cut off). So every key and value the store holds is as written; what is missing from a
  // damaged store may have been lost.
  static RegistryStore Parse(std::string_view text);
  std::string Serialize() const;
  const std::optional<StoreDamage>& Damage() const { return damage_; }

  RegistryKey* Find(std::string_view path);
  const RegistryKey* Find(std::string_view path) const;
  // Creates the key and every missing parent; returns true when the key itself was new.
  bool Create(std::string_view path);
  bool HasSubkeys(std::string_view path) const;
  // Removes the key and everything below it.
  void RemoveTree(std::string_view path);
  // Removes everything below the key, and its values, keeping the key.
  void ClearBelow(std::string_view path);

  // Same keys (exact paths) with the same values in the same order.
  friend bool operator==(const RegistryStore& a, const RegistryStore& b) {
    return a.keys_ == b.keys_;
  }

 private:
  // Create's work: the key, and whether it is new.
  std::pair<RegistryKey*, bool> CreateKey(std::string_view path);

  std::map<std::string, RegistryKey, LessIgnoringCase> keys_;
  std::optional<StoreDamage> damage_;
};

}  // namespace orlekin
