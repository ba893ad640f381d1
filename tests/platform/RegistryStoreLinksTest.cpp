// The registry store reached through symbolic links: writes replace the file the links lead to.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "orlekin/RegistryApi.h"
#include "tests/support/TestFiles.h"

namespace {

namespace fs = std::filesystem;

class RegistryStoreLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/orlekin-reglinks-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    fs::create_directories(dir_ / "real");
  }
  void TearDown() override {
    fs::remove_all(dir_);
    ::unsetenv("ORLEKIN_REGISTRY_DIR");
  }

  static LONG Set(const char* name, const char* value) {
    HKEY h;
    LONG r = RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Links", 0, nullptr, 0, KEY_WRITE,
                             nullptr, &h, nullptr);
    if (r != ERROR_SUCCESS) return r;
    r = RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                       static_cast<DWORD>(std::string(value).size() + 1));
    RegCloseKey(h);
    return r;
  }
  static std::string Get(const char* name) {
    HKEY h;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Links", 0, KEY_READ, &h) != ERROR_SUCCESS)
      return "<no key>";
    char buf[64];
    DWORD size = sizeof buf;
    LONG r = RegQueryValueExA(h, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(h);
    return r == ERROR_SUCCESS ? std::string(buf, size - 1) : "<no value>";
  }

  fs::path dir_;
};

TEST_F(RegistryStoreLinks, ALinkedStoreDirectoryStaysALink) {
  fs::create_directory_symlink(dir_ / "real", dir_ / "linked");
  ::setenv("ORLEKIN_REGISTRY_DIR", (dir_ / "linked").c_str(), 1);
  ASSERT_EQ(Set("A", "1"), ERROR_SUCCESS);
  ASSERT_EQ(Set("B", "2"), ERROR_SUCCESS);
  EXPECT_TRUE(fs::is_symlink(dir_ / "linked"));
  EXPECT_NE(orlekin::test::ReadFile(dir_ / "real" / "registry.reg").find("\"B\"=\"2\""),
            std::string::npos);
  EXPECT_EQ(Get("A"), "1");
}

TEST_F(RegistryStoreLinks, ALinkedStoreFileStaysALink) {
  fs::create_directories(dir_ / "store");
  fs::create_symlink(dir_ / "real" / "shared.reg", dir_ / "store" / "registry.reg");
  orlekin::test::WriteFile(dir_ / "real" / "shared.reg", "REGEDIT4\r\n\r\n");
  ::setenv("ORLEKIN_REGISTRY_DIR", (dir_ / "store").c_str(), 1);
  ASSERT_EQ(Set("A", "1"), ERROR_SUCCESS);
  ASSERT_EQ(Set("B", "2"), ERROR_SUCCESS);
  EXPECT_TRUE(fs::is_symlink(dir_ / "store" / "registry.reg"));
  const std::string shared = orlekin::test::ReadFile(dir_ / "real" / "shared.reg");
  EXPECT_NE(shared.find("\"A\"=\"1\""), std::string::npos) << shared;
  EXPECT_NE(shared.find("\"B\"=\"2\""), std::string::npos) << shared;
  EXPECT_EQ(Get("B"), "2");
}

}  // namespace
