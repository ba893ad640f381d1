// Registry functions over the machine-wide store file. Readers parse the file as it stands (it is
// always complete, being replaced by rename); writers hold an exclusive lock on a lock file beside
// it for the whole read-modify-replace, so concurrent writers in several processes lose nothing.
// A damaged store is never replaced, and what it lacks is not reported as absent: it may have
// been lost in the damage.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "orlekin/Files.h"
#include "orlekin/RegistryApi.h"
#include "orlekin/Settings.h"
#include "platform/registry/RegistryStore.h"
#include "platform/sys/Directories.h"
#include "platform/sys/FileReading.h"

namespace orlekin {
namespace {

struct OpenKey {
  std::string path;
};

std::mutex handlesMutex;
std::set<OpenKey*> openKeys;

// A failure the registry functions return as `code`, with the text that explains it.
class RegistryFailure : public std::runtime_error {
 public:
  RegistryFailure(LONG code, const std::string& text) : std::runtime_error(text), code(code) {}
  LONG code;
};

thread_local std::string lastFailureText;

// Only a missing right is ERROR_ACCESS_DENIED (which RegInfo put passes over in silence); any
// other system error is a failure of the store.
[[noreturn]] void FailOnSystemError(int err, const std::string& what) {
  bool noRight = err == EACCES || err == EPERM || err == EROFS;
  throw RegistryFailure(noRight ? ERROR_ACCESS_DENIED : ERROR_REGISTRY_IO_FAILED,
                        what + ": " + std::strerror(err));
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Get() const { return fd_; }

 private:
  int fd_;
};

std::string StoreDir() {
  std::string dir = GetSetting(Setting::RegistryDir);
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}
std::string StoreFile() { return StoreDir() + "/registry.reg"; }

[[noreturn]] void FailDamaged(const StoreDamage& damage) {
  throw RegistryFailure(ERROR_BADDB, "the registry store \"" + StoreFile() +
                                         "\" is damaged at line " + std::to_string(damage.line) +
                                         ": " + damage.reason);
}

// What a store lacks is absent, unless the store is damaged and so may have lost it.
LONG Absent(const RegistryStore& store) {
  if (store.Damage()) FailDamaged(*store.Damage());
  return ERROR_FILE_NOT_FOUND;
}

// The store as last parsed, with the file it came from held open: while it is held, no other
// file can get its inode, so the same device, inode, size and times name the same content
// (every writer here replaces the file; one that edits it in place changes its times).
struct StoreSnapshot {
  std::string file;
  FileDescriptor held;
  struct stat status {};
  std::shared_ptr<const RegistryStore> store;
};
std::mutex snapshotMutex;
StoreSnapshot snapshot;

void Remember(const std::string& file, FileDescriptor held, const struct stat& status,
              std::shared_ptr<const RegistryStore> store) {
  std::lock_guard<std::mutex> lock(snapshotMutex);
  snapshot = StoreSnapshot{file, std::move(held), status, std::move(store)};
}

void Forget() {
  std::lock_guard<std::mutex> lock(snapshotMutex);
  snapshot.store.reset();
  snapshot.held = FileDescriptor();
}

std::string ReadAll(int fd, const std::string& file) {
  std::optional<std::string> text = ReadToEnd(fd);
  if (!text) FailOnSystemError(errno, "cannot read the registry store \"" + file + "\"");
  return std::move(*text);
}

// The store as the file holds it now; the file is read and parsed again only when it is not the
// version last parsed, or when `reread` asks for it.
std::shared_ptr<const RegistryStore> LoadStore(bool reread = false) {
  const std::string file = StoreFile();
  struct stat named;
  if (::stat(file.c_str(), &named) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::make_shared<const RegistryStore>();
    FailOnSystemError(errno, "cannot open the registry store \"" + file + "\"");
  }
  if (!reread && S_ISREG(named.st_mode)) {
    std::lock_guard<std::mutex> lock(snapshotMutex);
    if (snapshot.store && snapshot.file == file && SameFileVersion(snapshot.status, named))
      return snapshot.store;
  }
  // Not blocking on a FIFO put in the store's place.
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.Get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::make_shared<const RegistryStore>();
    FailOnSystemError(errno, "cannot open the registry store \"" + file + "\"");
  }
  struct stat status;
  if (::fstat(fd.Get(), &status) != 0)
    FailOnSystemError(errno, "cannot read the registry store \"" + file + "\"");
  if (!S_ISREG(status.st_mode))
    throw RegistryFailure(ERROR_REGISTRY_IO_FAILED,
                          "the registry store \"" + file + "\" is not a regular file");
  // The status is taken before the read: a change during the read shows at the next call.
  auto store = std::make_shared<const RegistryStore>(RegistryStore::Parse(ReadAll(fd.Get(), file)));
  Remember(file, std::move(fd), status, store);
  return store;
}

bool IsPredefined(HKEY h) {
  return h == HKEY_CLASSES_ROOT || h == HKEY_CURRENT_USER || h == HKEY_LOCAL_MACHINE;
}

// The key a handle names: a predefined root, which always exists, or an opened key, which
// may have been deleted since.
struct KeyRef {
  std::string path;
  bool predefined;
};

// nullopt for an invalid handle.
std::optional<KeyRef> Resolve(HKEY h) {
  switch (reinterpret_cast<ULONG_PTR>(h)) {
    case 0x80000000:
      return KeyRef{"HKEY_LOCAL_MACHINE\\Software\\Classes", true};
    case 0x80000001:
      return KeyRef{"HKEY_CURRENT_USER", true};
    case 0x80000002:
      return KeyRef{"HKEY_LOCAL_MACHINE", true};
    default:
      break;
  }
  std::lock_guard<std::mutex> lock(handlesMutex);
  auto* key = reinterpret_cast<OpenKey*>(h);
  if (openKeys.count(key) == 0) return std::nullopt;
  return KeyRef{key->path, false};
}

bool Exists(const RegistryStore& store, const KeyRef& key) {
  return key.predefined || store.Find(key.path) != nullptr;
}

// The answer for a handle whose key is gone: deleted since it was opened, unless the store is
// damaged and may have lost it.
LONG Deleted(const RegistryStore& store) {
  if (store.Damage()) FailDamaged(*store.Damage());
  return ERROR_KEY_DELETED;
}

// A subkey path is relative to its key: one that starts with the separator is no such path.
bool IsRelative(LPCSTR sub) { return !sub || sub[0] != '\\'; }

bool IsStringType(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

void RefuseUnstorable(std::string_view name, const char* what) {
  if (!IsStorableName(name))
    throw RegistryFailure(ERROR_INVALID_PARAMETER,
                          std::string("a registry ") + what + " cannot hold a line break");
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

// Replaces the store with `store` after reading back what is to be written: the file never
// holds text the reader would not give back as it is.
void Save(const std::string& file, RegistryStore store) {
  std::string text = store.Serialize();
  auto written = std::make_shared<const RegistryStore>(RegistryStore::Parse(text));
  if (written->Damage() || !(*written == store))
    throw RegistryFailure(ERROR_BADDB, "the registry store \"" + file +
                                           "\" was not changed: its new text would not read back");
  try {
    ReplaceFileAtomically(file, text);
  } catch (const std::runtime_error& e) {
    throw RegistryFailure(ERROR_REGISTRY_IO_FAILED, e.what());
  }
  // Still under the writer lock: the file named is the one just written.
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat status;
  if (fd.Get() >= 0 && ::fstat(fd.Get(), &status) == 0)
    Remember(file, std::move(fd), status, std::move(written));
  else
    Forget();
}

// Runs `change` on the store under the writer lock and saves the result when it returns true.
LONG Modify(const std::function<LONG(RegistryStore&, bool* changed)>& change) {
  const std::string dir = StoreDir(), file = StoreFile();
  if (std::string failed; !MakeDirectories(dir, 0755, failed))
    FailOnSystemError(errno, "cannot create the registry store directory \"" + failed + "\"");
  if (::access(dir.c_str(), W_OK) != 0)
    FailOnSystemError(errno, "cannot write in the registry store directory \"" + dir + "\"");
  if (::access(file.c_str(), W_OK) != 0 && errno != ENOENT)
    FailOnSystemError(errno, "cannot write the registry store \"" + file + "\"");
  std::string lockPath = dir + "/registry.lock";
  FileDescriptor lockFd(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (lockFd.Get() < 0)
    FailOnSystemError(errno, "cannot open the registry lock \"" + lockPath + "\"");
  while (::flock(lockFd.Get(), LOCK_EX) != 0 && errno == EINTR) {
  }
  // Closing the descriptor releases the lock. What a writer changes is read from the file.
  std::shared_ptr<const RegistryStore> current = LoadStore(/*reread=*/true);
  if (current->Damage()) FailDamaged(*current->Damage());
  RegistryStore store = *current;
  bool changed = false;
  LONG result = change(store, &changed);
  if (result == ERROR_SUCCESS && changed) Save(file, std::move(store));
  return result;
}

template <class F>
LONG Guarded(F&& body) {
  lastFailureText.clear();
  try {
    return body();
  } catch (const RegistryFailure& e) {
    lastFailureText = e.what();
    return e.code;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (const std::exception&) {
    return ERROR_INVALID_PARAMETER;
  }
}

}  // namespace

std::string RegistryFailureText() { return lastFailureText; }

}  // namespace orlekin

using namespace orlekin;

extern "C" {

LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD, REGSAM, void*,
                     HKEY* phkResult, LPDWORD lpdwDisposition) {
  return Guarded([&]() -> LONG {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    std::optional<KeyRef> base = Resolve(hKey);
    if (!base) return ERROR_INVALID_HANDLE;
    if (!IsRelative(lpSubKey)) return ERROR_BAD_PATHNAME;
    RefuseUnstorable(lpSubKey ? lpSubKey : "", "key name");
    std::string path = Join(base->path, lpSubKey);
    std::shared_ptr<const RegistryStore> current = LoadStore();
    if (!Exists(*current, *base)) return Deleted(*current);
    bool exists = current->Find(path) != nullptr;
    if (!exists) {
      LONG r = Modify([&](RegistryStore& store, bool* changed) {
        if (!Exists(store, *base)) return ERROR_KEY_DELETED;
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
    std::optional<KeyRef> base = Resolve(hKey);
    if (!base) return ERROR_INVALID_HANDLE;
    if (!IsRelative(lpSubKey)) return ERROR_BAD_PATHNAME;
    std::string path = Join(base->path, lpSubKey);
    // The predefined roots always exist, also in an empty store.
    if (path != base->path || !base->predefined) {
      std::shared_ptr<const RegistryStore> store = LoadStore();
      if (!Exists(*store, *base)) return Deleted(*store);
      if (!store->Find(path)) return Absent(*store);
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
    std::optional<KeyRef> key = Resolve(hKey);
    if (!key) return ERROR_INVALID_HANDLE;
    if (cbData && !lpData) return ERROR_INVALID_PARAMETER;
    RegistryValue value;
    value.name = lpValueName ? lpValueName : "";
    RefuseUnstorable(value.name, "value name");
    value.type = dwType;
    // The bytes as given, NULs and all. A string whose length leaves out its terminator gets
    // it back, as the platform does: it looks at the byte after the given length.
    DWORD size = cbData;
    if (IsStringType(dwType) && size && lpData[size - 1] && !lpData[size]) ++size;
    value.data.assign(reinterpret_cast<const char*>(lpData), size);
    return Modify([&](RegistryStore& store, bool* changed) -> LONG {
      if (!Exists(store, *key)) return ERROR_KEY_DELETED;
      store.Create(key->path);
      RegistryKey* stored = store.Find(key->path);
      if (RegistryValue* existing = stored->Find(value.name)) {
        existing->type = value.type;
        existing->data = value.data;
      } else {
        stored->values.push_back(value);
      }
      *changed = true;
      return ERROR_SUCCESS;
    });
  });
}

LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData,
                      LPDWORD lpcbData) {
  return Guarded([&]() -> LONG {
    std::optional<KeyRef> ref = Resolve(hKey);
    if (!ref) return ERROR_INVALID_HANDLE;
    if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
    std::shared_ptr<const RegistryStore> store = LoadStore();
    if (!Exists(*store, *ref)) return Deleted(*store);
    const RegistryKey* key = store->Find(ref->path);
    const RegistryValue* value = key ? key->Find(lpValueName ? lpValueName : "") : nullptr;
    if (!value) {
      // A size asked for alone is 0; a buffer's size is left as it was.
      if (lpcbData && !lpData) *lpcbData = 0;
      return Absent(*store);
    }
    const std::string& data = value->data;
    if (lpType) *lpType = value->type;
    if (!lpcbData) return ERROR_SUCCESS;
    DWORD room = *lpcbData;
    *lpcbData = static_cast<DWORD>(data.size());
    if (!lpData) return ERROR_SUCCESS;
    if (room < data.size()) return ERROR_MORE_DATA;
    std::memcpy(lpData, data.data(), data.size());
    // A string stored without its terminator gets one where the buffer has room, not counted.
    if (IsStringType(value->type) && !data.empty() && data.back() && room > data.size())
      lpData[data.size()] = 0;
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
  return Guarded([&]() -> LONG {
    std::optional<KeyRef> ref = Resolve(hKey);
    if (!ref) return ERROR_INVALID_HANDLE;
    std::string name = lpValueName ? lpValueName : "";
    return Modify([&](RegistryStore& store, bool* changed) -> LONG {
      if (!Exists(store, *ref)) return ERROR_KEY_DELETED;
      RegistryKey* key = store.Find(ref->path);
      if (!key || !key->Find(name)) return ERROR_FILE_NOT_FOUND;
      std::erase_if(key->values, [&](const RegistryValue& v) { return EqualsIgnoreCase(v.name, name); });
      *changed = true;
      return ERROR_SUCCESS;
    });
  });
}

// An empty subkey deletes the key the handle names (not a predefined root).
LONG RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
  return Guarded([&]() -> LONG {
    std::optional<KeyRef> base = Resolve(hKey);
    if (!base) return ERROR_INVALID_HANDLE;
    if (!lpSubKey) return ERROR_INVALID_PARAMETER;
    if (!IsRelative(lpSubKey)) return ERROR_BAD_PATHNAME;
    std::string path = Join(base->path, lpSubKey);
    if (path == base->path && base->predefined) return ERROR_ACCESS_DENIED;
    return Modify([&](RegistryStore& store, bool* changed) -> LONG {
      if (!Exists(store, *base)) return ERROR_KEY_DELETED;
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
    std::optional<KeyRef> base = Resolve(hKey);
    if (!base) return ERROR_INVALID_HANDLE;
    if (!IsRelative(lpSubKey)) return ERROR_BAD_PATHNAME;
    std::string path = Join(base->path, lpSubKey);
    bool keepKey = !lpSubKey || !*lpSubKey;
    return Modify([&](RegistryStore& store, bool* changed) -> LONG {
      if (!Exists(store, *base)) return ERROR_KEY_DELETED;
      if (!store.Find(path)) return ERROR_FILE_NOT_FOUND;
      if (keepKey)
        store.ClearBelow(path);
      else
        store.RemoveTree(path);
      *changed = true;
      return ERROR_SUCCESS;
    });
  });
}

}  // extern "C"
