// TCodeSearch: the CodeSearch object, a front over the process-wide search settings and popup.
#pragma once

#include "automation/Orlekin_TLB.h"
#include "automation/TAutoObject.h"

namespace orlekin {

class TCodeSearch final
    : public TAutoObject<TCodeSearch, ICodeSearch, IID_ICodeSearch, CodeSearchMembers> {
 public:
#define ORL_MEMBER(slot, dispid, kind, name, cppName, params, names, hasResult) \
  HRESULT STDMETHODCALLTYPE cppName params override;
#include "automation/ICodeSearch.members"
#undef ORL_MEMBER
};

}  // namespace orlekin
