#include "codecs/StringHelpers.h"

#include <gtest/gtest.h>

#include <climits>

namespace orlekin {
namespace {

TEST(StringHelpers, PadWithZerosCountsBytes) {
  struct Case {
    const char* text;
    std::int32_t width;
    const char* padded;
  };
  const Case cases[] = {
      {"12", 5, "00012"},
      {"12345", 3, "12345"},
      {"", 3, "000"},
      {"12", 0, "12"},
      {"12", -4, "12"},
      {"12", INT32_MIN, "12"},
      {"\xD6\xD0", 4, "00\xD6\xD0"},  // 中 is two bytes
  };
  for (const Case& c : cases) EXPECT_EQ(PadWithZeros(c.text, c.width), c.padded) << c.text;
}

TEST(StringHelpers, IsAllDigits) {
  for (const char16_t* yes : {u"0123", u"7"}) EXPECT_TRUE(IsAllDigits(yes));
  for (const char16_t* no :
       {u"", u"-1", u"1.5", u"12a", u"1 2", u"\uFF11\uFF12", u"\u4E2D", u"1\u4E2D"})
    EXPECT_FALSE(IsAllDigits(no));
}

}  // namespace
}  // namespace orlekin
