// The registry on Windows is the system's: its status codes say everything there is to say, so
// no call leaves an explanation beside them.
#include <windows.h>

#include "orlekin/RegistryApi.h"

namespace orlekin {

std::string RegistryFailureText() { return {}; }

}  // namespace orlekin
