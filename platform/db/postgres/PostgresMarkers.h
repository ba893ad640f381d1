// The layer's '?' markers as PostgreSQL's numbered ones ($1, $2, ...), outside literals, quoted
// names, dollar-quoted bodies and comments.
#pragma once

#include <string>

namespace orlekin::db::postgres {

struct NumberedStatement {
  std::string text;
  int markers = 0;
  bool several = false;  // a ';' is followed by more than blanks and comments
};

NumberedStatement NumberMarkers(const std::string& text);

}  // namespace orlekin::db::postgres
