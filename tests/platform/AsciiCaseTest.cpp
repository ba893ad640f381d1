// Only ASCII letters change case: the characters between the two alphabets, code-page bytes and
// wide units past 0x7F stay apart from any letter.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/text/AsciiCase.h"

namespace orlekin {
namespace {

TEST(AsciiCase, ComparesOnlyLettersWithoutCase) {
  const struct {
    std::string_view a, b;
    bool equal;
  } cases[] = {
      {"OpenSQL", "opensql", true},
      {"", "", true},
      {"abc", "abcd", false},
      {"[", "{", false},
      {"@", "`", false},
      {"\xC1", "\xE1", false},
      {"\xB2\xE2", "\xB2\xE2", true},
      {"Z9_", "z9_", true},
      // Keys that share long paths, compared a word at a time up to where they differ.
      {"HKEY_LOCAL_MACHINE\\Software\\Classes", "hkey_local_machine\\SOFTWARE\\classes", true},
      {"HKEY_LOCAL_MACHINE\\Software\\Classes", "HKEY_LOCAL_MACHINE\\Software\\Classez", false},
      {"HKEY_LOCAL_MACHINE\\Software\\Classes", "HKEY_LOCAL_MACHINE\\Software\\Classes\\", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EqualsIgnoreCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(LessIgnoringCase()(c.a, c.b) || LessIgnoringCase()(c.b, c.a), !c.equal) << c.a;
  }
  EXPECT_TRUE(EqualsIgnoreCase(u"ExecSql", "EXECSQL"));
  EXPECT_FALSE(EqualsIgnoreCase(u"\u00C1", "\xC1"));  // a wide letter is no byte of a code page
  EXPECT_FALSE(EqualsIgnoreCase(u"\u0130", u"i"));    // no locale's rules
  EXPECT_EQ(UpperAscii(std::string("ab\xE1z{")), "AB\xE1Z{");
  EXPECT_EQ(LowerAscii(std::u16string(u"AB\u00C1Z[")), u"ab\u00C1z[");
}

TEST(AsciiCase, OrdersMapKeysAsTheLowerCasedBytes) {
  std::map<std::string, int, LessIgnoringCase> keys{{"Software", 1}, {"_x", 2}, {"\xC1", 3}};
  EXPECT_EQ(keys.count("SOFTWARE"), 1u);
  // '_' (0x5F) sorts before 's' (0x73), though after 'S' (0x53): the letters compare lower-cased.
  EXPECT_EQ(keys.begin()->first, "_x");
  EXPECT_EQ(keys.rbegin()->first, "\xC1");  // bytes past 0x7F after every ASCII name
  // The same past a shared prefix of whole words.
  std::map<std::string, int, LessIgnoringCase> paths{{"HKEY_LOCAL_MACHINE\\Software", 1},
                                                     {"HKEY_LOCAL_MACHINE\\_x", 2}};
  EXPECT_EQ(paths.begin()->first, "HKEY_LOCAL_MACHINE\\_x");
  EXPECT_EQ(paths.count("hkey_local_machine\\SOFTWARE"), 1u);
}

}  // namespace
}  // namespace orlekin
