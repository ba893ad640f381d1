#include "orlekin/VersionApi.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "orlekin/Files.h"
#include "platform/sys/Directories.h"

namespace orlekin {
namespace {

constexpr uint32_t kRtVersion = 16;
constexpr uint32_t kVsVersionInfo = 1;
constexpr uint32_t kSubdirectoryFlag = 0x80000000u;
// A version resource is one block whose length is a 16-bit count; anything much larger is
// not one.
constexpr uint32_t kMaxResourceSize = 0x10000;

// Why no version resource could be read; becomes the last error.
struct NoVersion {
  DWORD code;
};

uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const unsigned char* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Reads of exact byte ranges; a range outside the file means the file is damaged.
class FileBytes {
 public:
  explicit FileBytes(const std::string& osPath) : fd_(OpenOrNone(osPath)) {
    struct stat st;
    if (fd_ < 0 || fstat(fd_, &st) != 0) {
      Close();
      throw NoVersion{ERROR_FILE_NOT_FOUND};
    }
    size_ = static_cast<uint64_t>(st.st_size);
  }
  ~FileBytes() { Close(); }
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  std::vector<unsigned char> Read(uint64_t offset, uint64_t length, DWORD damagedCode) const {
    if (offset > size_ || length > size_ - offset) throw NoVersion{damagedCode};
    std::vector<unsigned char> bytes(length);
    if (pread(fd_, bytes.data(), length, static_cast<off_t>(offset)) !=
        static_cast<ssize_t>(length))
      throw NoVersion{damagedCode};
    return bytes;
  }

 private:
  // What is missing, unreadable or not a regular file has no version.
  static int OpenOrNone(const std::string& osPath) {
    try {
      return OpenRegularFile(osPath);
    } catch (const std::runtime_error&) {
      return -1;
    }
  }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  int fd_;
  uint64_t size_ = 0;
};

struct Section {
  uint32_t virtualAddress;
  uint32_t rawSize;
  uint32_t rawOffset;
};

class PeImage {
 public:
  explicit PeImage(const FileBytes& file) : file_(file) {
    auto dos = file_.Read(0, 64, ERROR_BAD_EXE_FORMAT);
    if (dos[0] != 'M' || dos[1] != 'Z') throw NoVersion{ERROR_BAD_EXE_FORMAT};
    uint32_t peOffset = U32(&dos[0x3C]);
    auto coff = file_.Read(peOffset, 24, ERROR_BAD_EXE_FORMAT);
    if (std::memcmp(coff.data(), "PE\0\0", 4) != 0) throw NoVersion{ERROR_BAD_EXE_FORMAT};
    uint16_t sectionCount = U16(&coff[6]);
    uint16_t optionalSize = U16(&coff[20]);
    auto optional = file_.Read(uint64_t{peOffset} + 24, optionalSize, ERROR_BAD_EXE_FORMAT);
    if (optionalSize < 2) throw NoVersion{ERROR_BAD_EXE_FORMAT};
    size_t countAt, directoriesAt;
    switch (U16(&optional[0])) {
      case 0x10B:  // PE32
        countAt = 92, directoriesAt = 96;
        break;
      case 0x20B:  // PE32+
        countAt = 108, directoriesAt = 112;
        break;
      default:
        throw NoVersion{ERROR_BAD_EXE_FORMAT};
    }
    constexpr size_t kResourceDirectory = 2;
    size_t resourceAt = directoriesAt + kResourceDirectory * 8;
    if (optionalSize < resourceAt + 8 || U32(&optional[countAt]) <= kResourceDirectory)
      throw NoVersion{ERROR_RESOURCE_TYPE_NOT_FOUND};
    resourceRva_ = U32(&optional[resourceAt]);
    resourceSize_ = U32(&optional[resourceAt + 4]);
    if (resourceRva_ == 0 || resourceSize_ == 0) throw NoVersion{ERROR_RESOURCE_TYPE_NOT_FOUND};

    auto table = file_.Read(uint64_t{peOffset} + 24 + optionalSize, uint64_t{sectionCount} * 40,
                            ERROR_BAD_EXE_FORMAT);
    for (uint16_t i = 0; i < sectionCount; ++i) {
      const unsigned char* s = &table[i * 40u];
      sections_.push_back({U32(s + 12), U32(s + 16), U32(s + 20)});
    }
  }

  // The fixed-information block of the version resource, as stored in the file.
  std::vector<unsigned char> VersionResource() const {
    uint32_t types = Subdirectory(0, kRtVersion);
    uint32_t names = Subdirectory(types, kVsVersionInfo);
    uint32_t dataEntry = FirstEntry(names);
    if (dataEntry & kSubdirectoryFlag) throw NoVersion{ERROR_RESOURCE_TYPE_NOT_FOUND};
    auto entry = ResourceBytes(dataEntry, 16);
    uint32_t size = U32(&entry[4]);
    if (size == 0 || size > kMaxResourceSize) throw NoVersion{ERROR_RESOURCE_TYPE_NOT_FOUND};
    return ImageBytes(U32(&entry[0]), size);
  }

 private:
  // Bytes at an address of the loaded image, taken from the section that holds all of them.
  std::vector<unsigned char> ImageBytes(uint32_t rva, uint32_t length) const {
    for (const Section& s : sections_) {
      if (rva >= s.virtualAddress &&
          uint64_t{rva} + length <= uint64_t{s.virtualAddress} + s.rawSize)
        return file_.Read(uint64_t{s.rawOffset} + (rva - s.virtualAddress), length,
                          ERROR_RESOURCE_TYPE_NOT_FOUND);
    }
    throw NoVersion{ERROR_RESOURCE_TYPE_NOT_FOUND};
  }

  // Bytes at an offset inside the resource directory.
  std::vector<unsigned char> ResourceBytes(uint32_t offset, uint32_t length) const {
    if (offset > resourceSize_ || length > resourceSize_ - offset)
      throw NoVersion{ERROR_RESOURCE_TYPE_NOT_FOUND};
    return ImageBytes(resourceRva_ + offset, length);
  }

  struct DirectoryEntries {
    std::vector<unsigned char> bytes;
    uint32_t count;
  };
  DirectoryEntries Entries(uint32_t directory) const {
    auto header = ResourceBytes(directory, 16);
    uint32_t count = uint32_t{U16(&header[12])} + U16(&header[14]);
    return {ResourceBytes(directory + 16, count * 8), count};
  }

  // The subdirectory that the entry with this numeric id points at.
  uint32_t Subdirectory(uint32_t directory, uint32_t id) const {
    DirectoryEntries e = Entries(directory);
    for (uint32_t i = 0; i < e.count; ++i) {
      const unsigned char* p = &e.bytes[i * 8];
      if (U32(p) == id && (U32(p + 4) & kSubdirectoryFlag)) return U32(p + 4) & ~kSubdirectoryFlag;
    }
    throw NoVersion{ERROR_RESOURCE_TYPE_NOT_FOUND};
  }

  // The first language's entry; any language serves for the fixed information.
  uint32_t FirstEntry(uint32_t directory) const {
    DirectoryEntries e = Entries(directory);
    if (e.count == 0) throw NoVersion{ERROR_RESOURCE_TYPE_NOT_FOUND};
    return U32(&e.bytes[4]);
  }

  const FileBytes& file_;
  uint32_t resourceRva_ = 0;
  uint32_t resourceSize_ = 0;
  std::vector<Section> sections_;
};

// A name with a directory is used as it is; a bare name is looked for beside the running
// program first, as the platform's search order for such names does.
std::string FindVersionedFile(LPCSTR fileName) {
  if (!fileName) throw NoVersion{ERROR_FILE_NOT_FOUND};
  std::string name = OsPathFromAnsi(fileName);
  if (name.find('/') != std::string::npos) return name;
  std::string besideProgram = DirectoryWithSeparator(ProgramFile()) + name;
  struct stat st;
  if (stat(besideProgram.c_str(), &st) == 0) return besideProgram;
  return name;
}

std::vector<unsigned char> ReadVersionResource(LPCSTR fileName) {
  FileBytes file(FindVersionedFile(fileName));
  return PeImage(file).VersionResource();
}

}  // namespace
}  // namespace orlekin

using namespace orlekin;

extern "C" {

DWORD GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle) {
  if (lpdwHandle) *lpdwHandle = 0;
  try {
    DWORD size = static_cast<DWORD>(ReadVersionResource(lptstrFilename).size());
    SetLastError(ERROR_SUCCESS);
    return size;
  } catch (const NoVersion& e) {
    SetLastError(e.code);
  } catch (const std::exception&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  return 0;
}

BOOL GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD /*dwHandle*/, DWORD dwLen, LPVOID lpData) {
  if (!lpData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  try {
    std::vector<unsigned char> resource = ReadVersionResource(lptstrFilename);
    DWORD n = resource.size() < dwLen ? static_cast<DWORD>(resource.size()) : dwLen;
    std::memcpy(lpData, resource.data(), n);
    if (n >= 2 && U16(resource.data()) > n) {
      auto* length = static_cast<unsigned char*>(lpData);
      length[0] = static_cast<unsigned char>(n & 0xFF);
      length[1] = static_cast<unsigned char>(n >> 8);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  } catch (const NoVersion& e) {
    SetLastError(e.code);
  } catch (const std::exception&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  return FALSE;
}

// Block layout: wLength, wValueLength, wType (16 bits each), the key as NUL-terminated UTF-16,
// padding to 4 bytes, then the value.
BOOL VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, UINT* puLen) {
  if (!pBlock || !lpSubBlock || !lplpBuffer || !puLen) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (std::strcmp(lpSubBlock, "\\") != 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  const auto* block = static_cast<const unsigned char*>(pBlock);
  size_t length = U16(block);
  // Nothing past the block's own length is read: a cut copy says how much it holds.
  if (length < 6) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  size_t valueLength = U16(block + 2);
  size_t at = 6;
  while (at + 2 <= length && U16(block + at) != 0) at += 2;
  at = (at + 2 + 3) & ~size_t{3};
  if (valueLength < sizeof(VS_FIXEDFILEINFO) || at + sizeof(VS_FIXEDFILEINFO) > length ||
      U32(block + at) != VS_FFI_SIGNATURE) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  *lplpBuffer = const_cast<unsigned char*>(block + at);
  *puLen = sizeof(VS_FIXEDFILEINFO);
  return TRUE;
}

}  // extern "C"
