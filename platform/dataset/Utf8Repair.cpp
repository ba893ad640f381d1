#include "platform/dataset/Utf8Repair.h"

#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace orlekin {
namespace {

constexpr uint64_t kHighBits = 0x8080808080808080u;  // of each byte in a word

// The length of the well-formed character at s (n bytes left), or 0 with *bad set to the bytes
// of its ill-formed part (at least one).
size_t CharacterAt(const unsigned char* s, size_t n, size_t* bad) {
  const unsigned char b = s[0];
  if (b < 0x80) return 1;
  size_t length;
  unsigned char low = 0x80, high = 0xBF;  // of the second byte: no overlong form, surrogate or
                                          // code point past U+10FFFF
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    *bad = 1;
    return 0;
  }
  for (size_t k = 1; k < length; ++k) {
    if (k >= n || s[k] < (k == 1 ? low : 0x80) || s[k] > (k == 1 ? high : 0xBF)) {
      *bad = k;
      return 0;
    }
  }
  return length;
}

}  // namespace

size_t ValidUtf8Length(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    // Most text is ASCII: 32 bytes, then 8, at a time.
#ifdef __SSE2__
    if (n - i >= 32) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 16));
      if (_mm_movemask_epi8(_mm_or_si128(a, b)) == 0) {
        i += 32;
        continue;
      }
    }
#endif
    uint64_t w;
    if (n - i >= 8 && (std::memcpy(&w, s + i, 8), (w & kHighBits) == 0)) {
      i += 8;
      continue;
    }
    size_t bad;
    const size_t length = CharacterAt(s + i, n - i, &bad);
    if (length == 0) return i;
    i += length;
  }
  return n;
}

size_t CopyUtf8(uint8_t* out, std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
#ifdef __SSE2__
  auto load = [&](size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at)); };
  auto store = [&](size_t at, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), v); };
  for (; i + 64 <= n; i += 64) {
    const __m128i a = load(i), b = load(i + 16), c = load(i + 32), d = load(i + 48);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0) break;
    store(i, a);
    store(i + 16, b);
    store(i + 32, c);
    store(i + 48, d);
  }
  if (i + 32 <= n) {
    const __m128i a = load(i), b = load(i + 16);
    if (_mm_movemask_epi8(_mm_or_si128(a, b)) == 0) {
      store(i, a);
      store(i + 16, b);
      i += 32;
    }
  }
  if (i + 16 <= n) {
    const __m128i a = load(i);
    if (_mm_movemask_epi8(a) == 0) {
      store(i, a);
      i += 16;
    }
  }
#endif
  uint64_t w;
  for (; i + 8 <= n; i += 8) {
    std::memcpy(&w, s + i, 8);
    if (w & kHighBits) break;
    std::memcpy(out + i, &w, 8);
  }
  if (i < n && n >= 8 && i + 8 > n) {
    // The last few bytes as the 8 that end the text: those before i are ASCII, copied already.
    std::memcpy(&w, s + n - 8, 8);
    if ((w & kHighBits) == 0) {
      std::memcpy(out + n - 8, &w, 8);
      return n;
    }
  }
  if (i == n) return n;
  // From the first byte that is not ASCII (or a short text), character by character.
  std::memcpy(out + i, s + i, n - i);
  return i + ValidUtf8Length(text.substr(i));
}

std::string RepairUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    size_t bad = 0;
    const size_t length = CharacterAt(s + i, n - i, &bad);
    if (length) {
      out.append(text.data() + i, length);
      i += length;
    } else {
      out += "\xEF\xBF\xBD";
      i += bad;
    }
  }
  return out;
}

}  // namespace orlekin
