#include "platform/db/FileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "orlekin/Db.h"

namespace orlekin::db {
namespace {

#ifdef _WIN32
// Bytes as they are, without line-end translation; the 64-bit size of files past 2 GiB.
constexpr int kReadOnly = O_RDONLY | O_BINARY;
using FileStatus = struct _stat64;
int StatusOf(int fd, FileStatus* st) { return _fstat64(fd, st); }
#else
constexpr int kReadOnly = O_RDONLY | O_CLOEXEC;
using FileStatus = struct stat;
int StatusOf(int fd, FileStatus* st) { return ::fstat(fd, st); }
#endif

[[noreturn]] void FailReading(const std::string& path) {
  throw DbError("cannot read the file " + path + ": " + std::strerror(errno));
}

}  // namespace

FilePieces::FilePieces(const std::string& osPath)
    : path_(osPath), fd_(::open(osPath.c_str(), kReadOnly)) {
  if (fd_ < 0) FailReading(path_);
}

FilePieces::~FilePieces() { ::close(fd_); }

std::uint64_t FilePieces::Size() const {
  FileStatus st;
  if (StatusOf(fd_, &st) != 0) FailReading(path_);
  return static_cast<std::uint64_t>(st.st_size);
}

std::size_t FilePieces::Read(char* piece, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd_, piece, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) FailReading(path_);
  }
}

std::string ReadFileInPieces(const std::string& osPath) {
  FilePieces file(osPath);
  std::string bytes;
  char piece[65536];
  while (const std::size_t n = file.Read(piece, sizeof piece)) bytes.append(piece, n);
  return bytes;
}

}  // namespace orlekin::db
