#include "platform/db/postgres/PostgresMarkers.h"

namespace orlekin::db::postgres {
namespace {

bool TagChar(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80 ||
         (c >= '0' && c <= '9');
}

// Where the quoted text that opens at `i` ends (past its closing quote). A doubled quote stays
// inside; in an E'...' literal a backslash escapes the next character.
size_t QuotedEnd(const std::string& s, size_t i, bool backslashEscapes) {
  const char q = s[i];
  for (size_t j = i + 1; j < s.size(); ++j) {
    if (backslashEscapes && s[j] == '\\') {
      ++j;
    } else if (s[j] == q) {
      if (j + 1 < s.size() && s[j + 1] == q) {
        ++j;
        continue;
      }
      return j + 1;
    }
  }
  return s.size();
}

// The end of a dollar-quoted body that opens at `i` ("$tag$ ... $tag$"), or i when no tag opens.
size_t DollarEnd(const std::string& s, size_t i) {
  size_t j = i + 1;
  if (j < s.size() && s[j] >= '0' && s[j] <= '9') return i;  // $1 is a marker, not a tag
  while (j < s.size() && TagChar(static_cast<unsigned char>(s[j])) && s[j] != '$') ++j;
  if (j >= s.size() || s[j] != '$') return i;
  const std::string tag = s.substr(i, j - i + 1);
  const size_t close = s.find(tag, j + 1);
  return close == std::string::npos ? s.size() : close + tag.size();
}

// The end of a comment that opens at `i` (block comments nest), or i for none.
size_t CommentEnd(const std::string& s, size_t i) {
  if (s.compare(i, 2, "--") == 0) {
    const size_t end = s.find('\n', i);
    return end == std::string::npos ? s.size() : end;
  }
  if (s.compare(i, 2, "/*") != 0) return i;
  int depth = 0;
  for (size_t j = i; j + 1 < s.size(); ++j) {
    if (s.compare(j, 2, "/*") == 0) {
      ++depth;
      ++j;
    } else if (s.compare(j, 2, "*/") == 0) {
      ++j;
      if (--depth == 0) return j + 1;
    }
  }
  return s.size();
}

}  // namespace

NumberedStatement NumberMarkers(const std::string& text) {
  NumberedStatement out;
  out.text.reserve(text.size() + 8);
  size_t i = 0;
  bool afterSemicolon = false;
  while (i < text.size()) {
    const char c = text[i];
    size_t end = i;
    bool comment = false;
    if (c == '\'' || c == '"') {
      const bool escapes = c == '\'' && i > 0 && (text[i - 1] == 'E' || text[i - 1] == 'e') &&
                           (i < 2 || !TagChar(static_cast<unsigned char>(text[i - 2])));
      end = QuotedEnd(text, i, escapes);
    } else if (c == '$' && (i == 0 || !TagChar(static_cast<unsigned char>(text[i - 1])))) {
      end = DollarEnd(text, i);
    } else if (c == '-' || c == '/') {
      end = CommentEnd(text, i);
      comment = end > i;
    }
    if (c == ';')
      afterSemicolon = true;
    else if (afterSemicolon && !comment && c != ' ' && (c < '\t' || c > '\r'))
      out.several = true;
    if (end > i) {
      out.text.append(text, i, end - i);
      i = end;
    } else if (c == '?') {
      out.text += '$' + std::to_string(++out.markers);
      ++i;
    } else {
      out.text += c;
      ++i;
    }
  }
  return out;
}

}  // namespace orlekin::db::postgres
