// Single DES (64-bit blocks, 16 rounds) in electronic codebook mode, with keys folded from text
// and ciphertext written as hexadecimal text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace orlekin {

using DesKeyBlock = std::array<std::uint8_t, 8>;

enum class DesDirection { Encrypt, Decrypt };

// Round keys in the order of the chosen direction, each as two words laid out for the
// combined S-box/permutation tables of the block transform.
struct DesKeySchedule {
  std::uint32_t words[32];
};

// Adds key byte k (counting from 1) onto block byte k mod 8, modulo 256: "c1..c8" gives
// c8 c1 c2 .. c7; unreached bytes stay zero, further bytes fold onto the same eight.
DesKeyBlock DesKeyFromText(std::string_view keyText);

// The low bit of every key byte is parity and ignored, as the standard says.
DesKeySchedule DesMakeKeySchedule(const DesKeyBlock& key, DesDirection direction);

// One 8-byte block through the 16 rounds; `in` and `out` may be the same.
void DesTransformBlock(const DesKeySchedule& schedule, const std::uint8_t* in, std::uint8_t* out);

// max(1, ceil(n/8)) blocks, the last one completed with zero bytes, as upper-case hex digits.
std::string DesEncryptText(std::string_view plain, std::string_view keyText);

// Hex pairs (either case; an odd last digit stands alone) to bytes, decrypted block by block
// and cut at the first zero byte. Empty or non-hexadecimal text gives the empty string.
std::string DesDecryptText(std::string_view hexText, std::string_view keyText);

}  // namespace orlekin
