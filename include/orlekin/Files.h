// File helpers shared by every writer in Orlekin (registry store, INI files, logs).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "orlekin/Export.h"

namespace orlekin {

// Replaces the file at `path` (an operating-system path) with `bytes`: writes a temporary file
// in the same directory, flushes it to disk and renames it over the target, so that readers and
// a crash see either the old or the new content, never a mix. Keeps the mode of an existing
// file. Throws std::runtime_error naming the file on failure; the target is then unchanged.
ORLRT_API void ReplaceFileAtomically(const std::string& path, std::string_view bytes);

// The whole content of a file, or nullopt when it does not exist. Throws std::runtime_error
// naming the file when it exists but cannot be read.
ORLRT_API std::optional<std::string> ReadWholeFile(const std::string& path);

// An 8-bit path in the ANSI code page (what the library holds) as the operating system's
// UTF-8 path, and back. ASCII paths come out unchanged.
ORLRT_API std::string OsPathFromAnsi(std::string_view ansiPath);
ORLRT_API std::string AnsiFromOsPath(std::string_view osPath);

}  // namespace orlekin
