#include "platform/sys/SideModule.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace orlekin {
namespace {

// The folder of this runtime, with its trailing slash; empty when the loader cannot tell.
std::string RuntimeFolder() {
  Dl_info self{};
  if (!dladdr(reinterpret_cast<void*>(&SideModuleEntry), &self) || !self.dli_fname) return {};
  const std::string runtime = self.dli_fname;
  const size_t slash = runtime.rfind('/');
  return slash == std::string::npos ? std::string() : runtime.substr(0, slash + 1);
}

struct Loaded {
  void* entry = nullptr;
  std::string failure;
};

}  // namespace

void* SideModuleEntry(std::string_view name, const char* entrySymbol, std::string* why) {
  static std::mutex lock;
  static std::map<std::string, Loaded, std::less<>> loaded;
  const std::lock_guard<std::mutex> hold(lock);
  const std::string key = std::string(name) + '\n' + entrySymbol;
  auto found = loaded.find(key);
  if (found == loaded.end()) {
    Loaded result;
    const std::string path = RuntimeFolder() + "liborlekinrt-" + std::string(name) + ".so";
    if (void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      result.entry = dlsym(module, entrySymbol);
      if (!result.entry) result.failure = path + " has no " + entrySymbol;
    } else {
      // The loader names the module itself only when the module is what is missing, not when
      // a library it needs is.
      result.failure = dlerror();
      if (!result.failure.starts_with(path)) result.failure = path + ": " + result.failure;
    }
    found = loaded.emplace(key, std::move(result)).first;
  }
  if (why) *why = found->second.failure;
  return found->second.entry;
}

}  // namespace orlekin
