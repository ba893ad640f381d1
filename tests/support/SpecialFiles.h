// Paths that are not regular files, for readers and writers that must refuse them at once
// rather than block or replace them: a directory, a FIFO without a writer, a listening-less
// Unix socket and a character device that never ends.
#pragma once

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace orlekin::test {

struct SpecialFile {
  const char* what;
  std::string path;
};

// Creates the directory, FIFO and socket inside `dir`.
inline std::vector<SpecialFile> MakeSpecialFiles(const std::filesystem::path& dir) {
  const std::string directory = (dir / "a-directory").string();
  const std::string fifo = (dir / "a-fifo").string();
  const std::string socket = (dir / "a-socket").string();
  std::filesystem::create_directories(directory);
  if (::mkfifo(fifo.c_str(), 0666) != 0 && errno != EEXIST)
    throw std::runtime_error("mkfifo failed");
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socket.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long");
  std::strcpy(address.sun_path, socket.c_str());
  ::unlink(socket.c_str());
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    throw std::runtime_error("cannot bind a Unix socket");
  ::close(fd);  // the socket file stays, with nobody behind it
  return {{"directory", directory},
          {"FIFO", fifo},
          {"socket", socket},
          {"endless device", "/dev/zero"}};
}

}  // namespace orlekin::test
