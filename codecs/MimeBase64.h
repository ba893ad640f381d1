// Scrambled base64: every byte XORed with a one-byte key, then written as base64 in CR LF
// separated lines of 76 characters. The storage form of connection credentials.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orlekin {

// Each byte XORed with `key`; a byte equal to the key becomes a kept zero byte.
std::string XorScramble(std::string_view bytes, std::uint8_t key);

// XorScramble, then base64 (RFC 2045 alphabet, "=" padding) in lines of 76 characters with
// CR LF between lines and none after the last. Empty in, empty out.
std::string ScrambledBase64Encode(std::string_view bytes, std::uint8_t key);

// Lenient inverse: every byte outside the alphabet ("=", CR, LF, blanks, bytes >= 0x80) is
// skipped wherever it stands, a trailing group of 2 or 3 characters gives 1 or 2 bytes, a lone
// trailing character is dropped. Never rejects input.
std::string ScrambledBase64Decode(std::string_view text, std::uint8_t key);

// The key as held in the setting: a decimal number 0 to 255 or a hexadecimal one written
// "0x00" to "0xFF". Throws std::runtime_error for anything else.
std::uint8_t ParseCredentialXorKey(std::string_view settingText);

}  // namespace orlekin
