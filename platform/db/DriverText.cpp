// The drivers' shared text rules: text parameters a dialect's text cannot hold
// (Dialect::textHoldsNul), and the conversion of a session's code page, which they reach
// without the platform's types.
#include <string>

#include "orlekin/TextApi.h"
#include "platform/db/Dialect.h"
#include "platform/db/Driver.h"

namespace orlekin::db {

void CheckTextParameter(const Dialect* dialect, size_t index, std::string_view text) {
  if (dialect && !dialect->textHoldsNul && text.find('\0') != std::string_view::npos)
    throw DbError("22021: parameter " + std::to_string(index + 1) +
                  " holds the character 0x00, which text cannot hold");
}

std::string Utf8FromCodePage(std::string_view bytes, unsigned codePage) {
  const std::u16string text = FromAnsi(bytes, codePage);
  // Bytes always convert to something: none is a code page the system cannot convert.
  if (text.empty() && !bytes.empty())
    throw DbError("text in code page " + std::to_string(codePage) + " cannot be converted here");
  return ToAnsi(text, CP_UTF8);
}

}  // namespace orlekin::db
