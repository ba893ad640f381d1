// The drivers' text conversion, which they reach without the platform's types.
#include "orlekin/TextApi.h"
#include "platform/db/Driver.h"

namespace orlekin::db {

std::string Utf8FromCodePage(std::string_view bytes, unsigned codePage) {
  return ToAnsi(FromAnsi(bytes, codePage), CP_UTF8);
}

}  // namespace orlekin::db
