#include "codecs/HeadCode.h"

#include <gtest/gtest.h>

#include <ostream>

#include "tests/codecs/GbkFromUtf8.h"

namespace orlekin {
namespace {

using test::GbkFromUtf8;

struct HeadCodeCase {
  const char* text;  // UTF-8, converted to GBK
  const char* codeType;
  const char* expected;
};

void PrintTo(const HeadCodeCase& c, std::ostream* os) {
  *os << '"' << c.text << "\" under \"" << c.codeType << '"';
}

class GetHeadCodeTest : public testing::TestWithParam<HeadCodeCase> {};

TEST_P(GetHeadCodeTest, GivesTheInitialLetters) {
  const HeadCodeCase& c = GetParam();
  EXPECT_EQ(GetHeadCode(GbkFromUtf8(c.text), c.codeType), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GetHeadCodeTest,
    testing::Values(
        HeadCodeCase{"中国", "SPELL", "ZG"}, HeadCodeCase{"中国", "WBX", "KL"},
        HeadCodeCase{"中国 A1", "SPELL", "ZG A1"}, HeadCodeCase{"输入", "WBX", "LT"},
        // Single-byte characters stay in place, upper-cased.
        HeadCodeCase{"ab中1", "SPELL", "ABZ1"}, HeadCodeCase{"x-y_z", "WBX", "X-Y_Z"},
        // Double-byte symbols and full-width letters are in neither table.
        HeadCodeCase{"中，国", "SPELL", "ZG"}, HeadCodeCase{"ａ中。", "WBX", "K"},
        // An ideograph outside GB2312 is in SPELL only, unless it is one of WBX's two extras.
        HeadCodeCase{"丂", "SPELL", "K"}, HeadCodeCase{"丂", "WBX", ""},
        HeadCodeCase{"镕堃", "WBX", "QY"}, HeadCodeCase{"镕堃", "SPELL", "RK"},
        // The code type in any letter case; anything else gives nothing.
        HeadCodeCase{"中国", "spell", "ZG"}, HeadCodeCase{"中国", "Spell", "ZG"},
        HeadCodeCase{"中国", "wBx", "KL"}, HeadCodeCase{"中国", "", ""},
        HeadCodeCase{"中国", "PY", ""}, HeadCodeCase{"中国", " SPELL", ""},
        HeadCodeCase{"", "SPELL", ""}, HeadCodeCase{"", "WBX", ""}));

TEST(GetHeadCodeBytesTest, LeadByteTakesTheNextByteWithIt) {
  const std::string zhong = GbkFromUtf8("中");
  // 0x80 (the euro sign of code page 936) takes the "A" (0x41) after it and adds nothing.
  EXPECT_EQ(GetHeadCode("\x80\x41" + zhong, "SPELL"), "Z");
  EXPECT_EQ(GetHeadCode("a\x80", "SPELL"), "A");
  // A lead byte at the end has no partner.
  EXPECT_EQ(GetHeadCode(zhong + "\xD6", "SPELL"), "Z");
  // A lead byte pairs with whatever follows, even an ASCII byte.
  EXPECT_EQ(GetHeadCode("\xD6\x41" + zhong, "WBX"), "K");
}

TEST(HeadCodeIndexTest, ReadsLinesAsTheTableScanDoes) {
  const HeadCodeIndex index(
      "\xB0\xA1  abc\r\n"
      "\xB0\xA1zzz\r\n"  // a repeated character: the first line wins
      "\xB0\xA2\r\n"     // an empty code also wins over a later line
      "\xB0\xA2q\n"
      "\xB0\xA3x\r\xB0\xA4y\n\xB0\xA5Z"  // CR, LF, and no break after the last line
      "\n\n\xB0\xA6\tk\r\n"              // blank lines; control characters are trimmed
      "\xB0\xA7          w\r\n"          // the code is read from bytes 3-12 only
      "AB c\r\n");                       // a line of single-byte characters is never looked up
  EXPECT_EQ(index.Letter(0xB0, 0xA1), 'A');
  EXPECT_EQ(index.Letter(0xB0, 0xA2), 0);
  EXPECT_EQ(index.Letter(0xB0, 0xA3), 'X');
  EXPECT_EQ(index.Letter(0xB0, 0xA4), 'Y');
  EXPECT_EQ(index.Letter(0xB0, 0xA5), 'Z');
  EXPECT_EQ(index.Letter(0xB0, 0xA6), 'K');
  EXPECT_EQ(index.Letter(0xB0, 0xA7), 0);
  EXPECT_EQ(index.Letter(0xB0, 0xA8), 0);
  EXPECT_EQ(HeadCode("\xB0\xA1\xB0\xA2-\xB0\xA5\xB0\xA8", index), "A-Z");
}

}  // namespace
}  // namespace orlekin
