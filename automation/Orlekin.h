// Library-wide bookkeeping: live objects, read by DllCanUnloadNow with the factories' locks.
#pragma once

#include <atomic>

#include "automation/Dispatch.h"

namespace orlekin {

inline std::atomic<long> ObjectCount{0};

const MemberTable& DataCtlMembers();
const MemberTable& FuncStorageMembers();
const MemberTable& CodeSearchMembers();

}  // namespace orlekin
