// Code page 936 and the one pair of conversions.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <stdexcept>
#include <string>
#include <string_view>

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
  // Thai is not in GBK; a character outside the BMP is two units, each a '?' of its own.
  EXPECT_EQ(orlekin::ToAnsi(u"aก😀b"), "a???b");
  EXPECT_EQ(orlekin::ToAnsi(std::u16string(1, u'\xD800') + u"x"), "?x");
  BOOL usedDefault = FALSE;
  char out[8];
  EXPECT_EQ(WideCharToMultiByte(936, 0, u"\U0001F600", 2, out, sizeof out, "*", &usedDefault), 2);
  EXPECT_EQ(std::string(out, 2), "**");
  EXPECT_TRUE(usedDefault);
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

// Each ill-formed part of UTF-8 is one U+FFFD: a byte that starts nothing, or a lead byte with
// the trail bytes read before the range it announces fails, or a sequence cut off by the end.
TEST(CodePage, Utf8ThatIsNotWellFormedBecomesReplacementCharacters) {
  const struct {
    std::string_view bytes;
    std::u16string units;
    bool wellFormed;
  } cases[] = {
      {"a\xFF"
       "b",
       u"a\uFFFDb", false},
      {"a\x80"
       "b",
       u"a\uFFFDb", false},
      {"a\xC3", u"a\uFFFD", false},
      {"a\xC3"
       "b",
       u"a\uFFFDb", false},
      {"\xE4\xB8"
       "a",
       u"\uFFFDa", false},
      {"\xE4\xB8", u"\uFFFD", false},
      {"\xC0\x80", u"\uFFFD\uFFFD", false},
      {"\xE0\x80\x80", u"\uFFFD\uFFFD", false},
      {"\xED\xA0\x80", u"\uFFFD\uFFFD", false},
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD", false},
      {"\xF5\x80", u"\uFFFD\uFFFD", false},
      {"\xF0\x9F"
       "a",
       u"\uFFFDa", false},
      {"\xF0\x9F\x98", u"\uFFFD", false},
      {"\xE4\xB8\xAD\xFE\xE6\x96\x87", u"中\uFFFD文", false},
      {"\xF0\x9F\x98\x80", u"\U0001F600", true},
      {"\xEF\xBB\xBF"
       "a",
       u"\uFEFFa", true},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF", true},
      {"\xEF\xBF\xBD", u"\uFFFD", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.bytes));
    const int size = static_cast<int>(c.bytes.size());
    OLECHAR units[16];
    int n = MultiByteToWideChar(CP_UTF8, 0, c.bytes.data(), size, units, 16);
    EXPECT_EQ(std::u16string(units, n > 0 ? n : 0), c.units);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, c.bytes.data(), size, nullptr, 0), n);
    // Strict: ill-formed text fails as a whole.
    SetLastError(0);
    n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.bytes.data(), size, units, 16);
    EXPECT_EQ(n, c.wellFormed ? static_cast<int>(c.units.size()) : 0);
    if (!c.wellFormed) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    }
  }
  ::setenv("ORLEKIN_CODEPAGE", "65001", 1);
  EXPECT_EQ(orlekin::FromAnsi("a\xFF"), u"a\uFFFD");
  ::unsetenv("ORLEKIN_CODEPAGE");
}

TEST(CodePage, LoneSurrogatesWriteAsReplacementCharactersInUtf8) {
  const struct {
    std::u16string units;
    std::string bytes;
  } cases[] = {{u"\xD83D"
                u"a",
                "\xEF\xBF\xBD"
                "a"},
               {u"\xDE00"
                u"a",
                "\xEF\xBF\xBD"
                "a"},
               {u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
               {u"\U0001F600", "\xF0\x9F\x98\x80"},
               {u"中é", "\xE4\xB8\xAD\xC3\xA9"}};
  for (const auto& c : cases) {
    const int size = static_cast<int>(c.units.size());
    char out[16];
    int n =
        WideCharToMultiByte(CP_UTF8, 0, c.units.data(), size, out, sizeof out, nullptr, nullptr);
    EXPECT_EQ(std::string(out, n > 0 ? n : 0), c.bytes);
    bool wellFormed = c.bytes.find("\xEF\xBF\xBD") == std::string::npos;
    SetLastError(0);
    n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, c.units.data(), size, out, sizeof out,
                            nullptr, nullptr);
    EXPECT_EQ(n, wellFormed ? static_cast<int>(c.bytes.size()) : 0);
    if (!wellFormed) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    }
  }
  // UTF-8 has a form for everything: it takes no default character, nor asks whether one was used.
  BOOL used = FALSE;
  char out[8];
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, out, sizeof out, "?", nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, out, sizeof out, nullptr, &used), 0);
}

TEST(CodePage, StrictReadingOfCodePage936RefusesWhatIsNoCharacter) {
  for (std::string_view bytes : {std::string_view("a\xFF"), std::string_view("a\xD6")}) {
    OLECHAR units[8];
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, bytes.data(),
                                  static_cast<int>(bytes.size()), units, 8),
              0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  }
  OLECHAR units[8];
  EXPECT_EQ(MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, "\xD6\xD0\x80", 3, units, 8), 2);
  EXPECT_EQ(std::u16string(units, 2), u"中€");
}

// As the system reads them: the bytes a 125x code page leaves undefined stand for the C1
// controls of the same value (and back), and the ISO and KOI8 code pages by their numbers.
TEST(CodePage, OtherCodePagesAsTheSystemConvertsThem) {
  const struct {
    UINT codePage;
    std::string_view bytes;
    std::u16string_view text;
  } cases[] = {
      {1252, "\x81\x8D\x8F\x90\x9D\x80", u"\u0081\u008D\u008F\u0090\u009D€"},
      {1250, "\x81\x83\x88\x90\x98\x8A", u"\u0081\u0083\u0088\u0090\u0098Š"},
      {1251, "\x98\xC6", u"\u0098Ж"},
      {28592, "\xA1\xA3", u"ĄŁ"},
      {20866, "\xE1\xC1", u"Аа"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codePage);
    EXPECT_EQ(orlekin::FromAnsi(c.bytes, c.codePage), c.text);
    EXPECT_EQ(orlekin::ToAnsi(c.text, c.codePage), c.bytes);
  }
  // A control whose byte stands for a character of the code page has no byte of its own.
  EXPECT_EQ(orlekin::ToAnsi(u"\u0080", 1252), "?");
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
                                           "glibc iconv converts (936, 65001 for UTF-8, 1252, "
                                           "28592, ...)");
    }
  }
  ::setenv("ORLEKIN_CODEPAGE", "1252", 1);
  EXPECT_EQ(orlekin::AnsiCodePage(), 1252u);
  ::unsetenv("ORLEKIN_CODEPAGE");
  EXPECT_EQ(orlekin::AnsiCodePage(), 936u);
}

}  // namespace
