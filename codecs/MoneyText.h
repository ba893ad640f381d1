// Money amounts in the capital Chinese numerals of invoices: 1234.5 -> 壹仟贰佰叁拾肆圆伍角整.
#pragma once

#include <string>
#include <string_view>

namespace orlekin {

// `amount` is an optional leading "-", at most 16 integer digits and optionally "." with further
// digits (at least one digit in all). Throws std::runtime_error for any other text.
std::u16string MoneyToChineseText(std::string_view amount);

}  // namespace orlekin
