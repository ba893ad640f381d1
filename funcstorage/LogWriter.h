// The writer of Orlekin's plain-text logs (Error.log and the daily operation logs): every line
// rewrites the whole file, which starts over with a header line once it has grown too large.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orlekin {

// The first line of a log that starts over; written in the ANSI code page of the moment.
inline constexpr std::u16string_view kLogHeaderLine =
    u"## 本文件为错误日志文件，文件大于100KB后将重新生成 ##";
// A file whose lines, each counted with its CR LF, exceed this many bytes starts over.
constexpr std::size_t kLogRestartSize = 1000 * 1024;

// Appends `line` (8-bit text, written unchanged) to the log file at the 8-bit ANSI path
// `ansiPath`, creating the file. The old lines (ended by CR LF, CR or LF) are kept unless
// they exceed kLogRestartSize; then only the header line precedes the new one. Every line is
// written with CR LF, through an atomic replace under the file's lock (UpdateFileLocked), so a
// failure leaves the old file intact and concurrent writers lose no line.
// Throws std::runtime_error naming the file when it cannot be read or written.
void AppendLogLine(const std::string& ansiPath, std::string_view line);

}  // namespace orlekin
