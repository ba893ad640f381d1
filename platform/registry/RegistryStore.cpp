#include "platform/registry/RegistryStore.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace orlekin {
namespace {

constexpr std::string_view kHeader = "REGEDIT4";

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsBelow(std::string_view path, std::string_view parent) {
  return path.size() > parent.size() + 1 && path[parent.size()] == '\\' &&
         EqualsIgnoreCase(path.substr(0, parent.size()), parent);
}

std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

bool NeedsHex(const RegistryValue& v) {
  if (v.type != REG_SZ) return v.type != REG_DWORD || v.data.size() != 4;
  for (unsigned char c : v.data)
    if (c < 0x20) return true;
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

[[noreturn]] void Malformed(size_t line) {
  throw std::runtime_error("registry store: malformed line " + std::to_string(line));
}

// Reads a quoted string starting at s[i] == '"'; advances i past the closing quote.
std::string Unquote(std::string_view s, size_t& i, size_t line) {
  std::string out;
  ++i;
  while (i < s.size() && s[i] != '"') {
    if (s[i] == '\\' && i + 1 < s.size()) ++i;
    out.push_back(s[i++]);
  }
  if (i >= s.size()) Malformed(line);
  ++i;
  return out;
}

std::string ParseHex(std::string_view s, size_t line) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ',' || s[i] == ' ')) ++i;
    if (i >= s.size()) break;
    if (i + 2 > s.size()) Malformed(line);
    unsigned v;
    if (std::sscanf(std::string(s.substr(i, 2)).c_str(), "%2x", &v) != 1) Malformed(line);
    out.push_back(static_cast<char>(v));
    i += 2;
  }
  return out;
}

}  // namespace

bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    char x = Lower(a[i]), y = Lower(b[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  return a.size() < b.size();
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

RegistryValue* RegistryKey::Find(std::string_view name) {
  for (auto& v : values)
    if (EqualsIgnoreCase(v.name, name)) return &v;
  return nullptr;
}

RegistryStore RegistryStore::Parse(std::string_view text) {
  RegistryStore store;
  RegistryKey* current = nullptr;
  // Positions of the current key's values by name: a later line of the same name replaces the
  // earlier one without a linear search per line.
  std::map<std::string, size_t, CaseInsensitiveLess> positions;
  size_t lineNo = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == ';' || (lineNo == 1 && line == kHeader)) continue;
    if (line.front() == '[') {
      if (line.back() != ']') Malformed(lineNo);
      std::string path(line.substr(1, line.size() - 2));
      store.Create(path);
      current = store.Find(path);
      positions.clear();
      for (size_t i = 0; i < current->values.size(); ++i) positions[current->values[i].name] = i;
      continue;
    }
    if (!current) Malformed(lineNo);
    RegistryValue value;
    size_t i = 0;
    if (line[0] == '@') i = 1;
    else if (line[0] == '"') value.name = Unquote(line, i, lineNo);
    else Malformed(lineNo);
    if (i >= line.size() || line[i] != '=') Malformed(lineNo);
    std::string_view rest = line.substr(i + 1);
    if (!rest.empty() && rest[0] == '"') {
      size_t j = 0;
      value.type = REG_SZ;
      value.data = Unquote(rest, j, lineNo);
    } else if (rest.substr(0, 6) == "dword:") {
      unsigned long v = std::stoul(std::string(rest.substr(6)), nullptr, 16);
      value.type = REG_DWORD;
      uint32_t d = static_cast<uint32_t>(v);
      value.data.assign(reinterpret_cast<const char*>(&d), 4);
    } else if (rest.substr(0, 4) == "hex(") {
      size_t close = rest.find("):");
      if (close == std::string_view::npos) Malformed(lineNo);
      value.type = static_cast<DWORD>(std::stoul(std::string(rest.substr(4, close - 4)), nullptr, 16));
      value.data = ParseHex(rest.substr(close + 2), lineNo);
      if (value.type == REG_SZ && !value.data.empty() && value.data.back() == '\0')
        value.data.pop_back();
    } else if (rest.substr(0, 4) == "hex:") {
      value.type = REG_BINARY;
      value.data = ParseHex(rest.substr(4), lineNo);
    } else {
      Malformed(lineNo);
    }
    auto [at, fresh] = positions.emplace(value.name, current->values.size());
    if (fresh) current->values.push_back(std::move(value));
    else current->values[at->second] = std::move(value);
  }
  return store;
}

std::string RegistryStore::Serialize() const {
  std::string out = std::string(kHeader) + "\r\n";
  for (const auto& [path, key] : keys_) {
    out += "\r\n[" + key.path + "]\r\n";
    for (const auto& v : key.values) {
      out += v.name.empty() ? std::string("@") : Quote(v.name);
      out += '=';
      if (!NeedsHex(v)) {
        if (v.type == REG_SZ) {
          out += Quote(v.data);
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
        out += HexBytes(v.type == REG_SZ ? v.data + '\0' : v.data);
      }
      out += "\r\n";
    }
  }
  return out;
}

RegistryKey* RegistryStore::Find(std::string_view path) {
  auto it = keys_.find(std::string(path));
  return it == keys_.end() ? nullptr : &it->second;
}

bool RegistryStore::Create(std::string_view path) {
  bool created = false;
  for (size_t cut = path.find('\\'); ; cut = path.find('\\', cut + 1)) {
    std::string_view prefix = cut == std::string_view::npos ? path : path.substr(0, cut);
    std::string key(prefix);
    if (keys_.find(key) == keys_.end()) {
      keys_.emplace(key, RegistryKey{key, {}});
      created = prefix.size() == path.size();
    }
    if (cut == std::string_view::npos) break;
  }
  return created;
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
