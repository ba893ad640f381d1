// Case of ASCII letters only, the same in every locale: the bytes of a code page's double-byte
// characters and UTF-16 units past 0x7F stay as they are. Names that the system matches without
// case (members, keys, settings, types) go through these and nowhere else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace orlekin {

template <class Char>
constexpr Char AsciiLower(Char c) {
  return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}
template <class Char>
constexpr Char AsciiUpper(Char c) {
  return c >= Char('a') && c <= Char('z') ? static_cast<Char>(c - Char('a') + Char('A')) : c;
}

// std::string or std::u16string, changed in place.
template <class Text>
Text LowerAscii(Text text) {
  for (auto& c : text) c = AsciiLower(c);
  return text;
}
template <class Text>
Text UpperAscii(Text text) {
  for (auto& c : text) c = AsciiUpper(c);
  return text;
}

namespace ascii_case {
// Characters of either width as their code unit, so that a byte past 0x7F never equals a letter.
template <class Char>
constexpr char32_t Unit(Char c) {
  return static_cast<char32_t>(static_cast<std::make_unsigned_t<Char>>(AsciiLower(c)));
}
// Between widths only ASCII can match: a code-page byte past 0x7F is no UTF-16 unit.
template <class A, class B>
constexpr bool Equal(std::basic_string_view<A> a, std::basic_string_view<B> b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char32_t x = Unit(a[i]);
    if (x != Unit(b[i]) || (sizeof(A) != sizeof(B) && x > 0x7F)) return false;
  }
  return true;
}
}  // namespace ascii_case

constexpr bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return ascii_case::Equal(a, b);
}
constexpr bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b) {
  return ascii_case::Equal(a, b);
}
// A wide name against an ASCII one (a member table's, a fixed keyword).
constexpr bool EqualsIgnoreCase(std::u16string_view a, std::string_view b) {
  return ascii_case::Equal(a, b);
}

// Orders as the lower-cased bytes do, for maps keyed by names without case (looked up by any
// string view, without a copy).
struct LessIgnoringCase {
  using is_transparent = void;
  constexpr bool operator()(std::string_view a, std::string_view b) const {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    size_t i = 0;
    if (!std::is_constant_evaluated()) {
      // Keys share long paths: equal bytes need no folding, and are passed a word at a time.
      for (uint64_t x, y; i + 8 <= n; i += 8) {
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y) break;
      }
    }
    for (; i < n; ++i) {
      if (a[i] == b[i]) continue;
      const char32_t x = ascii_case::Unit(a[i]), y = ascii_case::Unit(b[i]);
      if (x != y) return x < y;
    }
    return a.size() < b.size();
  }
};

}  // namespace orlekin
