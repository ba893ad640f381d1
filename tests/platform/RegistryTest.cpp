// The registry functions over a private store directory.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "orlekin/RegistryApi.h"
#include "tests/support/TestFiles.h"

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
    LONG r =
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr);
    if (r != ERROR_SUCCESS) return r;
    r = RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
    RegCloseKey(h);
    return r;
  }
  // The value's text, or the code of the call that failed.
  static LONG Query(const char* key, const char* name, std::string* text) {
    HKEY h;
    LONG r = RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &h);
    if (r != ERROR_SUCCESS) return r;
    char buf[256];
    DWORD size = sizeof buf;
    r = RegQueryValueExA(h, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(h);
    if (r == ERROR_SUCCESS) *text = std::string(buf, size - 1);
    return r;
  }
  static std::string Get(const char* key, const char* name) {
    std::string text;
    HKEY h;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return "<no key>";
    RegCloseKey(h);
    return Query(key, name, &text) == ERROR_SUCCESS ? text : "<no value>";
  }
  std::string StorePath() const { return dir_ + "/registry.reg"; }

  std::string dir_;
};

TEST_F(Registry, ValuesSurviveTheStoreFileWhateverTheyHold) {
  const std::string values[] = {
      "plain",  "quote \" and back\\slash", "\xD6\xD0\xB9\xFA", "line\r\nbreak", "", "[not a key]",
      "@=\"x\""};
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
}

// The clean-up idiom: open a key, then delete the key the handle names.
TEST_F(Registry, AnEmptySubkeyDeletesTheKeyTheHandleNames) {
  ASSERT_EQ(Set("A\\B", "x", "1"), ERROR_SUCCESS);
  HKEY a, b;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "A", 0, KEY_ALL_ACCESS, &a), ERROR_SUCCESS);
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "A\\B", 0, KEY_ALL_ACCESS, &b), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(a, ""), ERROR_ACCESS_DENIED);  // it has a subkey
  EXPECT_EQ(RegDeleteKeyA(b, ""), ERROR_SUCCESS);
  EXPECT_EQ(Get("A\\B", "x"), "<no key>");
  EXPECT_EQ(RegDeleteKeyA(a, ""), ERROR_SUCCESS);
  EXPECT_EQ(Get("A", "x"), "<no key>");
  EXPECT_EQ(RegDeleteKeyA(a, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, ""), ERROR_ACCESS_DENIED);  // a root stays
  RegCloseKey(a);
  RegCloseKey(b);
}

// A handle outlives its key: every call through it then says the key is deleted, and none
// brings the key back.
TEST_F(Registry, AHandleToADeletedKeyAnswersKeyDeleted) {
  ASSERT_EQ(Set("D", "x", "1"), ERROR_SUCCESS);
  HKEY h, out = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "D", 0, KEY_ALL_ACCESS, &h), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, "D"), ERROR_SUCCESS);
  char data[8];
  DWORD size = sizeof data;
  const BYTE* value = reinterpret_cast<const BYTE*>("v");
  const struct {
    const char* what;
    LONG rc;
  } calls[] = {
      {"set", RegSetValueExA(h, "x", 0, REG_SZ, value, 2)},
      {"query", RegQueryValueExA(h, "x", nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size)},
      {"create a subkey",
       RegCreateKeyExA(h, "sub", 0, nullptr, 0, KEY_WRITE, nullptr, &out, nullptr)},
      {"open itself", RegOpenKeyExA(h, "", 0, KEY_READ, &out)},
      {"open a subkey", RegOpenKeyExA(h, "sub", 0, KEY_READ, &out)},
      {"delete a value", RegDeleteValueA(h, "x")},
      {"delete itself", RegDeleteKeyA(h, "")},
      {"delete the tree", RegDeleteTreeA(h, nullptr)},
  };
  for (const auto& call : calls) EXPECT_EQ(call.rc, ERROR_KEY_DELETED) << call.what;
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(Get("D", "x"), "<no key>");
  EXPECT_EQ(RegCloseKey(h), ERROR_SUCCESS);
}

TEST_F(Registry, ASubkeyPathStartingWithTheSeparatorIsRefused) {
  ASSERT_EQ(Set("K\\Sub", "x", "1"), ERROR_SUCCESS);
  HKEY k, out = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "K", 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
  EXPECT_EQ(RegCreateKeyExA(k, "\\New", 0, nullptr, 0, KEY_WRITE, nullptr, &out, nullptr),
            ERROR_BAD_PATHNAME);
  EXPECT_EQ(RegOpenKeyExA(k, "\\Sub", 0, KEY_READ, &out), ERROR_BAD_PATHNAME);
  EXPECT_EQ(RegDeleteKeyA(k, "\\Sub"), ERROR_BAD_PATHNAME);
  EXPECT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, "\\K"), ERROR_BAD_PATHNAME);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(Get("K\\Sub", "x"), "1");
  // Inside and at the end of a path, separators stay separators.
  EXPECT_EQ(Get("K\\\\Sub\\", "x"), "1");
  RegCloseKey(k);
}

// A value keeps the bytes and the length it was set with, through the store's text; a string
// whose given length leaves out the terminator that follows it gets it counted. The bytes read
// include the one after the value, where '#' is what the read left alone: a string stored
// without its terminator gets one there, uncounted, when the buffer has room.
TEST_F(Registry, ValuesKeepTheirBytesAndLength) {
  const struct {
    const char* what;
    std::string_view given;
    DWORD size;  // as given to RegSetValueExA
    std::string read;
  } cases[] = {
      {"terminated", {"abc", 4}, 4, {"abc\0#", 5}},
      {"terminator left out but there", {"abc", 4}, 3, {"abc\0#", 5}},
      {"cut before its last character", "abc", 2, {"ab\0", 3}},
      {"one NUL", {"", 1}, 1, {"\0#", 2}},
      {"nothing", "", 0, "#"},
      {"NULs inside, no terminator", {"one\0two\0\0xy", 11}, 10, {"one\0two\0\0x\0", 11}},
      {"two terminators", {"ab\0\0", 4}, 4, {"ab\0\0#", 5}},
      {"control characters", {"a\r\nb\x01", 6}, 6, {"a\r\nb\x01\0#", 7}},
  };
  HKEY h;
  ASSERT_EQ(
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, "V", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
      ERROR_SUCCESS);
  for (const auto& c : cases)
    ASSERT_EQ(
        RegSetValueExA(h, c.what, 0, REG_SZ, reinterpret_cast<const BYTE*>(c.given.data()), c.size),
        ERROR_SUCCESS);
  for (const auto& c : cases) {
    char buf[32];
    std::memset(buf, '#', sizeof buf);
    DWORD type = 0, size = 0;
    ASSERT_EQ(RegQueryValueExA(h, c.what, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, c.read.size() - 1) << c.what;
    size = sizeof buf;
    ASSERT_EQ(RegQueryValueExA(h, c.what, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(std::string(buf, c.read.size()), c.read) << c.what;
    // A buffer that holds the value exactly takes it, nothing more.
    std::memset(buf, '#', sizeof buf);
    size = static_cast<DWORD>(c.read.size() - 1);
    EXPECT_EQ(RegQueryValueExA(h, c.what, nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(buf[size], '#') << c.what;
  }
  // Text with its one terminator stays readable text in the store; the rest is written in hex.
  const std::string store = orlekin::test::ReadFile(StorePath());
  EXPECT_NE(store.find("\"terminated\"=\"abc\"\r\n"), std::string::npos) << store;
  EXPECT_NE(store.find("\"nothing\"=hex(1):\r\n"), std::string::npos) << store;
  EXPECT_NE(store.find("\"NULs inside, no terminator\"=hex(1):6f,6e,65,00,74,77,6f,00,00,78\r\n"),
            std::string::npos)
      << store;
  RegCloseKey(h);
}

TEST_F(Registry, AMissingValueHasNoSizeButLeavesABufferAlone) {
  ASSERT_EQ(Set("K", "name", "1"), ERROR_SUCCESS);
  HKEY h;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "K", 0, KEY_READ, &h), ERROR_SUCCESS);
  DWORD size = 99;
  EXPECT_EQ(RegQueryValueExA(h, "missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(size, 0u);
  char buf[8];
  size = sizeof buf;
  EXPECT_EQ(RegQueryValueExA(h, "missing", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(size, sizeof buf);
  RegCloseKey(h);
}

TEST_F(Registry, TheStoreDirectoryIsCreatedWithItsParents) {
  ::setenv("ORLEKIN_REGISTRY_DIR", (dir_ + "/machine/orlekin/registry").c_str(), 1);
  ASSERT_EQ(Set("K", "name", "deep"), ERROR_SUCCESS);
  EXPECT_EQ(Get("K", "name"), "deep");
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/machine/orlekin/registry/registry.reg"));
}

TEST_F(Registry, AStoreThatCannotBeWrittenFailsNamingWhereButStillReads) {
  ASSERT_EQ(Set("K", "name", "kept"), ERROR_SUCCESS);
  std::ofstream(dir_ + "/blocker") << "a file, not a directory";
  ::setenv("ORLEKIN_REGISTRY_DIR", (dir_ + "/blocker/sub").c_str(), 1);
  // Not a missing right, so not ERROR_ACCESS_DENIED (which RegInfo would pass over in silence).
  EXPECT_EQ(Set("K", "name", "new"), ERROR_REGISTRY_IO_FAILED);
  EXPECT_NE(orlekin::RegistryFailureText().find(dir_ + "/blocker"), std::string::npos)
      << orlekin::RegistryFailureText();
  ::setenv("ORLEKIN_REGISTRY_DIR", dir_.c_str(), 1);
  EXPECT_EQ(Get("K", "name"), "kept");
}

TEST_F(Registry, AStoreThatIsNoRegularFileFailsAtOnce) {
  ASSERT_EQ(::mkfifo(StorePath().c_str(), 0644), 0);  // opening it for reading would block
  std::string text;
  EXPECT_EQ(Query("K", "name", &text), ERROR_REGISTRY_IO_FAILED);
  EXPECT_EQ(Set("K", "name", "v"), ERROR_REGISTRY_IO_FAILED);
  EXPECT_NE(orlekin::RegistryFailureText().find(StorePath()), std::string::npos);
}

TEST_F(Registry, NamesWithBracketsQuotesAndBackslashesReadBackInTheirOwnKey) {
  // Each goes in as a key name below K and as a value name; a backslash only as a value name,
  // since in a key path it separates names. GBK: 中国, and a character whose trail byte is "]".
  const std::string names[] = {"x]",       "[y",      "a]b[c", "]",      "q\"uote",
                               "eq=ual",   "@",       ";semi", "\t tab", "\xD6\xD0\xB9\xFA",
                               "\x81\x5D", "x]\"=\"y"};
  const std::string valueOnly[] = {"back\\slash", "\\", "a\\", "\"", "\\\""};
  int i = 0;
  for (const std::string& n : names) {
    std::string key = "K\\" + n, value = "v" + std::to_string(i++);
    ASSERT_EQ(Set(key.c_str(), n.c_str(), value), ERROR_SUCCESS) << n;
  }
  for (const std::string& n : valueOnly) ASSERT_EQ(Set("K", n.c_str(), n), ERROR_SUCCESS) << n;
  i = 0;
  for (const std::string& n : names) {
    std::string key = "K\\" + n;
    EXPECT_EQ(Get(key.c_str(), n.c_str()), "v" + std::to_string(i++)) << n;
    EXPECT_EQ(Get("K", n.c_str()), "<no value>") << n;
  }
  for (const std::string& n : valueOnly) EXPECT_EQ(Get("K", n.c_str()), n) << n;
  EXPECT_EQ(Get("K", "@"), "<no value>") << "\"@\" is a name, not the default value";
  // Nothing but K and the keys below it were made.
  EXPECT_EQ(Get("y", "v1"), "<no key>");
  EXPECT_EQ(Get("K\\a]b", "v2"), "<no key>");
}

TEST_F(Registry, NamesWithLineBreaksAreRefusedAndTheStoreStaysReadable) {
  ASSERT_EQ(Set("K", "before", "1"), ERROR_SUCCESS);
  const std::string before = orlekin::test::ReadFile(StorePath());
  const char* escape = "x]\r\n[HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID\\{0}\\InprocServer32";
  for (const char* name : {"a\nb", "a\rb", "\n", "end\r", escape}) {
    std::string key = std::string("K\\") + name;
    HKEY h = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &h, nullptr),
              ERROR_INVALID_PARAMETER)
        << name;
    EXPECT_NE(orlekin::RegistryFailureText().find("line break"), std::string::npos);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(Set("K", name, "v"), ERROR_INVALID_PARAMETER) << name;
  }
  EXPECT_EQ(orlekin::test::ReadFile(StorePath()), before);
  EXPECT_EQ(Get("Software\\Classes\\CLSID\\{0}\\InprocServer32", ""), "<no key>");
  EXPECT_EQ(Get("K", "before"), "1");
  EXPECT_EQ(Get("K", "a\nb"), "<no value>");
}

TEST_F(Registry, ADamagedStoreFailsNamingFileAndLineAndIsNotReplaced) {
  const std::string head = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\K]\r\n\"good\"=\"1\"\r\n";
  struct Case {
    const char* what;
    std::string text;
    int line;
    bool goodReads;  // the key before the damage still reads
  } cases[] = {
      {"bad dword", head + "\"n\"=dword:zz\r\n", 5, true},
      {"dword too long", head + "\"n\"=dword:123456789\r\n", 5, true},
      {"bad hex bytes", head + "\"n\"=hex:0g,01\r\n", 5, true},
      {"unterminated string", head + "\"n\"=\"abc\r\n\"later\"=\"2\"\r\n", 5, true},
      {"text after a string", head + "\"n\"=\"abc\"def\r\n", 5, true},
      {"garbage line", head + "garbage\r\n", 5, true},
      {"raw line break in a name", head + "\"a\nb\"=\"v1\"\r\n", 5, true},
      {"cut off", head + "\"cut\"=\"ab", 5, true},
      {"cut off after a complete value", head + "\"n\"=dword:0000", 5, true},
      {"damaged key line", head + "[HKEY_LOCAL_MACHINE\\L\r\n\"lost\"=\"x\"\r\n", 5, true},
      {"empty key name", head + "[HKEY_LOCAL_MACHINE\\\\L]\r\n", 5, true},
      {"byte-order mark", "\xEF\xBB\xBF" + head, 1, true},
      {"no header", head.substr(10), 1, false},
      {"empty file", "", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    orlekin::test::WriteFile(StorePath(), c.text);
    const std::string where =
        "\"" + StorePath() + "\" is damaged at line " + std::to_string(c.line);
    std::string text;
    if (c.goodReads) {
      EXPECT_EQ(Query("K", "good", &text), ERROR_SUCCESS);
      EXPECT_EQ(text, "1");
    }
    // What the store lacks may have been lost: not reported as absent.
    EXPECT_EQ(Query("K", "lost", &text), ERROR_BADDB);
    EXPECT_NE(orlekin::RegistryFailureText().find(where), std::string::npos)
        << orlekin::RegistryFailureText();
    EXPECT_EQ(Query("L", "lost", &text), ERROR_BADDB);
    EXPECT_EQ(Set("K", "new", "v"), ERROR_BADDB);
    EXPECT_NE(orlekin::RegistryFailureText().find(where), std::string::npos);
    EXPECT_EQ(Set("New", "new", "v"), ERROR_BADDB);
    EXPECT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, "K"), ERROR_BADDB);
    EXPECT_EQ(orlekin::test::ReadFile(StorePath()), c.text);
  }
}

TEST_F(Registry, ARepeatedNameInTheStoreTextTakesTheLastValue) {
  orlekin::test::WriteFile(StorePath(),
                           "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\K]\r\n\"a\"=\"1\"\r\n\"A\"=\"2\"\r\n"
                           "[HKEY_LOCAL_MACHINE\\k]\r\n\"b\"=\"3\"\r\n\"a\"=\"4\"\r\n");
  EXPECT_EQ(Get("K", "a"), "4");
  EXPECT_EQ(Get("K", "b"), "3");
  ASSERT_EQ(Set("K", "c", "5"), ERROR_SUCCESS);
  EXPECT_EQ(orlekin::test::ReadFile(StorePath()),
            "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE]\r\n\r\n[HKEY_LOCAL_MACHINE\\K]\r\n"
            "\"a\"=\"4\"\r\n\"b\"=\"3\"\r\n\"c\"=\"5\"\r\n");
}

// A key that the store text lists alone has every missing parent, each once, also beside a
// parent that the text lists after it.
TEST_F(Registry, AKeyListedAloneHasItsParents) {
  orlekin::test::WriteFile(StorePath(),
                           "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A\\B\\C]\r\n\"v\"=\"1\"\r\n"
                           "[HKEY_LOCAL_MACHINE\\A]\r\n\"w\"=\"2\"\r\n");
  EXPECT_EQ(Get("A\\B\\C", "v"), "1");
  ASSERT_EQ(Set("A\\B", "u", "3"), ERROR_SUCCESS);
  EXPECT_EQ(orlekin::test::ReadFile(StorePath()),
            "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE]\r\n\r\n[HKEY_LOCAL_MACHINE\\A]\r\n"
            "\"w\"=\"2\"\r\n\r\n[HKEY_LOCAL_MACHINE\\A\\B]\r\n\"u\"=\"3\"\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\A\\B\\C]\r\n\"v\"=\"1\"\r\n");
}

// The store is parsed once and kept while the file stays the same: a file replaced (even by one
// of the same size) or edited in place is read afresh.
TEST_F(Registry, AStoreChangedBehindTheReadersBackIsReadAfresh) {
  ASSERT_EQ(Set("K", "name", "1"), ERROR_SUCCESS);
  ASSERT_EQ(Get("K", "name"), "1");
  const auto text = [](const std::string& value) {
    return "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\K]\r\n\"name\"=\"" + value + "\"\r\n";
  };
  for (const char* value : {"2", "3"}) {
    orlekin::test::WriteFile(StorePath() + ".new", text(value));
    std::filesystem::rename(StorePath() + ".new", StorePath());
    EXPECT_EQ(Get("K", "name"), value) << "replaced";
  }
  orlekin::test::WriteFile(StorePath(), text("in place"));
  EXPECT_EQ(Get("K", "name"), "in place");
}

}  // namespace
