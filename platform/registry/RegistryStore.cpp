#include "platform/registry/RegistryStore.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace orlekin {
namespace {

constexpr std::string_view kHeader = "REGEDIT4";

bool IsBelow(std::string_view path, std::string_view parent) {
  return path.size() > parent.size() + 1 && path[parent.size()] == '\\' &&
         EqualsIgnoreCase(path.substr(0, parent.size()), parent);
}

// The store is parsed on most calls: its loops go by memchr rather than by character.
size_t FindQuoteOrBackslash(std::string_view s, size_t from) {
  const char* begin = s.data() + from;
  size_t rest = s.size() - from;
  auto* quote = static_cast<const char*>(std::memchr(begin, '"', rest));
  auto* slash = static_cast<const char*>(std::memchr(begin, '\\', quote ? quote - begin : rest));
  const char* first = slash ? slash : quote;
  return first ? static_cast<size_t>(first - s.data()) : std::string_view::npos;
}

void AppendQuoted(std::string& out, std::string_view s) {
  out.push_back('"');
  for (size_t start = 0;;) {
    size_t special = FindQuoteOrBackslash(s, start);
    if (special == std::string_view::npos) {
      out.append(s.data() + start, s.size() - start);
      break;
    }
    out.append(s.data() + start, special - start);
    out.push_back('\\');
    out.push_back(s[special]);
    start = special + 1;
  }
  out.push_back('"');
}

// A string is quoted text when it is text ended by one terminator; anything else, in hex.
bool NeedsHex(const RegistryValue& v) {
  if (v.type != REG_SZ) return v.type != REG_DWORD || v.data.size() != 4;
  if (v.data.empty() || v.data.back() != '\0') return true;
  const auto* p = reinterpret_cast<const unsigned char*>(v.data.data());
  for (const auto* end = p + v.data.size() - 1; p < end; ++p)
    if (*p < 0x20) return true;
  return false;
}

std::string HexBytes(std::string_view data) {
  std::string out;
  char buf[4];
  for (size_t i = 0; i < data.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(data[i]));
    if (i) out.push_back(',');
    out += buf;
  }
  return out;
}

// A line that cannot be read; the parse records it and goes on with the next line.
struct LineError {
  const char* reason;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 1 to 8 hex digits, nothing else.
DWORD ParseHexNumber(std::string_view s, const char* reason) {
  if (s.empty() || s.size() > 8) throw LineError{reason};
  DWORD v = 0;
  for (char c : s) {
    int d = HexDigit(c);
    if (d < 0) throw LineError{reason};
    v = v << 4 | static_cast<DWORD>(d);
  }
  return v;
}

// Bytes as two hex digits each, separated by commas (spaces around them are allowed).
std::string ParseHexBytes(std::string_view s) {
  std::string out;
  size_t i = 0;
  auto skipSpaces = [&] {
    while (i < s.size() && s[i] == ' ') ++i;
  };
  skipSpaces();
  while (i < s.size()) {
    int hi = i + 1 < s.size() ? HexDigit(s[i]) : -1;
    int lo = hi >= 0 ? HexDigit(s[i + 1]) : -1;
    if (lo < 0) throw LineError{"bytes that are not pairs of hex digits"};
    out.push_back(static_cast<char>(hi << 4 | lo));
    i += 2;
    skipSpaces();
    if (i == s.size()) break;
    if (s[i] != ',') throw LineError{"bytes that are not pairs of hex digits"};
    ++i;
    skipSpaces();
  }
  return out;
}

// Reads a quoted string starting at s[i] == '"'; advances i past the closing quote.
std::string Unquote(std::string_view s, size_t& i) {
  std::string out;
  for (++i;;) {
    size_t special = FindQuoteOrBackslash(s, i);
    if (special == std::string_view::npos || (special + 1 == s.size() && s[special] == '\\'))
      throw LineError{"a string without its closing quote"};
    out.append(s.data() + i, special - i);
    i = special + 1;
    if (s[special] == '"') return out;
    out.push_back(s[i++]);
  }
}

// Case-folded, for finding repeated value names.
size_t HashIgnoringCase(std::string_view s) {
  size_t h = 14695981039346656037u;
  for (const char *p = s.data(), *end = p + s.size(); p < end; ++p)
    h = (h ^ static_cast<unsigned char>(AsciiLower(*p))) * 1099511628211u;
  return h;
}

// A later value of a name already seen replaces the earlier one, in the earlier one's place.
void DropRepeatedNames(std::vector<RegistryValue>& values) {
  if (values.size() < 2) return;
  size_t mask = 1;
  while (mask < values.size() * 2) mask <<= 1;
  std::vector<size_t> slots(mask, SIZE_MAX);  // index of the first value of each name
  size_t* table = slots.data();
  --mask;
  bool repeated = false;
  std::vector<bool> dropped(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    for (size_t s = HashIgnoringCase(values[i].name) & mask;; s = (s + 1) & mask) {
      if (table[s] == SIZE_MAX) {
        table[s] = i;
        break;
      }
      if (EqualsIgnoreCase(values[table[s]].name, values[i].name)) {
        values[table[s]] = std::move(values[i]);
        dropped[i] = repeated = true;
        break;
      }
    }
  }
  if (!repeated) return;
  size_t kept = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    if (dropped[i]) continue;
    if (kept != i) values[kept] = std::move(values[i]);
    ++kept;
  }
  values.resize(kept);
}

void CheckKeyPath(std::string_view path) {
  for (size_t start = 0;;) {
    size_t cut = path.find('\\', start);
    std::string_view name = path.substr(start, cut == std::string_view::npos ? cut : cut - start);
    if (name.empty()) throw LineError{"a key path with an empty key name"};
    if (!IsStorableName(name)) throw LineError{"a key name with a line break"};
    if (cut == std::string_view::npos) return;
    start = cut + 1;
  }
}

RegistryValue ParseValueLine(std::string_view line) {
  RegistryValue value;
  size_t i = 0;
  if (line[0] == '@') i = 1;
  else if (line[0] == '"') value.name = Unquote(line, i);
  else throw LineError{"a line that is neither a key nor a value"};
  if (!IsStorableName(value.name)) throw LineError{"a value name with a line break"};
  if (i >= line.size() || line[i] != '=') throw LineError{"a value name without \"=\""};
  std::string_view rest = line.substr(i + 1);
  if (!rest.empty() && rest[0] == '"') {
    size_t j = 0;
    value.type = REG_SZ;
    value.data = Unquote(rest, j);
    value.data.push_back('\0');
    if (j != rest.size()) throw LineError{"text after the closing quote"};
  } else if (rest.substr(0, 6) == "dword:") {
    DWORD d = ParseHexNumber(rest.substr(6), "a dword that is not 1 to 8 hex digits");
    value.type = REG_DWORD;
    value.data.assign(reinterpret_cast<const char*>(&d), 4);
  } else if (rest.substr(0, 4) == "hex(") {
    size_t close = rest.find("):");
    if (close == std::string_view::npos) throw LineError{"a hex type without \"):\""};
    value.type = ParseHexNumber(rest.substr(4, close - 4), "a value type that is not hex");
    value.data = ParseHexBytes(rest.substr(close + 2));
  } else if (rest.substr(0, 4) == "hex:") {
    value.type = REG_BINARY;
    value.data = ParseHexBytes(rest.substr(4));
  } else {
    throw LineError{"a value of unknown type"};
  }
  return value;
}

}  // namespace

RegistryValue* RegistryKey::Find(std::string_view name) {
  for (auto& v : values)
    if (EqualsIgnoreCase(v.name, name)) return &v;
  return nullptr;
}

const RegistryValue* RegistryKey::Find(std::string_view name) const {
  return const_cast<RegistryKey*>(this)->Find(name);
}

bool IsStorableName(std::string_view name) {
  return !std::memchr(name.data(), '\r', name.size()) &&
         !std::memchr(name.data(), '\n', name.size());
}

RegistryStore RegistryStore::Parse(std::string_view text) {
  RegistryStore store;
  RegistryKey* current = nullptr;
  // After a damaged key line, the values up to the next key line have no key they surely
  // belong to.
  bool keyLost = false;
  auto readLine = [&](std::string_view line, size_t lineNo, bool cutOff) {
    if (lineNo == 1) {
      if (line.substr(0, 3) == "\xEF\xBB\xBF")
        throw LineError{"a byte-order mark before the REGEDIT4 header"};
      if (line != kHeader) throw LineError{"no REGEDIT4 header"};
      if (cutOff) throw LineError{"the file ends inside the line"};
      return;
    }
    if (cutOff) throw LineError{"the file ends inside the line"};
    if (line.empty() || line[0] == ';') return;
    if (line[0] == '[') {
      current = nullptr;
      keyLost = true;
      if (line.back() != ']') throw LineError{"a key line without its closing bracket"};
      std::string_view path = line.substr(1, line.size() - 2);
      CheckKeyPath(path);
      current = store.CreateKey(path).first;
      keyLost = false;
      return;
    }
    if (keyLost) return;
    if (!current) throw LineError{"a value line before the first key line"};
    current->values.push_back(ParseValueLine(line));
  };
  size_t lineNo = 0;
  for (size_t pos = 0; pos < text.size() || lineNo == 0;) {
    size_t end = text.find('\n', pos);
    bool cutOff = end == std::string_view::npos;
    if (cutOff) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    try {
      readLine(line, lineNo, cutOff);
    } catch (const LineError& e) {
      if (!store.damage_) store.damage_ = StoreDamage{lineNo, e.reason};
    }
  }
  for (auto& [path, key] : store.keys_) DropRepeatedNames(key.values);
  return store;
}

std::string RegistryStore::Serialize() const {
  std::string out = std::string(kHeader) + "\r\n";
  for (const auto& [path, key] : keys_) {
    out += "\r\n[" + key.path + "]\r\n";
    for (const auto& v : key.values) {
      if (v.name.empty()) out += '@';
      else AppendQuoted(out, v.name);
      out += '=';
      if (!NeedsHex(v)) {
        if (v.type == REG_SZ) {
          AppendQuoted(out, std::string_view(v.data).substr(0, v.data.size() - 1));
        } else {
          uint32_t d;
          std::memcpy(&d, v.data.data(), 4);
          char buf[16];
          std::snprintf(buf, sizeof buf, "dword:%08x", d);
          out += buf;
        }
      } else {
        char buf[16];
        std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
        out += buf;
        out += HexBytes(v.data);
      }
      out += "\r\n";
    }
  }
  return out;
}

RegistryKey* RegistryStore::Find(std::string_view path) {
  auto it = keys_.find(path);
  return it == keys_.end() ? nullptr : &it->second;
}

const RegistryKey* RegistryStore::Find(std::string_view path) const {
  return const_cast<RegistryStore*>(this)->Find(path);
}

bool RegistryStore::Create(std::string_view path) { return CreateKey(path).second; }

// Asks from the key upwards, so that a store's text, which lists the parents first, costs one
// search per key; the missing parents are made on the way (in a loop: a path may be deep).
std::pair<RegistryKey*, bool> RegistryStore::CreateKey(std::string_view path) {
  auto at = keys_.lower_bound(path);
  if (at != keys_.end() && !keys_.key_comp()(path, at->first)) return {&at->second, false};
  for (size_t cut = path.rfind('\\'); cut != std::string_view::npos;
       cut = cut == 0 ? std::string_view::npos : path.rfind('\\', cut - 1)) {
    const std::string_view parent = path.substr(0, cut);
    if (keys_.find(parent) != keys_.end()) break;
    keys_.emplace(std::string(parent), RegistryKey{std::string(parent), {}});
  }
  std::string key(path);
  at = keys_.emplace_hint(at, key, RegistryKey{key, {}});
  return {&at->second, true};
}

bool RegistryStore::HasSubkeys(std::string_view path) const {
  auto it = keys_.lower_bound(std::string(path) + '\\');
  return it != keys_.end() && IsBelow(it->first, path);
}

void RegistryStore::ClearBelow(std::string_view path) {
  for (auto it = keys_.begin(); it != keys_.end();) {
    if (IsBelow(it->first, path)) it = keys_.erase(it);
    else ++it;
  }
  if (RegistryKey* key = Find(path)) key->values.clear();
}

void RegistryStore::RemoveTree(std::string_view path) {
  ClearBelow(path);
  keys_.erase(std::string(path));
}

}  // namespace orlekin
