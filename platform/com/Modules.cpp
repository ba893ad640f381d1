// Modules are dlopen handles; the host executable is the module NULL.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "orlekin/ComApi.h"
#include "orlekin/Files.h"
#include "platform/sys/Directories.h"

namespace {

// The long, absolute form of an operating-system path (symbolic links and "." resolved).
std::string Canonical(const std::string& path) {
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) ? std::string(buf) : path;
}

std::string OsFileOf(HMODULE h) {
  if (!h) return orlekin::ProgramFile();
  struct link_map* map = nullptr;
  if (::dlinfo(h, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return {};
  return Canonical(map->l_name);
}

}  // namespace

extern "C" {

BOOL GetModuleHandleExA(DWORD dwFlags, LPCSTR lpModuleName, HMODULE* phModule) {
  if (!phModule) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *phModule = nullptr;
  std::string file;
  if (dwFlags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
    Dl_info info;
    if (!::dladdr(lpModuleName, &info) || !info.dli_fname) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return FALSE;
    }
    file = info.dli_fname;
  } else if (lpModuleName) {
    file = orlekin::OsPathFromAnsi(lpModuleName);
  } else {
    *phModule = reinterpret_cast<HMODULE>(::dlopen(nullptr, RTLD_NOW));
    return TRUE;
  }
  void* h = ::dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!h) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  // Windows leaves the reference count alone only on request; the handle stays valid either way
  // while the module is loaded, so the extra reference is dropped unless asked to keep it.
  if (dwFlags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) ::dlclose(h);
  *phModule = reinterpret_cast<HMODULE>(h);
  return TRUE;
}

DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  std::string file = orlekin::AnsiFromOsPath(OsFileOf(hModule));
  if (file.empty()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!lpFilename || nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (file.size() >= nSize) {
    std::memcpy(lpFilename, file.data(), nSize - 1);
    lpFilename[nSize - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  }
  std::memcpy(lpFilename, file.c_str(), file.size() + 1);
  return static_cast<DWORD>(file.size());
}

HMODULE LoadLibraryA(LPCSTR lpLibFileName) {
  if (!lpLibFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  void* h = ::dlopen(orlekin::OsPathFromAnsi(lpLibFileName).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) SetLastError(ERROR_FILE_NOT_FOUND);
  return reinterpret_cast<HMODULE>(h);
}

void* GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  if (!hModule || !lpProcName) return nullptr;
  return ::dlsym(hModule, lpProcName);
}

BOOL FreeLibrary(HMODULE hLibModule) {
  return hLibModule && ::dlclose(hLibModule) == 0 ? TRUE : FALSE;
}

}  // extern "C"
