#include "funcstorage/LogWriter.h"

#include <optional>
#include <vector>

#include "orlekin/Files.h"
#include "orlekin/TextApi.h"

namespace orlekin {
namespace {

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find_first_of("\r\n", begin);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(begin, end - begin));
    begin = end + 1;
    if (end < text.size() && text[end] == '\r' && begin < text.size() && text[begin] == '\n')
      ++begin;
  }
  return lines;
}

}  // namespace

void AppendLogLine(const std::string& ansiPath, std::string_view line) {
  const std::string osPath = OsPathFromAnsi(ansiPath);
  // Under the file's lock: lines appended by other threads and processes meanwhile stay.
  UpdateFileLocked(osPath, [&](const std::optional<std::string>& old) {
    std::vector<std::string_view> lines = SplitLines(old ? std::string_view(*old) : "");
    size_t size = 0;
    for (std::string_view l : lines) size += l.size() + 2;
    const std::string header = ToAnsi(kLogHeaderLine);
    if (size > kLogRestartSize) lines.assign(1, header);
    lines.push_back(line);
    std::string text;
    for (std::string_view l : lines) (text += l) += "\r\n";
    return std::optional<std::string>(std::move(text));
  });
}

}  // namespace orlekin
