// orlekin: the command-line host. Registers the library and runs scripts that create its objects
// by ProgID and call them by member name.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "orlekin/ComApi.h"
#include "orlekin/Files.h"
#include "orlekin/RegistryApi.h"
#include "orlekin/Settings.h"
#include "tools/orlekin/Console.h"
#include "tools/orlekin/FrameWindow.h"
#include "tools/orlekin/HeadlessBoxes.h"
#include "tools/orlekin/LateBound.h"
#include "tools/orlekin/MemberListing.h"
#include "tools/orlekin/ScriptRunner.h"

namespace {

int Usage() {
  orlekin::host::Write(stderr,
                       "usage: orlekin register [LIB]\n"
                       "       orlekin unregister [LIB]\n"
                       "       orlekin run [--frame] [--echo] [--strict] [FILE]\n"
                       "       orlekin members PROGID\n");
  return 1;
}

// The library built beside this tool, else the one installed with it.
std::string DefaultLibrary() {
  char path[4096];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string exe(path, n < sizeof path ? n : 0);
  std::string dir = orlekin::DirectoryWithSeparator(exe);
  std::string beside = dir + ORLEKIN_LIBRARY_FILE;
#ifdef ORLEKIN_INSTALLED_COMPONENT
  if (access(orlekin::OsPathFromAnsi(beside).c_str(), F_OK) != 0) {
    // Each leading "../" of the installed component's path takes off one directory of ours.
    std::string_view installed = ORLEKIN_INSTALLED_COMPONENT;
    while (installed.starts_with("../") && dir.size() > 1) {
      installed.remove_prefix(3);
      dir = orlekin::DirectoryWithSeparator(std::string_view(dir).substr(0, dir.size() - 1));
    }
    return dir + std::string(installed);
  }
#endif
  return beside;
}

// The default value of a key below HKEY_CLASSES_ROOT, empty when there is none.
std::string ClassesValue(const std::string& key) {
  HKEY h;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return {};
  char value[4096];
  DWORD size = sizeof value - 1, type = 0;
  LONG r = RegQueryValueExA(h, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(h);
  if (r != ERROR_SUCCESS || type != REG_SZ) return {};
  return std::string(value, size && value[size - 1] == '\0' ? size - 1 : size);
}

// The library file that creates the class of a ProgID, as registered; empty when none is.
std::string RegisteredServer(const std::string& progId) {
  std::string clsid = ClassesValue(progId + "\\CLSID");
  return clsid.empty() ? std::string() : ClassesValue("CLSID\\" + clsid + "\\InprocServer32");
}

bool SameFile(const std::string& a, const std::string& b) {
  return a == b || orlekin::SameExistingFile(orlekin::OsPathFromAnsi(a), orlekin::OsPathFromAnsi(b));
}

// Unregistering one library file leaves alone a registration that names another: a second
// installation of the library then keeps its own.
bool RegisteredElsewhere(const std::string& library) {
  std::string registered = RegisteredServer("Orlekin.FuncStorage");
  if (registered.empty() || SameFile(registered, library)) return false;
  orlekin::host::Write(stdout, "left alone: the registry store names " + registered + ", not " +
                                   library + "\n");
  return true;
}

int CallRegistrationEntry(const char* entry, const std::string& library) {
  HMODULE module = LoadLibraryA(library.c_str());
  if (!module) {
    orlekin::host::Write(stderr, "orlekin: cannot load " + library + "\n");
    return 1;
  }
  using Entry = HRESULT (*)();
  auto fn = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, entry)));
  if (!fn) {
    orlekin::host::Write(stderr, "orlekin: " + library + " has no " + entry + "\n");
    return 1;
  }
  HRESULT hr = fn();
  if (FAILED(hr)) {
    orlekin::host::Write(stderr, "orlekin: " + std::string(entry) +
                                     " failed: " + orlekin::host::StatusText(hr) +
                                     "; is the registry store in " +
                                     orlekin::GetSetting(orlekin::Setting::RegistryDir) +
                                     " writable? (setting ORLEKIN_REGISTRY_DIR)\n");
    return 1;
  }
  orlekin::host::Write(stdout, "ok\n");
  return 0;
}

}  // namespace

// The tool's scripts work on the files of the directory they are run in: its host directory is
// the current one unless the setting names another (a frame's is that of its executable).
void HostDirectoryIsCurrentDirectory() {
  if (getenv("ORLEKIN_HOST_DIR")) return;
  char* cwd = getcwd(nullptr, 0);  // as long as it is
  if (!cwd) return;
#ifdef _WIN32
  // The library has a C runtime of its own, which reads the process's environment block.
  SetEnvironmentVariableA("ORLEKIN_HOST_DIR", cwd);
  _putenv_s("ORLEKIN_HOST_DIR", cwd);
#else
  setenv("ORLEKIN_HOST_DIR", cwd, 1);
#endif
  free(cwd);
}

static int Main(int argc, char** argv) {
  if (argc < 2) return Usage();
  HostDirectoryIsCurrentDirectory();
  std::string verb = argv[1];
  if (verb == "register" || verb == "unregister") {
    if (argc > 3) return Usage();
    std::string library = argc == 3 ? argv[2] : DefaultLibrary();
    if (verb == "unregister" && RegisteredElsewhere(library)) return 0;
    return CallRegistrationEntry(verb == "register" ? "DllRegisterServer" : "DllUnregisterServer",
                                 library);
  }
  if (verb != "run" && !(verb == "members" && argc == 3)) return Usage();
  // The script's objects live in this thread's apartment, as in any host's UI thread.
  if (FAILED(CoInitialize(nullptr))) {
    orlekin::host::Write(stderr, "orlekin: cannot enter the thread's apartment\n");
    return 1;
  }
  if (verb == "members") return orlekin::host::ListMembers(argv[2], stdout, stderr);
  int i = 2;
  std::string file;
  bool frame = false;
  orlekin::host::RunOptions options;
  for (; i < argc; ++i) {
    std::string arg = argv[i];
    bool* flag = arg == "--frame"    ? &frame
                 : arg == "--echo"   ? &options.echo
                 : arg == "--strict" ? &options.strict
                                     : nullptr;
    if (flag && file.empty()) {
      *flag = true;
      continue;
    }
    if (!file.empty() || arg.starts_with("--")) return Usage();
    file = arg;
  }
  orlekin::host::ScriptRunner runner(stdout, options);
  orlekin::host::PrintHeadlessBoxes(runner);
  std::optional<orlekin::host::FrameWindow> frameWindow;
  if (frame) frameWindow.emplace(runner);
  if (file.empty()) return runner.Run(stdin);
  std::FILE* in = std::fopen(file.c_str(), "r");
  if (!in) {
    orlekin::host::Write(stderr, "orlekin: cannot open " + file + "\n");
    return 1;
  }
  const int status = runner.Run(in);
  const bool unread = std::ferror(in);  // a directory, or a read that failed part-way
  std::fclose(in);
  if (!unread) return status;
  orlekin::host::Write(stderr, "orlekin: cannot read " + file + "\n");
  return 1;
}

// Output that did not reach its file (a full disk, a closed pipe) fails the run.
int main(int argc, char** argv) {
  const int status = Main(argc, argv);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
  orlekin::host::Write(stderr, "orlekin: cannot write the output\n");
  return status ? status : 1;
}
