// Code page 936 converts by tables of its own: every single byte, every two-byte sequence, cut-off
// and invalid sequences inside text, and every UTF-16 unit, surrogates included, must convert as
// glibc iconv's CP936 does under the platform's replacement rules - through the public functions,
// by code page number and as the ANSI code page.
#include <gtest/gtest.h>
#include <iconv.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "orlekin/TextApi.h"
#include "tests/codecs/RandomBytes.h"

namespace {

struct Converted {
  std::string bytes;
  bool replaced = false;
};

// iconv from a fresh state over the whole input; where it stops (input that does not convert, or
// is cut off by the end), one unit of input (`unit` bytes) is skipped, `bad` written, and it goes
// on from a fresh state.
Converted Iconv(iconv_t cd, std::string_view input, size_t unit, std::string_view bad) {
  Converted result;
  std::string out(input.size() * std::max<size_t>(2, bad.size()) + 16, '\0');
  char* in = const_cast<char*>(input.data());
  size_t inLeft = input.size(), outLeft = out.size();
  char* o = out.data();
  for (;;) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &in, &inLeft, &o, &outLeft) != static_cast<size_t>(-1)) break;
    const size_t skipped = std::min(unit, inLeft);
    in += skipped;
    inLeft -= skipped;
    o = std::copy(bad.begin(), bad.end(), o);
    outLeft -= bad.size();
    result.replaced = true;
  }
  out.resize(o - out.data());
  result.bytes = std::move(out);
  return result;
}

std::string Hex(std::string_view bytes) {
  std::string out;
  char cell[4];
  for (unsigned char c : bytes.substr(0, 16)) {
    std::snprintf(cell, sizeof cell, "%02X ", c);
    out += cell;
  }
  return bytes.size() > 16 ? out + "..." : out;
}

std::string Hex(std::u16string_view units) {
  return Hex(std::string_view(reinterpret_cast<const char*>(units.data()), units.size() * 2));
}

// The reference's answers and ours disagree on `input`; counted, and the first one described.
struct Mismatches {
  int count = 0;
  std::string first;
  void Add(const std::string& what) {
    if (count++ == 0) first = what;
  }
};

class Cp936 : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("ORLEKIN_CODEPAGE");  // the ANSI code page is 936
    decoder_ = iconv_open("UTF-16LE", "CP936");
    encoder_ = iconv_open("CP936", "UTF-16LE");
    ASSERT_NE(decoder_, reinterpret_cast<iconv_t>(-1));
    ASSERT_NE(encoder_, reinterpret_cast<iconv_t>(-1));
  }
  void TearDown() override {
    iconv_close(decoder_);
    iconv_close(encoder_);
  }

  // MultiByteToWideChar(936), its strict form, and FromAnsi against iconv. The bytes given are
  // followed by a trail byte that is not theirs, which a lead byte at the end must not take.
  void Decode(const std::string& input, Mismatches& mismatches) {
    const std::string followed = input + '\x40';
    const Converted reference = Iconv(decoder_, input, 1, std::string_view("?\0", 2));
    const std::u16string expected(reinterpret_cast<const char16_t*>(reference.bytes.data()),
                                  reference.bytes.size() / 2);
    std::u16string units(input.size() + 1, u'\0');
    const int size = static_cast<int>(input.size());
    const int n = MultiByteToWideChar(936, 0, followed.data(), size, units.data(),
                                      static_cast<int>(units.size()));
    units.resize(n > 0 ? n : 0);
    SetLastError(0);
    const int strict =
        MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, followed.data(), size, nullptr, 0);
    const bool strictRight =
        reference.replaced
            ? strict == 0 && GetLastError() == static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION)
            : strict == n;
    if (units != expected || !strictRight ||
        orlekin::FromAnsi(std::string_view(followed).substr(0, input.size())) != expected)
      mismatches.Add(Hex(input) + "-> " + Hex(units) + "(strict " + std::to_string(strict) +
                     "), iconv " + Hex(expected));
  }

  // WideCharToMultiByte(936) with a default character of its own and whether it was used, and
  // ToAnsi ('?'), against iconv.
  void Encode(const std::u16string& input, Mismatches& mismatches) {
    const std::string_view asBytes(reinterpret_cast<const char*>(input.data()), input.size() * 2);
    const Converted reference = Iconv(encoder_, asBytes, 2, "<>");
    std::string bytes(input.size() * 2 + 1, '\0');
    BOOL usedDefault = FALSE;
    const int n =
        WideCharToMultiByte(936, 0, input.data(), static_cast<int>(input.size()), bytes.data(),
                            static_cast<int>(bytes.size()), "<>", &usedDefault);
    bytes.resize(n > 0 ? n : 0);
    if (bytes != reference.bytes || (usedDefault == TRUE) != reference.replaced ||
        orlekin::ToAnsi(input) != Iconv(encoder_, asBytes, 2, "?").bytes)
      mismatches.Add(Hex(input) + "-> " + Hex(bytes) + "(used default " +
                     std::to_string(usedDefault) + "), iconv " + Hex(reference.bytes));
  }

  iconv_t decoder_;
  iconv_t encoder_;
};

TEST_F(Cp936, BytesDecodeAsIconvDecodesThem) {
  std::vector<std::string> inputs;
  // Alone (a lead byte at the very end), and inside text with a character that a trail byte read
  // afresh may pair with.
  for (const auto& [before, after] :
       {std::pair<std::string, std::string>{"", ""}, {"a", "\xD6\xD0"}})
    for (unsigned first = 0; first < 256; ++first) {
      inputs.push_back(before + static_cast<char>(first) + after);
      for (unsigned second = 0; second < 256; ++second)
        inputs.push_back(before + static_cast<char>(first) + static_cast<char>(second) + after);
    }
  // An unmapped cell whose trail byte starts a pair, a lead byte before 7F and before a lead
  // byte, FF and 80 among lead bytes, a lead byte cut off after a character.
  for (const char* text :
       {"\xAA\xA1\xD6\xD0", "\xD6\x7F\xD0", "\x81\x81\x40", "\xFF\xD6\xD0\x80\x81", "\xD6\xD0\xB9"})
    inputs.push_back(text);
  orlekin::test::RandomBytes random(936);
  inputs.push_back(random.Bytes(1 << 16));
  Mismatches mismatches;
  for (const std::string& input : inputs) Decode(input, mismatches);
  EXPECT_EQ(mismatches.count, 0) << "first: " << mismatches.first;
}

TEST_F(Cp936, UnitsEncodeAsIconvEncodesThem) {
  std::vector<std::u16string> inputs;
  std::u16string everyUnit;
  for (unsigned u = 0; u < 0x10000; ++u) {
    const char16_t unit = static_cast<char16_t>(u);
    inputs.push_back(std::u16string(1, unit));
    inputs.push_back(u"a" + std::u16string(1, unit) + u"中");
    everyUnit.push_back(unit);
  }
  inputs.push_back(everyUnit);
  // Every surrogate in pairs, reversed pairs and before a unit that is none.
  for (char16_t i = 0; i < 0x400; ++i) {
    const char16_t high = 0xD800 + i, low = 0xDC00 + i;
    for (const std::u16string& pair :
         {std::u16string{high, low}, std::u16string{high, char16_t(0xDFFF - i)},
          std::u16string{low, high}, std::u16string{high, u'a', low}})
      inputs.push_back(pair);
  }
  Mismatches mismatches;
  for (const std::u16string& input : inputs) Encode(input, mismatches);
  EXPECT_EQ(mismatches.count, 0) << "first: " << mismatches.first;
}

// iconv drops the tag characters U+E0000-U+E007F without a trace; here they are characters the
// code page cannot represent like any other outside the BMP: two default characters.
TEST(Cp936Tags, AreTwoDefaultCharactersLikeAnyCharacterOutsideTheBmp) {
  char bytes[8];
  BOOL usedDefault = FALSE;
  const int n =
      WideCharToMultiByte(936, 0, u"a\U000E0001b", 4, bytes, sizeof bytes, "*", &usedDefault);
  EXPECT_EQ(std::string(bytes, n > 0 ? n : 0), "a**b");
  EXPECT_TRUE(usedDefault);
}

// The point of the tables: code page 936, by number and as the ANSI code page, maps no iconv
// module into the process. A fresh process, since the other tests here load iconv's.
TEST(Cp936Modules, ConvertingLoadsNoIconvModule) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::unsetenv("ORLEKIN_CODEPAGE");
        bool converts = orlekin::AnsiCodePage() == 936 &&
                        orlekin::FromAnsi(orlekin::ToAnsi(u"中文€")) == u"中文€";
        OLECHAR units[4];
        converts = converts && MultiByteToWideChar(936, 0, "\xD6\xD0", 2, units, 4) == 1;
        std::ifstream maps("/proc/self/maps");
        bool mapped = false;
        for (std::string line; std::getline(maps, line);)
          mapped = mapped || line.find("/gconv/") != std::string::npos;
        _exit(converts && !mapped ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
