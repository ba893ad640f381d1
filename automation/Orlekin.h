// Library-wide bookkeeping: live objects and locked class factories, read by DllCanUnloadNow.
#pragma once

#include <atomic>

#include "automation/Dispatch.h"

namespace orlekin {

inline std::atomic<long> ObjectCount{0};
inline std::atomic<long> LockCount{0};

const MemberTable& DataCtlMembers();
const MemberTable& FuncStorageMembers();
const MemberTable& CodeSearchMembers();

}  // namespace orlekin
