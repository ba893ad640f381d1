// The file helpers over the Windows file API. Paths are 8-bit text in the ANSI code page, which
// is what the system's A functions take, so the conversions to the operating system's paths are
// the identity here.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "orlekin/Files.h"
#include "platform/text/AsciiCase.h"
#include "platform/win/SystemMessage.h"

namespace orlekin {
namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path, DWORD code) {
  throw std::runtime_error(what + " \"" + path + "\": " + SystemMessage(code));
}

[[noreturn]] void FailBecause(const std::string& what, const std::string& path,
                              const std::string& why) {
  throw std::runtime_error(what + " \"" + path + "\": " + why);
}

class UniqueHandle {
 public:
  explicit UniqueHandle(HANDLE h) : h_(h) {}
  ~UniqueHandle() {
    if (h_ && h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

bool IsMissing(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

// A directory or device is refused before anything opens it.
void RequireRegularFile(const std::string& path, const std::string& what) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    FailBecause(what, path, "not a regular file");
}

std::string DirectoryOf(const std::string& path) {
  const size_t sep = path.find_last_of("\\/");
  return sep == std::string::npos ? "." : path.substr(0, sep + 1);
}

// Serialises the updates of one file in every process of the session: a mutex named after
// the file's full path, without regard to case, as the file system names it.
class FileMutex {
 public:
  explicit FileMutex(const std::string& path) {
    char full[MAX_PATH * 4];
    DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    std::string name(full, n && n < sizeof full ? n : 0);
    if (name.empty()) name = path;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) {
      return c == '\\' ? '/' : AsciiLower(static_cast<char>(c));
    });
    mutex_ = CreateMutexA(nullptr, FALSE, ("Local\\orlekin-file:" + name).c_str());
    if (!mutex_) Fail("cannot lock", path, GetLastError());
    const DWORD waited = WaitForSingleObject(mutex_, INFINITE);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
      CloseHandle(mutex_);
      Fail("cannot lock", path, GetLastError());
    }
  }
  ~FileMutex() {
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
  }
  FileMutex(const FileMutex&) = delete;
  FileMutex& operator=(const FileMutex&) = delete;

 private:
  HANDLE mutex_ = nullptr;
};

// The volume and index of an existing file, opened for neither reading nor writing.
std::optional<BY_HANDLE_FILE_INFORMATION> FileIdentity(const std::string& path) {
  UniqueHandle h(CreateFileA(path.c_str(), 0,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (h.get() == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(h.get(), &info))
    return std::nullopt;
  return info;
}

}  // namespace

int OpenRegularFile(const std::string& path) {
  RequireRegularFile(path, "cannot read");
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE |
                         FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (IsMissing(code)) return -1;
    Fail("cannot read", path, code);
  }
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    FailBecause("cannot read", path, "not a regular file");
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    FailBecause("cannot read", path, "no file descriptor left");
  }
  return fd;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  const int fd = OpenRegularFile(path);
  if (fd < 0) return std::nullopt;
  std::string content;
  char buf[65536];
  for (;;) {
    const int n = _read(fd, buf, sizeof buf);
    if (n < 0) {
      _close(fd);
      FailBecause("cannot read", path, "read error");
    }
    if (n == 0) break;
    content.append(buf, static_cast<size_t>(n));
  }
  _close(fd);
  return content;
}

void ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) FailBecause("cannot write", path, "not a regular file");
    if (attributes & FILE_ATTRIBUTE_READONLY) Fail("cannot write", path, ERROR_ACCESS_DENIED);
  }
  char temp[MAX_PATH];
  if (!GetTempFileNameA(DirectoryOf(path).c_str(), "orl", 0, temp))
    Fail("cannot write", path, GetLastError());
  bool written = false;
  {
    UniqueHandle h(CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (h.get() != INVALID_HANDLE_VALUE) {
      written = true;
      while (written && !bytes.empty()) {
        DWORD n = 0;
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20));
        written = WriteFile(h.get(), bytes.data(), piece, &n, nullptr) && n > 0;
        bytes.remove_prefix(n);
      }
      written = written && FlushFileBuffers(h.get());
    }
  }
  const DWORD code = GetLastError();
  if (!written || !MoveFileExA(temp, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD failure = written ? GetLastError() : code;
    DeleteFileA(temp);
    Fail("cannot write", path, failure);
  }
}

void UpdateFileLocked(const std::string& path, const FileUpdate& update) {
  FileMutex lock(path);
  const std::optional<std::string> current = ReadWholeFile(path);
  const std::optional<std::string> next = update(current);
  if (next) ReplaceFileAtomically(path, *next);
}

void AppendFileLocked(const std::string& path, const FileAppend& append) {
  FileMutex lock(path);
  RequireRegularFile(path, "cannot write");
  UniqueHandle h(CreateFileA(path.c_str(), GENERIC_READ | FILE_APPEND_DATA,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  std::optional<FileEnd> end;
  if (h.get() != INVALID_HANDLE_VALUE) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(h.get(), &size)) Fail("cannot read", path, GetLastError());
    end = FileEnd{static_cast<std::uint64_t>(size.QuadPart), '\0'};
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(size.QuadPart - 1);
    at.OffsetHigh = static_cast<DWORD>((size.QuadPart - 1) >> 32);
    DWORD n = 0;
    if (size.QuadPart > 0 && (!ReadFile(h.get(), &end->last, 1, &n, &at) || n != 1))
      Fail("cannot read", path, GetLastError());
  } else if (!IsMissing(GetLastError())) {
    Fail("cannot write", path, GetLastError());
  }
  const FileAddition addition = append(end);
  if (addition.replace) return ReplaceFileAtomically(path, addition.bytes);
  UniqueHandle out(end ? INVALID_HANDLE_VALUE
                       : CreateFileA(path.c_str(), FILE_APPEND_DATA,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  const HANDLE target = end ? h.get() : out.get();
  if (target == INVALID_HANDLE_VALUE) Fail("cannot write", path, GetLastError());
  std::string_view bytes = addition.bytes;
  while (!bytes.empty()) {
    DWORD n = 0;
    const DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20));
    if (!WriteFile(target, bytes.data(), piece, &n, nullptr) || n == 0)
      Fail("cannot write", path, GetLastError());
    bytes.remove_prefix(n);
  }
}

std::string OsPathFromAnsi(std::string_view ansiPath) { return std::string(ansiPath); }
std::string AnsiFromOsPath(std::string_view osPath) { return std::string(osPath); }

bool FileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool SameExistingFile(const std::string& a, const std::string& b) {
  const auto ia = FileIdentity(a), ib = FileIdentity(b);
  return ia && ib && ia->dwVolumeSerialNumber == ib->dwVolumeSerialNumber &&
         ia->nFileIndexHigh == ib->nFileIndexHigh && ia->nFileIndexLow == ib->nFileIndexLow;
}

// Both slashes separate on Windows; a directory this layer completes gets a backslash.
std::string DirectoryWithSeparator(std::string_view path) {
  return std::string(path.substr(0, path.find_last_of("\\/") + 1));
}

std::string WithTrailingSeparator(std::string dir) {
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir.push_back('\\');
  return dir;
}

}  // namespace orlekin
