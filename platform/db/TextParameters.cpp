// Text parameters a dialect's text cannot hold (Dialect::textHoldsNul).
#include <string>

#include "platform/db/Dialect.h"
#include "platform/db/Driver.h"

namespace orlekin::db {

void CheckTextParameter(const Dialect* dialect, size_t index, std::string_view text) {
  if (dialect && !dialect->textHoldsNul && text.find('\0') != std::string_view::npos)
    throw DbError("22021: parameter " + std::to_string(index + 1) +
                  " holds the character 0x00, which text cannot hold");
}

}  // namespace orlekin::db
