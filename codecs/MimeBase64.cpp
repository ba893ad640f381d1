#include "codecs/MimeBase64.h"

#include <array>
#include <charconv>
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

// Two alphabet characters for every 12-bit value, so that a 3-byte group costs two lookups.
constexpr std::array<std::array<char, 2>, 4096> MakePairTable() {
  std::array<std::array<char, 2>, 4096> t{};
  for (int v = 0; v < 4096; ++v) t[v] = {kAlphabet[v >> 6], kAlphabet[v & 63]};
  return t;
}
constexpr auto kPairs = MakePairTable();

inline char* EncodeGroups(const unsigned char* in, std::size_t groups, std::uint8_t key,
                          char* out) {
  for (std::size_t g = 0; g < groups; ++g, in += 3, out += 4) {
    const std::uint32_t v = (std::uint32_t(in[0] ^ key) << 16) | (std::uint32_t(in[1] ^ key) << 8) |
                            std::uint32_t(in[2] ^ key);
    const auto& hi = kPairs[v >> 12];
    const auto& lo = kPairs[v & 0xFFF];
    out[0] = hi[0];
    out[1] = hi[1];
    out[2] = lo[0];
    out[3] = lo[1];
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
  char* o = out.data();
  std::size_t left = n;
  while (left >= kLineBytes) {
    o = EncodeGroups(in, kLineBytes / 3, key, o);
    in += kLineBytes;
    left -= kLineBytes;
    if (left > 0) {
      *o++ = '\r';
      *o++ = '\n';
    }
  }
  o = EncodeGroups(in, left / 3, key, o);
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
  std::string out(3 * ((n + 3) / 4), '\0');
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  std::uint32_t acc = 0;
  int missing = 4;
  std::size_t i = 0;
  while (i < n) {
    if (missing == 4) {
      // Between groups: take whole runs of four alphabet characters at once; anything else
      // (line break, padding, foreign byte) falls through to the one-by-one path below.
      for (; i + 4 <= n; i += 4, o += 3) {
        const std::uint32_t a = kDecode[s[i]], b = kDecode[s[i + 1]], c = kDecode[s[i + 2]],
                            d = kDecode[s[i + 3]];
        if ((a | b | c | d) & 0x80) break;
        const std::uint32_t v = (a << 18) | (b << 12) | (c << 6) | d;
        o[0] = static_cast<unsigned char>((v >> 16) ^ key);
        o[1] = static_cast<unsigned char>((v >> 8) ^ key);
        o[2] = static_cast<unsigned char>(v ^ key);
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
