// The lenient base64 decoder takes any bytes: it must neither crash nor overrun, its output
// never exceeds three bytes per four input bytes, and encoding what it gave decodes back.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "codecs/MimeBase64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t key = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string bytes = orlekin::ScrambledBase64Decode(text, key);
  if (bytes.size() > 3 * ((text.size() + 3) / 4)) std::abort();
  if (orlekin::ScrambledBase64Decode(orlekin::ScrambledBase64Encode(bytes, key), key) != bytes)
    std::abort();
  return 0;
}
