// The search statement of the code search, built from the shared settings in the dialect that
// DataBaseType names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shared/UGVariable.h"

namespace orlekin {

// Builds the statement of `settings` for `dataBaseType` and stores it in settings.SQL; a dialect
// that is not known leaves SQL as it was.
void BuildSearchSql(TSearchSettings& settings, std::string_view dataBaseType);

// The same on the shared settings and the shared DataBaseType.
void BuildSearchSql();

// The pieces of `text` between the delimiters, untrimmed; an empty text gives no piece.
std::vector<std::string> SplitList(std::string_view text, char delimiter);

}  // namespace orlekin
