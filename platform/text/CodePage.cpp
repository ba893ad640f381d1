// 8-bit code-page text <-> UTF-16 through glibc iconv. Characters that do not convert become
// '?', as the Windows functions do with their default character.
#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "orlekin/Settings.h"
#include "orlekin/TextApi.h"

namespace {

std::string IconvName(UINT cp) {
  switch (cp) {
    case CP_UTF8: return "UTF-8";
    case 936: return "CP936";
    case 20127: return "ASCII";
    case 28591: return "ISO-8859-1";
    default: return "CP" + std::to_string(cp);
  }
}

UINT Resolve(UINT cp) { return cp == CP_ACP ? GetACP() : cp; }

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

// Runs iconv over the whole input; each unconvertible unit (of `unit` bytes) becomes `bad`.
bool ConvertAll(iconv_t cd, const char* in, size_t inLen, size_t unit, const std::string& bad,
                std::string* out, bool* replaced) {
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
    // Skip one unit; a UTF-16 surrogate pair counts as one character.
    size_t skip = unit;
    if (unit == 2 && left >= 4) {
      uint16_t hi = static_cast<uint8_t>(src[0]) | static_cast<uint8_t>(src[1]) << 8;
      uint16_t lo = static_cast<uint8_t>(src[2]) | static_cast<uint8_t>(src[3]) << 8;
      if (hi >= 0xD800 && hi < 0xDC00 && lo >= 0xDC00 && lo < 0xE000) skip = 4;
    }
    skip = skip < left ? skip : left;
    src += skip;
    left -= skip;
    out->append(bad);
    *replaced = true;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  char* dst = buf;
  size_t room = sizeof buf;
  iconv(cd, nullptr, nullptr, &dst, &room);
  out->append(buf, dst - buf);
  return true;
}

// `len` bytes of code page `cp` as UTF-16 units; false, with the last error set, when the code
// page is unknown or iconv fails.
bool DecodeBytes(UINT cp, const char* in, size_t len, std::u16string* out) {
  iconv_t cd = Converter(Resolve(cp), true);
  if (cd == kNoConverter) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::string wide;
  bool replaced = false;
  if (!ConvertAll(cd, in, len, 1, std::string("?\0", 2), &wide, &replaced)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return false;
  }
  out->assign(wide.size() / 2, u'\0');
  std::memcpy(out->data(), wide.data(), out->size() * 2);
  return true;
}

// `len` UTF-16 units as bytes of code page `cp`, unconvertible characters written as `bad`.
bool EncodeUnits(UINT cp, const OLECHAR* in, size_t len, const std::string& bad, std::string* out,
                 bool* replaced) {
  iconv_t cd = Converter(Resolve(cp), false);
  if (cd == kNoConverter) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (!ConvertAll(cd, reinterpret_cast<const char*>(in), len * 2, 2, bad, out, replaced)) {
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

int MultiByteToWideChar(UINT CodePage, DWORD, LPCSTR lpMultiByteStr, int cbMultiByte,
                        OLECHAR* lpWideCharStr, int cchWideChar) {
  if (!lpMultiByteStr || cbMultiByte == 0 || cchWideChar < 0 || (cchWideChar > 0 && !lpWideCharStr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t len = cbMultiByte < 0 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
  std::u16string units;
  if (!DecodeBytes(CodePage, lpMultiByteStr, len, &units)) return 0;
  return CopyOut(units.data(), units.size(), lpWideCharStr, cchWideChar);
}

int WideCharToMultiByte(UINT CodePage, DWORD, const OLECHAR* lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                        BOOL* lpUsedDefaultChar) {
  if (!lpWideCharStr || cchWideChar == 0 || cbMultiByte < 0 || (cbMultiByte > 0 && !lpMultiByteStr)) {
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
  if (lpUsedDefaultChar) *lpUsedDefaultChar = replaced ? TRUE : FALSE;
  return CopyOut(bytes.data(), bytes.size(), lpMultiByteStr, cbMultiByte);
}

}  // extern "C"

namespace orlekin {

UINT AnsiCodePage() {
  const UINT cp = GetACP();
  if (cp == CP_ACP || Converter(cp, true) == kNoConverter || Converter(cp, false) == kNoConverter)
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
  if (!bytes.empty() && !DecodeBytes(codePage, bytes.data(), bytes.size(), &out)) out.clear();
  return out;
}

}  // namespace orlekin
