// Small text helpers offered to callers: zero padding and an all-digits test.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orlekin {

// `text` with "0" put in front until it is `width` bytes long; a longer text is never cut.
std::string PadWithZeros(std::string_view text, std::int32_t width);

// True for a non-empty text of the ASCII digits "0" to "9" only (no sign, point, blank or
// full-width digit).
bool IsAllDigits(std::u16string_view text);

}  // namespace orlekin
