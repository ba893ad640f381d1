// The conversion of a session's text for the drivers.
#include <gtest/gtest.h>

#include <string>

#include "platform/db/Driver.h"

namespace orlekin::db {
namespace {

// A session's text keeps its NULs and C1 controls; a code page the system has no converter for
// fails the read instead of giving empty text.
TEST(DriverText, SessionTextBecomesUtf8OrFails) {
  EXPECT_EQ(Utf8FromCodePage(std::string("caf\xE9\0\x81", 6), 1252),
            std::string("caf\xC3\xA9\0\xC2\x81", 8));
  EXPECT_EQ(Utf8FromCodePage("\xD6\xD0", 936), "\xE4\xB8\xAD");
  EXPECT_EQ(Utf8FromCodePage("", 12345), "");
  EXPECT_THROW(Utf8FromCodePage("a", 12345), DbError);
}

}  // namespace
}  // namespace orlekin::db
