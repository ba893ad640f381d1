#include "codecs/StringHelpers.h"

#include <algorithm>

namespace orlekin {

std::string PadWithZeros(std::string_view text, std::int32_t width) {
  const std::int64_t missing = std::int64_t(width) - std::int64_t(text.size());
  std::string out(missing > 0 ? static_cast<std::size_t>(missing) : 0, '0');
  out += text;
  return out;
}

bool IsAllDigits(std::u16string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace orlekin
