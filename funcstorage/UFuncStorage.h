// TFuncStorage: the FuncStorage object. It owns nothing; every member works on the process-wide
// state. Members are defined by topic across the files of this folder.
#pragma once

#include "automation/Orlekin_TLB.h"
#include "automation/TAutoObject.h"

namespace orlekin {

class TFuncStorage final
    : public TAutoObject<TFuncStorage, IFuncStorage, IID_IFuncStorage, FuncStorageMembers> {
 public:
#define ORL_MEMBER(slot, dispid, kind, name, cppName, params, names, hasResult) \
  HRESULT STDMETHODCALLTYPE cppName params override;
#include "automation/IFuncStorage.members"
#undef ORL_MEMBER
};

}  // namespace orlekin
