/*
 * Turns connection facts into libpq keywords and packs them into the one string that carries them
 * to the driver's module. KeywordsOf puts the facts' own pieces first and the translated extra
 * attributes after them; PackKeywords writes the layout that UnpackKeywords reads.
 */
#include "platform/db/postgres/PostgresTarget.h"

#include <string_view>

namespace orlekin::db::postgres {
namespace {

// psqlODBC's attribute names that libpq knows by another name; an empty name drops the
// attribute (what it asks for is how this driver works anyway).
constexpr std::pair<std::string_view, std::string_view> kOdbcNames[] = {
    {"server", "host"},        {"database", "dbname"},       {"uid", "user"},
    {"username", "user"},      {"pwd", "password"},          {"byteaaslongvarbinary", ""},
    {"boolsaschar", ""},       {"useserversideprepare", ""},
};

}  // namespace

bool NamesOdbcDriver(const std::string& additional) {
  for (const auto& [name, value] : AttributeList(additional))
    if (name == "driver") return true;
  return false;
}

Keywords KeywordsOf(const ConnectionFacts& f) {
  Keywords k;
  const std::pair<const char*, const std::string&> pieces[] = {
      {"host", f.dataSource}, {"user", f.userId}, {"password", f.password}, {"dbname", f.catalog}};
  // Blank pieces are left out. A password keeps its outer blanks, which may belong to it, but one
  // made only of blanks counts as absent.
  for (const auto& [name, value] : pieces)
    if (!TrimBlanks(value).empty())
      k.emplace_back(name, name == std::string_view("password") ? value : TrimBlanks(value));
  for (auto [name, value] : AttributeList(f.additional)) {
    bool dropped = false;
    // The loop runs on after a match; no name on the right of the table also stands on the left,
    // so a name is translated once at most.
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
  // An empty value still gets its NUL, as the reader looks for two per pair: host and db become
  // "host", NUL, "db", NUL, 8 bytes.
  for (const auto& [name, value] : keywords) {
    out += name;
    out += '\0';
    out += value;
    out += '\0';
  }
  return out;
}

}  // namespace orlekin::db::postgres
