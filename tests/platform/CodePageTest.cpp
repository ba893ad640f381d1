// Code page 936 and the one pair of conversions.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <stdexcept>
#include <string>

#include "orlekin/TextApi.h"

namespace {

TEST(CodePage, Gbk936RoundTripsChineseAndEuro) {
  ::unsetenv("ORLEKIN_CODEPAGE");
  EXPECT_EQ(GetACP(), 936u);
  EXPECT_EQ(orlekin::ToAnsi(u"中国"), "\xD6\xD0\xB9\xFA");
  EXPECT_EQ(orlekin::ToAnsi(u"€"), "\x80");
  EXPECT_EQ(orlekin::FromAnsi("\xD6\xD0\xB9\xFA" "a\x80"), u"中国a€");
}

TEST(CodePage, UnrepresentableCharactersBecomeQuestionMarks) {
  ::unsetenv("ORLEKIN_CODEPAGE");
  EXPECT_EQ(orlekin::ToAnsi(u"aก😀b"), "a??b");  // Thai is not in GBK; a surrogate pair is one character
  EXPECT_EQ(orlekin::ToAnsi(std::u16string(1, u'\xD800') + u"x"), "?x");
  // A lead byte without its trail byte, and a byte that starts no character.
  EXPECT_EQ(orlekin::FromAnsi("a\xD6"), u"a?");
  EXPECT_EQ(orlekin::FromAnsi("\xFF" "b"), u"?b");
}

TEST(CodePage, BufferSizesFollowTheWindowsContract) {
  const char gbk[] = "\xD6\xD0x";
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, gbk, -1, nullptr, 0), 3);  // two characters + NUL
  OLECHAR small[1];
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, gbk, -1, small, 1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  BOOL usedDefault = FALSE;
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"ก", 1, nullptr, 0, nullptr, &usedDefault), 1);
  EXPECT_TRUE(usedDefault);
}

TEST(CodePage, TheSettingChoosesTheAnsiCodePage) {
  ::setenv("ORLEKIN_CODEPAGE", "65001", 1);
  EXPECT_EQ(orlekin::ToAnsi(u"é"), "\xC3\xA9");
  ::setenv("ORLEKIN_CODEPAGE", "1252", 1);
  EXPECT_EQ(orlekin::ToAnsi(u"é€"), "\xE9\x80");
  ::unsetenv("ORLEKIN_CODEPAGE");
}

// A value that is no usable code page never falls back to another one: CP_ACP conversions fail
// and AnsiCodePage() names the setting, its value and what it takes.
TEST(CodePage, AnUnusableSettingFailsInsteadOfFallingBack) {
  for (const char* value : {"not a number", "", "0", "12345", "-936", "936x", "99999"}) {
    SCOPED_TRACE(value);
    ::setenv("ORLEKIN_CODEPAGE", value, 1);
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "a", 1, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    try {
      orlekin::AnsiCodePage();
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), std::string("setting ORLEKIN_CODEPAGE=\"") + value +
                                           "\" is not usable: it takes a code page number that "
                                           "iconv knows as CP<n> (936, 65001 for UTF-8, 1252, ...)");
    }
  }
  ::setenv("ORLEKIN_CODEPAGE", "1252", 1);
  EXPECT_EQ(orlekin::AnsiCodePage(), 1252u);
  ::unsetenv("ORLEKIN_CODEPAGE");
  EXPECT_EQ(orlekin::AnsiCodePage(), 936u);
}

}  // namespace
