// The host tool's script lexer on arbitrary lines: it either rejects a line with
// std::invalid_argument or gives tokens that, written back as a line, lex to the same tokens.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "orlekin/TextApi.h"
#include "tools/orlekin/ScriptLexer.h"

namespace {

using orlekin::host::Token;

// A quoted token with every unit that is not plain printable ASCII escaped as \uXXXX, so that
// lone surrogates and control characters come back exactly.
std::string Quoted(std::u16string_view text) {
  std::string out = "\"";
  for (char16_t c : text) {
    if (c >= 0x20 && c < 0x7F && c != u'"' && c != u'\\') {
      out.push_back(static_cast<char>(c));
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
      out += escape;
    }
  }
  return out + "\"";
}

std::string Written(const Token& token) {
  if (token.isQuoted) return Quoted(token.text);
  return (token.isReference ? "$" : "") + orlekin::ToAnsi(token.text, CP_UTF8);
}

bool Same(const std::vector<Token>& a, const std::vector<Token>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].text != b[i].text || a[i].isQuoted != b[i].isQuoted ||
        a[i].isReference != b[i].isReference)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  std::vector<Token> tokens;
  try {
    tokens = orlekin::host::TokenizeLine(line);
  } catch (const std::invalid_argument&) {
    return 0;
  }
  std::string again;
  for (const Token& token : tokens) {
    if (!token.isQuoted && token.text.empty()) std::abort();
    again += (again.empty() ? "" : " ") + Written(token);
  }
  if (!Same(orlekin::host::TokenizeLine(again), tokens)) std::abort();
  return 0;
}
