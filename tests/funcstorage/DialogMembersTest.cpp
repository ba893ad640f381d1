// Alert, Confirm and Prompt on the headless backend; HelpFile; OpenHelp with a recording viewer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "orlekin/HelpApi.h"
#include "platform/ui/headless/HeadlessUi.h"
#include "tests/support/HeadlessUiTest.h"
#include "orlekin/WindowApi.h"
#include "tests/funcstorage/FuncStorageObject.h"
#include "tests/platform/RecordingViewer.h"

namespace {

using orlekin::HeadlessBackend;
using orlekin::test::Arg;
using orlekin::test::FuncStorageObject;
using orlekin::test::RecordingViewer;
using orlekin::test::Result;

class Dialogs : public orlekin::test::HeadlessUiTest {
 protected:
  const orlekin::MessageBoxRequest& LastBox() const { return HeadlessBackend().Shown().back().box; }

  FuncStorageObject fs_;
};

TEST_F(Dialogs, EachBoxHasItsCaptionAndStyle) {
  ASSERT_EQ(fs_->Alert(Arg(u"注意")), S_OK);
  EXPECT_EQ(LastBox().caption, "\xBE\xAF\xB8\xE6");  // 警告
  EXPECT_EQ(LastBox().style, 0x1030u);
  EXPECT_EQ(LastBox().text, "\xD7\xA2\xD2\xE2");
  LONG value = -1;
  ASSERT_EQ(fs_->Confirm(Arg(u"?"), &value), S_OK);
  EXPECT_EQ(LastBox().caption, "\xC8\xB7\xC8\xCF");  // 确认
  EXPECT_EQ(LastBox().style, 0x1024u);
  ASSERT_EQ(fs_->Prompt(Arg(u"")), S_OK);
  EXPECT_EQ(LastBox().caption, "\xCC\xE1\xCA\xBE");  // 提示
  EXPECT_EQ(LastBox().style, 0x1040u);
  EXPECT_EQ(LastBox().text, "");
}

TEST_F(Dialogs, ConfirmIsOneOnlyForYes) {
  LONG yes = -1, no = -1, unattended = -1;
  HeadlessBackend().QueueAnswer(IDYES);
  HeadlessBackend().QueueAnswer(IDNO);
  ASSERT_EQ(fs_->Confirm(Arg(u"a"), &yes), S_OK);
  ASSERT_EQ(fs_->Confirm(Arg(u"b"), &no), S_OK);
  ASSERT_EQ(fs_->Confirm(Arg(u"c"), &unattended), S_OK);
  EXPECT_EQ(yes, 1);
  EXPECT_EQ(no, 0);
  EXPECT_EQ(unattended, 0);
}

TEST_F(Dialogs, MessagesAreCutToTheirFirst255Bytes) {
  ASSERT_EQ(fs_->Prompt(Arg(std::u16string(300, u'x'))), S_OK);
  EXPECT_EQ(LastBox().text, std::string(255, 'x'));
  // A double-byte character at byte 255 keeps only its first byte.
  ASSERT_EQ(fs_->Alert(Arg(std::u16string(254, u'x') + u"中")), S_OK);
  EXPECT_EQ(LastBox().text, std::string(254, 'x') + "\xD6");
}

TEST_F(Dialogs, ABoxThatCannotBeShownFailsWithTheReason) {
  setenv("ORLEKIN_UI", "no-such-backend", 1);
  LONG value = -1;
  EXPECT_NE(fs_->Confirm(Arg(u"a"), &value), S_OK);
  EXPECT_EQ(value, 0);
  EXPECT_NE(orlekin::test::LastErrorDescription().find(u"no-such-backend"), std::u16string::npos);
  EXPECT_NE(fs_->Alert(Arg(u"a")), S_OK);
  EXPECT_NE(fs_->Prompt(Arg(u"a")), S_OK);
}

LRESULT WINAPI IgnoringProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

bool Topmost(HWND w) { return (GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

TEST_F(Dialogs, BoxesAreOwnedByTheActiveWindowWithTheTopmostWindowsSetAside) {
  HWND app = CreateHostWindow(IgnoringProc);
  HWND popup = CreateHostWindow(IgnoringProc);
  HWND palette = CreateHostWindow(IgnoringProc);
  for (HWND w : {popup, palette})
    SetWindowPos(w, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetActiveWindow(app);

  LONG value = -1;
  ASSERT_EQ(fs_->Alert(Arg(u"a")), S_OK);
  HeadlessBackend().QueueAnswer(IDOK);  // not a button of Confirm: the box fails
  EXPECT_NE(fs_->Confirm(Arg(u"b"), &value), S_OK);
  SetActiveWindow(popup);
  ASSERT_EQ(fs_->Prompt(Arg(u"c")), S_OK);

  const auto& shown = HeadlessBackend().Shown();
  ASSERT_EQ(shown.size(), 3u);
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i].box.owner, i < 2 ? app : popup) << i;
    EXPECT_TRUE(shown[i].topmostWhileShown.empty()) << i;
  }
  // Restored after each box, the failed one too.
  EXPECT_TRUE(Topmost(popup));
  EXPECT_TRUE(Topmost(palette));
  EXPECT_FALSE(Topmost(app));
  for (HWND w : {app, popup, palette}) DestroyWindow(w);

  ASSERT_EQ(fs_->Alert(Arg(u"d")), S_OK);  // without an active window: no owner
  EXPECT_EQ(LastBox().owner, nullptr);
}

// Without the setting, a host's directory is the directory of its executable: this test's.
TEST_F(Dialogs, HelpFileIsHelpChmInTheHostDirectory) {
  ASSERT_EQ(getenv("ORLEKIN_HOST_DIR"), nullptr);
  Result dir, help;
  ASSERT_EQ(fs_->get_FramePath(&dir), S_OK);
  ASSERT_EQ(fs_->get_HelpFile(&help), S_OK);
  const std::string exeDir = std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/";
  EXPECT_EQ(dir.Text(), std::u16string(exeDir.begin(), exeDir.end()));
  EXPECT_EQ(help.Text(), dir.Text() + u"Help.chm");
}

class OpenHelp : public testing::Test {
 protected:
  void SetUp() override {
    file_ = (viewer_.Dir() / "Help.chm").string();
    std::ofstream(file_) << "ITSF";
  }
  void TearDown() override { HtmlHelpA(nullptr, nullptr, HH_CLOSE_ALL, 0); }
  std::u16string File() const { return {file_.begin(), file_.end()}; }

  RecordingViewer viewer_;
  FuncStorageObject fs_;
  std::string file_;
};

TEST_F(OpenHelp, BlankTopicOpensTheFileItself) {
  ASSERT_EQ(fs_->OpenHelp(Arg(File()), Arg(u" \t\r\n ")), S_OK);
  EXPECT_EQ(viewer_.Arguments(2), (std::vector<std::string>{"1", file_}));
}

TEST_F(OpenHelp, TopicClosesTheHelpViewersOpenedBeforeAndOpensAtTheTopicAsGiven) {
  ASSERT_EQ(fs_->OpenHelp(Arg(File()), Arg(u"a.htm")), S_OK);
  const std::vector<pid_t> help = viewer_.Pids(1);
  ASSERT_EQ(fs_->OpenHelp(Arg(File()), Arg(u"")), S_OK);
  const std::vector<pid_t> both = viewer_.Pids(2);
  ASSERT_EQ(both.size(), 4u);
  const std::vector<pid_t> shell(both.begin() + 2, both.end());
  ASSERT_EQ(fs_->OpenHelp(Arg(File()), Arg(u" index.htm")), S_OK);
  EXPECT_EQ(viewer_.Arguments(6), (std::vector<std::string>{"1", file_ + "::/a.htm", "1", file_,
                                                            "1", file_ + "::/ index.htm"}));
  for (pid_t pid : help) EXPECT_TRUE(RecordingViewer::EndsSoon(pid)) << pid;
  // The file that the shell opened stays open.
  for (pid_t pid : shell) EXPECT_TRUE(RecordingViewer::Running(pid)) << pid;
}

TEST_F(OpenHelp, MissingFileOpensNothingAndSucceeds) {
  const std::filesystem::path dir = viewer_.Dir();
  for (const std::filesystem::path& name : {dir / "Missing.chm", dir}) {
    const std::string s = name.string();
    EXPECT_EQ(fs_->OpenHelp(Arg(std::u16string(s.begin(), s.end())), Arg(u"index.htm")), S_OK);
  }
  EXPECT_EQ(fs_->OpenHelp(Arg(u""), Arg(u"")), S_OK);
  EXPECT_TRUE(viewer_.StartedNothing());
}

}  // namespace
