// Runs a piece of a test as an unprivileged user, since root may write files of any mode: in a
// forked child that drops to uid/gid 65534 when the test runs as root. The body returns ""
// when it passed, else what went wrong, which the parent reports.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace orlekin::test {

constexpr uid_t kNobody = 65534;

// A directory the unprivileged child owns, so that it may create files there.
inline void GiveToUnprivileged(const std::filesystem::path& dir) {
  if (::geteuid() == 0 && ::chown(dir.c_str(), kNobody, kNobody) != 0)
    throw std::runtime_error("cannot chown " + dir.string());
}

inline std::string RunUnprivileged(const std::function<std::string()>& body) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return "pipe failed";
  pid_t child = ::fork();
  if (child < 0) return "fork failed";
  if (child == 0) {
    ::close(pipeFds[0]);
    std::string failure;
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
      failure = "cannot drop to an unprivileged user";
    else
      failure = body();
    (void)!::write(pipeFds[1], failure.data(), failure.size());
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string failure;
  char buf[512];
  for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) failure.append(buf, n);
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failure += " (the child did not end well)";
  return failure;
}

}  // namespace orlekin::test
