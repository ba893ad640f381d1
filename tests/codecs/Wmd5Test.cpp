#include "codecs/Wmd5.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>

#include "tests/codecs/RandomBytes.h"

namespace orlekin {
namespace {

constexpr const char* kEmptyDigest = "d41d8cd98f00b204e9800998ecf8427e";

std::string PeerMd5Text(std::string_view bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_md5(), nullptr);
  Md5Digest d;
  std::copy(md, md + 16, d.begin());
  return Md5DigestText(d);
}

TEST(Wmd5, Rfc1321TestSuite) {
  const std::pair<std::string, const char*> cases[] = {
      {"", kEmptyDigest},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"1234567890123456789012345678901234567890"
       "1234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {"\xD6\xD0", "5301da37e5ffca1823a5cef67488d4bf"},  // 中 in GBK
  };
  for (const auto& [in, digest] : cases) EXPECT_EQ(Md5DigestText(Md5OfString(in)), digest) << in;
}

TEST(Wmd5, MatchesOpenSslOnRandomInputsFedInPieces) {
  test::RandomBytes rnd(10);
  for (int i = 0; i < 300; ++i) {
    // Lengths around the 56- and 64-byte padding boundaries are drawn often.
    const std::size_t n = i < 140 ? static_cast<std::size_t>(i) : rnd.Below(3000);
    const std::string bytes = rnd.Bytes(n);
    Md5Context ctx;
    Md5Init(ctx);
    for (std::size_t at = 0; at < n;) {
      const std::size_t take = std::min(n - at, rnd.Below(130));
      Md5Update(ctx, bytes.data() + at, take);
      at += take;
    }
    const std::string expected = PeerMd5Text(bytes);
    ASSERT_EQ(Md5DigestText(Md5Final(ctx)), expected) << "length " << n;
    ASSERT_EQ(Md5DigestText(Md5OfString(bytes)), expected) << "length " << n;
  }
}

TEST(Wmd5, FinalWipesTheContext) {
  Md5Context ctx;
  Md5Init(ctx);
  Md5Update(ctx, "secret", 6);
  Md5Final(ctx);
  const auto* raw = reinterpret_cast<const unsigned char*>(&ctx);
  EXPECT_TRUE(std::all_of(raw, raw + sizeof ctx, [](unsigned char b) { return b == 0; }));
}

class Wmd5File : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("wmd5-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& bytes) {
    const auto path = dir_ / name;
    std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());
    return path.string();
  }
  static std::string DigestOf(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path;
    const std::string text = Md5DigestText(Md5OfFile(fd));
    ::close(fd);
    return text;
  }
  std::filesystem::path dir_;
};

TEST_F(Wmd5File, DigestsAcrossReadPieces) {
  test::RandomBytes rnd(11);
  const std::string bytes = rnd.Bytes((3 << 20) + 17);  // more than one read piece
  EXPECT_EQ(DigestOf(Write("big.bin", bytes)), PeerMd5Text(bytes));
}

TEST_F(Wmd5File, EmptyOrUnreadableGiveTheEmptyDigest) {
  EXPECT_EQ(DigestOf(Write("empty", "")), kEmptyDigest);
  EXPECT_EQ(DigestOf(dir_.string()), kEmptyDigest);  // a directory: every read fails
}

}  // namespace
}  // namespace orlekin
