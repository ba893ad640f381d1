// Connection string -> driver. The pieces are found by their labels in the fixed order the
// library writes them; the provider picks SQLite, an ODBC data source or an ODBC driver.
#include "platform/db/ConnectionString.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "orlekin/Db.h"
#include "platform/db/Dialect.h"
#include "platform/text/AsciiCase.h"
#include "platform/db/Driver.h"

namespace orlekin::db {
namespace {

constexpr std::array<const char*, 6> kLabels = {
    "Provider=", ";Data Source=", ";User ID=", ";Password=", ";Initial Catalog=", ";Additional="};


bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() &&
         LowerAscii(text.substr(0, prefix.size())) == LowerAscii(prefix);
}

// The dialect whose own ODBC driver `driverName` is, or nullptr.
const Dialect* DialectOfDriver(const std::string& driverName) {
  for (const Dialect& d : kDialects)
    if (!d.ownDriverPrefix.empty() && StartsWithNoCase(driverName, std::string(d.ownDriverPrefix)))
      return &d;
  return nullptr;
}

// An attribute is added unless the caller's own attributes (as AttributeList reads them) name
// it already.
void AddDefault(std::string& odbc, const Attributes& callers, const OdbcAttribute& a) {
  const std::string name = LowerAscii(std::string(a.name));
  for (const auto& named : callers)
    if (named.first == name) return;
  ((odbc += ";") += a.name) += "=";
  odbc += a.value;
}

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string Braced(const std::string& value) {
  std::string out = "{";
  for (char c : value) {
    out += c;
    if (c == '}') out += '}';
  }
  return out + "}";
}

// The value as the driver must read it. A value the driver cannot take as it is is refused
// rather than sent as another name (the message never quotes the value).
std::string DriverValue(AttributeSyntax syntax, const char* attribute, const char* label,
                        const std::string& value) {
  switch (syntax) {
    case AttributeSyntax::Standard:
      return OdbcValue(value);
    case AttributeSyntax::Postgres:
      if (std::string(attribute) == "PWD") return Braced(value);
      if (value.find(';') != std::string::npos || value.front() == '{')
        throw DbError(std::string("the PostgreSQL ODBC driver cannot take a ") + label +
                      " that contains ';' or starts with '{'");
      return value;
    case AttributeSyntax::Mariadb:
      if (IsBlank(value.front()) || IsBlank(value.back()))
        throw DbError(std::string("the MariaDB ODBC driver cannot take a ") + label +
                      " that starts or ends with a blank");
      return OdbcValue(value);
  }
  return value;
}

}  // namespace

std::string TrimBlanks(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return std::string(s.substr(b, e - b));
}

Attributes AttributeList(const std::string& additional) {
  Attributes out;
  size_t i = 0;
  while (i < additional.size()) {
    const size_t eq = additional.find('=', i);
    const size_t semi = additional.find(';', i);
    if (eq == std::string::npos || (semi != std::string::npos && semi < eq)) {
      // A piece without '=' names nothing.
      i = semi == std::string::npos ? additional.size() : semi + 1;
      continue;
    }
    std::string name = LowerAscii(TrimBlanks(std::string_view(additional).substr(i, eq - i)));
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
      value = TrimBlanks(std::string_view(additional).substr(
          v, end == std::string::npos ? std::string::npos : end - v));
      i = end;
    }
    i = i == std::string::npos ? additional.size() : i + 1;
    if (!name.empty()) out.emplace_back(std::move(name), std::move(value));
  }
  return out;
}

// "SQLOLEDB.1" -> "sqloledb", "MariaDB 10.11" -> "mariadb": the provider without its version
// suffix (digits and dots after a dot, a blank or the name), lower case. A name that is all
// version is kept.
std::string ProviderKey(const std::string& provider) {
  std::string p = LowerAscii(TrimBlanks(provider));
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  size_t version = p.size();
  while (version > 0 && (isDigit(p[version - 1]) || p[version - 1] == '.')) --version;
  while (version < p.size() && p[version] == '.') ++version;  // a version starts with a digit
  if (version == p.size()) return p;
  size_t name = version;
  while (name > 0 && (p[name - 1] == '.' || p[name - 1] == ' ')) --name;
  if (name > 0) p.resize(name);
  return p;
}

ConnectionFacts ParseConnectionString(
    const std::string& text, const std::string& baseDirectory,
    const std::function<std::vector<std::string>()>& installedDrivers) {
  if (TrimBlanks(text).empty()) throw DbError("the connection string is empty");
  // No driver reads past a NUL, and the native PostgreSQL driver's target is NUL-separated.
  if (text.find('\0') != std::string::npos)
    throw DbError("the connection string holds the character 0x00");
  ConnectionFacts f;
  std::string* slots[] = {&f.provider, &f.dataSource, &f.userId,
                          &f.password, &f.catalog,    &f.additional};
  size_t pos = 0, next = 0;
  while (pos < text.size()) {
    // The label that starts here, in its turn; the value runs to the next later label.
    size_t label = next;
    while (label < kLabels.size() &&
           text.compare(pos, std::char_traits<char>::length(kLabels[label]), kLabels[label]) != 0)
      ++label;
    if (label == kLabels.size())
      throw DbError(
          "the connection string is not of the form Provider=...;Data Source=...;"
          "User ID=...;Password=...;Initial Catalog=...;Additional=...");
    const size_t start = pos + std::char_traits<char>::length(kLabels[label]);
    size_t end = text.size();
    for (size_t later = label + 1; later < kLabels.size(); ++later)
      end = std::min(end, text.find(kLabels[later], start));
    *slots[label] = text.substr(start, end - start);
    pos = end;
    next = label + 1;
  }

  const std::string key = ProviderKey(f.provider);
  for (const DriverRow* driver : Drivers()) {
    if (!driver->accepts(key, f)) continue;
    f.driver = driver;
    f.target = driver->target(f, baseDirectory, installedDrivers);
    return f;
  }
  throw DbError("no database driver for the provider " + f.provider);
}

std::string OdbcConnectionString(const ConnectionFacts& f,
                                 const std::vector<std::string>& installedDrivers,
                                 const std::string& dataSourceDriver) {
  const bool dsn = ProviderKey(f.provider) == "msdasql";
  std::string odbc, driverName;
  if (dsn) {
    odbc = "DSN=" + OdbcValue(f.dataSource);
    driverName = dataSourceDriver;
  } else {
    driverName = OdbcDriverFor(TrimBlanks(f.provider), installedDrivers);
    odbc = "DRIVER={" + driverName + "}";
  }
  const Dialect* dialect = DialectOfDriver(driverName);
  const AttributeSyntax syntax = dialect ? dialect->syntax : AttributeSyntax::Standard;
  const std::string noServer;  // a DSN names its server itself
  const struct {
    const char* attribute;
    const char* label;
    const std::string& value;
  } pieces[] = {{"SERVER", "Data Source", dsn ? noServer : f.dataSource},
                {"UID", "User ID", f.userId},
                {"PWD", "Password", f.password},
                {"DATABASE", "Initial Catalog", f.catalog}};
  for (const auto& piece : pieces)
    if (!piece.value.empty())
      odbc += std::string(";") + piece.attribute + "=" +
              DriverValue(syntax, piece.attribute, piece.label, piece.value);
  if (dialect) {
    const Attributes callers = AttributeList(f.additional);
    for (const OdbcAttribute& a : dialect->odbcDefaults)
      if (!a.name.empty()) AddDefault(odbc, callers, a);
  }
  if (!TrimBlanks(f.additional).empty()) odbc += ";" + f.additional;
  return odbc;
}

std::string OdbcDriverFor(const std::string& provider, const std::vector<std::string>& installed) {
  for (const std::string& name : installed)
    if (LowerAscii(name) == LowerAscii(provider)) return name;
  const std::string key = ProviderKey(provider);
  for (const Dialect& d : kDialects) {
    if (key.empty() || std::find(d.providers.begin(), d.providers.end(), key) == d.providers.end())
      continue;
    for (std::string_view wanted : d.odbcDrivers)
      for (const std::string& name : installed)
        if (!wanted.empty() && StartsWithNoCase(name, std::string(wanted))) return name;
    return std::string(d.odbcDrivers.front());
  }
  return provider;
}

std::string OdbcValue(const std::string& value) {
  const bool plain = !value.empty() && value.find_first_of(";{}=") == std::string::npos &&
                     static_cast<unsigned char>(value.front()) > ' ' &&
                     static_cast<unsigned char>(value.back()) > ' ';
  return plain ? value : Braced(value);
}

namespace {

constexpr const char* kMask = "***";
constexpr const char* kWithheld = "(the driver's message is withheld: it contains the password)";

// Where the value of an attribute that starts at `at` ends: a braced value at its closing brace
// ("}}" stays inside), any other at the next ';' or blank, and never before the end of a password
// written there unbraced (which may hold those characters itself).
size_t ValueEnd(const std::string& message, size_t at, const std::vector<std::string>& passwords) {
  size_t end;
  if (at < message.size() && message[at] == '{') {
    end = at + 1;
    while (end < message.size() && !(message[end] == '}' && message.compare(end, 2, "}}") != 0))
      end += message[end] == '}' ? 2 : 1;
    end = std::min(end + 1, message.size());
  } else {
    end = std::min(message.find_first_of("; \t\r\n", at), message.size());
  }
  for (const std::string& p : passwords)
    if (!p.empty() && message.compare(at, p.size(), p) == 0) end = std::max(end, at + p.size());
  return end;
}

}  // namespace

std::string Scrub(std::string message, const std::vector<std::string>& texts,
                  const std::vector<std::string>& passwords) {
  std::vector<std::string> whole = texts;
  whole.erase(std::remove(whole.begin(), whole.end(), std::string()), whole.end());
  std::sort(whole.begin(), whole.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& s : whole)
    for (size_t at = message.find(s); at != std::string::npos; at = message.find(s, at + 3))
      message.replace(at, s.size(), kMask);

  // Every password attribute's value goes, whatever it is: what is masked then does not depend
  // on the password, so the mask tells nothing about it.
  const std::string lower = LowerAscii(message);
  std::string out;
  size_t copied = 0;
  for (size_t at = 0; at < lower.size(); ++at) {
    size_t label = 0;
    for (const char* name : {"password", "passwd", "pwd"})
      if (lower.compare(at, std::char_traits<char>::length(name), name) == 0) {
        label = std::char_traits<char>::length(name);
        break;
      }
    if (label == 0) continue;
    size_t value = at + label;
    while (value < lower.size() && lower[value] == ' ') ++value;
    if (value == lower.size() || lower[value] != '=') continue;
    ++value;
    while (value < lower.size() && lower[value] == ' ') ++value;
    const size_t end = ValueEnd(message, value, passwords);
    out.append(message, copied, value - copied).append(kMask);
    copied = end;
    at = end - 1;
  }
  out.append(message, copied, std::string::npos);

  // A password that still occurs stands where no attribute is: its line goes as a whole (but
  // for its SQLSTATE), as a mask in place would show where the password matches.
  auto holdsPassword = [&](std::string_view text) {
    return std::any_of(passwords.begin(), passwords.end(), [&](const std::string& p) {
      return !p.empty() && text.find(p) != std::string_view::npos;
    });
  };
  std::string scrubbed;
  for (size_t start = 0; start <= out.size();) {
    const size_t end = std::min(out.find('\n', start), out.size());
    std::string_view line(out.data() + start, end - start);
    if (holdsPassword(line)) {
      const bool state = line.size() > 7 && line[5] == ':' && line[6] == ' ' &&
                         std::all_of(line.begin(), line.begin() + 5, [](char c) {
                           return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
                         });
      std::string withheld = state ? std::string(line.substr(0, 7)) : std::string();
      if (holdsPassword(withheld)) withheld.clear();
      scrubbed += withheld + kWithheld;
    } else {
      scrubbed += line;
    }
    if (end < out.size()) scrubbed += '\n';
    start = end + 1;
  }
  return scrubbed;
}

}  // namespace orlekin::db
