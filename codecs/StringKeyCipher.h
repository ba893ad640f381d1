// The one-way keyed text scrambler: a random first byte, then every 16-bit character folded
// into a running byte under a cycling key text, all as upper-case hexadecimal digits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orlekin {

// `keyText` must be 11 printable ASCII characters (throws std::runtime_error otherwise).
// Output: `firstByte`, then r = ((r + c) mod 255) XOR key[k] for each character code c,
// k cycling over the key; 2 + 2n hex digits.
std::string ScrambleWithKeyText(std::u16string_view text, std::string_view keyText,
                                std::uint8_t firstByte);

}  // namespace orlekin
