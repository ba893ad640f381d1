// GUID text form: {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, hex digits in either case on input.
#include <cstdio>

#include "orlekin/ComApi.h"

namespace {

int HexValue(OLECHAR c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ReadHex(LPCOLESTR& p, int digits, uint64_t* out) {
  uint64_t v = 0;
  for (int i = 0; i < digits; ++i) {
    int h = HexValue(*p);
    if (h < 0) return false;
    v = v << 4 | static_cast<uint64_t>(h);
    ++p;
  }
  *out = v;
  return true;
}

bool Expect(LPCOLESTR& p, OLECHAR c) {
  if (*p != c) return false;
  ++p;
  return true;
}

bool ParseGuid(LPCOLESTR p, GUID* g) {
  uint64_t a, b, c, d, e;
  if (!p || !Expect(p, '{') || !ReadHex(p, 8, &a) || !Expect(p, '-') || !ReadHex(p, 4, &b) ||
      !Expect(p, '-') || !ReadHex(p, 4, &c) || !Expect(p, '-') || !ReadHex(p, 4, &d) ||
      !Expect(p, '-') || !ReadHex(p, 12, &e) || !Expect(p, '}') || *p != 0)
    return false;
  g->Data1 = static_cast<uint32_t>(a);
  g->Data2 = static_cast<uint16_t>(b);
  g->Data3 = static_cast<uint16_t>(c);
  g->Data4[0] = static_cast<uint8_t>(d >> 8);
  g->Data4[1] = static_cast<uint8_t>(d);
  for (int i = 0; i < 6; ++i) g->Data4[2 + i] = static_cast<uint8_t>(e >> (40 - 8 * i));
  return true;
}

}  // namespace

extern "C" {

HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid) {
  if (!pclsid) return E_INVALIDARG;
  if (!ParseGuid(lpsz, pclsid)) {
    *pclsid = IID_NULL;
    return CO_E_CLASSSTRING;
  }
  return S_OK;
}

HRESULT IIDFromString(LPCOLESTR lpsz, IID* lpiid) {
  if (!lpiid) return E_INVALIDARG;
  return ParseGuid(lpsz, lpiid) ? S_OK : E_INVALIDARG;
}

INT StringFromGUID2(REFGUID g, LPOLESTR lpsz, INT cchMax) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1,
                g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                g.Data4[5], g.Data4[6], g.Data4[7]);
  if (!lpsz || cchMax < 39) return 0;
  for (int i = 0; i < 39; ++i) lpsz[i] = static_cast<OLECHAR>(buf[i]);
  return 39;
}

}  // extern "C"
