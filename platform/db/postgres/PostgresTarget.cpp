#include "platform/db/postgres/PostgresTarget.h"

#include <string_view>

#include "platform/text/AsciiCase.h"

namespace orlekin::db::postgres {
namespace {

std::string Trimmed(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return std::string(s.substr(b, e - b));
}

// psqlODBC's attribute names that libpq knows by another name; an empty name drops the
// attribute (what it asks for is how this driver works anyway).
constexpr std::pair<std::string_view, std::string_view> kOdbcNames[] = {
    {"server", "host"},        {"database", "dbname"},       {"uid", "user"},
    {"username", "user"},      {"pwd", "password"},          {"byteaaslongvarbinary", ""},
    {"boolsaschar", ""},       {"useserversideprepare", ""},
};

}  // namespace

Keywords AdditionalAttributes(const std::string& additional) {
  Keywords out;
  size_t i = 0;
  while (i < additional.size()) {
    const size_t eq = additional.find('=', i);
    const size_t semi = additional.find(';', i);
    if (eq == std::string::npos || (semi != std::string::npos && semi < eq)) {
      // A piece without '=' names nothing.
      i = semi == std::string::npos ? additional.size() : semi + 1;
      continue;
    }
    std::string name = LowerAscii(Trimmed(std::string_view(additional).substr(i, eq - i)));
    size_t v = eq + 1;
    while (v < additional.size() && additional[v] == ' ') ++v;
    std::string value;
    if (v < additional.size() && additional[v] == '{') {
      size_t j = v + 1;
      for (; j < additional.size(); ++j) {
        if (additional[j] != '}') {
          value += additional[j];
        } else if (j + 1 < additional.size() && additional[j + 1] == '}') {
          value += '}';
          ++j;
        } else {
          break;
        }
      }
      i = additional.find(';', j);
    } else {
      const size_t end = additional.find(';', v);
      value = Trimmed(std::string_view(additional).substr(v, end == std::string::npos ? std::string::npos : end - v));
      i = end;
    }
    i = i == std::string::npos ? additional.size() : i + 1;
    if (!name.empty()) out.emplace_back(std::move(name), std::move(value));
  }
  return out;
}

bool NamesOdbcDriver(const std::string& additional) {
  for (const auto& [name, value] : AdditionalAttributes(additional))
    if (name == "driver") return true;
  return false;
}

Keywords KeywordsOf(const ConnectionFacts& f) {
  Keywords k;
  const std::pair<const char*, const std::string&> pieces[] = {
      {"host", f.dataSource}, {"user", f.userId}, {"password", f.password}, {"dbname", f.catalog}};
  for (const auto& [name, value] : pieces)
    if (!Trimmed(value).empty()) k.emplace_back(name, name == std::string_view("password") ? value : Trimmed(value));
  for (auto [name, value] : AdditionalAttributes(f.additional)) {
    bool dropped = false;
    for (const auto& [odbc, libpq] : kOdbcNames)
      if (name == odbc) {
        dropped = libpq.empty();
        name = libpq;
      }
    if (!dropped) k.emplace_back(std::move(name), std::move(value));
  }
  return k;
}

std::string PackKeywords(const Keywords& keywords) {
  std::string out;
  for (const auto& [name, value] : keywords) {
    out += name;
    out += '\0';
    out += value;
    out += '\0';
  }
  return out;
}

}  // namespace orlekin::db::postgres
