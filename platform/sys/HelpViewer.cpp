#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "orlekin/Files.h"
#include "orlekin/HelpApi.h"
#include "orlekin/Settings.h"

extern char** environ;

namespace {

// What a viewer was started to show: the file through the shell's "open", or a help location.
// Close-all ends only help viewers, as it closes only the help windows that the process opened;
// a viewer that the shell started runs on by itself.
enum class Shows { ShellFile, HelpLocation };

struct Viewer {
  pid_t pid;      // leads a process group of the same id
  pid_t starter;  // the process that started it: a forked child inherits this list
  Shows shows;
};

// Viewers started by this process. A help viewer that has exited stays unreaped until the next
// close-all, so that its group id cannot be taken by an unrelated process while the programs it
// started may still run in the group. A shell viewer is never signalled and is reaped as soon
// as it has ended.
std::vector<Viewer>& Viewers() {
  static std::vector<Viewer> viewers;
  return viewers;
}

bool Reaped(pid_t pid) {
  const pid_t r = waitpid(pid, nullptr, WNOHANG);
  return r == pid || (r < 0 && errno == ECHILD);
}

// Forgets what a parent process started, and the shell viewers that have ended (reaped).
void ForgetEnded() {
  const pid_t self = getpid();
  std::erase_if(Viewers(), [self](const Viewer& v) {
    return v.starter != self || (v.shows == Shows::ShellFile && Reaped(v.pid));
  });
}

std::vector<std::string> CommandWords() {
  const std::string command = orlekin::GetSetting(orlekin::Setting::HelpViewer);
  std::vector<std::string> words;
  size_t i = 0;
  while (i < command.size()) {
    const size_t start = command.find_first_not_of(" \t", i);
    if (start == std::string::npos) break;
    const size_t end = command.find_first_of(" \t", start);
    words.push_back(command.substr(start, end - start));
    i = end == std::string::npos ? command.size() : end;
  }
  return words;
}

// Starts the viewer with `ansiArgument` as its last argument; false when it could not start.
bool StartViewer(const char* ansiArgument, Shows shows) {
  std::vector<std::string> words = CommandWords();
  if (words.empty()) return false;
  words.push_back(orlekin::OsPathFromAnsi(ansiArgument ? ansiArgument : ""));
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  // The viewer must not read the host's input or write into its output.
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &term);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &files, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&files);
  if (rc != 0) return false;
  Viewers().push_back({pid, getpid(), shows});
  return true;
}

// Asks each help viewer's group to end, gives it two seconds, then ends it by force; every one
// is reaped before this returns.
void EndHelpViewers() {
  std::vector<pid_t> ending;
  std::erase_if(Viewers(), [&ending](const Viewer& v) {
    if (v.shows != Shows::HelpLocation) return false;
    ending.push_back(v.pid);
    return true;
  });
  for (pid_t pid : ending) killpg(pid, SIGTERM);
  for (pid_t pid : ending) {
    bool gone = false;
    for (int tick = 0; tick < 200 && !(gone = Reaped(pid)); ++tick) usleep(10 * 1000);
    if (!gone) {
      killpg(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
}

}  // namespace

extern "C" {

HWND WINAPI HtmlHelpA(HWND, LPCSTR pszFile, UINT uCommand, DWORD_PTR) {
  ForgetEnded();
  switch (uCommand) {
    case HH_DISPLAY_TOC:
      StartViewer(pszFile, Shows::HelpLocation);
      break;
    case HH_CLOSE_ALL:
      EndHelpViewers();
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      break;
  }
  return nullptr;
}

HINSTANCE WINAPI ShellExecuteA(HWND, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR, LPCSTR, INT) {
  ForgetEnded();
  const bool open = !lpOperation || std::strcmp(lpOperation, "open") == 0;
  if (!open || !StartViewer(lpFile, Shows::ShellFile))
    return reinterpret_cast<HINSTANCE>(SE_ERR_NOASSOC);
  return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(33));
}

}  // extern "C"
