#include "orlekin/Files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <stdexcept>

#include "orlekin/TextApi.h"
#include "platform/sys/Directories.h"
#include "platform/sys/FileReading.h"

namespace orlekin {
namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  throw std::runtime_error(what + " \"" + path + "\": " + std::strerror(errno));
}

[[noreturn]] void FailBecause(const std::string& what, const std::string& path,
                              const std::string& why) {
  throw std::runtime_error(what + " \"" + path + "\": " + why);
}

// Closes a descriptor (and so drops an flock on it) when it goes out of scope.
class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::string ReadAll(int fd, const std::string& path) {
  std::optional<std::string> content = ReadToEnd(fd);
  if (!content) Fail("cannot read", path);
  return std::move(*content);
}

void LockExclusive(int fd, const std::string& path) {
  while (::flock(fd, LOCK_EX) != 0)
    if (errno != EINTR) Fail("cannot lock", path);
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a write to `path` must replace: `path` itself, or the file its symbolic link
// leads to, so that the link stays a link.
std::string WriteTarget(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return path;  // a new file
    Fail("cannot write", path);
  }
  if (!S_ISLNK(st.st_mode)) return path;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) {
    if (errno == ENOENT) FailBecause("cannot write", path, "the link points to no file");
    Fail("cannot write", path);
  }
  std::string target(resolved);
  std::free(resolved);
  return target;
}

// Whether `path` still names the file open as `fd`: a writer that held the lock before may
// have renamed a new file over it.
bool StillNames(int fd, const std::string& path) {
  struct stat open, named;
  return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool IsAscii(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

std::optional<std::string> ReadToEnd(int fd) {
  std::string content;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return content;
    content.append(buf, static_cast<size_t>(n));
  }
}

int OpenRegularFile(const std::string& path) {
  // stat first, so that a device or FIFO is never opened; fstat after, for a file swapped in
  // between. O_NONBLOCK keeps even that swapped-in FIFO from blocking the open.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return -1;
    Fail("cannot open", path);
  }
  if (!S_ISREG(st.st_mode)) FailBecause("cannot read", path, "not a regular file");
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return -1;
    Fail("cannot open", path);
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    FailBecause("cannot read", path, "not a regular file");
  }
  return fd;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  int fd = OpenRegularFile(path);
  if (fd < 0) return std::nullopt;
  UniqueFd file(fd);
  return ReadAll(fd, path);
}

void ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
  const std::string target = WriteTarget(path);
  struct stat old;
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists) {
    if (!S_ISREG(old.st_mode)) FailBecause("cannot replace", path, "not a regular file");
    // The rename needs only the directory's write right; the file's own decides.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) Fail("cannot write", path);
  } else if (errno != ENOENT) {
    Fail("cannot write", path);
  }

  std::string temp;
  int fd = -1;
  std::random_device rd;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = target + ".tmp" + std::to_string(rd() % 1000000);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) Fail("cannot create a temporary file beside", path);
  }
  if (fd < 0) Fail("cannot create a temporary file beside", path);
  auto abandon = [&](const char* what) {
    int saved = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    errno = saved;
    Fail(what, path);
  };
  if (exists) {
    // Owner first: a change of owner clears set-id bits that the mode then restores. Only
    // root may give a file away; anyone else keeps the owner they have.
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
      (void)::fchown(fd, old.st_uid, old.st_gid);
    if (::fchmod(fd, old.st_mode & 07777) != 0) abandon("cannot keep the mode of");
  }
  if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) abandon("cannot write");
  if (::close(fd) != 0) {
    int saved = errno;
    ::unlink(temp.c_str());
    errno = saved;
    Fail("cannot write", path);
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    int saved = errno;
    ::unlink(temp.c_str());
    errno = saved;
    Fail("cannot replace", path);
  }
  // Make the rename itself durable.
  int dirFd = ::open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}

namespace {

// Runs `locked` with the file's exclusive lock held: with the file open for reading, or with -1
// while it does not exist (its directory's lock held then, so that one writer creates it).
void WithFileLocked(const std::string& path, const std::string& target,
                    const std::function<void(int fd)>& locked) {
  for (;;) {
    int fd = OpenRegularFile(target);
    if (fd >= 0) {
      UniqueFd file(fd);
      LockExclusive(fd, path);
      if (!StillNames(fd, target)) continue;
      locked(fd);
      return;
    }
    UniqueFd dir(::open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) Fail("cannot write", path);
    LockExclusive(dir.get(), path);
    struct stat st;
    if (::lstat(target.c_str(), &st) == 0) continue;
    if (errno != ENOENT) Fail("cannot write", path);
    locked(-1);
    return;
  }
}

std::optional<FileEnd> EndOf(int fd, const std::string& path) {
  if (fd < 0) return std::nullopt;
  struct stat st;
  if (::fstat(fd, &st) != 0) Fail("cannot read", path);
  FileEnd end{static_cast<std::uint64_t>(st.st_size), '\0'};
  if (end.size > 0 && ::pread(fd, &end.last, 1, st.st_size - 1) != 1) Fail("cannot read", path);
  return end;
}

}  // namespace

void UpdateFileLocked(const std::string& path, const FileUpdate& update) {
  const std::string target = WriteTarget(path);
  WithFileLocked(path, target, [&](int fd) {
    const std::optional<std::string> current =
        fd >= 0 ? std::optional<std::string>(ReadAll(fd, path)) : std::nullopt;
    if (std::optional<std::string> next = update(current)) ReplaceFileAtomically(target, *next);
  });
}

void AppendFileLocked(const std::string& path, const FileAppend& append) {
  const std::string target = WriteTarget(path);
  WithFileLocked(path, target, [&](int fd) {
    const FileAddition addition = append(EndOf(fd, path));
    if (addition.replace) return ReplaceFileAtomically(target, addition.bytes);
    // One write of the whole addition at the end, which other processes' appends cannot split.
    const int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | (fd < 0 ? O_CREAT | O_EXCL : 0);
    UniqueFd out(::open(target.c_str(), flags, 0666));
    if (out.get() < 0 || !WriteAll(out.get(), addition.bytes)) Fail("cannot write", path);
  });
}

std::string OsPathFromAnsi(std::string_view ansiPath) {
  if (IsAscii(ansiPath)) return std::string(ansiPath);
  return ToAnsi(FromAnsi(ansiPath), CP_UTF8);
}

std::string AnsiFromOsPath(std::string_view osPath) {
  if (IsAscii(osPath)) return std::string(osPath);
  return ToAnsi(FromAnsi(osPath, CP_UTF8));
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool SameExistingFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

std::string DirectoryWithSeparator(std::string_view path) {
  return std::string(path.substr(0, path.rfind('/') + 1));
}

std::string WithTrailingSeparator(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir.push_back('/');
  return dir;
}

bool MakeDirectories(const std::string& dir, mode_t mode, std::string& failed) {
  const size_t end = dir.find_last_not_of('/') + 1;  // trailing separators name the same one
  for (size_t cut = dir.find('/', 1); end > 0; cut = dir.find('/', cut + 1)) {
    const std::string prefix = dir.substr(0, std::min(cut, end));
    if (::mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST) {
      failed = prefix;
      return false;
    }
    if (cut >= end) break;
  }
  return true;
}

std::string ProgramFile() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path);
  if (n <= 0 || n == static_cast<ssize_t>(sizeof path)) return {};  // none, or cut short
  return std::string(path, static_cast<size_t>(n));
}

}  // namespace orlekin
