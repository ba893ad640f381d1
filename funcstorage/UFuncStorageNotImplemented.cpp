// Members whose work is not built yet: each fails with "not implemented: <member>".
// clang-format off
#include "automation/Boundary.h"
#include "funcstorage/UFuncStorage.h"

namespace orlekin {


}  // namespace orlekin
