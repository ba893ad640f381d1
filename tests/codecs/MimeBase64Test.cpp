#include "codecs/MimeBase64.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <stdexcept>

#include "tests/codecs/RandomBytes.h"

namespace orlekin {
namespace {

constexpr std::uint8_t kKey = 0xA5;

std::size_t CountOf(const std::string& s, std::string_view what) {
  std::size_t n = 0;
  for (auto p = s.find(what); p != s.npos; p = s.find(what, p + 1)) ++n;
  return n;
}

std::string WithoutAny(std::string s, std::string_view drop) {
  std::erase_if(s, [&](char c) { return drop.find(c) != drop.npos; });
  return s;
}

// RFC 2045 lines from an independent encoder: 57 bytes per 76-character line, CR LF between.
std::string PeerMimeBase64(std::string_view bytes) {
  std::string out;
  for (std::size_t at = 0; at < bytes.size(); at += 57) {
    const std::size_t take = std::min<std::size_t>(57, bytes.size() - at);
    std::string line(4 * ((take + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(line.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data() + at),
                                  static_cast<int>(take));
    line.resize(n);
    if (at > 0) out += "\r\n";
    out += line;
  }
  return out;
}

TEST(MimeBase64, LineRuleByInputLength) {
  struct Case {
    std::size_t n, length, lineBreaks;
    std::string_view tail;
  };
  const Case cases[] = {
      {0, 0, 0, ""},     {1, 4, 0, "=="},   {2, 4, 0, "="},      {3, 4, 0, ""},     {57, 76, 0, ""},
      {58, 82, 1, "=="}, {114, 154, 1, ""}, {115, 160, 2, "=="}, {171, 232, 2, ""},
  };
  test::RandomBytes rnd(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    const std::string text = ScrambledBase64Encode(rnd.Bytes(c.n), kKey);
    EXPECT_EQ(text.size(), c.length);
    EXPECT_EQ(CountOf(text, "\r\n"), c.lineBreaks);
    EXPECT_FALSE(text.ends_with("\r\n"));
    const std::size_t pads = text.size() - WithoutAny(text, "=").size();
    EXPECT_EQ(pads, c.tail.size());
    for (std::size_t p = 76; p < text.size(); p += 78) EXPECT_EQ(text.substr(p, 2), "\r\n");
  }
}

TEST(MimeBase64, EncodedLengthFormula) {
  test::RandomBytes rnd(2);
  for (std::size_t n = 1; n <= 400; ++n)
    ASSERT_EQ(ScrambledBase64Encode(rnd.Bytes(n), kKey).size(),
              4 * ((n + 2) / 3) + 2 * ((n - 1) / 57))
        << n;
}

TEST(MimeBase64, KnownTextsUnderKeys) {
  EXPECT_EQ(ScrambledBase64Encode("abc", 0), "YWJj");
  EXPECT_EQ(ScrambledBase64Encode("Man", 0), "TWFu");
  // "abc" XOR 0x20 = "ABC"
  EXPECT_EQ(ScrambledBase64Encode("abc", 0x20), "QUJD");
  EXPECT_EQ(ScrambledBase64Decode("QUJD", 0x20), "abc");
  EXPECT_EQ(XorScramble(std::string("\x00\x7F\x80\xFF", 4), 0x80),
            std::string("\x80\xFF\x00\x7F", 4));
}

TEST(MimeBase64, ByteEqualToKeySurvivesAsZero) {
  const std::string in = {'x', static_cast<char>(kKey), static_cast<char>(kKey), 'y'};
  EXPECT_EQ(XorScramble(in, kKey)[1], '\0');
  EXPECT_EQ(ScrambledBase64Decode(ScrambledBase64Encode(in, kKey), kKey), in);
}

TEST(MimeBase64, DecodeIsLenient) {
  test::RandomBytes rnd(3);
  const std::string bytes = rnd.Bytes(200);
  const std::string text = ScrambledBase64Encode(bytes, kKey);
  std::string spaced;
  for (std::size_t i = 0; i < text.size(); ++i)
    spaced += (i % 5 == 0 ? " \t\xC8" : "") + std::string(1, text[i]);
  struct Case {
    const char* what;
    std::string input;
  };
  const Case cases[] = {
      {"as written", text},
      {"no line breaks", WithoutAny(text, "\r\n")},
      {"no padding", WithoutAny(text, "=")},
      {"blanks, tabs and bytes >= 0x80 between characters", spaced},
  };
  for (const Case& c : cases) EXPECT_EQ(ScrambledBase64Decode(c.input, kKey), bytes) << c.what;
}

TEST(MimeBase64, ShortGroupsAndPaddingInTheMiddle) {
  EXPECT_EQ(ScrambledBase64Decode("", 0), "");
  EXPECT_EQ(ScrambledBase64Decode("\r\n= ", 0), "");
  EXPECT_EQ(ScrambledBase64Decode("YQ", 0), "a");       // 2 characters: 1 byte
  EXPECT_EQ(ScrambledBase64Decode("YWI", 0), "ab");     // 3 characters: 2 bytes
  EXPECT_EQ(ScrambledBase64Decode("YWJjY", 0), "abc");  // lone trailing character dropped
  // "=" does not end the data: what follows is decoded and appended.
  EXPECT_EQ(ScrambledBase64Decode("YWJj=YWJj", 0), "abcabc");
  EXPECT_EQ(ScrambledBase64Decode("YQ==YWJj", 0), ScrambledBase64Decode("YQYWJj", 0));
}

TEST(MimeBase64, MatchesRfc2045PeerOnRandomInputs) {
  test::RandomBytes rnd(4);
  for (int i = 0; i < 300; ++i) {
    const std::uint8_t key = rnd.Byte();
    const std::string bytes = rnd.Bytes(rnd.Below(500));
    const std::string expected = PeerMimeBase64(XorScramble(bytes, key));
    ASSERT_EQ(ScrambledBase64Encode(bytes, key), expected) << "case " << i;
    ASSERT_EQ(ScrambledBase64Decode(expected, key), bytes) << "case " << i;
  }
}

TEST(MimeBase64, CredentialXorKeySettingText) {
  const std::pair<const char*, int> good[] = {{"0", 0},       {"7", 7},      {"255", 255},
                                              {"0x5A", 0x5A}, {"0XfF", 255}, {"0x0", 0}};
  for (auto [text, value] : good) EXPECT_EQ(ParseCredentialXorKey(text), value) << text;
  for (const char* bad : {"", "256", "-1", "+1", " 1", "1 ", "0x", "0x100", "1a", "0xG1", "x5"})
    EXPECT_THROW(ParseCredentialXorKey(bad), std::runtime_error) << bad;
}

}  // namespace
}  // namespace orlekin
