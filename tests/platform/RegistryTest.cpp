// The registry functions over a private store directory.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "orlekin/RegistryApi.h"

namespace {

class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/orlekin-reg-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ::setenv("ORLEKIN_REGISTRY_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    ::unsetenv("ORLEKIN_REGISTRY_DIR");
  }

  static LONG Set(const char* key, const char* name, const std::string& value) {
    HKEY h;
    LONG r = RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr);
    if (r != ERROR_SUCCESS) return r;
    r = RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
    RegCloseKey(h);
    return r;
  }
  static std::string Get(const char* key, const char* name) {
    HKEY h;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return "<no key>";
    char buf[256];
    DWORD size = sizeof buf;
    LONG r = RegQueryValueExA(h, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(h);
    return r == ERROR_SUCCESS ? std::string(buf, size - 1) : "<no value>";
  }

  std::string dir_;
};

TEST_F(Registry, ValuesSurviveTheStoreFileWhateverTheyHold) {
  const std::string values[] = {"plain", "quote \" and back\\slash", "\xD6\xD0\xB9\xFA",
                                "line\r\nbreak", "", "[not a key]", "@=\"x\""};
  int i = 0;
  for (const std::string& v : values) {
    std::string name = "v" + std::to_string(i++);
    ASSERT_EQ(Set("SoftWare\\Halvorn\\Test", name.c_str(), v), ERROR_SUCCESS);
  }
  i = 0;
  for (const std::string& v : values) {
    std::string name = "V" + std::to_string(i++);  // names compare without regard to case
    EXPECT_EQ(Get("software\\HALVORN\\test", name.c_str()), v);
  }
  ASSERT_EQ(Set("SoftWare\\Halvorn\\Test", nullptr, "default"), ERROR_SUCCESS);
  EXPECT_EQ(Get("SoftWare\\Halvorn\\Test", ""), "default");
  EXPECT_EQ(Get("SoftWare\\Halvorn\\Test", "missing"), "<no value>");
  EXPECT_EQ(Get("SoftWare\\Halvorn\\Missing", "v0"), "<no key>");
}

TEST_F(Registry, QuerySizesAndShortBuffers) {
  ASSERT_EQ(Set("K", "name", "12345"), ERROR_SUCCESS);
  HKEY h;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "K", 0, KEY_READ, &h), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  EXPECT_EQ(RegQueryValueExA(h, "name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(size, 6u);
  char small[3];
  size = sizeof small;
  EXPECT_EQ(RegQueryValueExA(h, "name", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, 6u);
  RegCloseKey(h);
  EXPECT_EQ(RegCloseKey(h), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, DeletingKeys) {
  ASSERT_EQ(Set("A\\B\\C", "x", "1"), ERROR_SUCCESS);
  ASSERT_EQ(Set("A B", "x", "2"), ERROR_SUCCESS);  // sorts between "A" and "A\B"
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "A\\B"), ERROR_ACCESS_DENIED);  // has a subkey
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "A\\B\\C"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "A\\B\\C"), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(Set("A\\B\\C", "x", "1"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, "A"), ERROR_SUCCESS);
  EXPECT_EQ(Get("A\\B\\C", "x"), "<no key>");
  EXPECT_EQ(Get("A B", "x"), "2");

  // A handle outlives its key, but reopening the deleted key through it fails.
  ASSERT_EQ(Set("D", "x", "1"), ERROR_SUCCESS);
  HKEY h, again;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "D", 0, KEY_READ, &h), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, "D"), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyExA(h, "", 0, KEY_READ, &again), ERROR_FILE_NOT_FOUND);
  RegCloseKey(h);
}

TEST_F(Registry, TheStoreDirectoryIsCreatedWithItsParents) {
  ::setenv("ORLEKIN_REGISTRY_DIR", (dir_ + "/machine/orlekin/registry").c_str(), 1);
  ASSERT_EQ(Set("K", "name", "deep"), ERROR_SUCCESS);
  EXPECT_EQ(Get("K", "name"), "deep");
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/machine/orlekin/registry/registry.reg"));
}

TEST_F(Registry, AnUnwritableStoreRefusesWritesButStillReads) {
  ASSERT_EQ(Set("K", "name", "kept"), ERROR_SUCCESS);
  std::ofstream(dir_ + "/blocker") << "a file, not a directory";
  ::setenv("ORLEKIN_REGISTRY_DIR", (dir_ + "/blocker/sub").c_str(), 1);
  EXPECT_EQ(Set("K", "name", "new"), ERROR_ACCESS_DENIED);
  ::setenv("ORLEKIN_REGISTRY_DIR", dir_.c_str(), 1);
  EXPECT_EQ(Get("K", "name"), "kept");
}

}  // namespace
