#include "orlekin/ProfileApi.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include "tests/support/TestFiles.h"

namespace {

namespace fs = std::filesystem;

using orlekin::test::ReadFile;
using orlekin::test::WriteFile;

class ProfileApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::path(::testing::TempDir()) /
        ("profile-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "profiles");
    setenv("ORLEKIN_PROFILE_DIR", (dir_ / "profiles").c_str(), 1);
    setenv("ORLEKIN_CODEPAGE", "936", 1);
    file_ = (dir_ / "test.ini").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::optional<std::string> Get(const char* section, const char* key) {
    char buf[256];
    GetPrivateProfileStringA(section, key, "<none>", buf, sizeof buf, file_.c_str());
    if (std::string(buf) == "<none>") return std::nullopt;
    return std::string(buf);
  }

  fs::path dir_;
  std::string file_;
};

struct ReadCase {
  const char* what;
  const char* text;
  const char* section;
  const char* key;
  std::optional<std::string> expected;
};

TEST_F(ProfileApiTest, ReadsRealWorldFiles) {
  const ReadCase cases[] = {
      {"comment lines are no keys",
       "; top\r\n[Connect]\r\n; Provider=old\r\nProvider=SQLOLEDB.1\r\n", "Connect", "Provider",
       "SQLOLEDB.1"},
      {"a commented key is absent", "[Connect]\r\n;Provider=old\r\n", "Connect", "Provider",
       std::nullopt},
      {"blanks around = and the value", "[S]\n   Key   =   two  words  \n", "S", "Key",
       "two  words"},
      {"tabs count as blanks", "[S]\n\tKey\t=\tv\t\n", "S", "Key", "v"},
      {"section name blanks", "[  S  ]\nK=v\n", "S", "K", "v"},
      {"double quotes removed", "[S]\nA=\"  padded  \"\n", "S", "A", "  padded  "},
      {"single quotes removed", "[S]\nA='x'\n", "S", "A", "x"},
      {"mismatched quotes kept", "[S]\nA=\"x'\n", "S", "A", "\"x'"},
      {"lone quote kept", "[S]\nA=\"\n", "S", "A", "\""},
      {"empty quotes", "[S]\nA=\"\"\n", "S", "A", ""},
      {"empty value", "[S]\nA=\n", "S", "A", ""},
      {"= inside the value", "[S]\nA=b=c\n", "S", "A", "b=c"},
      {"; inside the value", "[S]\nA=x ; note\n", "S", "A", "x ; note"},
      {"first duplicate section wins", "[S]\nA=1\n[T]\nA=t\n[s]\nA=2\nB=3\n", "S", "A", "1"},
      {"later duplicate section unseen", "[S]\nA=1\n[s]\nB=3\n", "S", "B", std::nullopt},
      {"first duplicate key wins", "[S]\nA=1\na=2\n", "S", "A", "1"},
      {"names ignore case", "[CoNNect]\nPROVIDER=x\n", "connect", "Provider", "x"},
      {"no trailing newline", "[S]\r\nA=last", "S", "A", "last"},
      {"LF file", "[S]\nA=1\nB=2\n", "S", "B", "2"},
      {"lone CR file", "[S]\rA=1\rB=2\r", "S", "B", "2"},
      {"key before any section", "A=1\n[S]\nB=2\n", "S", "A", std::nullopt},
      {"line without =", "[S]\nA\n", "S", "A", std::nullopt},
      {"key of another section", "[S]\nA=1\n[T]\nB=2\n", "S", "B", std::nullopt},
      {"missing section", "[S]\nA=1\n", "T", "A", std::nullopt},
      // 001 / 输入法 = 五笔, in GBK.
      {"GBK key in a user section", "[001]\r\n\xCA\xE4\xC8\xEB\xB7\xA8 = \xCE\xE5\xB1\xCA\r\n",
       "001", "\xCA\xE4\xC8\xEB\xB7\xA8", "\xCE\xE5\xB1\xCA"},
      {"GBK section name", "[\xCA\xE4\xC8\xEB\xB7\xA8]\r\nK=v\r\n", "\xCA\xE4\xC8\xEB\xB7\xA8", "K",
       "v"},
      // 乚 is 81 5D: its trail byte is ']' and must not end the section name.
      {"trail byte ]", "[\x81\x5D]\nK=v\n", "\x81\x5D", "K", "v"},
      // 丄 (81 41) and 乤 (81 61) differ only in a trail byte that looks like a letter.
      {"trail bytes are not case-folded", "[\x81\x41]\nK=upper\n[\x81\x61]\nK=lower\n", "\x81\x61",
       "K", "lower"},
  };
  for (const ReadCase& c : cases) {
    WriteFile(file_, c.text);
    EXPECT_EQ(Get(c.section, c.key), c.expected) << c.what;
  }
}

TEST_F(ProfileApiTest, MissingFileGivesTheDefaultWithoutTrailingBlanks) {
  char buf[32];
  EXPECT_EQ(GetPrivateProfileStringA("S", "K", "dflt  ", buf, sizeof buf, file_.c_str()), 4u);
  EXPECT_STREQ(buf, "dflt");
  EXPECT_EQ(GetPrivateProfileStringA("S", "K", nullptr, buf, sizeof buf, file_.c_str()), 0u);
  EXPECT_STREQ(buf, "");
  EXPECT_FALSE(fs::exists(file_));
}

TEST_F(ProfileApiTest, CutsValuesAndListsToTheBuffer) {
  WriteFile(file_, "[First]\nabc=123456\n[Second]\n");
  char buf[8];
  EXPECT_EQ(GetPrivateProfileStringA("First", "abc", "", buf, 4, file_.c_str()), 3u);
  EXPECT_STREQ(buf, "123");

  char list[32];
  DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", list, sizeof list, file_.c_str());
  EXPECT_EQ(std::string(list, n + 1), std::string("First\0Second\0\0", 14));
  EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "", list, 9, file_.c_str()), 7u);
  EXPECT_EQ(std::string(list, 9), std::string("First\0S\0\0", 9));
  n = GetPrivateProfileStringA("first", nullptr, "", list, sizeof list, file_.c_str());
  EXPECT_EQ(std::string(list, n + 1), std::string("abc\0\0", 5));
  EXPECT_EQ(GetPrivateProfileStringA("Second", nullptr, "", list, sizeof list, file_.c_str()), 0u);
  EXPECT_EQ(std::string(list, 2), std::string("\0\0", 2));
}

struct WriteCase {
  const char* what;
  std::optional<std::string> before;  // nullopt: no file
  const char* section;
  const char* key;    // nullptr: delete the section
  const char* value;  // nullptr: delete the key
  std::optional<std::string> after;
};

TEST_F(ProfileApiTest, WritesKeepEveryOtherLine) {
  const WriteCase cases[] = {
      {"new file", std::nullopt, "S", "A", "1", "[S]\r\nA=1\r\n"},
      {"new key after the section's last key, LF kept", "; c\n[S]\nA=1\n\n; about T\n[T]\nB=2\n",
       "S", "C", "3", "; c\n[S]\nA=1\nC=3\n\n; about T\n[T]\nB=2\n"},
      {"replace keeps the file's spelling of the key", "[S]\r\n  a = old  \r\n[T]\r\n", "S", "A",
       "new", "[S]\r\na=new\r\n[T]\r\n"},
      {"no trailing newline, new key", "[S]\r\nA=1", "S", "B", "2", "[S]\r\nA=1\r\nB=2\r\n"},
      {"no trailing newline, new section", "[S]\nA=1", "T", "X", "y", "[S]\nA=1\n[T]\nX=y\n"},
      {"first duplicate section written", "[S]\nA=1\n[s]\nA=2\n", "S", "A", "9",
       "[S]\nA=9\n[s]\nA=2\n"},
      {"section without keys", "[S]\n; note\n", "S", "A", "1", "[S]\nA=1\n; note\n"},
      {"GBK key in a user section", "[001]\r\n\xCA\xE4\xC8\xEB\xB7\xA8=x\r\n", "001",
       "\xCA\xE4\xC8\xEB\xC2\xEB", "y",
       "[001]\r\n\xCA\xE4\xC8\xEB\xB7\xA8=x\r\n\xCA\xE4\xC8\xEB\xC2\xEB=y\r\n"},
      {"delete a key", "[S]\nA=1\nB=2\n", "S", "a", nullptr, "[S]\nB=2\n"},
      {"delete a section", "[S]\nA=1\n; c\n[T]\nB=2\n", "s", nullptr, nullptr, "[T]\nB=2\n"},
      {"delete from a missing file creates nothing", std::nullopt, "S", "A", nullptr, std::nullopt},
  };
  for (const WriteCase& c : cases) {
    fs::remove(file_);
    if (c.before) WriteFile(file_, *c.before);
    EXPECT_TRUE(WritePrivateProfileStringA(c.section, c.key, c.value, file_.c_str())) << c.what;
    EXPECT_EQ(fs::exists(file_) ? std::optional(ReadFile(file_)) : std::nullopt, c.after) << c.what;
  }
}

TEST_F(ProfileApiTest, WrittenValueReadsBack) {
  ASSERT_TRUE(WritePrivateProfileStringA("User", "Name", "abc", file_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("user", "NAME", "changed", file_.c_str()));
  EXPECT_EQ(Get("USER", "name"), "changed");
  EXPECT_EQ(ReadFile(file_), "[User]\r\nName=changed\r\n");
}

TEST_F(ProfileApiTest, BareNamesLiveInTheProfileDirectory) {
  ASSERT_TRUE(WritePrivateProfileStringA("S", "K", "v", "Setup.ini"));
  EXPECT_TRUE(fs::exists(dir_ / "profiles" / "Setup.ini"));
  EXPECT_FALSE(fs::exists(fs::current_path() / "Setup.ini"));
  char buf[8];
  GetPrivateProfileStringA("S", "K", "", buf, sizeof buf, "Setup.ini");
  EXPECT_STREQ(buf, "v");

  // Without the setting: the user's configuration directory, created on the first write.
  setenv("ORLEKIN_PROFILE_DIR", "", 1);
  setenv("XDG_CONFIG_HOME", (dir_ / "xdg").c_str(), 1);
  ASSERT_TRUE(WritePrivateProfileStringA("S", "K", "x", "a.ini"));
  EXPECT_TRUE(fs::exists(dir_ / "xdg" / "orlekin" / "a.ini"));
  unsetenv("XDG_CONFIG_HOME");
  std::string home = getenv("HOME") ? getenv("HOME") : "";
  setenv("HOME", (dir_ / "home").c_str(), 1);
  ASSERT_TRUE(WritePrivateProfileStringA("S", "K", "x", "b.ini"));
  EXPECT_TRUE(fs::exists(dir_ / "home" / ".config" / "orlekin" / "b.ini"));
  setenv("HOME", home.c_str(), 1);
}

TEST_F(ProfileApiTest, FailedWritesReportAndChangeNothing) {
  WriteFile(file_, "[S]\r\nA=1\r\n");
  SetLastError(0);
  EXPECT_FALSE(WritePrivateProfileStringA("S", "A", "x\r\n[T]\r\nB=2", file_.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(WritePrivateProfileStringA("S\nT", "A", "x", file_.c_str()));
  EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "A", "x", file_.c_str()));
  EXPECT_EQ(ReadFile(file_), "[S]\r\nA=1\r\n");

  EXPECT_FALSE(WritePrivateProfileStringA("S", "A", "x", (dir_ / "none" / "x.ini").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // Not writable even for root.
  EXPECT_FALSE(WritePrivateProfileStringA("S", "A", "x", "/proc/self/x.ini"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

}  // namespace
