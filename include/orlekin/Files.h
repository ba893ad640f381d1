// File helpers shared by every reader and writer in Orlekin (registry store, INI files, logs,
// the files members read for their callers).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "orlekin/Export.h"

namespace orlekin {

// Opens the file at `path` for reading when it is a regular file (links followed). Anything
// else - a directory, FIFO, device or socket - is refused without opening anything that could
// block or act on being opened. Returns the descriptor (close-on-exec; the caller closes it),
// or -1 when nothing exists there. Throws std::runtime_error naming the file when it is not a
// regular file or cannot be opened.
ORLRT_API int OpenRegularFile(const std::string& path);

// The whole content of a regular file, or nullopt when it does not exist. Throws
// std::runtime_error naming the file when it exists but is not a regular file or cannot be read.
ORLRT_API std::optional<std::string> ReadWholeFile(const std::string& path);

// Replaces the file at `path` (an operating-system path) with `bytes`: writes a temporary file
// in the same directory, flushes it to disk and renames it over the target, so that readers and
// a crash see either the old or the new content, never a mix. A symbolic link stays a link: the
// file it points to is the one replaced. An existing target keeps its mode, and one that the
// caller may not write, or that is not a regular file, is not replaced. Throws
// std::runtime_error naming the file on failure (a dangling link or a link loop included); the
// target is then unchanged and no temporary file is left behind.
ORLRT_API void ReplaceFileAtomically(const std::string& path, std::string_view bytes);

// A read-modify-replace of the file at `path` that concurrent updates of the same file, in
// this and other processes, cannot undo: `update` gets the current content (nullopt: no file)
// and returns the new content, or nullopt to leave the file as it is; the new content replaces
// the file atomically (see ReplaceFileAtomically). The exclusive lock is an flock on the file
// itself, or on its directory while the file does not exist yet, so no lock file is left
// beside it. Throws std::runtime_error naming the file on failure, as well as what `update`
// throws; the file is then unchanged.
using FileUpdate = std::function<std::optional<std::string>(const std::optional<std::string>&)>;
ORLRT_API void UpdateFileLocked(const std::string& path, const FileUpdate& update);

// An append to the file at `path` under the lock that UpdateFileLocked takes: `append` gets the
// file's size and last byte (nullopt: no file) and returns either the bytes to add at its end,
// written in one write without a flush to disk, or (`replace` set) the whole new content, which
// replaces the file atomically as UpdateFileLocked does. The cost of an append does not grow
// with the file. Throws std::runtime_error naming the file on failure, as well as what `append`
// throws; the file is then unchanged.
struct FileEnd {
  std::uint64_t size;
  char last;  // '\0' for an empty file
};
struct FileAddition {
  std::string bytes;
  bool replace = false;
};
using FileAppend = std::function<FileAddition(const std::optional<FileEnd>&)>;
ORLRT_API void AppendFileLocked(const std::string& path, const FileAppend& append);

// An 8-bit path in the ANSI code page (what the library holds) as the operating system's
// UTF-8 path, and back. ASCII paths come out unchanged.
ORLRT_API std::string OsPathFromAnsi(std::string_view ansiPath);
ORLRT_API std::string AnsiFromOsPath(std::string_view osPath);

// Whether a file other than a directory is at the operating-system path (links followed).
ORLRT_API bool FileExists(const std::string& path);

// Whether two operating-system paths name one existing file (links followed): the same file
// on the same device, however each path spells it.
ORLRT_API bool SameExistingFile(const std::string& a, const std::string& b);

// The directory part of a path, with its trailing separator ("" for a bare name), and a
// directory with the separator of the platform added when it has none at its end.
ORLRT_API std::string DirectoryWithSeparator(std::string_view path);
ORLRT_API std::string WithTrailingSeparator(std::string dir);

}  // namespace orlekin
