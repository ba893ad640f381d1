#include "tools/orlekin/ScriptLexer.h"

#include <stdexcept>

#include "orlekin/TextApi.h"

namespace orlekin::host {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::u16string Wide(const std::string& utf8) { return FromAnsi(utf8, CP_UTF8); }

}  // namespace

std::vector<Token> TokenizeLine(std::string_view line) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (true) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size()) break;
    Token token;
    if (line[i] == '"') {
      token.isQuoted = true;
      std::string pending;  // UTF-8 bytes not yet converted
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c != '\\') {
          pending.push_back(c);
          continue;
        }
        if (i >= line.size()) throw std::invalid_argument("a backslash ends the line");
        char e = line[i++];
        switch (e) {
          case '"': pending.push_back('"'); break;
          case '\\': pending.push_back('\\'); break;
          case 'n': pending.push_back('\n'); break;
          case 'r': pending.push_back('\r'); break;
          case 't': pending.push_back('\t'); break;
          case 'u': {
            if (i + 4 > line.size()) throw std::invalid_argument("\\u needs four hex digits");
            int v = 0;
            for (int k = 0; k < 4; ++k) {
              int h = HexDigit(line[i + k]);
              if (h < 0) throw std::invalid_argument("\\u needs four hex digits");
              v = v * 16 + h;
            }
            i += 4;
            token.text += Wide(pending);
            pending.clear();
            token.text.push_back(static_cast<char16_t>(v));
            break;
          }
          default:
            throw std::invalid_argument(std::string("unknown escape \\") + e);
        }
      }
      if (!closed) throw std::invalid_argument("unterminated string");
      token.text += Wide(pending);
      if (i < line.size() && !IsBlank(line[i]))
        throw std::invalid_argument("a string must be followed by a blank");
    } else {
      size_t start = i;
      while (i < line.size() && !IsBlank(line[i])) {
        if (line[i] == '"') throw std::invalid_argument("a quote inside a bare word");
        ++i;
      }
      std::string word(line.substr(start, i - start));
      if (word[0] == '$') {
        if (word.size() == 1) throw std::invalid_argument("$ without a name");
        token.isReference = true;
        word.erase(0, 1);
      }
      token.text = Wide(word);
    }
    tokens.push_back(std::move(token));
  }
  return tokens;
}

}  // namespace orlekin::host
