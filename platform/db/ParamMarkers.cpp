#include "platform/db/ParamMarkers.h"

namespace orlekin::db {
namespace {

bool NameStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}
bool NameChar(unsigned char c) { return NameStart(c) || (c >= '0' && c <= '9'); }

// Whether the word OUTPUT or OUT (any case) follows at `i` after blanks.
bool OutputWordAt(const std::string& text, size_t i) {
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
    ++i;
  for (const char* word : {"output", "out"}) {
    size_t n = 0;
    while (word[n] && i + n < text.size() && (text[i + n] | 0x20) == word[n]) ++n;
    if (!word[n] && (i + n == text.size() || !NameChar(static_cast<unsigned char>(text[i + n]))))
      return true;
  }
  return false;
}

}  // namespace

MarkedStatement FindParamMarkers(const std::string& text) {
  MarkedStatement out;
  out.driverText.reserve(text.size());
  size_t i = 0;
  auto copyUntil = [&](size_t end) {
    out.driverText.append(text, i, end - i);
    i = end;
  };
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\'' || c == '"') {
      // A quoted literal; a doubled quote stays inside it.
      size_t j = i + 1;
      while (j < text.size()) {
        if (text[j] == c) {
          if (j + 1 < text.size() && text[j + 1] == c) {
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        ++j;
      }
      if (j > text.size()) j = text.size();
      copyUntil(j);
    } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
      size_t j = text.find('\n', i);
      copyUntil(j == std::string::npos ? text.size() : j);
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      size_t j = text.find("*/", i + 2);
      copyUntil(j == std::string::npos ? text.size() : j + 2);
    } else if (c == ':' && i + 1 < text.size() && text[i + 1] == ':') {
      // A cast such as x::text: neither colon starts a marker, nor does the type name.
      size_t j = i + 2;
      while (j < text.size() && NameChar(static_cast<unsigned char>(text[j]))) ++j;
      copyUntil(j);
    } else if (c == ':' && i + 1 < text.size() && NameStart(static_cast<unsigned char>(text[i + 1]))) {
      size_t j = i + 1;
      while (j < text.size() && NameChar(static_cast<unsigned char>(text[j]))) ++j;
      TParameter p;
      p.Name = text.substr(i + 1, j - i - 1);
      if (OutputWordAt(text, j)) p.Direction = ParamDirection::InputOutput;
      out.params.push_back(std::move(p));
      out.driverText += '?';
      i = j;
    } else {
      out.driverText += c;
      ++i;
    }
  }
  return out;
}

}  // namespace orlekin::db
