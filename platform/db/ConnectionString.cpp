// Connection string -> driver. The pieces are found by their labels in the fixed order the
// library writes them; the provider picks SQLite, an ODBC data source or an ODBC driver.
#include "platform/db/ConnectionString.h"

#include <algorithm>
#include <array>

#include "orlekin/Db.h"
#include "orlekin/Files.h"

namespace orlekin::db {
namespace {

constexpr std::array<const char*, 6> kLabels = {"Provider=",  ";Data Source=",     ";User ID=",
                                                ";Password=", ";Initial Catalog=", ";Additional="};

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && Lower(text.substr(0, prefix.size())) == Lower(prefix);
}

// "SQLOLEDB.1" -> "sqloledb": the provider without its version suffix, lower case.
std::string ProviderKey(const std::string& provider) {
  std::string p = Lower(Trim(provider));
  size_t dot = p.rfind('.');
  if (dot != std::string::npos && dot + 1 < p.size() &&
      std::all_of(p.begin() + dot + 1, p.end(), [](char c) { return c >= '0' && c <= '9'; }))
    p.resize(dot);
  return p;
}

struct Family {
  std::vector<const char*> providers;   // provider keys
  std::vector<const char*> drivers;     // installed driver names to look for, by prefix, in order
};

const std::vector<Family>& Families() {
  static const std::vector<Family> families = {
      {{"sqloledb", "sqlncli", "sqlncli10", "sqlncli11", "msoledbsql", "msoledbsql19",
        "sql server"},
       {"ODBC Driver 18 for SQL Server", "ODBC Driver 17 for SQL Server", "FreeTDS"}},
      {{"oraoledb.oracle", "msdaora", "oracle"}, {"Oracle"}},
      {{"saoledb", "asaprov", "sql anywhere"}, {"SQL Anywhere"}},
      {{"postgresql", "postgresql ole db provider", "pgnp", "postgres"},
       {"PostgreSQL Unicode", "PostgreSQL ANSI"}},
      {{"mysqlprov", "mysql", "mariadb"}, {"MariaDB", "MySQL ODBC"}},
  };
  return families;
}

// An attribute is added unless the caller's own attributes name it already.
void AddDefault(std::string& odbc, const std::string& additional, const char* name,
                const char* value) {
  if (Lower(additional).find(Lower(name) + "=") != std::string::npos) return;
  odbc += std::string(";") + name + "=" + value;
}

}  // namespace

ConnectionFacts ParseConnectionString(const std::string& text, const std::string& baseDirectory,
                                      const std::function<std::vector<std::string>()>& installedDrivers) {
  if (Trim(text).empty()) throw DbError("the connection string is empty");
  ConnectionFacts f;
  std::string* slots[] = {&f.provider, &f.dataSource, &f.userId, &f.password, &f.catalog,
                          &f.additional};
  size_t pos = 0, next = 0;
  while (pos < text.size()) {
    // The label that starts here, in its turn; the value runs to the next later label.
    size_t label = next;
    while (label < kLabels.size() && text.compare(pos, std::char_traits<char>::length(kLabels[label]),
                                                  kLabels[label]) != 0)
      ++label;
    if (label == kLabels.size())
      throw DbError("the connection string is not of the form Provider=...;Data Source=...;"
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
  if (key.empty() || key == "sqlite" || key == "sqlite3") {
    f.kind = DriverKind::Sqlite;
    if (Trim(f.dataSource).empty()) throw DbError("no database file (Data Source) is given");
    std::string path = f.dataSource;
    if (path[0] != '/') path = baseDirectory + path;
    f.sqlitePath = OsPathFromAnsi(path);
    return f;
  }
  if (key == "recording") {
    f.kind = DriverKind::Recording;
    return f;
  }
  f.kind = DriverKind::Odbc;
  std::string driverName;
  if (key == "msdasql") {
    f.odbc = "DSN=" + OdbcValue(f.dataSource);
  } else {
    driverName = OdbcDriverFor(Trim(f.provider), installedDrivers());
    f.odbc = "DRIVER={" + driverName + "}";
    if (!f.dataSource.empty()) f.odbc += ";SERVER=" + OdbcValue(f.dataSource);
  }
  if (!f.userId.empty()) f.odbc += ";UID=" + OdbcValue(f.userId);
  if (!f.password.empty()) f.odbc += ";PWD=" + OdbcValue(f.password);
  if (!f.catalog.empty()) f.odbc += ";DATABASE=" + OdbcValue(f.catalog);
  if (StartsWithNoCase(driverName, "PostgreSQL")) {
    // Blobs as binary, Booleans as bits, and parameters described by the server.
    AddDefault(f.odbc, f.additional, "ByteaAsLongVarBinary", "1");
    AddDefault(f.odbc, f.additional, "BoolsAsChar", "0");
    AddDefault(f.odbc, f.additional, "UseServerSidePrepare", "1");
  }
  if (!Trim(f.additional).empty()) f.odbc += ";" + f.additional;
  return f;
}

std::string OdbcDriverFor(const std::string& provider, const std::vector<std::string>& installed) {
  for (const std::string& name : installed)
    if (Lower(name) == Lower(provider)) return name;
  const std::string key = ProviderKey(provider);
  for (const Family& family : Families()) {
    if (std::find(family.providers.begin(), family.providers.end(), key) == family.providers.end())
      continue;
    for (const char* wanted : family.drivers)
      for (const std::string& name : installed)
        if (StartsWithNoCase(name, wanted)) return name;
    return family.drivers.front();
  }
  return provider;
}

std::string OdbcValue(const std::string& value) {
  const bool plain = !value.empty() &&
                     value.find_first_of(";{}=") == std::string::npos &&
                     static_cast<unsigned char>(value.front()) > ' ' &&
                     static_cast<unsigned char>(value.back()) > ' ';
  if (plain) return value;
  std::string out = "{";
  for (char c : value) {
    out += c;
    if (c == '}') out += '}';
  }
  return out + "}";
}

std::string Scrub(std::string message, const std::vector<std::string>& given) {
  std::vector<std::string> secrets = given;
  secrets.erase(std::remove(secrets.begin(), secrets.end(), std::string()), secrets.end());
  std::sort(secrets.begin(), secrets.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& s : secrets)
    for (size_t at = message.find(s); at != std::string::npos; at = message.find(s, at + 3))
      message.replace(at, s.size(), "***");
  return message;
}

}  // namespace orlekin::db
