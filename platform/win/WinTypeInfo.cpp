#include <ole2.h>

#include "orlekin/TypeInfoApi.h"

extern "C" HRESULT LoadRegisteredTypeInfo(REFGUID libid, REFIID iid, ITypeInfo** ppTInfo) {
  if (ppTInfo) *ppTInfo = nullptr;
  ITypeLib* library = nullptr;
  HRESULT hr = LoadRegTypeLib(libid, 1, 0, LOCALE_NEUTRAL, &library);
  if (FAILED(hr)) return hr;
  ITypeInfo* info = nullptr;
  hr = library->GetTypeInfoOfGuid(iid, &info);
  library->Release();
  if (FAILED(hr)) return hr;
  if (ppTInfo)
    *ppTInfo = info;
  else
    info->Release();
  return S_OK;
}
