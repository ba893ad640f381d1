// The money parser on arbitrary text: it either rejects the text with std::runtime_error or,
// only for an optional "-", up to 16 digits, and an optional "." with digits, gives a non-empty
// text of numerals and units only.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "codecs/MoneyText.h"

namespace {

constexpr std::u16string_view kCapitals = u"零壹贰叁肆伍陆柒捌玖拾佰仟万亿兆圆角分厘负整";

bool IsPlainAmount(std::string_view s) {
  if (!s.empty() && s[0] == '-') s.remove_prefix(1);
  const std::size_t dot = s.find('.');
  const std::string_view integer = s.substr(0, dot);
  const std::string_view fraction = dot == s.npos ? std::string_view() : s.substr(dot + 1);
  auto digits = [](std::string_view t) {
    return t.find_first_not_of("0123456789") == std::string_view::npos;
  };
  return digits(integer) && digits(fraction) && integer.size() <= 16 &&
         integer.size() + fraction.size() > 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view amount(reinterpret_cast<const char*>(data), size);
  try {
    const std::u16string capitals = orlekin::MoneyToChineseText(amount);
    if (!IsPlainAmount(amount) || capitals.empty()) std::abort();
    if (capitals.find_first_not_of(kCapitals) != std::u16string::npos) std::abort();
  } catch (const std::runtime_error&) {
    if (IsPlainAmount(amount)) std::abort();
  }
  return 0;
}
