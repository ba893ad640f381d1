#include "automation/Orlekin.h"
#include "automation/Orlekin_TLB.h"

namespace orlekin {
namespace {

#define Interface IDataCtl
constexpr MemberEntry kDataCtl[] = {
#define ORL_MEMBER ORL_MEMBER_ENTRY
#include "automation/IDataCtl.members"
#undef ORL_MEMBER
};
#undef Interface

#define Interface IFuncStorage
constexpr MemberEntry kFuncStorage[] = {
#define ORL_MEMBER ORL_MEMBER_ENTRY
#include "automation/IFuncStorage.members"
#undef ORL_MEMBER
};
#undef Interface

#define Interface ICodeSearch
constexpr MemberEntry kCodeSearch[] = {
#define ORL_MEMBER ORL_MEMBER_ENTRY
#include "automation/ICodeSearch.members"
#undef ORL_MEMBER
};
#undef Interface

}  // namespace

const MemberTable& DataCtlMembers() {
  static const MemberTable table{"IDataCtl", kDataCtl};
  return table;
}
const MemberTable& FuncStorageMembers() {
  static const MemberTable table{"IFuncStorage", kFuncStorage};
  return table;
}
const MemberTable& CodeSearchMembers() {
  static const MemberTable table{"ICodeSearch", kCodeSearch};
  return table;
}

}  // namespace orlekin
