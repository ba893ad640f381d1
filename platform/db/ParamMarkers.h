// Finds the ":name" parameter markers of a statement outside quoted literals and comments.
#pragma once

#include <string>
#include <vector>

#include "orlekin/Db.h"

namespace orlekin::db {

struct MarkedStatement {
  std::string driverText;  // every marker replaced by '?'
  std::vector<TParameter> params;
};

MarkedStatement FindParamMarkers(const std::string& text);

}  // namespace orlekin::db
