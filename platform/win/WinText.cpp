// The one pair of conversions between wide text and 8-bit code-page text, over the system's
// own converters. CP_ACP is the system's ANSI code page.
#include <windows.h>

#include "orlekin/TextApi.h"

namespace orlekin {

// The system's ANSI code page; every code page it can be has a converter there.
UINT AnsiCodePage() { return GetACP(); }

std::string ToAnsi(std::u16string_view wide, UINT codePage) {
  if (wide.empty()) return {};
  const auto* units = reinterpret_cast<const wchar_t*>(wide.data());
  const int length = static_cast<int>(wide.size());
  // '?' stands for what has no mapping, never a look-alike (the system's best fit would turn
  // U+0100 into "A"); CP_UTF8 maps everything and takes neither.
  const bool utf8 = codePage == CP_UTF8;
  const char* fallback = utf8 ? nullptr : "?";
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const int n = WideCharToMultiByte(codePage, flags, units, length, nullptr, 0, fallback, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(codePage, flags, units, length, out.data(), n, fallback, nullptr);
  return out;
}

std::u16string FromAnsi(std::string_view bytes, UINT codePage) {
  if (bytes.empty()) return {};
  const int length = static_cast<int>(bytes.size());
  const int n = MultiByteToWideChar(codePage, 0, bytes.data(), length, nullptr, 0);
  if (n <= 0) return {};
  std::u16string out(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(codePage, 0, bytes.data(), length, reinterpret_cast<wchar_t*>(out.data()),
                      n);
  return out;
}

}  // namespace orlekin
