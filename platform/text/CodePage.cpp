// 8-bit code-page text <-> UTF-16 through glibc iconv; code page 936 by tables made from iconv's
// (platform/text/Cp936.h) and UTF-8 by its own rules (platform/text/Utf8.h), so that neither
// loads iconv's modules. As the platform's conversions do: bytes that do not convert become '?',
// UTF-16 units that do not convert their default character, each unit on its own (so a character
// outside the BMP is two of them).
#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "orlekin/OleText.h"
#include "orlekin/Settings.h"
#include "orlekin/TextApi.h"
#include "platform/text/Cp936.h"
#include "platform/text/Utf8.h"

namespace {

// The code pages that iconv knows by another name than CP<n>.
std::string IconvName(UINT cp) {
  static constexpr struct {
    UINT codePage;
    const char* name;
  } kNamed[] = {
      {CP_UTF8, "UTF-8"},    {20127, "ASCII"},       {20866, "KOI8-R"},      {21866, "KOI8-U"},
      {28591, "ISO-8859-1"}, {28592, "ISO-8859-2"},  {28593, "ISO-8859-3"},  {28594, "ISO-8859-4"},
      {28595, "ISO-8859-5"}, {28596, "ISO-8859-6"},  {28597, "ISO-8859-7"},  {28598, "ISO-8859-8"},
      {28599, "ISO-8859-9"}, {28603, "ISO-8859-13"}, {28605, "ISO-8859-15"}, {10000, "MACINTOSH"},
      {51932, "EUC-JP"},     {51949, "EUC-KR"},      {54936, "GB18030"},
  };
  for (const auto& named : kNamed)
    if (named.codePage == cp) return named.name;
  return "CP" + std::to_string(cp);
}

UINT Resolve(UINT cp) { return cp == CP_ACP ? GetACP() : cp; }

// Converted without iconv (DecodeBytes, EncodeUnits).
bool HasOwnCodec(UINT cp) { return cp == CP_UTF8 || cp == 936; }

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// One iconv descriptor per code page and direction for each thread, opened on first use and
// closed when the thread ends.
struct ConverterCache {
  std::map<std::pair<UINT, bool>, iconv_t> open;
  ~ConverterCache() {
    for (auto& entry : open) iconv_close(entry.second);
  }
};

iconv_t Converter(UINT cp, bool toWide) {
  thread_local ConverterCache cache;
  auto key = std::make_pair(cp, toWide);
  auto it = cache.open.find(key);
  if (it != cache.open.end()) return it->second;
  std::string name = IconvName(cp);
  iconv_t cd = toWide ? iconv_open("UTF-16LE", name.c_str()) : iconv_open(name.c_str(), "UTF-16LE");
  if (cd != kNoConverter) cache.open.emplace(key, cd);
  return cd;
}

// The bytes 0x80-0x9F (bit b - 0x80) that a code page of the 125x family leaves undefined:
// Windows reads each as the C1 control of the same value and writes that control back as it,
// where iconv has no character.
uint32_t UndefinedControls(UINT cp) {
  if (cp < 1250 || cp > 1258) return 0;
  thread_local std::map<UINT, uint32_t> known;
  if (auto it = known.find(cp); it != known.end()) return it->second;
  uint32_t mask = 0;
  if (iconv_t cd = Converter(cp, true); cd != kNoConverter) {
    for (unsigned b = 0x80; b <= 0x9F; ++b) {
      char byte = static_cast<char>(b), wide[4];
      char* src = &byte;
      char* dst = wide;
      size_t left = 1, room = sizeof wide;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &src, &left, &dst, &room) == static_cast<size_t>(-1)) mask |= 1u << (b - 0x80);
    }
  }
  return known.emplace(cp, mask).first->second;
}

// Runs iconv over the whole input; each unconvertible unit (of `unit` bytes: 1 for bytes, 2 for
// UTF-16 units) becomes `bad`, but for a byte or unit 0x80-0x9F in `controls`
// (UndefinedControls), which stands for itself.
bool ConvertAll(iconv_t cd, const char* in, size_t inLen, size_t unit, const std::string& bad,
                uint32_t controls, std::string* out, bool* replaced) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  out->clear();
  char buf[4096];
  char* src = const_cast<char*>(in);
  size_t left = inLen;
  while (left > 0) {
    char* dst = buf;
    size_t room = sizeof buf;
    size_t r = iconv(cd, &src, &left, &dst, &room);
    out->append(buf, dst - buf);
    if (r != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    if (errno != EILSEQ && errno != EINVAL) return false;
    size_t skip = unit < left ? unit : left;
    const unsigned value = skip == 2 ? static_cast<unsigned char>(src[0]) |
                                           static_cast<unsigned char>(src[1]) << 8
                                     : static_cast<unsigned char>(src[0]);
    src += skip;
    left -= skip;
    if (value >= 0x80 && value <= 0x9F && (controls >> (value - 0x80) & 1)) {
      out->push_back(static_cast<char>(value));
      if (unit == 1) out->push_back('\0');  // the control as a UTF-16LE unit
    } else {
      out->append(bad);
      *replaced = true;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  char* dst = buf;
  size_t room = sizeof buf;
  iconv(cd, nullptr, nullptr, &dst, &room);
  out->append(buf, dst - buf);
  return true;
}

// `len` bytes of code page `cp` as UTF-16 units, *replaced telling whether some did not
// convert; false, with the last error set, when the code page is unknown or iconv fails.
bool DecodeBytes(UINT cp, const char* in, size_t len, std::u16string* out, bool* replaced) {
  const UINT page = Resolve(cp);
  if (page == CP_UTF8) {
    *out = orlekin::DecodeUtf8(std::string_view(in, len), replaced);
    return true;
  }
  if (page == 936) {
    *out = orlekin::DecodeCp936(std::string_view(in, len), replaced);
    return true;
  }
  iconv_t cd = Converter(page, true);
  if (cd == kNoConverter) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::string wide;
  *replaced = false;
  if (!ConvertAll(cd, in, len, 1, std::string("?\0", 2), UndefinedControls(page), &wide,
                  replaced)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return false;
  }
  out->assign(wide.size() / 2, u'\0');
  std::memcpy(out->data(), wide.data(), out->size() * 2);
  return true;
}

// `len` UTF-16 units as bytes of code page `cp`, unconvertible units written as `bad` (UTF-8:
// lone surrogates as U+FFFD).
bool EncodeUnits(UINT cp, const OLECHAR* in, size_t len, const std::string& bad, std::string* out,
                 bool* replaced) {
  const UINT page = Resolve(cp);
  if (page == CP_UTF8) {
    *out = orlekin::EncodeUtf8(orlekin::WideView(in, len), replaced);
    return true;
  }
  if (page == 936) {
    *out = orlekin::EncodeCp936(orlekin::WideView(in, len), bad, replaced);
    return true;
  }
  iconv_t cd = Converter(page, false);
  if (cd == kNoConverter) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (!ConvertAll(cd, reinterpret_cast<const char*>(in), len * 2, 2, bad, UndefinedControls(page),
                  out, replaced)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return false;
  }
  return true;
}

template <class T>
int CopyOut(const T* data, size_t n, T* dest, int capacity) {
  if (n > static_cast<size_t>(INT32_MAX)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  if (capacity == 0) return static_cast<int>(n);
  if (static_cast<size_t>(capacity) < n) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (n) std::memcpy(dest, data, n * sizeof(T));
  return static_cast<int>(n);
}

}  // namespace

extern "C" {

// The setting's number; 0 for a text that is no code page number, so that conversions with
// CP_ACP then fail instead of quietly using another code page.
UINT GetACP(void) {
  std::string text = orlekin::GetSetting(orlekin::Setting::CodePage);
  char* end = nullptr;
  unsigned long cp = std::strtoul(text.c_str(), &end, 10);
  if (text.empty() || *end != 0 || !std::isdigit(static_cast<unsigned char>(text[0])) || cp > 65535)
    return 0;
  return static_cast<UINT>(cp);
}

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        OLECHAR* lpWideCharStr, int cchWideChar) {
  if (!lpMultiByteStr || cbMultiByte == 0 || cchWideChar < 0 || (cchWideChar > 0 && !lpWideCharStr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t len = cbMultiByte < 0 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
  std::u16string units;
  bool replaced = false;
  if (!DecodeBytes(CodePage, lpMultiByteStr, len, &units, &replaced)) return 0;
  if (replaced && (dwFlags & MB_ERR_INVALID_CHARS)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  return CopyOut(units.data(), units.size(), lpWideCharStr, cchWideChar);
}

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, const OLECHAR* lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                        BOOL* lpUsedDefaultChar) {
  if (!lpWideCharStr || cchWideChar == 0 || cbMultiByte < 0 || (cbMultiByte > 0 && !lpMultiByteStr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // UTF-8 maps every character: it takes no default character to report.
  const bool utf8 = Resolve(CodePage) == CP_UTF8;
  if (utf8 && (lpDefaultChar || lpUsedDefaultChar)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t len = 0;
  if (cchWideChar < 0) {
    while (lpWideCharStr[len]) ++len;
    ++len;
  } else {
    len = static_cast<size_t>(cchWideChar);
  }
  std::string bytes;
  bool replaced = false;
  std::string bad = lpDefaultChar ? std::string(lpDefaultChar) : std::string("?");
  if (!EncodeUnits(CodePage, lpWideCharStr, len, bad, &bytes, &replaced)) return 0;
  if (utf8 && replaced && (dwFlags & WC_ERR_INVALID_CHARS)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  if (lpUsedDefaultChar) *lpUsedDefaultChar = replaced ? TRUE : FALSE;
  return CopyOut(bytes.data(), bytes.size(), lpMultiByteStr, cbMultiByte);
}

}  // extern "C"

namespace orlekin {

UINT AnsiCodePage() {
  const UINT cp = GetACP();
  if (cp == CP_ACP || (!HasOwnCodec(cp) && (Converter(cp, true) == kNoConverter ||
                                            Converter(cp, false) == kNoConverter)))
    RefuseSetting(Setting::CodePage);
  return cp;
}

// Each converts once; the Windows-named functions would run the conversion twice (size, then
// text).
std::string ToAnsi(std::u16string_view wide, UINT codePage) {
  std::string out;
  bool replaced = false;
  if (!wide.empty() && !EncodeUnits(codePage, wide.data(), wide.size(), "?", &out, &replaced))
    out.clear();
  return out;
}

std::u16string FromAnsi(std::string_view bytes, UINT codePage) {
  std::u16string out;
  bool replaced = false;
  if (!bytes.empty() && !DecodeBytes(codePage, bytes.data(), bytes.size(), &out, &replaced))
    out.clear();
  return out;
}

}  // namespace orlekin
