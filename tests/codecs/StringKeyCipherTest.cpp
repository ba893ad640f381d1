#include "codecs/StringKeyCipher.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

namespace orlekin {
namespace {

constexpr std::string_view kKeyText = "ABCDEFGHIJK";

// What a holder of the key text can recover: each character code modulo 255.
std::vector<unsigned> RecoverCodes(const std::string& hex, std::string_view keyText) {
  std::vector<unsigned> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(std::stoul(hex.substr(i, 2), nullptr, 16));
  std::vector<unsigned> codes;
  for (std::size_t k = 1; k < bytes.size(); ++k) {
    const unsigned sum = bytes[k] ^ static_cast<unsigned char>(keyText[(k - 1) % 11]);
    codes.push_back((sum + 255 - bytes[k - 1] % 255) % 255);
  }
  return codes;
}

TEST(StringKeyCipher, KnownOutputs) {
  EXPECT_EQ(ScrambleWithKeyText(u"", kKeyText, 0x0F), "0F");
  // ((0x10 + 'a') mod 255) ^ 'A' = 0x30
  EXPECT_EQ(ScrambleWithKeyText(u"a", kKeyText, 0x10), "1030");
  // 中 enters with its 16-bit code 0x4E2D: ((0x10 + 0x4E2D) mod 255) ^ 'A' = 0xCA
  EXPECT_EQ(ScrambleWithKeyText(u"\u4E2D", kKeyText, 0x10), "10CA");
}

TEST(StringKeyCipher, KeyHolderRecoversCodesModulo255) {
  std::mt19937 gen(30);
  for (int i = 0; i < 100; ++i) {
    std::u16string text(gen() % 40, u'\0');  // longer than the key: positions cycle
    for (auto& c : text) c = static_cast<char16_t>(gen() % 0x10000);
    const std::string hex = ScrambleWithKeyText(text, kKeyText, gen() % 256);
    ASSERT_EQ(hex.size(), 2 + 2 * text.size());
    ASSERT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    const std::vector<unsigned> codes = RecoverCodes(hex, kKeyText);
    for (std::size_t k = 0; k < text.size(); ++k) ASSERT_EQ(codes[k], text[k] % 255u) << i;
  }
}

TEST(StringKeyCipher, KeyTextMustBeElevenPrintableCharacters) {
  for (std::string_view bad :
       {"", "ABCDEFGHIJ", "ABCDEFGHIJKL", "ABCDEFGHIJ\x01", "ABCDEFGHIJ\xC8"})
    EXPECT_THROW(ScrambleWithKeyText(u"x", bad, 0), std::runtime_error) << bad;
}

}  // namespace
}  // namespace orlekin
