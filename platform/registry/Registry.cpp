// Registry functions over the machine-wide store file. Readers parse the file as it stands (it is
// always complete, being replaced by rename); writers hold an exclusive lock on a lock file beside
// it for the whole read-modify-replace, so concurrent writers in several processes lose nothing.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "orlekin/Files.h"
#include "orlekin/RegistryApi.h"
#include "orlekin/Settings.h"
#include "platform/registry/RegistryStore.h"

namespace orlekin {
namespace {

struct OpenKey {
  std::string path;
};

std::mutex handlesMutex;
std::set<OpenKey*> openKeys;

std::string StoreDir() {
  std::string dir = GetSetting(Setting::RegistryDir);
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}
std::string StoreFile() { return StoreDir() + "/registry.reg"; }

bool IsPredefined(HKEY h) {
  return h == HKEY_CLASSES_ROOT || h == HKEY_CURRENT_USER || h == HKEY_LOCAL_MACHINE;
}

// The full path of a handle, or nullopt for an invalid handle.
std::optional<std::string> PathOf(HKEY h) {
  switch (reinterpret_cast<ULONG_PTR>(h)) {
    case 0x80000000: return std::string("HKEY_LOCAL_MACHINE\\Software\\Classes");
    case 0x80000001: return std::string("HKEY_CURRENT_USER");
    case 0x80000002: return std::string("HKEY_LOCAL_MACHINE");
    default: break;
  }
  std::lock_guard<std::mutex> lock(handlesMutex);
  auto* key = reinterpret_cast<OpenKey*>(h);
  if (openKeys.count(key) == 0) return std::nullopt;
  return key->path;
}

// Parent path joined with a relative subkey; repeated and trailing separators are dropped.
std::string Join(const std::string& base, LPCSTR sub) {
  std::string path = base;
  if (!sub) return path;
  std::string part;
  for (const char* p = sub;; ++p) {
    if (*p == '\\' || *p == 0) {
      if (!part.empty()) path += '\\' + part;
      part.clear();
      if (*p == 0) break;
    } else {
      part.push_back(*p);
    }
  }
  return path;
}

HKEY NewHandle(std::string path) {
  auto* key = new OpenKey{std::move(path)};
  std::lock_guard<std::mutex> lock(handlesMutex);
  openKeys.insert(key);
  return reinterpret_cast<HKEY>(key);
}

RegistryStore LoadStore() {
  std::optional<std::string> text = ReadWholeFile(StoreFile());
  return text ? RegistryStore::Parse(*text) : RegistryStore();
}

// Creates the store's directory and its missing parents.
bool MakeDirectories(const std::string& dir) {
  for (size_t cut = dir.find('/', 1);; cut = dir.find('/', cut + 1)) {
    std::string prefix = dir.substr(0, cut);
    if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return false;
    if (cut == std::string::npos) return true;
  }
}

// Runs `change` on the store under the writer lock and saves the result when it returns true.
LONG Modify(const std::function<LONG(RegistryStore&, bool* changed)>& change) {
  std::string dir = StoreDir();
  if (!MakeDirectories(dir)) return ERROR_ACCESS_DENIED;
  if (::access(dir.c_str(), W_OK) != 0) return ERROR_ACCESS_DENIED;
  std::string lockPath = dir + "/registry.lock";
  int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return ERROR_ACCESS_DENIED;
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  LONG result;
  try {
    RegistryStore store = LoadStore();
    bool changed = false;
    result = change(store, &changed);
    if (result == ERROR_SUCCESS && changed) ReplaceFileAtomically(StoreFile(), store.Serialize());
  } catch (const std::exception&) {
    result = ERROR_ACCESS_DENIED;
  }
  ::flock(fd, LOCK_UN);
  ::close(fd);
  return result;
}

template <class F>
LONG Guarded(F&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (const std::exception&) {
    return ERROR_INVALID_PARAMETER;
  }
}

}  // namespace
}  // namespace orlekin

using namespace orlekin;

extern "C" {

LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD, REGSAM, void*,
                     HKEY* phkResult, LPDWORD lpdwDisposition) {
  return Guarded([&]() -> LONG {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    std::optional<std::string> base = PathOf(hKey);
    if (!base) return ERROR_INVALID_HANDLE;
    std::string path = Join(*base, lpSubKey);
    RegistryStore current = LoadStore();
    bool exists = current.Find(path) != nullptr;
    if (!exists) {
      LONG r = Modify([&](RegistryStore& store, bool* changed) {
        *changed = store.Create(path);
        return ERROR_SUCCESS;
      });
      if (r != ERROR_SUCCESS) return r;
    }
    if (lpdwDisposition) *lpdwDisposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *phkResult = NewHandle(path);
    return ERROR_SUCCESS;
  });
}

LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM, HKEY* phkResult) {
  return Guarded([&]() -> LONG {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    std::optional<std::string> base = PathOf(hKey);
    if (!base) return ERROR_INVALID_HANDLE;
    std::string path = Join(*base, lpSubKey);
    // The predefined roots always exist, also in an empty store.
    if (path != *base || !IsPredefined(hKey)) {
      RegistryStore store = LoadStore();
      if (!store.Find(path)) return ERROR_FILE_NOT_FOUND;
    }
    *phkResult = NewHandle(path);
    return ERROR_SUCCESS;
  });
}

LONG RegCloseKey(HKEY hKey) {
  if (IsPredefined(hKey)) return ERROR_SUCCESS;
  auto* key = reinterpret_cast<OpenKey*>(hKey);
  {
    std::lock_guard<std::mutex> lock(handlesMutex);
    if (openKeys.erase(key) == 0) return ERROR_INVALID_HANDLE;
  }
  delete key;
  return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                    DWORD cbData) {
  return Guarded([&]() -> LONG {
    std::optional<std::string> path = PathOf(hKey);
    if (!path) return ERROR_INVALID_HANDLE;
    if (cbData && !lpData) return ERROR_INVALID_PARAMETER;
    RegistryValue value;
    value.name = lpValueName ? lpValueName : "";
    value.type = dwType;
    value.data.assign(reinterpret_cast<const char*>(lpData), cbData);
    if (dwType == REG_SZ || dwType == REG_EXPAND_SZ) {
      size_t nul = value.data.find('\0');
      if (nul != std::string::npos) value.data.resize(nul);
    }
    return Modify([&](RegistryStore& store, bool* changed) -> LONG {
      store.Create(*path);
      RegistryKey* key = store.Find(*path);
      if (RegistryValue* existing = key->Find(value.name)) {
        existing->type = value.type;
        existing->data = value.data;
      } else {
        key->values.push_back(value);
      }
      *changed = true;
      return ERROR_SUCCESS;
    });
  });
}

LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData,
                      LPDWORD lpcbData) {
  return Guarded([&]() -> LONG {
    std::optional<std::string> path = PathOf(hKey);
    if (!path) return ERROR_INVALID_HANDLE;
    if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
    RegistryStore store = LoadStore();
    RegistryKey* key = store.Find(*path);
    RegistryValue* value = key ? key->Find(lpValueName ? lpValueName : "") : nullptr;
    if (!value) return ERROR_FILE_NOT_FOUND;
    std::string data = value->data;
    if (value->type == REG_SZ || value->type == REG_EXPAND_SZ) data.push_back('\0');
    if (lpType) *lpType = value->type;
    if (!lpcbData) return ERROR_SUCCESS;
    DWORD room = *lpcbData;
    *lpcbData = static_cast<DWORD>(data.size());
    if (!lpData) return ERROR_SUCCESS;
    if (room < data.size()) return ERROR_MORE_DATA;
    std::memcpy(lpData, data.data(), data.size());
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
  return Guarded([&]() -> LONG {
    std::optional<std::string> path = PathOf(hKey);
    if (!path) return ERROR_INVALID_HANDLE;
    std::string name = lpValueName ? lpValueName : "";
    return Modify([&](RegistryStore& store, bool* changed) -> LONG {
      RegistryKey* key = store.Find(*path);
      if (!key || !key->Find(name)) return ERROR_FILE_NOT_FOUND;
      std::erase_if(key->values, [&](const RegistryValue& v) { return EqualsIgnoreCase(v.name, name); });
      *changed = true;
      return ERROR_SUCCESS;
    });
  });
}

LONG RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
  return Guarded([&]() -> LONG {
    std::optional<std::string> base = PathOf(hKey);
    if (!base) return ERROR_INVALID_HANDLE;
    if (!lpSubKey || !*lpSubKey) return ERROR_INVALID_PARAMETER;
    std::string path = Join(*base, lpSubKey);
    return Modify([&](RegistryStore& store, bool* changed) -> LONG {
      if (!store.Find(path)) return ERROR_FILE_NOT_FOUND;
      if (store.HasSubkeys(path)) return ERROR_ACCESS_DENIED;
      store.RemoveTree(path);
      *changed = true;
      return ERROR_SUCCESS;
    });
  });
}

LONG RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey) {
  return Guarded([&]() -> LONG {
    std::optional<std::string> base = PathOf(hKey);
    if (!base) return ERROR_INVALID_HANDLE;
    std::string path = Join(*base, lpSubKey);
    bool keepKey = !lpSubKey || !*lpSubKey;
    return Modify([&](RegistryStore& store, bool* changed) -> LONG {
      if (!store.Find(path)) return ERROR_FILE_NOT_FOUND;
      if (keepKey) store.ClearBelow(path);
      else store.RemoveTree(path);
      *changed = true;
      return ERROR_SUCCESS;
    });
  });
}

}  // extern "C"
