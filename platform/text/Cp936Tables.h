// The tables of code page 936, generated at build time from glibc iconv's CP936 by
// MakeCp936Tables (the build tree's Cp936Tables.cpp), and read by Cp936.cpp.
#pragma once

#include <cstdint>

namespace orlekin::cp936 {

// Decoding: a byte is a character of its own, the lead byte of a pair, or no character.
inline constexpr char16_t kLeadByte = 0xFFFE;
inline constexpr char16_t kNoCharacter = 0xFFFF;
extern const char16_t kSingleBytes[256];

// Pairs are a lead byte and a trail byte inside these ranges; any other pair is no character.
inline constexpr unsigned kFirstLead = 0x81, kLastLead = 0xFE;
inline constexpr unsigned kFirstTrail = 0x40, kLastTrail = 0xFE;
extern const char16_t kPairs[kLastLead - kFirstLead + 1][kLastTrail - kFirstTrail + 1];

// Encoding, two levels by a unit's high byte: a unit's bytes as the byte itself (up to 0xFF)
// or lead << 8 | trail; kUnmapped when the code page has no form for it. Identical blocks are
// kept once (most high bytes have no forms at all).
inline constexpr std::uint16_t kUnmapped = 0xFFFF;
extern const std::uint8_t kEncodeBlockOf[256];
extern const std::uint16_t kEncodeBlocks[][256];

}  // namespace orlekin::cp936
