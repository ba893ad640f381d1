#include "codecs/MimeBase64.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <stdexcept>

namespace orlekin {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kNotBase64 = 255;
constexpr std::size_t kLineBytes = 57;  // 76 characters of output

constexpr std::array<std::uint8_t, 256> MakeDecodeTable() {
  std::array<std::uint8_t, 256> t{};
  t.fill(kNotBase64);
  for (std::uint8_t v = 0; v < 64; ++v) t[static_cast<unsigned char>(kAlphabet[v])] = v;
  return t;
}
constexpr auto kDecode = MakeDecodeTable();

// The decode table once for each place in a group of four, the value already shifted to its
// place; a byte outside the alphabet sets the top byte, so one test rejects the whole group.
using PlacedTables = std::array<std::array<std::uint32_t, 256>, 4>;
constexpr PlacedTables MakePlacedTables() {
  PlacedTables t{};
  for (int place = 0; place < 4; ++place)
    for (int c = 0; c < 256; ++c)
      t[place][c] =
          kDecode[c] == kNotBase64 ? 0xFF000000u : std::uint32_t(kDecode[c]) << (18 - 6 * place);
  return t;
}
constexpr auto kPlaced = MakePlacedTables();

// The 24 bits of four alphabet characters, or a value with the top byte set.
inline std::uint32_t Group(const unsigned char* s) {
  return kPlaced[0][s[0]] | kPlaced[1][s[1]] | kPlaced[2][s[2]] | kPlaced[3][s[3]];
}

// The three bytes of a group, stored as a whole word whose fourth byte the next group
// overwrites.
inline void PutBytes(std::uint32_t v, unsigned char* out) {
  v <<= 8;
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
  std::memcpy(out, &v, 4);
}

// Two alphabet characters, in memory order, for every 12-bit value: a 3-byte group costs two
// lookups.
constexpr std::array<std::uint16_t, 4096> MakePairTable() {
  std::array<std::uint16_t, 4096> t{};
  for (int v = 0; v < 4096; ++v)
    t[v] = std::bit_cast<std::uint16_t>(std::array<char, 2>{kAlphabet[v >> 6], kAlphabet[v & 63]});
  return t;
}
constexpr auto kPairs = MakePairTable();

inline void PutGroup(std::uint32_t v, char* out) {
  std::memcpy(out, &kPairs[v >> 12], 2);
  std::memcpy(out + 2, &kPairs[v & 0xFFF], 2);
}

// `groups` 3-byte groups from `in` to `out`. While a fourth byte is readable behind a group,
// the group is read as one word; `end` is where the input ends.
inline char* EncodeGroups(const unsigned char* in, std::size_t groups, const unsigned char* end,
                          std::uint8_t key, char* out) {
  const std::uint32_t key3 = key * 0x010101u;
  for (std::size_t g = 0; g < groups; ++g, in += 3, out += 4) {
    std::uint32_t v;
    if (end - in >= 4) {
      std::uint32_t word;
      std::memcpy(&word, in, 4);
      if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap32(word);
      v = word >> 8;
    } else {
      v = (std::uint32_t(in[0]) << 16) | (std::uint32_t(in[1]) << 8) | in[2];
    }
    PutGroup(v ^ key3, out);
  }
  return out;
}

}  // namespace

std::string XorScramble(std::string_view bytes, std::uint8_t key) {
  std::string out(bytes);
  for (char& c : out) c = static_cast<char>(static_cast<unsigned char>(c) ^ key);
  return out;
}

std::string ScrambledBase64Encode(std::string_view bytes, std::uint8_t key) {
  const std::size_t n = bytes.size();
  if (n == 0) return {};
  std::string out(4 * ((n + 2) / 3) + 2 * ((n - 1) / kLineBytes), '\0');
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = in + n;
  char* o = out.data();
  std::size_t left = n;
  while (left >= kLineBytes) {
    o = EncodeGroups(in, kLineBytes / 3, end, key, o);
    in += kLineBytes;
    left -= kLineBytes;
    if (left > 0) {
      *o++ = '\r';
      *o++ = '\n';
    }
  }
  o = EncodeGroups(in, left / 3, end, key, o);
  in += left / 3 * 3;
  if (left % 3 == 1) {
    const unsigned b = in[0] ^ key;
    *o++ = kAlphabet[b >> 2];
    *o++ = kAlphabet[(b << 4) & 63];
    *o++ = '=';
    *o++ = '=';
  } else if (left % 3 == 2) {
    const unsigned b1 = in[0] ^ key, b2 = in[1] ^ key;
    *o++ = kAlphabet[b1 >> 2];
    *o++ = kAlphabet[((b1 << 4) & 63) | (b2 >> 4)];
    *o++ = kAlphabet[(b2 & 15) << 2];
    *o++ = '=';
  }
  return out;
}

std::string ScrambledBase64Decode(std::string_view text, std::uint8_t key) {
  const std::size_t n = text.size();
  if (n == 0) return {};
  // One spare byte: a decoded group is stored as a whole word.
  std::string out(3 * ((n + 3) / 4) + 1, '\0');
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  const std::uint32_t key3 = key * 0x010101u;
  std::uint32_t acc = 0;
  int missing = 4;
  std::size_t i = 0;
  while (i < n) {
    if (missing == 4) {
      // Between groups: take whole runs of four alphabet characters at once; anything else
      // (line break, padding, foreign byte) falls through to the one-by-one path below.
      for (; i + 4 <= n; i += 4, o += 3) {
        const std::uint32_t v = Group(s + i);
        if (v >> 24) break;
        PutBytes(v ^ key3, o);
      }
      if (i == n) break;
    }
    const std::uint8_t v = kDecode[s[i++]];
    if (v == kNotBase64) continue;
    acc = (acc << 6) | v;
    if (--missing == 0) {
      *o++ = static_cast<unsigned char>((acc >> 16) ^ key);
      *o++ = static_cast<unsigned char>((acc >> 8) ^ key);
      *o++ = static_cast<unsigned char>(acc ^ key);
      acc = 0;
      missing = 4;
    }
  }
  if (missing == 1) {
    *o++ = static_cast<unsigned char>((acc >> 10) ^ key);
    *o++ = static_cast<unsigned char>((acc >> 2) ^ key);
  } else if (missing == 2) {
    *o++ = static_cast<unsigned char>((acc >> 4) ^ key);
  }
  out.resize(o - reinterpret_cast<unsigned char*>(out.data()));
  return out;
}

std::uint8_t ParseCredentialXorKey(std::string_view settingText) {
  std::string_view digits = settingText;
  int base = 10;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits.remove_prefix(2);
    base = 16;
  }
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || value > 255)
    throw std::runtime_error(
        "setting ORLEKIN_CREDENTIAL_XOR_KEY must be a byte value, 0 to 255 "
        "or 0x00 to 0xFF, not \"" +
        std::string(settingText) + "\"");
  return static_cast<std::uint8_t>(value);
}

}  // namespace orlekin
