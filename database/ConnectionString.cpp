#include "database/ConnectionString.h"

#include <algorithm>

namespace orlekin {

bool HasContent(const std::string& value) {
  return std::any_of(value.begin(), value.end(),
                     [](char c) { return static_cast<unsigned char>(c) > ' '; });
}

std::string BuildConnectionString(const TConnectionSettings& s) {
  const struct {
    const char* label;
    const std::string& value;
  } pieces[] = {
      {"Provider=", s.Provider},
      {";Data Source=", s.DataSource},
      {";User ID=", s.UserName},
      {";Password=", s.Password},
      {";Initial Catalog=", s.InitialCatalog},
      {";Additional=", s.Additional},
  };
  std::string text;
  for (const auto& piece : pieces)
    if (HasContent(piece.value)) (text += piece.label) += piece.value;
  return text;
}

}  // namespace orlekin
