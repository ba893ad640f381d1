#include "codecs/CharCodeTables.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>

#include "tests/codecs/GbkFromUtf8.h"

namespace orlekin {
namespace {

using test::GbkFromUtf8;

// Character (two GBK bytes) -> code, after checking the format that every table shares.
std::map<std::string, std::string> ReadTable(std::string_view bytes, char lastLetter,
                                             std::size_t maxLength) {
  std::map<std::string, std::string> codes;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", pos);
    if (end == std::string_view::npos) {
      ADD_FAILURE() << "no CR LF after the last line";
      break;
    }
    const std::string_view line = bytes.substr(pos, end - pos);
    pos = end + 2;
    if (line.size() < 3) {
      ADD_FAILURE() << "line without a code at byte " << pos;
      continue;
    }
    const auto lead = static_cast<unsigned char>(line[0]);
    const auto trail = static_cast<unsigned char>(line[1]);
    EXPECT_TRUE(lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F)
        << "not a GBK double-byte character at byte " << pos;
    const std::string code(line.substr(2));
    EXPECT_LE(code.size(), maxLength) << code;
    for (char c : code) EXPECT_TRUE(c >= 'a' && c <= lastLetter) << code;
    EXPECT_TRUE(codes.emplace(line.substr(0, 2), code).second) << "repeated character " << code;
  }
  return codes;
}

std::string GbkRange(char32_t first, char32_t last) {
  std::string utf8;
  for (char32_t c = first; c <= last; ++c) {
    utf8 += static_cast<char>(0xE0 | c >> 12);
    utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    utf8 += static_cast<char>(0x80 | (c & 0x3F));
  }
  return GbkFromUtf8(utf8);
}

std::set<std::string> Pairs(std::string_view gbk) {
  std::set<std::string> pairs;
  for (std::size_t i = 0; i + 1 < gbk.size(); i += 2) pairs.emplace(gbk.substr(i, 2));
  return pairs;
}

std::set<std::string> Characters(const std::map<std::string, std::string>& codes) {
  std::set<std::string> characters;
  for (const auto& [character, code] : codes) characters.insert(character);
  return characters;
}

TEST(CharCodeTablesTest, SpellHasEveryUnifiedIdeographOfGbk) {
  const auto codes = ReadTable(LoadCharCodeTable("SPELL"), 'z', 9);
  EXPECT_EQ(codes.size(), 20902u);
  EXPECT_EQ(Characters(codes), Pairs(GbkRange(0x4E00, 0x9FA5)));
  EXPECT_EQ(codes.at(GbkFromUtf8("中")), "zhong");
  EXPECT_EQ(codes.at(GbkFromUtf8("国")), "guo");
}

TEST(CharCodeTablesTest, WbxHasTheHanziOfGb2312AndTwoMore) {
  const auto codes = ReadTable(LoadCharCodeTable("WBX"), 'y', 4);
  EXPECT_EQ(codes.size(), 6765u);
  std::set<std::string> expected = Pairs(GbkFromUtf8("镕堃"));
  for (int lead = 0xB0; lead <= 0xF7; ++lead) {
    for (int trail = 0xA1; trail <= 0xFE; ++trail) {
      if (lead == 0xD7 && trail >= 0xFA) continue;  // the five empty cells of row 55
      expected.insert({static_cast<char>(lead), static_cast<char>(trail)});
    }
  }
  EXPECT_EQ(Characters(codes), expected);
  EXPECT_EQ(codes.at(GbkFromUtf8("中")), "k");
  EXPECT_EQ(codes.at(GbkFromUtf8("国")), "l");
  EXPECT_EQ(codes.at(GbkFromUtf8("输")), "lwg");
}

TEST(CharCodeTablesTest, UnknownTableFailsWithItsName) {
  try {
    LoadCharCodeTable("spell");
    FAIL() << "no table expected";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "character code table not found: spell");
  }
}

}  // namespace
}  // namespace orlekin
