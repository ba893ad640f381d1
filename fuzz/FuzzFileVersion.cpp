// The version reader on arbitrary files: it never reads outside the file or the caller's
// buffer, and a root block it answers lies inside the copy and carries its signature.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "orlekin/VersionApi.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("pe", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  const std::string path = "/proc/self/fd/" + std::to_string(fd);

  DWORD handle = 1;
  const DWORD needed = GetFileVersionInfoSizeA(path.c_str(), &handle);
  if (handle != 0) std::abort();
  // A whole copy and a cut one; a block holds at least its 16-bit length.
  for (DWORD length : {needed, needed / 2}) {
    if (length < 2) continue;
    std::vector<unsigned char> block(length);
    if (!GetFileVersionInfoA(path.c_str(), 0, length, block.data())) std::abort();
    void* fixed = nullptr;
    UINT fixedSize = 0;
    if (VerQueryValueA(block.data(), "\\", &fixed, &fixedSize)) {
      auto* info = static_cast<const unsigned char*>(fixed);
      if (info < block.data() || fixedSize < sizeof(VS_FIXEDFILEINFO) ||
          info + fixedSize > block.data() + length ||
          static_cast<const VS_FIXEDFILEINFO*>(fixed)->dwSignature != VS_FFI_SIGNATURE)
        std::abort();
    }
  }
  ::close(fd);
  return 0;
}
