// Runs a piece of a test in a child process without root's rights, so that permission checks
// bite also when the tests run as root (as in CI).
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace orlekin::test {

// The user and group id of "nobody" on Debian.
constexpr uid_t kNobody = 65534;

// Forks; the child drops to nobody when it is root, runs `body` and exits with its result.
// Returns the child's exit code, or -1 when it could not run or did not exit normally.
inline int RunUnprivileged(const std::function<int()>& body) {
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
      _exit(125);
    _exit(body());
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace orlekin::test
