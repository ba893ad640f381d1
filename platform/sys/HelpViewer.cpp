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

// Viewers started by this process; each leads a process group of the same id. A viewer that
// has exited stays unreaped until the next close-all, so that its group id cannot be taken by
// an unrelated process while the programs it started may still run in the group.
std::vector<pid_t>& Viewers() {
  static std::vector<pid_t> viewers;
  return viewers;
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
bool StartViewer(const char* ansiArgument) {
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
  Viewers().push_back(pid);
  return true;
}

bool Reaped(pid_t pid) {
  const pid_t r = waitpid(pid, nullptr, WNOHANG);
  return r == pid || (r < 0 && errno == ECHILD);
}

// Asks each viewer's group to end, gives it two seconds, then ends it by force.
void EndViewers() {
  for (pid_t pid : Viewers()) killpg(pid, SIGTERM);
  for (pid_t pid : Viewers()) {
    bool gone = false;
    for (int tick = 0; tick < 200 && !(gone = Reaped(pid)); ++tick) usleep(10 * 1000);
    if (!gone) {
      killpg(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  Viewers().clear();
}

}  // namespace

extern "C" {

HWND WINAPI HtmlHelpA(HWND, LPCSTR pszFile, UINT uCommand, DWORD_PTR) {
  switch (uCommand) {
    case HH_DISPLAY_TOC:
      StartViewer(pszFile);
      break;
    case HH_CLOSE_ALL:
      EndViewers();
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      break;
  }
  return nullptr;
}

HINSTANCE WINAPI ShellExecuteA(HWND, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR, LPCSTR, INT) {
  const bool open = !lpOperation || std::strcmp(lpOperation, "open") == 0;
  if (!open || !StartViewer(lpFile)) return reinterpret_cast<HINSTANCE>(SE_ERR_NOASSOC);
  return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(33));
}

}  // extern "C"
