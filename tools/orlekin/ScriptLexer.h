// Splits one line of a host script into tokens: bare words, double-quoted strings with the
// escapes \" \\ \n \r \t \uXXXX, and $NAME references to kept values.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orlekin::host {

struct Token {
  std::u16string text;  // for a reference: the name after '$'
  bool isReference = false;
  bool isQuoted = false;
};

// Throws std::invalid_argument with the reason when the line is not well formed.
std::vector<Token> TokenizeLine(std::string_view utf8Line);

}  // namespace orlekin::host
