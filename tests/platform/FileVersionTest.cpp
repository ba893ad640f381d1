#include "orlekin/VersionApi.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/PeBuilder.h"
#include "tests/support/SpecialFiles.h"

namespace {

namespace fs = std::filesystem;
using orlekin::test::BuildVersionedPe;
using orlekin::test::PeLayout;
using orlekin::test::PeVersion;
using orlekin::test::Put16;
using orlekin::test::Put32;

struct Fixed {
  DWORD fileMS, fileLS, productMS, productLS;
  bool operator==(const Fixed&) const = default;
};

// The fixed information the way a caller of the three functions gets it; nullopt when any
// step reports that there is none.
std::optional<Fixed> QueryFixed(const std::string& path, DWORD* error = nullptr) {
  DWORD handle = 99;
  DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
  if (error) *error = GetLastError();
  EXPECT_EQ(handle, 0u);
  if (size == 0) return std::nullopt;
  std::vector<unsigned char> data(size);
  if (!GetFileVersionInfoA(path.c_str(), 0, size, data.data())) return std::nullopt;
  void* block = nullptr;
  UINT len = 0;
  if (!VerQueryValueA(data.data(), "\\", &block, &len)) return std::nullopt;
  EXPECT_EQ(len, sizeof(VS_FIXEDFILEINFO));
  const auto* f = static_cast<const VS_FIXEDFILEINFO*>(block);
  return Fixed{f->dwFileVersionMS, f->dwFileVersionLS, f->dwProductVersionMS,
               f->dwProductVersionLS};
}

class FileVersionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("file-version-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
  }
  static std::string Fixture(const char* name) {
    return std::string(std::getenv("ORLEKIN_SOURCE_DIR")) + "/tests/fixtures/pe/" + name;
  }
  fs::path dir_;
};

TEST_F(FileVersionTest, ReadsFilesOfRealToolChains) {
  // Linked from tests/fixtures/pe/versioned.rc: FILEVERSION 1,0,65535,7, PRODUCTVERSION 2,0,0,0.
  const Fixed expected{0x00010000, 0xFFFF0007, 0x00020000, 0};
  EXPECT_EQ(QueryFixed(Fixture("versioned64.dll")), expected);
  EXPECT_EQ(QueryFixed(Fixture("versioned32.dll")), expected);
}

TEST_F(FileVersionTest, ReadsGeneratedFiles) {
  const PeVersion cases[] = {
      {0x00010000, 0, 0x00020000, 0, true},
      {0xFFFFFFFF, 0xFFFFFFFF, 1, 2, true},
      {0x00050001, 0x0A280884, 0, 0, false},
  };
  for (const PeVersion& v : cases) {
    EXPECT_EQ(QueryFixed(Write("gen.dll", BuildVersionedPe(v))),
              (Fixed{v.fileMS, v.fileLS, v.productMS, v.productLS}));
  }
}

TEST_F(FileVersionTest, FilesWithoutVersionHaveNone) {
  DWORD error = 0;
  EXPECT_EQ(QueryFixed(Write("notes.txt",
                             "just text, long enough to hold a DOS header......"
                             "...................................."),
                       &error),
            std::nullopt);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
  EXPECT_EQ(QueryFixed((dir_ / "missing.dll").string(), &error), std::nullopt);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(QueryFixed(dir_.string(), &error), std::nullopt);

  std::string noResources = BuildVersionedPe({});
  Put32(noResources, PeLayout::kTypeEntryOffset - 4, 3);  // RT_STRING instead of RT_VERSION
  EXPECT_EQ(QueryFixed(Write("strings.dll", noResources), &error), std::nullopt);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
}

TEST_F(FileVersionTest, SpecialFilesHaveNoneAtOnce) {
  for (const auto& special : orlekin::test::MakeSpecialFiles(dir_)) {
    DWORD error = 0;
    EXPECT_EQ(QueryFixed(special.path, &error), std::nullopt) << special.what;
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << special.what;
  }
}

TEST_F(FileVersionTest, DamagedFilesHaveNoneAndAreNeverReadOutOfBounds) {
  struct Damage {
    const char* what;
    size_t at;
    uint32_t value;
    bool wide;
  };
  const Damage damages[] = {
      {"PE header past the end", PeLayout::kPeOffsetField, 0xFFFFFFF0, true},
      {"more sections than the file holds", PeLayout::kSectionCount, 0xFFFF, false},
      {"more directory entries than the resources hold", PeLayout::kTypeDirectoryCount, 0xFFFF,
       false},
      {"subdirectory outside the resources", PeLayout::kTypeEntryOffset, 0x8FFFFFF0, true},
      {"subdirectory that is its own parent", PeLayout::kTypeEntryOffset, 0x80000000, true},
      {"leaf where a directory belongs", PeLayout::kTypeEntryOffset, 0x48, true},
      {"data outside every section", PeLayout::kDataEntry, 0x7FFFFFF0, true},
      {"data larger than any version block", PeLayout::kDataEntry + 4, 0x7FFFFFFF, true},
      {"block shorter than its fixed information", PeLayout::kBlock, 50, false},
      {"fixed information cut short", PeLayout::kBlock + 2, 20, false},
      {"wrong signature", PeLayout::kSignature, 0x12345678, true},
  };
  for (const Damage& d : damages) {
    std::string bytes = BuildVersionedPe({});
    d.wide ? Put32(bytes, d.at, d.value) : Put16(bytes, d.at, d.value);
    EXPECT_EQ(QueryFixed(Write("damaged.dll", bytes)), std::nullopt) << d.what;
  }

  // Every cut of a good file either still holds the whole resource or has none.
  const std::string good = BuildVersionedPe({});
  const size_t resourceEnd = PeLayout::kBlock + 92;
  for (size_t cut = 0; cut < good.size(); ++cut) {
    std::optional<Fixed> got = QueryFixed(Write("cut.dll", good.substr(0, cut)));
    EXPECT_EQ(got.has_value(), cut >= resourceEnd) << "cut at " << cut;
  }
}

TEST_F(FileVersionTest, ShortCopiesAndOtherBlocksAreRefused) {
  std::string path = Fixture("versioned64.dll");
  DWORD size = GetFileVersionInfoSizeA(path.c_str(), nullptr);
  ASSERT_GT(size, 60u);
  std::vector<unsigned char> data(size, 0xCC);
  ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, 60, data.data()));
  EXPECT_EQ(data[60], 0xCC);
  void* block = nullptr;
  UINT len = 0;
  EXPECT_FALSE(VerQueryValueA(data.data(), "\\", &block, &len));
  // A copy that holds no more than its length: nothing beyond it is read (the sanitizer
  // build sees any read past these two bytes).
  std::vector<unsigned char> tiny(2);
  ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, 2, tiny.data()));
  EXPECT_FALSE(VerQueryValueA(tiny.data(), "\\", &block, &len));

  ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, data.data()));
  EXPECT_FALSE(VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", &block, &len));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

}  // namespace
