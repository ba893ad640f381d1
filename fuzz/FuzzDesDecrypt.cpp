// DES decryption of arbitrary text under an arbitrary key: no crash or overrun, no zero byte
// in the result, and a result with text in it encrypts and decrypts back to itself.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "codecs/DESCrypt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t keyLength = std::min<std::size_t>(data[0] % 32, size - 1);
  const std::string_view key(reinterpret_cast<const char*>(data + 1), keyLength);
  const std::string_view text(reinterpret_cast<const char*>(data + 1 + keyLength),
                              size - 1 - keyLength);
  const std::string plain = orlekin::DesDecryptText(text, key);
  if (plain.find('\0') != std::string::npos) std::abort();
  if (orlekin::DesDecryptText(orlekin::DesEncryptText(plain, key), key) != plain) std::abort();
  return 0;
}
