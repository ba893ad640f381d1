// The members that hold fixed Chinese texts, under GBK, UTF-8 and a code page without Chinese:
// fixed texts come out in the ANSI code page of the moment ("?" where it lacks a character), and
// the character tables find their characters whatever that code page is.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/ui/headless/HeadlessUi.h"
#include "tests/funcstorage/FuncStorageObject.h"
#include "tests/support/HeadlessUiTest.h"
#include "tests/support/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using orlekin::HeadlessBackend;
using orlekin::IFuncStorage;
using orlekin::test::Arg;
using orlekin::test::FuncStorageObject;
using orlekin::test::ReadFile;
using orlekin::test::Result;
using orlekin::test::WriteFile;

struct CodePageCase {
  const char* codePage;
  std::u16string money;   // MoneyToChinese "12.5"
  std::u16string pinyin;  // GetPYM "中国 A1"
  std::u16string wubi;    // GetWBM "中国"
  std::u16string euro;    // GetPYM "€A中": the euro is GBK's single byte 0x80 and takes the A
  std::string captions;   // the captions of Alert, Confirm and Prompt, in the code page
  std::string logHeader;  // the first line of an Error.log that starts over
};

const CodePageCase kCases[] = {
    {"936", u"拾贰圆伍角整", u"ZG A1", u"KL", u"Z",
     "\xBE\xAF\xB8\xE6|\xC8\xB7\xC8\xCF|\xCC\xE1\xCA\xBE",
     "## \xB1\xBE\xCE\xC4\xBC\xFE\xCE\xAA\xB4\xED\xCE\xF3\xC8\xD5\xD6\xBE\xCE\xC4\xBC\xFE\xA3\xAC"
     "\xCE\xC4\xBC\xFE\xB4\xF3\xD3\xDA"
     "100KB\xBA\xF3\xBD\xAB\xD6\xD8\xD0\xC2\xC9\xFA\xB3\xC9 ##"},
    {"65001", u"拾贰圆伍角整", u"ZG A1", u"KL", u"Z", "警告|确认|提示",
     "## 本文件为错误日志文件，文件大于100KB后将重新生成 ##"},
    // 1252 has the euro (0x80) but no Chinese: 中 is "?" before the lookup.
    {"1252", u"??????", u"?? A1", u"??", u"?", "??|??|??", "## ???????????????100KB?????? ##"},
};

class FixedTexts : public orlekin::test::HeadlessUiTest {
 protected:
  // The host directory is fixed when the library loads: one for the whole program.
  static void SetUpTestSuite() {
    host_ = fs::path(::testing::TempDir()) / ("fixed-texts-" + std::to_string(getpid()));
    fs::create_directories(host_);
    setenv("ORLEKIN_HOST_DIR", host_.c_str(), 1);
  }
  static void TearDownTestSuite() {
    fs::remove_all(host_);
    unsetenv("ORLEKIN_CODEPAGE");
  }

  std::u16string Call(HRESULT (IFuncStorage::*member)(BSTR, BSTR*), std::u16string_view text) {
    Result value;
    EXPECT_EQ((fs_.operator->()->*member)(Arg(text), &value), S_OK);
    return value.Text();
  }

  std::string Captions() {
    LONG answer = 0;
    EXPECT_EQ(fs_->Alert(Arg(u"")), S_OK);
    EXPECT_EQ(fs_->Confirm(Arg(u""), &answer), S_OK);
    EXPECT_EQ(fs_->Prompt(Arg(u"")), S_OK);
    std::string captions;
    for (const auto& shown : HeadlessBackend().Shown())
      captions += (captions.empty() ? "" : "|") + shown.box.caption;
    HeadlessBackend().Reset();
    return captions;
  }

  // The first line of Error.log after a line is written to a log one byte over the limit.
  std::string HeaderOfARestartedLog() {
    const fs::path log = host_ / "Error.log";
    WriteFile(log, std::string(1024 * 1000 + 1, 'x'));
    EXPECT_EQ(fs_->WriteLog(Arg(u""), Arg(u"new")), S_OK);
    const std::string text = ReadFile(log);
    return text.substr(0, text.find("\r\n"));
  }

  static inline fs::path host_;
  FuncStorageObject fs_;
};

TEST_F(FixedTexts, FollowTheCodePageAndTablesFindTheirCharactersInAnyCodePage) {
  for (const CodePageCase& c : kCases) {
    SCOPED_TRACE(c.codePage);
    setenv("ORLEKIN_CODEPAGE", c.codePage, 1);
    BSTR amount = SysAllocString(u"12.5");
    Result money;
    EXPECT_EQ(fs_->MoneyToChinese(&amount, &money), S_OK);
    SysFreeString(amount);
    EXPECT_EQ(money.Text(), c.money);
    EXPECT_EQ(Call(&IFuncStorage::GetPYM, u"中国 A1"), c.pinyin);
    EXPECT_EQ(Call(&IFuncStorage::GetWBM, u"中国"), c.wubi);
    EXPECT_EQ(Call(&IFuncStorage::GetPYM, u"€A中"), c.euro);
    Result headCode;
    EXPECT_EQ(fs_->GetHeadCode(Arg(u"中国"), Arg(u"wbx"), &headCode), S_OK);
    EXPECT_EQ(headCode.Text(), c.wubi);
    EXPECT_EQ(Captions(), c.captions);
    EXPECT_EQ(HeaderOfARestartedLog(), c.logHeader);
  }
}

}  // namespace
