// The connection string of one connection, built from the values of its Setup.ini section.
#pragma once

#include <string>

namespace orlekin {

// The values as read from the section (8-bit), the credentials already decoded; DataSource is
// FrameParam when that is set.
struct TConnectionSettings {
  std::string Provider;
  std::string DataSource;
  std::string UserName;
  std::string Password;
  std::string InitialCatalog;
  std::string Additional;
};

// "Provider=", ";Data Source=", ";User ID=", ";Password=", ";Initial Catalog=", ";Additional="
// each followed by its value, in that order; a value that is empty once blanks and control
// characters are trimmed from both ends leaves its piece out. A kept value is written as read.
std::string BuildConnectionString(const TConnectionSettings& settings);

// True when `value` holds something other than blanks and control characters (bytes up to
// 0x20), the test that decides whether a piece is written.
bool HasContent(const std::string& value);

}  // namespace orlekin
