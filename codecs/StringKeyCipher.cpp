#include "codecs/StringKeyCipher.h"

#include <algorithm>
#include <stdexcept>

namespace orlekin {
namespace {

constexpr std::size_t kKeyTextLength = 11;

void AppendHexByte(std::string& out, unsigned v) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += kHex[(v >> 4) & 15];
  out += kHex[v & 15];
}

}  // namespace

std::string ScrambleWithKeyText(std::u16string_view text, std::string_view keyText,
                                std::uint8_t firstByte) {
  const bool printable =
      std::all_of(keyText.begin(), keyText.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
  if (keyText.size() != kKeyTextLength || !printable)
    throw std::runtime_error(
        "setting ORLEKIN_ENCRYP_KEY_TEXT must be 11 printable ASCII "
        "characters");
  std::string out;
  out.reserve(2 + 2 * text.size());
  unsigned r = firstByte;
  AppendHexByte(out, r);
  for (std::size_t i = 0; i < text.size(); ++i) {
    r = ((r + text[i]) % 255) ^ static_cast<unsigned char>(keyText[i % kKeyTextLength]);
    AppendHexByte(out, r);
  }
  return out;
}

}  // namespace orlekin
