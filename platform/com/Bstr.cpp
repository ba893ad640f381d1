// BSTR: a 4-byte byte length, the UTF-16 units, a NUL unit. The pointer handed out is the first
// unit, so a BSTR reads as a NUL-terminated wide string and carries its own length.
#include <cstdlib>
#include <cstring>

#include "orlekin/ComApi.h"

namespace {

BSTR AllocBytes(const void* data, uint32_t byteLen) {
  // Header + payload + a full NUL unit (and one spare byte for odd byte lengths).
  auto* block = static_cast<unsigned char*>(std::malloc(sizeof(uint32_t) + byteLen + 3));
  if (!block) return nullptr;
  std::memcpy(block, &byteLen, sizeof byteLen);
  unsigned char* text = block + sizeof(uint32_t);
  if (data) std::memcpy(text, data, byteLen);
  else std::memset(text, 0, byteLen);
  text[byteLen] = text[byteLen + 1] = text[byteLen + 2] = 0;
  return reinterpret_cast<BSTR>(text);
}

size_t WideLen(const OLECHAR* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

}  // namespace

extern "C" {

BSTR SysAllocString(const OLECHAR* psz) {
  if (!psz) return nullptr;
  return SysAllocStringLen(psz, static_cast<UINT>(WideLen(psz)));
}

BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui) {
  if (ui > 0x7FFFFFF0u / 2) return nullptr;
  return AllocBytes(strIn, ui * 2);
}

BSTR SysAllocStringByteLen(LPCSTR psz, UINT len) {
  if (len > 0x7FFFFFF0u) return nullptr;
  return AllocBytes(psz, len);
}

INT SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT len) {
  BSTR fresh = SysAllocStringLen(psz, len);
  if (!fresh) return FALSE;
  SysFreeString(*pbstr);
  *pbstr = fresh;
  return TRUE;
}

void SysFreeString(BSTR bstrString) {
  if (bstrString) std::free(reinterpret_cast<unsigned char*>(bstrString) - sizeof(uint32_t));
}

UINT SysStringByteLen(BSTR bstr) {
  if (!bstr) return 0;
  uint32_t len;
  std::memcpy(&len, reinterpret_cast<unsigned char*>(bstr) - sizeof(uint32_t), sizeof len);
  return len;
}

UINT SysStringLen(BSTR pbstr) { return SysStringByteLen(pbstr) / 2; }

}  // extern "C"
