#include "orlekin/TypeInfoApi.h"

// No type libraries here: late-bound callers go through GetIDsOfNames.
extern "C" HRESULT LoadRegisteredTypeInfo(REFGUID, REFIID, ITypeInfo** ppTInfo) {
  if (ppTInfo) *ppTInfo = nullptr;
  return TYPE_E_ELEMENTNOTFOUND;
}
