#include "platform/db/FileBytes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "orlekin/Db.h"
#include "orlekin/Files.h"

namespace orlekin::db {
namespace {

#ifdef _WIN32
// The 64-bit size of files past 2 GiB.
using FileStatus = struct _stat64;
int StatusOf(int fd, FileStatus* st) { return _fstat64(fd, st); }
#else
using FileStatus = struct stat;
int StatusOf(int fd, FileStatus* st) { return ::fstat(fd, st); }
#endif

[[noreturn]] void FailReading(const std::string& path) {
  throw DbError("cannot read the file " + path + ": " + std::strerror(errno));
}

// Opened as the runtime opens a regular file (Files.h): never a device or FIFO, not even one
// swapped in for the file since it was checked, so reading it cannot block.
int OpenRegular(const std::string& path) {
  int fd;
  try {
    fd = OpenRegularFile(path);
  } catch (const std::runtime_error& e) {
    throw DbError(e.what());
  }
  if (fd < 0) throw DbError("cannot read the file " + path + ": " + std::strerror(ENOENT));
  return fd;
}

}  // namespace

FilePieces::FilePieces(const std::string& osPath) : path_(osPath), fd_(OpenRegular(osPath)) {}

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
