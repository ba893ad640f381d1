#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "orlekin/RegistryApi.h"
#include "orlekin/TextApi.h"
#include "tests/funcstorage/FuncStorageObject.h"
#include "tests/support/TestFiles.h"
#include "tests/support/Unprivileged.h"

namespace {

namespace fs = std::filesystem;
using orlekin::test::Arg;
using orlekin::test::FuncStorageObject;
using orlekin::test::LastErrorDescription;
using orlekin::test::Result;

using orlekin::test::ReadFile;
using orlekin::test::WriteFile;

// The host directory is fixed when the library loads, so it is one directory for the whole
// program; the profile directory and the registry are fresh for every test.
class SettingsMembersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = fs::path(::testing::TempDir()) / ("settings-members-" + std::to_string(getpid()));
    fs::create_directories(root_ / "host");
    setenv("ORLEKIN_HOST_DIR", (root_ / "host").c_str(), 1);
    setenv("ORLEKIN_CODEPAGE", "936", 1);
  }
  static void TearDownTestSuite() { fs::remove_all(root_); }

  void SetUp() override {
    for (const char* d : {"profiles", "registry"}) {
      fs::remove_all(root_ / d);
      fs::create_directories(root_ / d);
    }
    setenv("ORLEKIN_PROFILE_DIR", (root_ / "profiles").c_str(), 1);
    setenv("ORLEKIN_REGISTRY_DIR", (root_ / "registry").c_str(), 1);
    fs::remove_all(Host() / "Setup.ini");
    fs::remove_all(Host() / "Error.log");
  }

  static fs::path Host() { return root_ / "host"; }

  std::u16string GetIni(const std::u16string& file, const std::u16string& section,
                        const std::u16string& key) {
    Result value;
    EXPECT_EQ(fs_->get_IniInfo(Arg(file), Arg(section), Arg(key), &value), S_OK);
    return value.Text();
  }
  std::u16string GetReg(const std::u16string& section, const std::u16string& ident) {
    Result value;
    EXPECT_EQ(fs_->get_RegInfo(Arg(section), Arg(ident), &value), S_OK);
    return value.Text();
  }
  static std::u16string Utf16(const fs::path& p) {
    std::string s = p.string();
    return std::u16string(s.begin(), s.end());  // the test paths are ASCII
  }

  static inline fs::path root_;
  FuncStorageObject fs_;
};

TEST_F(SettingsMembersTest, IniInfoWritesAndReadsGbkText) {
  const std::u16string file = Utf16(root_ / "profiles" / "new.ini");
  EXPECT_EQ(GetIni(file, u"用户", u"名字"), u"");
  ASSERT_EQ(fs_->put_IniInfo(Arg(file), Arg(u"用户"), Arg(u"名字"), Arg(u"张三")), S_OK);
  EXPECT_EQ(GetIni(file, u"用户", u"名字"), u"张三");
  // 用户 / 名字 / 张三 in GBK.
  EXPECT_EQ(ReadFile(root_ / "profiles" / "new.ini"),
            "[\xD3\xC3\xBB\xA7]\r\n\xC3\xFB\xD7\xD6=\xD5\xC5\xC8\xFD\r\n");
  EXPECT_EQ(GetIni(file, u"用户", u"别的"), u"");
  EXPECT_EQ(GetIni(file, u"别的", u"名字"), u"");
}

TEST_F(SettingsMembersTest, IniInfoLeavesBareNamesToTheProfileDirectory) {
  WriteFile(Host() / "Setup.ini", "[System]\r\nName=host\r\n");
  WriteFile(root_ / "profiles" / "Setup.ini", "[System]\r\nName=profile\r\n");
  EXPECT_EQ(GetIni(u"Setup.ini", u"System", u"Name"), u"profile");
  Result setupFile;
  ASSERT_EQ(fs_->get_SysSetupFile(&setupFile), S_OK);
  EXPECT_EQ(GetIni(setupFile.Text(), u"system", u"NAME"), u"host");
}

TEST_F(SettingsMembersTest, IniInfoWriteFailureFailsWithThePlatformMessage) {
  const std::u16string file = Utf16(root_ / "missing" / "x.ini");
  EXPECT_TRUE(FAILED(fs_->put_IniInfo(Arg(file), Arg(u"S"), Arg(u"K"), Arg(u"v"))));
  EXPECT_NE(LastErrorDescription().find(u"The system cannot find the path specified."),
            std::u16string::npos);
}

TEST_F(SettingsMembersTest, InputSettingsComeFromTheCurrentUsersSection) {
  // [001] 输入法=五笔 输入码=1, in GBK.
  WriteFile(Host() / "Setup.ini",
            "[001]\r\n\xCA\xE4\xC8\xEB\xB7\xA8=\xCE\xE5\xB1\xCA\r\n\xCA\xE4\xC8\xEB\xC2\xEB=1\r\n");
  Result srf, srm;
  ASSERT_EQ(fs_->get_GetSRF(&srf), S_OK);
  ASSERT_EQ(fs_->get_GetSRM(&srm), S_OK);
  EXPECT_EQ(srf.Text(), u"五笔");
  EXPECT_EQ(srm.Text(), u"1");

  ASSERT_EQ(fs_->put_UserID(Arg(u"007")), S_OK);
  Result none;
  ASSERT_EQ(fs_->get_GetSRF(&none), S_OK);
  EXPECT_EQ(none.Text(), u"");
  ASSERT_EQ(fs_->put_UserID(Arg(u"001")), S_OK);
}

TEST_F(SettingsMembersTest, RegInfoCreatesTheCompanyKeyPath) {
  EXPECT_EQ(GetReg(u"Client\\Print", u"Printer"), u"");
  EXPECT_TRUE(fs::is_empty(root_ / "registry")) << "a read created something";

  ASSERT_EQ(fs_->put_RegInfo(Arg(u"Client\\Print"), Arg(u"Printer"), Arg(u"激光")), S_OK);
  EXPECT_EQ(GetReg(u"client\\print", u"PRINTER"), u"激光");
  EXPECT_EQ(GetReg(u"Client", u"Printer"), u"");

  for (const char* path : {"SoftWare\\Halvorn\\Client", "SOFTWARE\\Halvorn\\Client\\Print"}) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key), ERROR_SUCCESS) << path;
    if (key) RegCloseKey(key);
  }
  ASSERT_EQ(fs_->put_RegInfo(Arg(u"Client\\Print"), Arg(u"Printer"), Arg(u"")), S_OK);
  EXPECT_EQ(GetReg(u"Client\\Print", u"Printer"), u"");
}

TEST_F(SettingsMembersTest, RegInfoWithoutWriteRightIsSilent) {
  ASSERT_EQ(fs_->put_RegInfo(Arg(u"Client"), Arg(u"A"), Arg(u"1")), S_OK);
  fs::permissions(root_ / "registry", fs::perms::owner_all | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read |
                                          fs::perms::others_exec);
  const std::string failure = orlekin::test::RunUnprivileged([&]() -> std::string {
    Result value;
    if (fs_->put_RegInfo(Arg(u"Client"), Arg(u"A"), Arg(u"2")) != S_OK) return "put failed";
    if (fs_->get_RegInfo(Arg(u"Client"), Arg(u"A"), &value) != S_OK) return "get failed";
    return value.Text() == u"1" ? "" : "the value changed";
  });
  EXPECT_EQ(failure, "");
  EXPECT_EQ(GetReg(u"Client", u"A"), u"1");
}

TEST_F(SettingsMembersTest, RegInfoRefusesNamesThatCouldLeaveTheirKey) {
  ASSERT_EQ(fs_->put_RegInfo(Arg(u"Client"), Arg(u"A"), Arg(u"1")), S_OK);
  const std::u16string escape =
      u"x]\n[HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID\\{0}\\InprocServer32";
  struct Case {
    std::u16string section, ident, why;
  } cases[] = {
      {escape, u"", u"line break"},
      {u"Client", u"a\nb", u"line break"},
      {u"Client", u"a\r", u"line break"},
      {u"Client", std::u16string(u"A\0x", 3), u"NUL"},
      {std::u16string(u"Client\0\\Other", 14), u"A", u"NUL"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(FAILED(fs_->put_RegInfo(Arg(c.section), Arg(c.ident), Arg(u"/some/other.so"))));
    EXPECT_NE(LastErrorDescription().find(c.why), std::u16string::npos)
        << orlekin::ToAnsi(LastErrorDescription(), CP_UTF8);
  }
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{0}\\InprocServer32", 0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetReg(u"Client", u"A"), u"1");
  ASSERT_EQ(fs_->put_RegInfo(Arg(u"Client"), Arg(u"B"), Arg(u"2")), S_OK);
  EXPECT_EQ(GetReg(u"Client", u"B"), u"2");
}

TEST_F(SettingsMembersTest, RegInfoOnADamagedStoreFailsNamingFileAndLine) {
  const fs::path store = root_ / "registry" / "registry.reg";
  const std::string damaged =
      "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SoftWare\\Halvorn\\Client]\r\n\"A\"=\"1\"\r\n"
      "\"B\"=dword:zz\r\n";
  WriteFile(store, damaged);
  const std::u16string where = u"\"" + Utf16(store) + u"\" is damaged at line 5";
  Result value;
  EXPECT_EQ(GetReg(u"Client", u"A"), u"1");  // read before the damage
  EXPECT_TRUE(FAILED(fs_->get_RegInfo(Arg(u"Client"), Arg(u"B"), &value)));
  EXPECT_NE(LastErrorDescription().find(where), std::u16string::npos)
      << orlekin::ToAnsi(LastErrorDescription(), CP_UTF8);
  EXPECT_TRUE(FAILED(fs_->get_RegInfo(Arg(u"Other"), Arg(u"B"), &value)));
  EXPECT_NE(LastErrorDescription().find(where), std::u16string::npos);
  EXPECT_TRUE(FAILED(fs_->put_RegInfo(Arg(u"Client"), Arg(u"C"), Arg(u"3"))));
  EXPECT_NE(LastErrorDescription().find(where), std::u16string::npos);
  EXPECT_TRUE(FAILED(fs_->put_RegInfo(Arg(u"Other"), Arg(u"C"), Arg(u"3"))));
  EXPECT_EQ(ReadFile(store), damaged);
}

TEST_F(SettingsMembersTest, RegInfoLosesNoValueUnderTwoWritingProcesses) {
  constexpr int kPerProcess = 1000;
  pid_t children[2];
  for (int p = 0; p < 2; ++p) {
    children[p] = fork();
    ASSERT_GE(children[p], 0);
    if (children[p] == 0) {
      int failures = 0;
      for (int i = 0; i < kPerProcess; ++i) {
        std::string ident = "p" + std::to_string(p) + "_" + std::to_string(i);
        failures +=
            FAILED(fs_->put_RegInfo(Arg(u"Stress"), Arg(std::u16string(ident.begin(), ident.end())),
                                    Arg(std::u16string(ident.begin(), ident.end()))));
      }
      _exit(failures == 0 ? 0 : 1);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  int present = 0;
  for (int p = 0; p < 2; ++p) {
    for (int i = 0; i < kPerProcess; ++i) {
      std::string ident = "p" + std::to_string(p) + "_" + std::to_string(i);
      std::u16string wide(ident.begin(), ident.end());
      present += GetReg(u"Stress", wide) == wide;
    }
  }
  EXPECT_EQ(present, 2 * kPerProcess);
}

TEST_F(SettingsMembersTest, WriteLogAppendsToTheHostsErrorLog) {
  ASSERT_EQ(fs_->WriteLog(Arg(u"ignored"), Arg(u"第一行")), S_OK);
  ASSERT_EQ(fs_->WriteLog(Arg(u"other"), Arg(u"")), S_OK);
  // 第一行 in GBK.
  EXPECT_EQ(ReadFile(Host() / "Error.log"), "\xB5\xDA\xD2\xBB\xD0\xD0\r\n\r\n");

  fs::remove(Host() / "Error.log");
  fs::create_directory(Host() / "Error.log");
  EXPECT_TRUE(FAILED(fs_->WriteLog(Arg(u""), Arg(u"x"))));
  EXPECT_NE(LastErrorDescription().find(u"Error.log"), std::u16string::npos);
}

TEST_F(SettingsMembersTest, FilesTheCallerMayNotWriteFailTheMembersAndStay) {
  orlekin::test::GiveToUnprivileged(Host());
  const std::string failure = orlekin::test::RunUnprivileged([&]() -> std::string {
    WriteFile(Host() / "ro.ini", "[S]\r\nK=old\r\n");
    WriteFile(Host() / "Error.log", "old\r\n");
    fs::permissions(Host() / "ro.ini", fs::perms(0444));
    fs::permissions(Host() / "Error.log", fs::perms(0444));
    if (SUCCEEDED(fs_->put_IniInfo(Arg(Utf16(Host() / "ro.ini")), Arg(u"S"), Arg(u"K"), Arg(u"new"))))
      return "IniInfo put succeeded";
    if (LastErrorDescription().find(u"Access is denied.") == std::u16string::npos)
      return "IniInfo put: not the access-denied message";
    if (SUCCEEDED(fs_->WriteLog(Arg(u""), Arg(u"new")))) return "WriteLog succeeded";
    if (LastErrorDescription().find(u"Error.log") == std::u16string::npos)
      return "WriteLog: the message does not name the file";
    if (ReadFile(Host() / "ro.ini") != "[S]\r\nK=old\r\n") return "the INI file changed";
    if (ReadFile(Host() / "Error.log") != "old\r\n") return "the log changed";
    return "";
  });
  EXPECT_EQ(failure, "");
  fs::remove(Host() / "ro.ini");
}

}  // namespace
