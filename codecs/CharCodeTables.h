// The character code tables SPELL and WBX that the library carries. Their bytes are embedded
// at build time from data/ (see EmbedCharCodeTables.cmake), so no data file is read at run time.
#pragma once

#include <span>
#include <string_view>

namespace orlekin {

// The code page of the tables' characters: a text is looked up in this form, whatever the ANSI
// code page of the moment.
constexpr unsigned kCharCodeTableCodePage = 936;

struct CharCodeTableBytes {
  std::string_view name;
  std::string_view bytes;
};

// Every table that the build embedded; defined in the generated CharCodeTablesData.cpp.
std::span<const CharCodeTableBytes> EmbeddedCharCodeTables();

// The bytes of the table called `name` (exact, upper-case name). Throws std::runtime_error
// naming the table when the library carries none of that name.
std::string_view LoadCharCodeTable(std::string_view name);

}  // namespace orlekin
