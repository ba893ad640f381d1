// The tool's standard streams: text written whole and flushed, so that a reader sees output in
// the order it was made, and script lines read one at a time. (C streams, not iostreams: the
// C++ library's stream and locale machinery would be most of what the tool's start costs.)
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace orlekin::host {

void Write(std::FILE* stream, std::string_view text);

// The next line of `stream` without its line feed; false at the end of the stream.
bool ReadLine(std::FILE* stream, std::string& line);

}  // namespace orlekin::host
