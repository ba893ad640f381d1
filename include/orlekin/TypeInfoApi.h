/* Our own: the type information that a registered type library publishes for an interface.
   Where the platform has type libraries this is LoadRegTypeLib (version 1.0, neutral locale)
   and ITypeLib::GetTypeInfoOfGuid; our Linux layer publishes none and answers
   TYPE_E_ELEMENTNOTFOUND. With ppTInfo NULL it only tells whether the information is there. */
#pragma once

#include "orlekin/ComTypes.h"

#ifdef __cplusplus
extern "C" {
#endif
ORLRT_API HRESULT LoadRegisteredTypeInfo(REFGUID libid, REFIID iid, ITypeInfo** ppTInfo);
#ifdef __cplusplus
}
#endif
