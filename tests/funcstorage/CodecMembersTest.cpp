// The text and code members through the built library: the key settings, the file members and
// the by-reference MonStr of MoneyToChinese.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/funcstorage/FuncStorageObject.h"
#include "tests/support/TestFiles.h"
#include "tests/support/SpecialFiles.h"

namespace {

namespace fs = std::filesystem;
using orlekin::test::Arg;
using orlekin::test::FuncStorageObject;
using orlekin::test::LastErrorDescription;
using orlekin::test::Result;

using orlekin::test::ReadFile;
using orlekin::test::WriteFile;

std::u16string Utf16(const fs::path& p) {
  const std::string s = p.string();
  return std::u16string(s.begin(), s.end());  // the test paths are ASCII
}

bool Contains(const std::u16string& text, std::u16string_view part) {
  return text.find(part) != std::u16string::npos;
}

class CodecMembersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("codec-members-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    setenv("ORLEKIN_CODEPAGE", "936", 1);
    unsetenv("ORLEKIN_CREDENTIAL_XOR_KEY");
    unsetenv("ORLEKIN_ENCRYP_KEY_TEXT");
  }
  void TearDown() override {
    fs::remove_all(dir_);
    unsetenv("ORLEKIN_CREDENTIAL_XOR_KEY");
    unsetenv("ORLEKIN_ENCRYP_KEY_TEXT");
  }

  std::u16string MimeEncode(std::u16string_view s) {
    Result value;
    EXPECT_EQ(fs_->MimeEncode(Arg(s), &value), S_OK);
    return value.Text();
  }

  fs::path dir_;
  FuncStorageObject fs_;
};

TEST_F(CodecMembersTest, CredentialXorKeySettingIsReadOnEveryCall) {
  EXPECT_EQ(MimeEncode(u"abc"), u"Ozg5");  // default 0x5A
  setenv("ORLEKIN_CREDENTIAL_XOR_KEY", "0", 1);
  EXPECT_EQ(MimeEncode(u"abc"), u"YWJj");
  setenv("ORLEKIN_CREDENTIAL_XOR_KEY", "32", 1);  // "abc" XOR 0x20 = "ABC"
  EXPECT_EQ(MimeEncode(u"abc"), u"QUJD");
  setenv("ORLEKIN_CREDENTIAL_XOR_KEY", "0x20", 1);
  EXPECT_EQ(MimeEncode(u"abc"), u"QUJD");

  setenv("ORLEKIN_CREDENTIAL_XOR_KEY", "0x1FF", 1);
  Result value;
  EXPECT_TRUE(FAILED(fs_->MimeDecode(Arg(u"QUJD"), &value)));
  EXPECT_TRUE(value.IsNull());
  EXPECT_TRUE(Contains(LastErrorDescription(), u"ORLEKIN_CREDENTIAL_XOR_KEY"));
}

TEST_F(CodecMembersTest, EncrypStringKeyUsesTheKeyTextSettingAndARandomFirstByte) {
  setenv("ORLEKIN_ENCRYP_KEY_TEXT", "ABCDEFGHIJK", 1);
  std::set<std::u16string> firstBytes;
  for (int i = 0; i < 20; ++i) {
    Result value;
    ASSERT_EQ(fs_->EncrypStringKey(Arg(u"a\u4E2D"), &value), S_OK);
    const std::u16string hex = value.Text();
    ASSERT_EQ(hex.size(), 6u);
    const auto byte = [&](int k) {
      return std::stoi(std::string(hex.begin() + 2 * k, hex.begin() + 2 * k + 2), nullptr, 16);
    };
    // A holder of the key text recovers each 16-bit code modulo 255.
    EXPECT_EQ(((byte(1) ^ 'A') + 255 - byte(0) % 255) % 255, 'a');
    EXPECT_EQ(((byte(2) ^ 'B') + 255 - byte(1) % 255) % 255, 0x4E2D % 255);
    firstBytes.insert(hex.substr(0, 2));
  }
  EXPECT_GT(firstBytes.size(), 1u);

  setenv("ORLEKIN_ENCRYP_KEY_TEXT", "short", 1);
  Result value;
  EXPECT_TRUE(FAILED(fs_->EncrypStringKey(Arg(u"a"), &value)));
  EXPECT_TRUE(Contains(LastErrorDescription(), u"ORLEKIN_ENCRYP_KEY_TEXT"));
}

TEST_F(CodecMembersTest, MoneyToChineseLeavesTheCallersVariableUnchanged) {
  for (const std::u16string_view amount : {u"1234.5", u"not a number"}) {
    SCOPED_TRACE(std::string(amount.begin(), amount.end()));
    const bool valid = amount == u"1234.5";
    // Early-bound: the same BSTR, with the same text, comes back.
    BSTR monStr = SysAllocStringLen(amount.data(), static_cast<UINT>(amount.size()));
    const BSTR before = monStr;
    Result value;
    EXPECT_EQ(SUCCEEDED(fs_->MoneyToChinese(&monStr, &value)), valid);
    EXPECT_EQ(monStr, before);
    EXPECT_EQ(std::u16string(monStr, SysStringLen(monStr)), amount);
    if (valid) {
      EXPECT_EQ(value.Text(), u"壹仟贰佰叁拾肆圆伍角整");
    }

    // Late-bound, with the variable passed by reference.
    OLECHAR name[] = u"MoneyToChinese";
    LPOLESTR names[] = {name};
    DISPID id = 0;
    ASSERT_EQ(fs_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK);
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_BYREF | VT_BSTR;
    arg.pbstrVal = &monStr;
    DISPPARAMS params{&arg, nullptr, 1, 0};
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO info{};
    const HRESULT hr = fs_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                                   &result, &info, nullptr);
    EXPECT_EQ(hr == S_OK, valid);
    EXPECT_EQ(std::u16string(monStr, SysStringLen(monStr)), amount);
    if (valid) {
      EXPECT_EQ(std::u16string(result.bstrVal, SysStringLen(result.bstrVal)),
                u"壹仟贰佰叁拾肆圆伍角整");
    }
    VariantClear(&result);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    SysFreeString(monStr);
  }
}

TEST_F(CodecMembersTest, MimeFilesRoundTripAnyBytes) {
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i * 7 % 256);
  WriteFile(dir_ / "in.bin", bytes);
  ASSERT_EQ(fs_->MimeEncodeFile(Arg(Utf16(dir_ / "in.bin")), Arg(Utf16(dir_ / "enc.txt"))), S_OK);
  const std::string encoded = ReadFile(dir_ / "enc.txt");
  EXPECT_EQ(encoded.size(), 4 * ((bytes.size() + 2) / 3) + 2 * ((bytes.size() - 1) / 57));
  ASSERT_EQ(fs_->MimeDecodeFile(Arg(Utf16(dir_ / "enc.txt")), Arg(Utf16(dir_ / "out.bin"))), S_OK);
  EXPECT_EQ(ReadFile(dir_ / "out.bin"), bytes);
}

TEST_F(CodecMembersTest, MimeFileFailuresNameTheFileAndLeaveTheOutputAlone) {
  WriteFile(dir_ / "out.txt", "previous");
  const std::u16string out = Utf16(dir_ / "out.txt");
  EXPECT_TRUE(FAILED(fs_->MimeEncodeFile(Arg(Utf16(dir_ / "missing.bin")), Arg(out))));
  EXPECT_TRUE(Contains(LastErrorDescription(), u"missing.bin"));
  EXPECT_TRUE(FAILED(fs_->MimeDecodeFile(Arg(Utf16(dir_)), Arg(out))));  // a directory
  EXPECT_TRUE(Contains(LastErrorDescription(), Utf16(dir_)));
  EXPECT_EQ(ReadFile(dir_ / "out.txt"), "previous");

  WriteFile(dir_ / "in.txt", "abc");
  EXPECT_TRUE(FAILED(
      fs_->MimeEncodeFile(Arg(Utf16(dir_ / "in.txt")), Arg(Utf16(dir_ / "no" / "out.txt")))));
  EXPECT_TRUE(Contains(LastErrorDescription(), u"out.txt"));
}

TEST_F(CodecMembersTest, MD5EncodeFileFollowsAnsiFileNames) {
  fs::create_directories(dir_ / "\xE4\xB8\xAD");  // 中 in UTF-8, the operating system's form
  WriteFile(dir_ / "\xE4\xB8\xAD" / "abc.txt", "abc");
  Result digest, missing;
  ASSERT_EQ(fs_->MD5EncodeFile(Arg(Utf16(dir_) + u"/\u4E2D/abc.txt"), &digest), S_OK);
  EXPECT_EQ(digest.Text(), u"900150983cd24fb0d6963f7d28e17f72");
  ASSERT_EQ(fs_->MD5EncodeFile(Arg(Utf16(dir_ / "nothing")), &missing), S_OK);
  EXPECT_EQ(missing.Text(), u"d41d8cd98f00b204e9800998ecf8427e");
}

TEST_F(CodecMembersTest, MembersReadingACallersFileAnswerAtOnceForSpecialFiles) {
  WriteFile(dir_ / "out.txt", "previous");
  const std::u16string out = Utf16(dir_ / "out.txt");
  for (const auto& special : orlekin::test::MakeSpecialFiles(dir_)) {
    const std::u16string path = Utf16(special.path);
    Result digest, version;
    ASSERT_EQ(fs_->MD5EncodeFile(Arg(path), &digest), S_OK) << special.what;
    EXPECT_EQ(digest.Text(), u"d41d8cd98f00b204e9800998ecf8427e") << special.what;
    ASSERT_EQ(fs_->CheckFileVer(Arg(path), &version), S_OK) << special.what;
    EXPECT_EQ(version.Text(), u"0.0.0.0") << special.what;
    EXPECT_TRUE(FAILED(fs_->MimeEncodeFile(Arg(path), Arg(out)))) << special.what;
    EXPECT_TRUE(Contains(LastErrorDescription(), u"not a regular file")) << special.what;
    EXPECT_TRUE(FAILED(fs_->MimeDecodeFile(Arg(path), Arg(out)))) << special.what;
  }
  EXPECT_EQ(ReadFile(dir_ / "out.txt"), "previous");
}

TEST_F(CodecMembersTest, MimeEncodeFileWritesThroughALinkToItsTarget) {
  WriteFile(dir_ / "in.txt", "abc");
  WriteFile(dir_ / "target.txt", "previous");
  fs::create_symlink(dir_ / "target.txt", dir_ / "out.txt");
  ASSERT_EQ(fs_->MimeEncodeFile(Arg(Utf16(dir_ / "in.txt")), Arg(Utf16(dir_ / "out.txt"))), S_OK);
  EXPECT_TRUE(fs::is_symlink(dir_ / "out.txt"));
  ASSERT_EQ(fs_->MimeDecodeFile(Arg(Utf16(dir_ / "target.txt")), Arg(Utf16(dir_ / "back.txt"))),
            S_OK);
  EXPECT_EQ(ReadFile(dir_ / "back.txt"), "abc");
}

}  // namespace
