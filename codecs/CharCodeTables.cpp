#include "codecs/CharCodeTables.h"

#include <stdexcept>
#include <string>

namespace orlekin {

std::string_view LoadCharCodeTable(std::string_view name) {
  for (const CharCodeTableBytes& table : EmbeddedCharCodeTables()) {
    if (table.name == name) return table.bytes;
  }
  throw std::runtime_error("character code table not found: " + std::string(name));
}

}  // namespace orlekin
