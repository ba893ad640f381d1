// SAFEARRAY: the descriptor is preceded by 16 bytes whose last 4 hold the element type, as the
// FADF_HAVEVARTYPE layout expects; elements live in one separate block.
#include <cstdlib>
#include <cstring>
#include <new>

#include "orlekin/ComApi.h"
#include "platform/com/ByteArray.h"

namespace {

constexpr size_t kPrefix = 16;

ULONG ElementSize(VARTYPE vt) {
  switch (vt) {
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: return 4;
    case VT_I8: case VT_UI8: case VT_R8: case VT_CY: case VT_DATE: return 8;
    case VT_BSTR: case VT_UNKNOWN: case VT_DISPATCH: return sizeof(void*);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
  }
}

USHORT FeaturesOf(VARTYPE vt) {
  switch (vt) {
    case VT_BSTR: return FADF_HAVEVARTYPE | FADF_BSTR;
    case VT_VARIANT: return FADF_HAVEVARTYPE | FADF_VARIANT;
    case VT_UNKNOWN: return FADF_HAVEVARTYPE | FADF_UNKNOWN;
    case VT_DISPATCH: return FADF_HAVEVARTYPE | FADF_DISPATCH;
    default: return FADF_HAVEVARTYPE;
  }
}

VARTYPE StoredVartype(const SAFEARRAY* psa) {
  VARTYPE vt;
  std::memcpy(&vt, reinterpret_cast<const unsigned char*>(psa) - 4, sizeof vt);
  return vt;
}

size_t ElementCount(const SAFEARRAY* psa) {
  size_t n = 1;
  for (USHORT d = 0; d < psa->cDims; ++d) n *= psa->rgsabound[d].cElements;
  return n;
}

// Bounds are stored right-most dimension first; rgIndices lists the left-most dimension first.
bool Offset(const SAFEARRAY* psa, const LONG* rgIndices, size_t* out) {
  size_t offset = 0;
  size_t stride = 1;
  for (USHORT i = 0; i < psa->cDims; ++i) {
    const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - 1 - i];
    int64_t rel = static_cast<int64_t>(rgIndices[i]) - b.lLbound;
    if (rel < 0 || rel >= static_cast<int64_t>(b.cElements)) return false;
    offset += static_cast<size_t>(rel) * stride;
    stride *= b.cElements;
  }
  *out = offset;
  return true;
}

// Whether elements of the type hold something to release or copy deeply (strings, variants,
// interfaces); the others are plain bytes.
bool OwnsResources(VARTYPE vt) {
  return vt == VT_BSTR || vt == VT_VARIANT || vt == VT_UNKNOWN || vt == VT_DISPATCH;
}

void ClearElements(SAFEARRAY* psa) {
  VARTYPE vt = StoredVartype(psa);
  if (!OwnsResources(vt)) return;
  size_t n = ElementCount(psa);
  auto* data = static_cast<unsigned char*>(psa->pvData);
  for (size_t i = 0; i < n; ++i) {
    void* e = data + i * psa->cbElements;
    if (vt == VT_BSTR) SysFreeString(*static_cast<BSTR*>(e));
    else if (vt == VT_VARIANT) VariantClear(static_cast<VARIANT*>(e));
    else if ((vt == VT_UNKNOWN || vt == VT_DISPATCH) && *static_cast<IUnknown**>(e))
      (*static_cast<IUnknown**>(e))->Release();
  }
}

HRESULT CopyElement(VARTYPE vt, void* dest, const void* src) {
  if (vt == VT_BSTR) {
    BSTR s = *static_cast<const BSTR*>(src);
    BSTR copy =
        s ? SysAllocStringByteLen(reinterpret_cast<LPCSTR>(s), SysStringByteLen(s)) : nullptr;
    if (s && !copy) return E_OUTOFMEMORY;
    *static_cast<BSTR*>(dest) = copy;
    return S_OK;
  }
  if (vt == VT_VARIANT) {
    VariantInit(static_cast<VARIANT*>(dest));
    return VariantCopy(static_cast<VARIANT*>(dest), static_cast<const VARIANT*>(src));
  }
  if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
    IUnknown* p = *static_cast<IUnknown* const*>(src);
    if (p) p->AddRef();
    *static_cast<IUnknown**>(dest) = p;
    return S_OK;
  }
  std::memcpy(dest, src, ElementSize(vt));
  return S_OK;
}

}  // namespace

extern "C" {

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound) {
  ULONG size = ElementSize(vt);
  if (size == 0 || cDims == 0 || cDims > 64 || !rgsabound) return nullptr;
  size_t count = 1;
  for (UINT d = 0; d < cDims; ++d) {
    count *= rgsabound[d].cElements;
    if (count > (size_t{1} << 40)) return nullptr;
  }
  size_t descSize = sizeof(SAFEARRAY) + (cDims - 1) * sizeof(SAFEARRAYBOUND);
  auto* block = static_cast<unsigned char*>(std::calloc(1, kPrefix + descSize));
  if (!block) return nullptr;
  auto* psa = reinterpret_cast<SAFEARRAY*>(block + kPrefix);
  std::memcpy(block + kPrefix - 4, &vt, sizeof vt);
  psa->cDims = static_cast<USHORT>(cDims);
  psa->fFeatures = FeaturesOf(vt);
  psa->cbElements = size;
  for (UINT d = 0; d < cDims; ++d) psa->rgsabound[d] = rgsabound[cDims - 1 - d];
  psa->pvData = orlekin::NewZeroedByteBlock((count ? count : 1) * size);
  if (!psa->pvData) {
    std::free(block);
    return nullptr;
  }
  return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
  SAFEARRAYBOUND bound{cElements, lLbound};
  return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
  if (!psa) return S_OK;
  if (psa->cLocks > 0) return DISP_E_ARRAYISLOCKED;
  ClearElements(psa);
  // A large block is a mapping, perhaps kept for the next packet writer (platform/com/ByteArray.h).
  orlekin::ReleaseByteBlock(psa->pvData, ElementCount(psa) * psa->cbElements);
  std::free(reinterpret_cast<unsigned char*>(psa) - kPrefix);
  return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut) {
  if (!ppsaOut) return E_INVALIDARG;
  *ppsaOut = nullptr;
  if (!psa) return S_OK;
  SAFEARRAYBOUND bounds[64];
  for (USHORT d = 0; d < psa->cDims; ++d) bounds[d] = psa->rgsabound[psa->cDims - 1 - d];
  VARTYPE vt = StoredVartype(psa);
  SAFEARRAY* copy = SafeArrayCreate(vt, psa->cDims, bounds);
  if (!copy) return E_OUTOFMEMORY;
  size_t n = ElementCount(psa);
  if (!OwnsResources(vt)) {
    if (n) std::memcpy(copy->pvData, psa->pvData, n * psa->cbElements);
    *ppsaOut = copy;
    return S_OK;
  }
  for (size_t i = 0; i < n; ++i) {
    HRESULT hr = CopyElement(vt, static_cast<unsigned char*>(copy->pvData) + i * copy->cbElements,
                             static_cast<unsigned char*>(psa->pvData) + i * psa->cbElements);
    if (FAILED(hr)) {
      SafeArrayDestroy(copy);
      return hr;
    }
  }
  *ppsaOut = copy;
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }
UINT SafeArrayGetElemsize(SAFEARRAY* psa) { return psa ? psa->cbElements : 0; }

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt) {
  if (!psa || !pvt) return E_INVALIDARG;
  *pvt = StoredVartype(psa);
  return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
  if (!psa || !plLbound) return E_INVALIDARG;
  if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
  *plLbound = psa->rgsabound[psa->cDims - nDim].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
  if (!psa || !plUbound) return E_INVALIDARG;
  if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
  const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - nDim];
  *plUbound = static_cast<LONG>(b.lLbound + static_cast<int64_t>(b.cElements) - 1);
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
  if (!psa || !ppvData) return E_INVALIDARG;
  ++psa->cLocks;
  *ppvData = psa->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  if (psa->cLocks == 0) return E_UNEXPECTED;
  --psa->cLocks;
  return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
  if (!psa || !rgIndices || !pv) return E_INVALIDARG;
  size_t offset;
  if (!Offset(psa, rgIndices, &offset)) return DISP_E_BADINDEX;
  return CopyElement(StoredVartype(psa), pv,
                     static_cast<unsigned char*>(psa->pvData) + offset * psa->cbElements);
}

HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
  if (!psa || !rgIndices) return E_INVALIDARG;
  size_t offset;
  if (!Offset(psa, rgIndices, &offset)) return DISP_E_BADINDEX;
  VARTYPE vt = StoredVartype(psa);
  void* slot = static_cast<unsigned char*>(psa->pvData) + offset * psa->cbElements;
  // BSTR elements take the text itself (pv is the string), VARIANT and pointer elements a pointer
  // to the value; the old element is released only once the copy has succeeded.
  unsigned char fresh[sizeof(VARIANT)];
  HRESULT hr = vt == VT_BSTR ? CopyElement(vt, fresh, &pv) : CopyElement(vt, fresh, pv);
  if (FAILED(hr)) return hr;
  if (vt == VT_BSTR) SysFreeString(*static_cast<BSTR*>(slot));
  else if (vt == VT_VARIANT) VariantClear(static_cast<VARIANT*>(slot));
  else if ((vt == VT_UNKNOWN || vt == VT_DISPATCH) && *static_cast<IUnknown**>(slot))
    (*static_cast<IUnknown**>(slot))->Release();
  std::memcpy(slot, fresh, psa->cbElements);
  return S_OK;
}

}  // extern "C"
