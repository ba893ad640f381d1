// Text that claims to be UTF-8 (a driver's bytes, a SQLite text that may hold anything) made so
// before it enters a DataPacket, whose texts are UTF-8 by format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orlekin {

// The length of the longest prefix that is well-formed UTF-8 (the whole text when it all is).
size_t ValidUtf8Length(std::string_view text);
// Copies the text to out (room for text.size() bytes) and returns ValidUtf8Length(text).
size_t CopyUtf8(uint8_t* out, std::string_view text);
// The text with every ill-formed part replaced by U+FFFD, one for each maximal part that could
// begin a character (as the Unicode standard recommends: 41 FF 42 is "A\uFFFDB", the truncated
// E4 B8 one U+FFFD).
std::string RepairUtf8(std::string_view text);

}  // namespace orlekin
