// TDataCtl: the DataCtl object, a front over the process-wide connection module.
#pragma once

#include "automation/Orlekin_TLB.h"
#include "automation/TAutoObject.h"

namespace orlekin {

class TDataCtl final : public TAutoObject<TDataCtl, IDataCtl, IID_IDataCtl, DataCtlMembers> {
 public:
#define ORL_MEMBER(slot, dispid, kind, name, cppName, params, names, hasResult) \
  HRESULT STDMETHODCALLTYPE cppName params override;
#include "automation/IDataCtl.members"
#undef ORL_MEMBER
};

}  // namespace orlekin
