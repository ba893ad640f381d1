#include "codecs/DESCrypt.h"

#include <algorithm>
#include <cstring>

namespace orlekin {
namespace {

// Bit numbers count from 1 at the most significant bit, as in the standard's tables.
constexpr std::uint8_t kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                   10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                   63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                   14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
constexpr std::uint8_t kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                                   26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                                   51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
constexpr std::uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
constexpr std::uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                 2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
constexpr std::uint8_t kS[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8, 3, 10, 6, 12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5, 3, 8,  4, 1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2, 4, 9,  1, 7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4, 9,  7,  2, 13, 12, 0,  5,  10, 3,  13, 4,  7, 15, 2,
     8,  14, 12, 0,  1,  10, 6,  9, 11, 5,  0, 14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,
     9,  3,  2,  15, 13, 8,  10, 1, 3,  15, 4, 2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7, 11, 4,  2,  8,  13, 7, 0,  9, 3, 4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6, 4,  9,  8,  15, 3,  0, 11, 1, 2, 12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7, 4,  15, 14, 3,  11, 5, 2,  12},
    {7, 13, 14, 3, 0, 6,  9, 10, 1,  2, 8,  5, 11, 12, 4,  15, 13, 8,  11, 5, 6, 15,
     0, 3,  4,  7, 2, 12, 1, 10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1, 3, 14,
     5, 2,  8,  4, 3, 15, 0, 6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4, 1,  7,  10, 11, 6, 8, 5,  3, 15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5, 0,  15, 10, 3,  9, 8, 6,  4, 2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0, 14, 11, 8,  12, 7, 1, 14, 2, 13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6, 8,  0, 13, 3,  4,  14, 7,  5, 11, 10, 15, 4, 2, 7, 12,
     9,  5,  6,  1,  13, 14, 0, 11, 3, 8,  9,  14, 15, 5,  2, 8,  12, 3,  7, 0, 4, 10,
     1,  13, 11, 6,  4,  3,  2, 12, 9, 5,  15, 10, 11, 14, 1, 7,  6,  0,  8, 13},
    {4, 11, 2,  14, 15, 0,  8,  13, 3, 12, 9,  7, 5,  10, 6,  1,  13, 0,  11, 7,  4, 9,
     1, 10, 14, 3,  5,  12, 2,  15, 8, 6,  1,  4, 11, 13, 12, 3,  7,  14, 10, 15, 6, 8,
     0, 5,  9,  2,  6,  11, 13, 8,  1, 4,  10, 7, 9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2, 8,  4, 6, 15, 11, 1,  10, 9,  3, 14, 5,  0,  12, 7,  1,  15, 13, 8, 10, 3,
     7,  4, 12, 5, 6, 11, 0,  14, 9,  2,  7, 11, 4,  1,  9,  12, 14, 2,  0,  6, 10, 13,
     15, 3, 5,  8, 2, 1,  14, 7,  4,  10, 8, 13, 15, 12, 9,  0,  3,  5,  6,  11}};

constexpr std::uint32_t Rotl(std::uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }
constexpr std::uint32_t Rotr(std::uint32_t x, int s) { return (x >> s) | (x << (32 - s)); }

// The rounds keep both halves rotated left by one bit: then the eight 6-bit inputs of the
// expansion sit byte-aligned in the half (S-boxes 2, 4, 6, 8) or in it rotated right by four
// (S-boxes 1, 3, 5, 7), and no expansion step is needed. Each table entry is an S-box output
// already through the permutation P and rotated the same way.
using SpTables = std::array<std::array<std::uint32_t, 64>, 8>;
constexpr SpTables MakeSpTables() {
  SpTables sp{};
  for (int box = 0; box < 8; ++box)
    for (int x = 0; x < 64; ++x) {
      const int row = ((x >> 4) & 2) | (x & 1), col = (x >> 1) & 15;
      const std::uint32_t sOut = std::uint32_t(kS[box][row * 16 + col]) << (28 - 4 * box);
      std::uint32_t permuted = 0;
      for (int bit = 0; bit < 32; ++bit)
        if (sOut & (0x80000000u >> (kP[bit] - 1))) permuted |= 0x80000000u >> bit;
      sp[box][x] = Rotl(permuted, 1);
    }
  return sp;
}
constexpr SpTables kSP = MakeSpTables();

inline std::uint32_t LoadBe32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
         std::uint32_t(p[3]);
}

inline void StoreBe32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

// Exchanges the bits of `a` selected by `mask` with those of `b` `shift` places lower.
inline void SwapBits(std::uint32_t& a, std::uint32_t& b, int shift, std::uint32_t mask) {
  const std::uint32_t t = ((a >> shift) ^ b) & mask;
  b ^= t;
  a ^= t << shift;
}

inline std::uint32_t RoundFunction(std::uint32_t half, const std::uint32_t* key) {
  const std::uint32_t odd = Rotr(half, 4) ^ key[0];
  const std::uint32_t even = half ^ key[1];
  return kSP[0][(odd >> 24) & 63] | kSP[2][(odd >> 16) & 63] | kSP[4][(odd >> 8) & 63] |
         kSP[6][odd & 63] | kSP[1][(even >> 24) & 63] | kSP[3][(even >> 16) & 63] |
         kSP[5][(even >> 8) & 63] | kSP[7][even & 63];
}

constexpr char kUpperHex[] = "0123456789ABCDEF";

int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

DesKeyBlock DesKeyFromText(std::string_view keyText) {
  DesKeyBlock key{};
  for (std::size_t i = 0; i < keyText.size(); ++i)
    key[(i + 1) % 8] = static_cast<std::uint8_t>(key[(i + 1) % 8] + keyText[i]);
  return key;
}

DesKeySchedule DesMakeKeySchedule(const DesKeyBlock& key, DesDirection direction) {
  auto keyBit = [&](int n) { return (key[(n - 1) / 8] >> (7 - (n - 1) % 8)) & 1u; };
  std::uint32_t c = 0, d = 0;  // 28 bits each
  for (int i = 0; i < 28; ++i) {
    c = (c << 1) | keyBit(kPC1[i]);
    d = (d << 1) | keyBit(kPC1[i + 28]);
  }
  DesKeySchedule schedule;
  for (int round = 0; round < 16; ++round) {
    for (int s = 0; s < kShifts[round]; ++s) {
      c = ((c << 1) | (c >> 27)) & 0x0FFFFFFF;
      d = ((d << 1) | (d >> 27)) & 0x0FFFFFFF;
    }
    auto cdBit = [&](int n) { return n <= 28 ? (c >> (28 - n)) & 1u : (d >> (56 - n)) & 1u; };
    std::uint32_t chunk[8] = {};
    for (int i = 0; i < 48; ++i) chunk[i / 6] = (chunk[i / 6] << 1) | cdBit(kPC2[i]);
    const int slot = direction == DesDirection::Encrypt ? round : 15 - round;
    schedule.words[2 * slot] = (chunk[0] << 24) | (chunk[2] << 16) | (chunk[4] << 8) | chunk[6];
    schedule.words[2 * slot + 1] = (chunk[1] << 24) | (chunk[3] << 16) | (chunk[5] << 8) | chunk[7];
  }
  return schedule;
}

void DesTransformBlock(const DesKeySchedule& schedule, const std::uint8_t* in, std::uint8_t* out) {
  std::uint32_t left = LoadBe32(in), right = LoadBe32(in + 4);
  // Initial permutation as a sequence of bit-group exchanges, ending with both halves rotated.
  SwapBits(left, right, 4, 0x0F0F0F0F);
  SwapBits(left, right, 16, 0x0000FFFF);
  SwapBits(right, left, 2, 0x33333333);
  SwapBits(right, left, 8, 0x00FF00FF);
  right = Rotl(right, 1);
  std::uint32_t t = (left ^ right) & 0xAAAAAAAA;
  left ^= t;
  right ^= t;
  left = Rotl(left, 1);

  const std::uint32_t* key = schedule.words;
  for (int round = 0; round < 8; ++round, key += 4) {
    left ^= RoundFunction(right, key);
    right ^= RoundFunction(left, key + 2);
  }

  // Final permutation: the inverse exchanges, with the halves swapped.
  right = Rotr(right, 1);
  t = (left ^ right) & 0xAAAAAAAA;
  left ^= t;
  right ^= t;
  left = Rotr(left, 1);
  SwapBits(left, right, 8, 0x00FF00FF);
  SwapBits(left, right, 2, 0x33333333);
  SwapBits(right, left, 16, 0x0000FFFF);
  SwapBits(right, left, 4, 0x0F0F0F0F);
  StoreBe32(out, right);
  StoreBe32(out + 4, left);
}

std::string DesEncryptText(std::string_view plain, std::string_view keyText) {
  const DesKeySchedule schedule =
      DesMakeKeySchedule(DesKeyFromText(keyText), DesDirection::Encrypt);
  const std::size_t blocks = plain.empty() ? 1 : (plain.size() + 7) / 8;
  std::string hex(16 * blocks, '\0');
  char* o = hex.data();
  for (std::size_t b = 0; b < blocks; ++b) {
    std::uint8_t block[8] = {};
    std::memcpy(block, plain.data() + 8 * b, std::min<std::size_t>(8, plain.size() - 8 * b));
    DesTransformBlock(schedule, block, block);
    for (std::uint8_t byte : block) {
      *o++ = kUpperHex[byte >> 4];
      *o++ = kUpperHex[byte & 15];
    }
  }
  return hex;
}

std::string DesDecryptText(std::string_view hexText, std::string_view keyText) {
  std::string bytes((hexText.size() + 1) / 2, '\0');
  for (std::size_t i = 0; i < hexText.size(); i += 2) {
    const int hi = HexValue(hexText[i]);
    const int lo = i + 1 < hexText.size() ? HexValue(hexText[i + 1]) : 0;
    if (hi < 0 || lo < 0) return {};
    // An odd last digit is a byte of its own.
    bytes[i / 2] = static_cast<char>(i + 1 < hexText.size() ? hi * 16 + lo : hi);
  }
  bytes.resize((bytes.size() + 7) / 8 * 8, '\0');
  const DesKeySchedule schedule =
      DesMakeKeySchedule(DesKeyFromText(keyText), DesDirection::Decrypt);
  auto* data = reinterpret_cast<std::uint8_t*>(bytes.data());
  for (std::size_t b = 0; b < bytes.size(); b += 8) DesTransformBlock(schedule, data + b, data + b);
  bytes.resize(std::strlen(bytes.c_str()));
  return bytes;
}

}  // namespace orlekin
