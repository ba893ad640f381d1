// The runtime's modules on Windows: linked into the runtime (their libraries are system DLLs), so
// an entry is an export of the runtime itself.
#include <windows.h>

#include "platform/sys/SideModule.h"

namespace orlekin {

void* SideModuleEntry(std::string_view name, const char* entrySymbol, std::string* why) {
  HMODULE self = nullptr;
  if (GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCSTR>(&SideModuleEntry), &self)) {
    if (FARPROC entry = GetProcAddress(self, entrySymbol)) {
      if (why) why->clear();
      return reinterpret_cast<void*>(entry);
    }
  }
  if (why) *why = "the runtime has no " + std::string(entrySymbol) + " for " + std::string(name);
  return nullptr;
}

}  // namespace orlekin
