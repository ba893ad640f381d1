#include "codecs/MoneyText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace orlekin {
namespace {

// The numerals and units as text; the member turns the result into the caller's code page.
constexpr std::u16string_view kDigitName[10] = {u"零", u"壹", u"贰", u"叁", u"肆",
                                                u"伍", u"陆", u"柒", u"捌", u"玖"};
constexpr std::u16string_view kPlaceUnit[4] = {u"", u"拾", u"佰", u"仟"};
constexpr std::u16string_view kGroupUnit[4] = {u"", u"万", u"亿", u"兆"};
constexpr std::u16string_view kFractionUnit[3] = {u"角", u"分", u"厘"};
constexpr std::u16string_view kZero = kDigitName[0];
constexpr std::u16string_view kYuan = u"圆";
constexpr std::u16string_view kNegative = u"负";
constexpr std::u16string_view kWhole = u"整";
constexpr std::u16string_view kOneTen = u"壹拾";
constexpr std::size_t kMaxIntegerDigits = 16;  // four groups, up to 兆

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The digits of one group of up to four, read from the units digit upward; a run of zeros
// gives a single 零 and zeros at the low end give nothing.
std::u16string GroupText(std::string_view digits) {
  std::u16string g;
  bool belowNonzero = false;
  for (std::size_t pos = 0; pos < digits.size(); ++pos) {
    const int digit = digits[digits.size() - 1 - pos] - '0';
    if (digit != 0) {
      g.insert(0, kPlaceUnit[pos]);
      g.insert(0, kDigitName[digit]);
    } else if (pos > 0 && belowNonzero) {
      g.insert(0, kZero);
    }
    belowNonzero = digit != 0;
  }
  return g;
}

}  // namespace

std::u16string MoneyToChineseText(std::string_view amount) {
  const bool negative = !amount.empty() && amount.front() == '-';
  const std::string_view s = negative ? amount.substr(1) : amount;
  const std::size_t dot = s.find('.');
  const std::string_view integer = s.substr(0, dot);
  const std::string_view fraction = dot == s.npos ? std::string_view() : s.substr(dot + 1);
  auto allDigits = [](std::string_view t) {
    for (char c : t)
      if (!IsDigit(c)) return false;
    return true;
  };
  if (!allDigits(integer) || !allDigits(fraction) || integer.size() + fraction.size() == 0)
    throw std::runtime_error(
        "MonStr is not a valid number: an optional leading \"-\", digits "
        "and at most one \".\" are expected");
  if (integer.size() > kMaxIntegerDigits)
    throw std::runtime_error(
        "MonStr has more than 16 digits before the decimal point; the "
        "largest unit is 兆 (10^12)");

  std::u16string r;
  for (std::size_t group = 0; group * 4 < integer.size() || group == 0; ++group) {
    const std::size_t end = integer.size() - std::min(integer.size(), group * 4);
    const std::size_t begin = end - std::min<std::size_t>(end, 4);
    const std::u16string g = GroupText(integer.substr(begin, end - begin));
    if (!g.empty())
      r = g + std::u16string(kGroupUnit[group]) + r;
    else if (!r.empty() && !r.starts_with(kZero))
      r.insert(0, kZero);
  }
  if (!r.empty()) r += kYuan;
  for (std::size_t i = 0; i < fraction.size(); ++i) {
    r += kDigitName[fraction[i] - '0'];
    if (i < 3) r += kFractionUnit[i];
  }
  if (r.empty()) r = kZero;
  if (r.starts_with(kOneTen)) r.erase(0, kDigitName[1].size());
  if (negative) r.insert(0, kNegative);

  // The closing mark follows the rounded numeric value, not the written digits: 12.345 rounds
  // (ties to even) to 1234 fen and so gets none. With at most 16 integer digits the hundredfold
  // always fits in 64 bits.
  double value = 0;
  std::from_chars(amount.data(), amount.data() + amount.size(), value);  // locale-independent
  const double hundredfold = value * 100.0;
  if (static_cast<std::int64_t>(std::nearbyint(hundredfold)) % 10 == 0) r += kWhole;
  return r;
}

}  // namespace orlekin
