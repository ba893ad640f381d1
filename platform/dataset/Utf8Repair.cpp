#include "platform/dataset/Utf8Repair.h"

#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#ifdef __x86_64__
#include <cpuid.h>
#include <immintrin.h>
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

// Whether every byte is ASCII: the bytes OR-ed together, without a branch for each block (a
// plain copy after it is faster than checking and copying block by block).
#ifdef __x86_64__
// The same 32 bytes at a time, on a processor that has AVX2; n is at least 32.
[[gnu::target("avx2")]] bool IsAsciiAvx2(const unsigned char* s, size_t n) {
  const auto* at = reinterpret_cast<const __m256i*>(s);
  __m256i any = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + n - 32));
  size_t i = 0;
  for (; i + 4 <= n / 32; i += 4)
    any = _mm256_or_si256(
        any, _mm256_or_si256(
                 _mm256_or_si256(_mm256_loadu_si256(at + i), _mm256_loadu_si256(at + i + 1)),
                 _mm256_or_si256(_mm256_loadu_si256(at + i + 2), _mm256_loadu_si256(at + i + 3))));
  for (; i < n / 32; ++i) any = _mm256_or_si256(any, _mm256_loadu_si256(at + i));
  return _mm256_movemask_epi8(any) == 0;
}

// Asked of the processor once, when first needed: the compiler's own check would add a
// constructor that asks it in every process at start. AVX2 is usable where the processor has it
// and the system saves the AVX registers (XCR0 bits 1 and 2).
bool HasAvx2() {
  static const bool has = [] {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE) || !(c & bit_AVX)) return false;
    unsigned xcr0, high;
    __asm__("xgetbv" : "=a"(xcr0), "=d"(high) : "c"(0));
    return (xcr0 & 6) == 6 && __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_AVX2) != 0;
  }();
  return has;
}
#endif

bool IsAscii(const unsigned char* s, size_t n) {
  size_t i = 0;
#ifdef __x86_64__
  if (n >= 32 && HasAvx2()) return IsAsciiAvx2(s, n);
#endif
#ifdef __SSE2__
  if (n >= 16) {
    auto load = [&](size_t at) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at));
    };
    __m128i any = load(n - 16);
    for (; i + 64 <= n; i += 64)
      any = _mm_or_si128(any, _mm_or_si128(_mm_or_si128(load(i), load(i + 16)),
                                           _mm_or_si128(load(i + 32), load(i + 48))));
    for (; i + 16 <= n; i += 16) any = _mm_or_si128(any, load(i));
    return _mm_movemask_epi8(any) == 0;
  }
#endif
  uint64_t any = 0, w;
  for (; i + 8 <= n; i += 8) any |= (std::memcpy(&w, s + i, 8), w);
  if (n >= 8) return ((any | (std::memcpy(&w, s + n - 8, 8), w)) & kHighBits) == 0;
  for (; i < n; ++i) any |= s[i];
  return (any & 0x80) == 0;
}

size_t CopyUtf8(uint8_t* out, std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  const bool ascii = IsAscii(s, n);
  if (n) std::memcpy(out, s, n);
  return ascii ? n : ValidUtf8Length(text);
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
