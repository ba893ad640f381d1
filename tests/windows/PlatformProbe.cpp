// Calls the platform functions the library relies on and prints one line per observation, so
// that the same program built against our Linux runtime and against the real system libraries
// (under Wine) can be compared line by line. Each line starts with the name of its case; the
// comparison leaves out the known differences by that name.
// usage: PlatformProbe WORK_DIR FIXTURE_DIR   (both ending with the platform's path separator)
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "orlekin/ComApi.h"
#include "orlekin/OleText.h"
#include "orlekin/ProfileApi.h"
#include "orlekin/RegistryApi.h"
#include "orlekin/TextApi.h"
#include "orlekin/VersionApi.h"
#include "orlekin/WindowApi.h"

namespace {

std::string workDir;
std::string fixtureDir;

// Bytes as printable ASCII; everything else, and the backslash, as an escape.
std::string Escaped(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\\') out += "\\\\";
    else if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == 0) out += "\\0";
    else if (c >= 0x20 && c < 0x7f) out += static_cast<char>(c);
    else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string Units(const OLECHAR* units, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%s%04X", i ? " " : "", static_cast<unsigned>(units[i]));
    out += hex;
  }
  return out;
}

std::string Name(const char* s) { return s ? "\"" + Escaped(s) + "\"" : "NULL"; }

void WriteFile(const std::string& path, std::string_view bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::printf("setup cannot write %s\n", path.c_str());
    return;
  }
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::string ReadFile(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return "<missing>";
  std::string bytes;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  std::fclose(f);
  return bytes;
}

// ---- profile strings

struct IniFile {
  const char* name;
  std::string_view bytes;  // nullptr data: the file does not exist
};

const IniFile kIniFiles[] = {
    {"lf", "[s]\nk=v1\nq=\"quoted\"\nempty=\n[t]\nk=t1\n"},
    {"crlf", "[s]\r\nk=v1\r\nq=\"quoted\"\r\nempty=\r\n[t]\r\nk=t1\r\n"},
    {"cr", "[s]\rk=v1\rq=\"quoted\"\rempty=\r[t]\rk=t1\r"},
    {"duplicates", "[s]\nk=first\nk=second\n[t]\n[s]\nk=third\nx=y\n[S]\nK=upper\n"},
    {"blanks", "; comment\n  [ s ]  \n  k  =  spaced value  \n;k=commented\n\n\t[t]\t\nk\t=\ttab\t\n"},
    {"quotes", "[s]\nk=\"a\"b\"\nq=\"\nempty=\"\"\nx='single'\ny=\" padded \"\n"},
    {"no-final-break", "[s]\nk=v"},
    {"empty", ""},
    {"missing", {}},
    {"garbage", "k=orphan\n[s]\ngarbage\nk\nk=after\n[t\nk=open\n=novalue\n"},
    {"gbk", "[\xBD\xDA]\n\xBC\xFC=\xD6\xB5\n[s]\nk=\xD6\xD0\xCE\xC4\n"},
};

struct IniQuery {
  const char* app;
  const char* key;
  const char* dflt;
  DWORD size;
};

const IniQuery kIniQueries[] = {
    {nullptr, nullptr, "", 256}, {"s", nullptr, "", 256},   {"s", "k", "dflt", 256},
    {"S", "K", "dflt", 256},     {"s", "q", "", 256},       {"s", "empty", "x", 256},
    {"s", "x", "", 256},         {"s", "y", "", 256},       {"t", "k", "", 256},
    {"s", "none", " d ", 256},   {"s", "none", nullptr, 256}, {"none", "k", "d", 256},
    {"s", "k", "", 3},           {"s", "k", "", 2},         {"s", "k", "", 1},
    {"s", "none", "dflt", 3},    {nullptr, nullptr, "", 4}, {nullptr, nullptr, "", 3},
    {nullptr, nullptr, "", 2},   {"s", nullptr, "", 3},     {"s", nullptr, "", 2},
    {"\xBD\xDA", "\xBC\xFC", "", 256},
};

void ProbeProfileReads() {
  for (const IniFile& file : kIniFiles) {
    std::string path = workDir + "probe-" + file.name + ".ini";
    if (file.bytes.data()) WriteFile(path, file.bytes);
    for (const IniQuery& q : kIniQueries) {
      char buf[256];
      std::memset(buf, '#', sizeof buf);
      DWORD n = GetPrivateProfileStringA(q.app, q.key, q.dflt, buf, q.size, path.c_str());
      // The returned length, the bytes it counts, and the byte after them where it is in the
      // buffer; after a whole list also its second NUL, which a cut list (n = size - 2) shows
      // on a line of its own.
      bool wholeList = !q.key && n + 2 < q.size;
      DWORD after = wholeList ? 2 : 1;
      std::string shown(buf, n + after < q.size ? n + after : q.size);
      std::string query = std::string(file.name) + " " + Name(q.app) + " " + Name(q.key) + " " +
                          Name(q.dflt) + " size=" + std::to_string(q.size);
      std::printf("profile.read %s -> %u \"%s\"\n", query.c_str(), static_cast<unsigned>(n),
                  Escaped(shown).c_str());
      if (!q.key && n + 2 == q.size)
        std::printf("profile.cut-list-end %s -> \"%s\"\n", query.c_str(),
                    Escaped(std::string_view(buf + n + 1, 1)).c_str());
    }
  }
}

struct IniWrite {
  const char* app;
  const char* key;
  const char* value;
};

const IniWrite kIniWrites[] = {
    {"s", "k", "new"},     {"s", "added", "a b"}, {"fresh", "k", "v"},  {"s", "q", nullptr},
    {"t", nullptr, nullptr}, {"S", "K", "case"},  {"s", "blank", ""},   {"s", "none", nullptr},
};

void ProbeProfileWrites() {
  for (const char* base : {"lf", "crlf", "cr", "duplicates", "missing"}) {
    std::string path = workDir + "write-" + base + ".ini";
    for (const IniFile& file : kIniFiles)
      if (file.bytes.data() && std::strcmp(file.name, base) == 0) WriteFile(path, file.bytes);
    for (const IniWrite& w : kIniWrites) {
      BOOL ok = WritePrivateProfileStringA(w.app, w.key, w.value, path.c_str());
      std::printf("profile.write %s %s %s %s -> %d\n", base, Name(w.app).c_str(), Name(w.key).c_str(),
                  Name(w.value).c_str(), ok ? 1 : 0);
    }
    std::printf("profile.written %s \"%s\"\n", base, Escaped(ReadFile(path)).c_str());
  }
  // Without a section there is nothing to write to; with nothing at all, a request to flush.
  std::string fresh = workDir + "write-no-section.ini";
  for (const IniWrite& w : {IniWrite{nullptr, "k", "v"}, IniWrite{nullptr, nullptr, nullptr}}) {
    SetLastError(0);
    BOOL ok = WritePrivateProfileStringA(w.app, w.key, w.value, fresh.c_str());
    std::printf("profile.write-no-section %s %s -> %d error=%lu file=%s\n", Name(w.key).c_str(),
                Name(w.value).c_str(), ok ? 1 : 0, static_cast<unsigned long>(GetLastError()),
                ReadFile(fresh) == "<missing>" ? "missing" : "written");
  }
}

// ---- registry

const char kProbeKey[] = "Software\\OrlekinProbe";

void PrintQuery(HKEY key, const char* value, DWORD bufferSize, bool withBuffer) {
  DWORD type = 0xFFFF;
  DWORD size = bufferSize;
  BYTE data[64];
  std::memset(data, '#', sizeof data);
  LONG rc = RegQueryValueExA(key, value, nullptr, &type, withBuffer ? data : nullptr, &size);
  // The bytes counted and the one after them (a terminator added beyond the count shows).
  DWORD shownSize = size < bufferSize ? size + 1 : bufferSize;
  std::string shown = rc == ERROR_SUCCESS && withBuffer
                          ? Escaped(std::string_view(reinterpret_cast<char*>(data), shownSize))
                          : "";
  // The type is only told where the value exists.
  if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) type = 0;
  std::printf("registry.query %s buffer=%s -> %ld type=%u size=%u \"%s\"\n", Name(value).c_str(),
              withBuffer ? std::to_string(bufferSize).c_str() : "NULL", static_cast<long>(rc),
              static_cast<unsigned>(type), static_cast<unsigned>(size), shown.c_str());
}

struct RegValue {
  const char* name;
  std::string_view bytes;
};

// Values as given, with the length given: a terminator or not, NULs inside, nothing at all.
const RegValue kRegValues[] = {{"name", {"value", 6}},
                               {nullptr, {"default", 8}},
                               {"gbk", {"\xD6\xD0\xCE\xC4", 5}},
                               {"no-nul", {"abc", 3}},
                               {"cut", {"abc", 2}},
                               {"empty", {"", 1}},
                               {"zero", {"", 0}},
                               {"nuls", {"one\0two\0\0three\0four\0\0\0\0x", 25}},
                               {"double-nul", {"ab\0\0", 4}},
                               {"a\\b", {"slash", 6}}};

// Subkey names as a caller may write them: separators doubled, at the end, or at the start.
void ProbeRegistryPaths(HKEY root) {
  for (const char* sub : {"\\Leading", "Trailing\\", "Doubled\\\\Sep", ""}) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    std::string path = std::string(kProbeKey) + "\\Paths\\" + sub;
    LONG created = RegCreateKeyExA(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_ALL_ACCESS, nullptr, &key, &disposition);
    if (created == ERROR_SUCCESS) RegCloseKey(key);
    HKEY parent = nullptr;
    RegCreateKeyExA(root, (std::string(kProbeKey) + "\\Paths").c_str(), 0, nullptr,
                    REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &parent, nullptr);
    LONG relative = RegCreateKeyExA(parent, sub, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    KEY_ALL_ACCESS, nullptr, &key, &disposition);
    if (relative == ERROR_SUCCESS) RegCloseKey(key);
    LONG opened = RegOpenKeyExA(parent, sub, 0, KEY_READ, &key);
    if (opened == ERROR_SUCCESS) RegCloseKey(key);
    RegCloseKey(parent);
    std::printf("registry.path %s -> full=%ld relative=%ld open=%ld\n", Name(sub).c_str(),
                static_cast<long>(created), static_cast<long>(relative), static_cast<long>(opened));
  }
  std::printf("registry.path delete-doubled-as-single -> %ld\n",
              static_cast<long>(
                  RegDeleteKeyA(root, (std::string(kProbeKey) + "\\Paths\\Doubled\\Sep").c_str())));
  std::printf("registry.path delete-leading -> %ld\n",
              static_cast<long>(RegDeleteKeyA(root, "\\Software\\OrlekinProbe\\Paths\\Trailing")));
  RegDeleteTreeA(root, (std::string(kProbeKey) + "\\Paths").c_str());
}

// Every call through a handle whose key was deleted meanwhile, and deleting the key a handle
// names by the empty subkey.
void ProbeDeletedKeys(HKEY root) {
  std::string path = std::string(kProbeKey) + "\\Doomed";
  HKEY doomed = nullptr, other = nullptr, sub = nullptr;
  RegCreateKeyExA(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                  &doomed, nullptr);
  RegSetValueExA(doomed, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2);
  RegOpenKeyExA(root, path.c_str(), 0, KEY_ALL_ACCESS, &other);
  std::printf("registry.deleted delete-by-handle -> %ld\n",
              static_cast<long>(RegDeleteKeyA(other, "")));
  std::printf("registry.deleted reopen -> %ld\n",
              static_cast<long>(RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &sub)));
  DWORD size = 64;
  BYTE data[64];
  const struct {
    const char* what;
    LONG rc;
  } calls[] = {
      {"set", RegSetValueExA(doomed, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("y"), 2)},
      {"query", RegQueryValueExA(doomed, "v", nullptr, nullptr, data, &size)},
      {"create-sub", RegCreateKeyExA(doomed, "child", 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_ALL_ACCESS, nullptr, &sub, nullptr)},
      {"open-sub", RegOpenKeyExA(doomed, "child", 0, KEY_READ, &sub)},
      {"delete-value", RegDeleteValueA(doomed, "v")},
      {"delete-sub", RegDeleteKeyA(doomed, "child")},
      {"delete-tree", RegDeleteTreeA(doomed, nullptr)},
  };
  for (const auto& call : calls)
    std::printf("registry.deleted %s -> %ld\n", call.what, static_cast<long>(call.rc));
  std::printf("registry.deleted still-gone -> %ld\n",
              static_cast<long>(RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &sub)));
  std::printf("registry.deleted close -> %ld\n", static_cast<long>(RegCloseKey(doomed)));
  RegCloseKey(other);
  // A key with a subkey is not deleted through its handle either.
  HKEY parent = nullptr;
  RegCreateKeyExA(root, (path + "\\child").c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                  KEY_ALL_ACCESS, nullptr, &sub, nullptr);
  RegCloseKey(sub);
  RegOpenKeyExA(root, path.c_str(), 0, KEY_ALL_ACCESS, &parent);
  std::printf("registry.deleted delete-by-handle-with-sub -> %ld\n",
              static_cast<long>(RegDeleteKeyA(parent, "")));
  RegCloseKey(parent);
  RegDeleteTreeA(root, path.c_str());
}

void ProbeRegistry() {
  HKEY root = HKEY_LOCAL_MACHINE;
  RegDeleteTreeA(root, kProbeKey);
  std::string subPath = std::string(kProbeKey) + "\\Sub [x]=;@";
  for (int round = 0; round < 2; ++round) {
    HKEY sub = nullptr;
    DWORD disposition = 0;
    LONG rc = RegCreateKeyExA(root, subPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &sub, &disposition);
    std::printf("registry.create round=%d -> %ld disposition=%u\n", round, static_cast<long>(rc),
                static_cast<unsigned>(disposition));
    if (rc == ERROR_SUCCESS) RegCloseKey(sub);
  }
  HKEY key = nullptr;
  LONG rc = RegOpenKeyExA(root, subPath.c_str(), 0, KEY_ALL_ACCESS, &key);
  std::printf("registry.open existing -> %ld\n", static_cast<long>(rc));
  if (rc != ERROR_SUCCESS) return;
  for (const RegValue& v : kRegValues) {
    LONG set = RegSetValueExA(key, v.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.bytes.data()),
                              static_cast<DWORD>(v.bytes.size()));
    std::printf("registry.set %s -> %ld\n", Name(v.name).c_str(), static_cast<long>(set));
  }
  // Read back through a fresh handle: on Linux from the store's text as written.
  RegCloseKey(key);
  RegOpenKeyExA(root, subPath.c_str(), 0, KEY_ALL_ACCESS, &key);
  for (const RegValue& v : kRegValues) {
    PrintQuery(key, v.name, 0, false);
    PrintQuery(key, v.name, 64, true);
    PrintQuery(key, v.name, 2, true);
    PrintQuery(key, v.name, 0, true);
  }
  PrintQuery(key, "", 64, true);
  PrintQuery(key, "missing", 64, true);
  PrintQuery(key, "missing", 64, false);
  std::printf("registry.delete-value name -> %ld\n", static_cast<long>(RegDeleteValueA(key, "name")));
  PrintQuery(key, "name", 64, true);
  std::printf("registry.delete-value missing -> %ld\n",
              static_cast<long>(RegDeleteValueA(key, "missing")));
  RegCloseKey(key);
  ProbeRegistryPaths(root);
  ProbeDeletedKeys(root);
  HKEY missing = nullptr;
  std::printf("registry.open missing -> %ld\n",
              static_cast<long>(RegOpenKeyExA(root, "Software\\OrlekinProbe\\None", 0, KEY_READ, &missing)));
  std::printf("registry.delete-key parent -> %ld\n", static_cast<long>(RegDeleteKeyA(root, kProbeKey)));
  std::printf("registry.delete-key sub -> %ld\n", static_cast<long>(RegDeleteKeyA(root, subPath.c_str())));
  std::printf("registry.delete-key sub-again -> %ld\n",
              static_cast<long>(RegDeleteKeyA(root, subPath.c_str())));
  std::printf("registry.delete-key parent-empty -> %ld\n",
              static_cast<long>(RegDeleteKeyA(root, kProbeKey)));
  std::printf("registry.open deleted -> %ld\n",
              static_cast<long>(RegOpenKeyExA(root, kProbeKey, 0, KEY_READ, &missing)));
}

// ---- VariantChangeType

std::string VariantText(const VARIANT& v) {
  char buf[64];
  switch (v.vt) {
    case VT_EMPTY: return "EMPTY";
    case VT_NULL: return "NULL";
    case VT_I1:
      std::snprintf(buf, sizeof buf, "I1 %d", static_cast<signed char>(v.bVal));
      return buf;
    case VT_UI1:
      std::snprintf(buf, sizeof buf, "UI1 %u", v.bVal);
      return buf;
    case VT_I2: std::snprintf(buf, sizeof buf, "I2 %d", v.iVal); return buf;
    case VT_UI2:
      std::snprintf(buf, sizeof buf, "UI2 %u", static_cast<unsigned short>(v.iVal));
      return buf;
    case VT_I4: std::snprintf(buf, sizeof buf, "I4 %ld", static_cast<long>(v.lVal)); return buf;
    case VT_UI4:
      std::snprintf(buf, sizeof buf, "UI4 %lu",
                    static_cast<unsigned long>(static_cast<ULONG>(v.lVal)));
      return buf;
    case VT_I8:
      std::snprintf(buf, sizeof buf, "I8 %lld", static_cast<long long>(v.llVal));
      return buf;
    case VT_UI8:
      std::snprintf(buf, sizeof buf, "UI8 %llu", static_cast<unsigned long long>(v.llVal));
      return buf;
    case VT_R4:
      std::snprintf(buf, sizeof buf, "R4 %.9g", v.fltVal);
      return buf;
    case VT_R8: std::snprintf(buf, sizeof buf, "R8 %.17g", v.dblVal); return buf;
    case VT_DATE: std::snprintf(buf, sizeof buf, "DATE %.17g", v.date); return buf;
    case VT_BOOL: std::snprintf(buf, sizeof buf, "BOOL %d", v.boolVal); return buf;
    case VT_BSTR: {
      std::u16string_view wide = orlekin::WideView(v.bstrVal, SysStringLen(v.bstrVal));
      return "BSTR \"" + Escaped(orlekin::ToAnsi(wide, CP_UTF8)) + "\"";
    }
    default: std::snprintf(buf, sizeof buf, "vt %u", v.vt); return buf;
  }
}

VARIANT Text(const char16_t* s) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(orlekin::OleText(s));
  return v;
}

template <typename Set>
VARIANT Make(VARTYPE vt, Set set) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  set(v);
  return v;
}

// Doubles and floats as text: where plain decimals end and E notation starts, and rounding to
// the significant digits.
void ProbeNumbersAsText() {
  const double doubles[] = {5.6789e-5,
                            -5.6789e-5,
                            1e-5,
                            5.6789e-11,
                            5.6789e-12,
                            5e-12,
                            1e-11,
                            1.23456789012345e-11,
                            9.99999999999999e-12,
                            9.999999999999999e-12,
                            1.5e-300,
                            4.9e-324,
                            999999999999999.0,
                            999999999999999.4,
                            999999999999999.6,
                            1e15,
                            1.2e15,
                            3.141592653589793,
                            0.1 + 0.2,
                            1e100,
                            -1e-100,
                            100.0,
                            123456.789,
                            0.5};
  const float floats[] = {5e-6f,       5.6789e-7f,    5e-8f,      1e-11f,      1e-12f,
                          3.14159265f, 1234567.0f,    9999999.0f, 12345678.0f, 1e8f,
                          0.1f,        654322.23456f, -0.0f};
  for (double d : doubles) {
    VARIANT src = Make(VT_R8, [d](VARIANT&v) { v.dblVal = d; }), out;
    VariantInit(&out);
    HRESULT hr = VariantChangeType(&out, &src, 0, VT_BSTR);
    std::printf("number.text R8 %.17g -> hr=0x%08X %s\n", d, static_cast<unsigned>(hr),
                SUCCEEDED(hr) ? VariantText(out).c_str() : "");
    VariantClear(&out);
  }
  for (float f : floats) {
    VARIANT src = Make(VT_R4, [f](VARIANT&v) { v.fltVal = f; }), out;
    VariantInit(&out);
    HRESULT hr = VariantChangeType(&out, &src, 0, VT_BSTR);
    std::printf("number.text R4 %.9g -> hr=0x%08X %s\n", f, static_cast<unsigned>(hr),
                SUCCEEDED(hr) ? VariantText(out).c_str() : "");
    VariantClear(&out);
  }
}

// Copies of odd-length byte strings, and references without a referent.
void ProbeVariantCopies() {
  for (UINT bytes : {0u, 1u, 3u, 4u}) {
    VARIANT src, copy, text;
    VariantInit(&src);
    VariantInit(&copy);
    VariantInit(&text);
    src.vt = VT_BSTR;
    src.bstrVal = SysAllocStringByteLen("\x41\x42\x43\x44", bytes);
    HRESULT hr = VariantCopy(&copy, &src);
    HRESULT hrText = VariantChangeType(&text, &src, 0, VT_BSTR);
    std::printf("variant.copy bytes=%u -> hr=0x%08X bytes=%u change-type hr=0x%08X bytes=%u\n",
                bytes, static_cast<unsigned>(hr), SysStringByteLen(copy.bstrVal),
                static_cast<unsigned>(hrText), SysStringByteLen(text.bstrVal));
    VariantClear(&src);
    VariantClear(&copy);
    VariantClear(&text);
  }
  for (VARTYPE vt :
       {VARTYPE(VT_I4 | VT_BYREF), VARTYPE(VT_BSTR | VT_BYREF), VARTYPE(VT_VARIANT | VT_BYREF)}) {
    for (VARTYPE to : {VARTYPE(VT_I4), VARTYPE(VT_BSTR)}) {
      VARIANT src, out;
      VariantInit(&src);
      VariantInit(&out);
      src.vt = vt;
      src.byref = nullptr;
      HRESULT hr = VariantChangeType(&out, &src, 0, to);
      std::printf("variant.null-reference vt%u -> vt%u: hr=0x%08X\n", vt, to,
                  static_cast<unsigned>(hr));
      VariantClear(&out);
    }
  }
}

void ProbeVariants() {
  std::vector<VARIANT> sources;
  for (const char16_t* s : {u"12", u" 12 ", u"12.5", u"-2.5", u"1e3", u"abc", u"", u"-32769",
                            u"70000", u"2147483648", u"True", u"False", u"true", u"#TRUE#",
                            u"&H10", u"0x10", u"1,234", u"-0", u"\u4E2D"})
    sources.push_back(Text(s));
  for (LONG i : {0, -1, 70000, 32768})
    sources.push_back(Make(VT_I4, [i](VARIANT& v) { v.lVal = i; }));
  sources.push_back(Make(VT_I2, [](VARIANT& v) { v.iVal = -5; }));
  for (double d : {2.5, 3.5, -2.5, 0.1, 1e20, 123456789012.0, -0.0})
    sources.push_back(Make(VT_R8, [d](VARIANT& v) { v.dblVal = d; }));
  for (VARIANT_BOOL b : {VARIANT_TRUE, VARIANT_FALSE, VARIANT_BOOL(1), VARIANT_BOOL(32767),
                         VARIANT_BOOL(-32768), VARIANT_BOOL(255)})
    sources.push_back(Make(VT_BOOL, [b](VARIANT& v) { v.boolVal = b; }));
  sources.push_back(Make(VT_EMPTY, [](VARIANT&) {}));
  sources.push_back(Make(VT_NULL, [](VARIANT&) {}));
  sources.push_back(Make(VT_DATE, [](VARIANT& v) { v.date = 45000.0; }));
  const VARTYPE targets[] = {VT_BSTR, VT_I4, VT_I2, VT_R8, VT_BOOL, VT_EMPTY, VT_NULL};
  const VARTYPE moreTargets[] = {VT_I1, VT_UI1, VT_UI2, VT_UI4, VT_I8, VT_UI8, VT_R4};
  for (VARIANT& src : sources) {
    std::vector<VARTYPE> to(std::begin(targets), std::end(targets));
    if (src.vt == VT_BOOL) to.insert(to.end(), std::begin(moreTargets), std::end(moreTargets));
    for (VARTYPE vt : to) {
      for (USHORT flags : {USHORT(0), USHORT(VARIANT_ALPHABOOL)}) {
        if (flags && vt != VT_BSTR) continue;
        VARIANT out;
        VariantInit(&out);
        HRESULT hr = VariantChangeType(&out, &src, flags, vt);
        std::printf("variant %s -> vt%u flags=%u: hr=0x%08X %s\n", VariantText(src).c_str(), vt,
                    flags, static_cast<unsigned>(hr), SUCCEEDED(hr) ? VariantText(out).c_str() : "");
        VariantClear(&out);
      }
    }
  }
  for (VARIANT& v : sources) VariantClear(&v);
  ProbeNumbersAsText();
  ProbeVariantCopies();
}

// ---- code page 936

unsigned Fnv(unsigned hash, const void* data, size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 16777619u;
  return hash;
}

// UTF-8 that is not valid: stray continuation bytes, cut sequences, overlong forms, encoded
// surrogates, code points past U+10FFFF; leniently and with MB_ERR_INVALID_CHARS.
void ProbeUtf8() {
  const std::string_view inputs[] = {
      "a\xFF"
      "b",
      "a\x80"
      "b",
      "a\xC3",
      "a\xC3"
      "b",
      "\xE4\xB8"
      "a",
      "\xE4\xB8",
      "\xC0\x80",
      "\xC1\xBF",
      "\xE0\x80\x80",
      "\xED\xA0\x80",
      "\xED\xBF\xBF"
      "a",
      "\xF4\x90\x80\x80",
      "\xF5\x80",
      "\xF8\x88\x80\x80\x80",
      "\xF0\x9F\x98\x80",
      "\xF0\x9F\x98",
      "\xF0\x9F"
      "a",
      "\xE4\xB8\xAD\xFE\xE6\x96\x87",
      "\xEF\xBB\xBF"
      "a",
      "\xEF\xBF\xBD"};
  for (std::string_view in : inputs) {
    for (DWORD flags : {DWORD(0), DWORD(MB_ERR_INVALID_CHARS)}) {
      OLECHAR wide[16] = {};
      SetLastError(0);
      int n = MultiByteToWideChar(CP_UTF8, flags, in.data(), static_cast<int>(in.size()), wide, 16);
      DWORD error = GetLastError();
      int measured =
          MultiByteToWideChar(CP_UTF8, flags, in.data(), static_cast<int>(in.size()), nullptr, 0);
      std::printf("utf8.decode \"%s\" flags=%lu -> %d %s error=%lu measured=%d\n",
                  Escaped(in).c_str(), static_cast<unsigned long>(flags), n,
                  Units(wide, n > 0 ? n : 0).c_str(), n ? 0ul : static_cast<unsigned long>(error),
                  measured);
    }
  }
}

// The upper half of single-byte code pages that a server's character set may be, each byte
// decoded and written back.
void ProbeOtherCodePages() {
  for (UINT cp : {1250u, 1251u, 1252u, 1256u, 866u, 850u, 852u, 20866u, 28591u, 28592u, 28599u,
                  28603u, 28605u}) {
    for (int first = 0x80; first < 0x100; first += 16) {
      std::string row;
      for (int b = first; b < first + 16; ++b) {
        char byte = static_cast<char>(b), back[4] = {};
        OLECHAR wide[4] = {};
        int n = MultiByteToWideChar(cp, 0, &byte, 1, wide, 4);
        int m = n > 0 ? WideCharToMultiByte(cp, 0, wide, n, back, sizeof back, nullptr, nullptr) : 0;
        row += " " + Units(wide, n) + (m == 1 && back[0] == byte ? "" : "!");
      }
      std::printf("cp%u.single %02X:%s\n", cp, first, row.c_str());
    }
    // The C1 controls written in the code page.
    std::string controls;
    for (OLECHAR unit = 0x80; unit <= 0x9F; ++unit) {
      char out[4] = {};
      int n = WideCharToMultiByte(cp, 0, &unit, 1, out, sizeof out, nullptr, nullptr);
      controls += " " + Escaped(std::string_view(out, n > 0 ? n : 0));
    }
    std::printf("cp%u.controls:%s\n", cp, controls.c_str());
  }
}

void ProbeCodePage() {
  for (int single = 0; single < 256; single += 16) {
    std::string row;
    for (int b = single; b < single + 16; ++b) {
      char byte = static_cast<char>(b);
      OLECHAR wide[4] = {};
      int n = MultiByteToWideChar(936, 0, &byte, 1, wide, 4);
      row += " " + std::to_string(n) + ":" + Units(wide, n);
    }
    std::printf("cp936.single %02X:%s\n", single, row.c_str());
  }
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    unsigned hash = 2166136261u;
    int decoded = 0, roundTrips = 0, strictRefused = 0;
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      OLECHAR wide[4] = {};
      int n = MultiByteToWideChar(936, 0, pair, 2, wide, 4);
      char back[8] = {};
      int m = n > 0 ? WideCharToMultiByte(936, 0, wide, n, back, sizeof back, nullptr, nullptr) : 0;
      int strict = MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, pair, 2, wide + 2, 2);
      if (n == 1) ++decoded;
      if (m == 2 && std::memcmp(back, pair, 2) == 0) ++roundTrips;
      if (strict == 0) ++strictRefused;
      hash = Fnv(hash, &trail, 1);
      hash = Fnv(hash, &n, sizeof n);
      hash = Fnv(hash, wide, sizeof(OLECHAR) * (n > 0 ? n : 0));
      hash = Fnv(hash, &m, sizeof m);
      hash = Fnv(hash, back, m > 0 ? m : 0);
    }
    std::printf("cp936.lead %02X: digest=%08X decoded=%d round-trips=%d strict-refused=%d\n", lead,
                hash, decoded, roundTrips, strictRefused);
  }
  for (char32_t c : {U'\u20AC', U'\u00B7', U'\u00E9', U'\u0E01', U'\u30FB', U'\uFFFD', U'\uE5E5', U'\U0001F600'}) {
    OLECHAR wide[2];
    int units = 1;
    if (c > 0xFFFF) {
      wide[0] = static_cast<OLECHAR>(0xD800 + ((c - 0x10000) >> 10));
      wide[1] = static_cast<OLECHAR>(0xDC00 + ((c - 0x10000) & 0x3FF));
      units = 2;
    } else {
      wide[0] = static_cast<OLECHAR>(c);
    }
    char out[8] = {};
    BOOL usedDefault = FALSE;
    int n = WideCharToMultiByte(936, 0, wide, units, out, sizeof out, nullptr, &usedDefault);
    std::printf("cp936.to-bytes U+%04X -> %d \"%s\" used-default=%d\n", static_cast<unsigned>(c), n,
                Escaped(std::string_view(out, n > 0 ? n : 0)).c_str(), usedDefault ? 1 : 0);
  }
  // Halves of surrogate pairs alone, and in the wrong order.
  const OLECHAR lone[][3] = {{0xD83D, 'a', 0}, {0xDE00, 'a', 0}, {0xDE00, 0xD83D, 0}};
  for (const OLECHAR* units : lone) {
    for (UINT cp : {936u, 65001u}) {
      char out[16] = {};
      int n = WideCharToMultiByte(cp, 0, units, -1, out, sizeof out, nullptr, nullptr);
      std::printf("text.lone-surrogate cp%u %s -> %d \"%s\"\n", cp, Units(units, 2).c_str(), n,
                  Escaped(std::string_view(out, n > 0 ? n : 0)).c_str());
    }
  }
  // What the flags and arguments refuse: ill-formed text with the strict flags, and a default
  // character for UTF-8, which has none.
  BOOL used = FALSE;
  const struct {
    const char* what;
    UINT cp;
    DWORD flags;
    const char* fallback;
    BOOL* usedDefault;
  } strictWrites[] = {{"cp65001 strict", 65001, WC_ERR_INVALID_CHARS, nullptr, nullptr},
                      {"cp65001 default-char", 65001, 0, "?", nullptr},
                      {"cp65001 used-default", 65001, 0, nullptr, &used},
                      {"cp936 used-default", 936, 0, nullptr, &used}};
  for (const auto& w : strictWrites) {
    char out[16] = {};
    SetLastError(0);
    int n =
        WideCharToMultiByte(w.cp, w.flags, lone[0], 2, out, sizeof out, w.fallback, w.usedDefault);
    std::printf("text.write %s -> %d \"%s\" error=%lu\n", w.what, n,
                Escaped(std::string_view(out, n > 0 ? n : 0)).c_str(),
                n ? 0ul : static_cast<unsigned long>(GetLastError()));
  }
  for (std::string_view in :
       {std::string_view("a\xFF"), std::string_view("a\xD6"), std::string_view("\xD6\xD0\x80")}) {
    OLECHAR units[8] = {};
    SetLastError(0);
    int n = MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, in.data(), static_cast<int>(in.size()),
                                units, 8);
    std::printf("cp936.strict \"%s\" -> %d %s error=%lu\n", Escaped(in).c_str(), n,
                Units(units, n > 0 ? n : 0).c_str(),
                n ? 0ul : static_cast<unsigned long>(GetLastError()));
  }
  // A lead byte at the end of the input, and a buffer one unit too small.
  char cut[3] = {'a', '\xD6', '\0'};
  OLECHAR wide[4] = {};
  int n = MultiByteToWideChar(936, 0, cut, 2, wide, 4);
  std::printf("cp936.cut-lead -> %d %s\n", n, Units(wide, n > 0 ? n : 0).c_str());
  SetLastError(0);
  n = MultiByteToWideChar(936, 0, "\xD6\xD0\xCE\xC4", 4, wide, 1);
  std::printf("cp936.small-buffer -> %d error=%lu\n", n, static_cast<unsigned long>(GetLastError()));
  n = MultiByteToWideChar(936, 0, "\xD6\xD0\xCE\xC4", -1, nullptr, 0);
  std::printf("cp936.measure-terminated -> %d\n", n);
  ProbeUtf8();
  ProbeOtherCodePages();
}

// ---- BSTR lengths

void PrintBstr(const char* label, BSTR b) {
  if (!b) {
    std::printf("bstr %s -> NULL len=%u bytes=%u\n", label, SysStringLen(b), SysStringByteLen(b));
    return;
  }
  UINT bytes = SysStringByteLen(b);
  const auto* raw = reinterpret_cast<const unsigned char*>(b);
  std::printf("bstr %s -> len=%u bytes=%u terminator=%02X%02X\n", label, SysStringLen(b), bytes,
              raw[bytes], raw[bytes + 1]);
  SysFreeString(b);
}

// Reallocation from the string itself or a part of it, the source shorter than the new length:
// only the units the source holds are shown, the rest is not defined.
void ProbeBstrReallocation() {
  struct Case {
    const char* what;
    int from;  // offset of the source in the old string; -1: NULL, -2: another string
    UINT len;
    UINT shown;  // units the result is defined for
  } cases[] = {{"same,4", 0, 4, 4},           {"same,2", 0, 2, 2},  {"same,1000", 0, 1000, 4},
               {"same,100000", 0, 100000, 4}, {"tail,2", 2, 2, 2},  {"tail,10", 2, 10, 2},
               {"NULL,2", -1, 2, 2},          {"NULL,6", -1, 6, 4}, {"other,3", -2, 3, 3}};
  for (const Case& c : cases) {
    BSTR s = SysAllocString(orlekin::OleText(u"abcd"));
    const OLECHAR* source = c.from == -1   ? nullptr
                            : c.from == -2 ? orlekin::OleText(u"xyz")
                                           : s + c.from;
    INT ok = SysReAllocStringLen(&s, source, c.len);
    std::printf("bstr SysReAllocStringLen(%s) -> %d len=%u %s terminator=%04X\n", c.what, ok,
                SysStringLen(s), Units(s, static_cast<int>(c.shown)).c_str(),
                static_cast<unsigned>(s[c.len]));
    SysFreeString(s);
  }
  for (int from : {0, 1, 4}) {
    BSTR s = SysAllocString(orlekin::OleText(u"abcd"));
    INT ok = SysReAllocString(&s, s + from);
    std::printf("bstr SysReAllocString(tail %d) -> %d len=%u %s\n", from, ok, SysStringLen(s),
                Units(s, static_cast<int>(SysStringLen(s))).c_str());
    SysFreeString(s);
  }
}

void ProbeBstr() {
  PrintBstr("SysAllocString(\"\")", SysAllocString(orlekin::OleText(u"")));
  PrintBstr("SysAllocString(NULL)", SysAllocString(nullptr));
  PrintBstr("SysAllocStringLen(\"abc\",3)", SysAllocStringLen(orlekin::OleText(u"abc"), 3));
  PrintBstr("SysAllocStringLen(\"a\\0b\",3)", SysAllocStringLen(orlekin::OleText(u"a\0b"), 3));
  PrintBstr("SysAllocStringLen(\"abc\",0)", SysAllocStringLen(orlekin::OleText(u"abc"), 0));
  BSTR blank = SysAllocStringLen(nullptr, 5);
  std::printf("bstr SysAllocStringLen(NULL,5) -> len=%u bytes=%u\n", SysStringLen(blank),
              SysStringByteLen(blank));
  SysFreeString(blank);
  PrintBstr("SysAllocStringByteLen(\"abcde\",5)", SysAllocStringByteLen("abcde", 5));
  PrintBstr("SysAllocStringByteLen(\"abcd\",4)", SysAllocStringByteLen("abcd", 4));
  PrintBstr("SysAllocStringByteLen(\"a\",0)", SysAllocStringByteLen("a", 0));
  BSTR bytes = SysAllocStringByteLen(nullptr, 3);
  std::printf("bstr SysAllocStringByteLen(NULL,3) -> len=%u bytes=%u\n", SysStringLen(bytes),
              SysStringByteLen(bytes));
  SysFreeString(bytes);
  ProbeBstrReallocation();
  bool aligned = true;
  for (UINT len = 0; len < 40; ++len) {
    BSTR b = SysAllocStringLen(nullptr, len);
    aligned = aligned && reinterpret_cast<ULONG_PTR>(b) % sizeof(void*) == 0;
    SysFreeString(b);
  }
  std::printf("bstr aligned to a pointer -> %d\n", aligned ? 1 : 0);
}

// ---- WM_COPYDATA to a window of this thread

LRESULT WINAPI CopyDataProcedure(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_COPYDATA) return 0;
  const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
  std::string text = data->lpData ? std::string(static_cast<const char*>(data->lpData), data->cbData) : "<NULL>";
  std::printf("copydata received wparam=%lu code=%lu cb=%u text=\"%s\"\n",
              static_cast<unsigned long>(wParam), static_cast<unsigned long>(data->dwData),
              static_cast<unsigned>(data->cbData), Escaped(text).c_str());
  return static_cast<LRESULT>(data->cbData) + 1000;
}

void ProbeCopyData() {
  HWND window = CreateHostWindow(CopyDataProcedure);
  std::printf("copydata window created=%d\n", window != nullptr ? 1 : 0);
  char text[] = "\xD6\xD0 line\r\nend";
  COPYDATASTRUCT messages[] = {{7, sizeof text, text}, {0xFFFFFFFFu, 0, nullptr}};
  for (COPYDATASTRUCT& m : messages) {
    LRESULT result = SendMessageA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&m));
    std::printf("copydata sent code=%lu -> %ld\n", static_cast<unsigned long>(m.dwData),
                static_cast<long>(result));
  }
  std::printf("copydata destroy -> %d\n", DestroyWindow(window) ? 1 : 0);
  SetLastError(0);
  LRESULT result = SendMessageA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&messages[0]));
  std::printf("copydata to destroyed -> %ld error=%lu is-window=%d\n", static_cast<long>(result),
              static_cast<unsigned long>(GetLastError()), IsWindow(window) ? 1 : 0);
}

// ---- file versions

void ProbeFileVersion() {
  for (const char* name : {"versioned32.dll", "versioned64.dll", "versioned.rc", "missing.dll"}) {
    std::string path = fixtureDir + name;
    DWORD handle = 99;
    SetLastError(0);
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    std::printf("version.size %s -> %s handle=%lu error=%lu\n", name, size ? "nonzero" : "0",
                static_cast<unsigned long>(handle), size ? 0ul : static_cast<unsigned long>(GetLastError()));
    if (!size) continue;
    std::vector<unsigned char> block(size);
    BOOL got = GetFileVersionInfoA(path.c_str(), 0, size, block.data());
    void* root = nullptr;
    UINT length = 0;
    BOOL found = got && VerQueryValueA(block.data(), "\\", &root, &length);
    std::printf("version.info %s -> got=%d root=%d length=%u\n", name, got ? 1 : 0, found ? 1 : 0, length);
    if (!found) continue;
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(root);
    std::printf("version.fixed %s signature=%08lX file=%lu.%lu.%lu.%lu product=%lu.%lu.%lu.%lu "
                "flags=%lX/%lX os=%lX type=%lu\n",
                name, static_cast<unsigned long>(fixed->dwSignature),
                static_cast<unsigned long>(fixed->dwFileVersionMS >> 16),
                static_cast<unsigned long>(fixed->dwFileVersionMS & 0xFFFF),
                static_cast<unsigned long>(fixed->dwFileVersionLS >> 16),
                static_cast<unsigned long>(fixed->dwFileVersionLS & 0xFFFF),
                static_cast<unsigned long>(fixed->dwProductVersionMS >> 16),
                static_cast<unsigned long>(fixed->dwProductVersionMS & 0xFFFF),
                static_cast<unsigned long>(fixed->dwProductVersionLS >> 16),
                static_cast<unsigned long>(fixed->dwProductVersionLS & 0xFFFF),
                static_cast<unsigned long>(fixed->dwFileFlags),
                static_cast<unsigned long>(fixed->dwFileFlagsMask),
                static_cast<unsigned long>(fixed->dwFileOS), static_cast<unsigned long>(fixed->dwFileType));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: PlatformProbe WORK_DIR FIXTURE_DIR\n");
    return 2;
  }
  workDir = argv[1];
  fixtureDir = argv[2];
  ProbeProfileReads();
  ProbeProfileWrites();
  ProbeRegistry();
  ProbeVariants();
  ProbeCodePage();
  ProbeBstr();
  ProbeCopyData();
  ProbeFileVersion();
  std::printf("probe finished\n");
  return 0;
}
