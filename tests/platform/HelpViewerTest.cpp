// The help viewer and the shell's "open" action, with a recording viewer in place of the
// desktop's opener.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "orlekin/HelpApi.h"
#include "tests/platform/RecordingViewer.h"

namespace {

using orlekin::test::RecordingViewer;

class HelpViewer : public testing::Test {
 protected:
  void TearDown() override { HtmlHelpA(nullptr, nullptr, HH_CLOSE_ALL, 0); }
  RecordingViewer viewer_;
};

TEST_F(HelpViewer, NamesReachTheViewerAsOneArgumentWithoutAShell) {
  const std::string name = (viewer_.Dir() / "a b;touch pwned;$(touch pwned2)'\".chm").string();
  const auto opened = ShellExecuteA(nullptr, "open", name.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  EXPECT_GT(reinterpret_cast<uintptr_t>(opened), 32u);
  EXPECT_EQ(viewer_.Arguments(2), (std::vector<std::string>{"1", name}));
  // An 8-bit (GBK) location arrives as the operating system's UTF-8 text.
  HtmlHelpA(nullptr, "\xB0\xEF\xD6\xFA.chm::/index.htm", HH_DISPLAY_TOC, 0);
  EXPECT_EQ(viewer_.Arguments(4),
            (std::vector<std::string>{"1", name, "1", "帮助.chm::/index.htm"}));
  EXPECT_FALSE(std::filesystem::exists("pwned"));
  EXPECT_FALSE(std::filesystem::exists("pwned2"));
}

TEST_F(HelpViewer, CloseAllEndsAndReapsTheHelpViewersOnly) {
  ShellExecuteA(nullptr, nullptr, "one.chm", nullptr, nullptr, SW_SHOWNORMAL);
  const std::vector<pid_t> shell = viewer_.Pids(1);
  HtmlHelpA(nullptr, "two.chm::/t.htm", HH_DISPLAY_TOC, 0);
  HtmlHelpA(nullptr, "three.chm::/t.htm", HH_DISPLAY_TOC, 0);
  const std::vector<pid_t> all = viewer_.Pids(3);
  ASSERT_EQ(all.size(), 6u);
  ASSERT_EQ(all[0], shell[0]);
  for (pid_t pid : all) EXPECT_TRUE(RecordingViewer::Running(pid)) << pid;

  EXPECT_EQ(HtmlHelpA(nullptr, nullptr, HH_CLOSE_ALL, 0), nullptr);
  for (size_t i : {2, 4}) {
    EXPECT_FALSE(RecordingViewer::Exists(all[i])) << "help viewer not reaped: " << all[i];
    EXPECT_TRUE(RecordingViewer::EndsSoon(all[i + 1])) << "its program " << all[i + 1];
  }
  for (pid_t pid : shell) EXPECT_TRUE(RecordingViewer::Running(pid)) << "shell's " << pid;
}

TEST_F(HelpViewer, ViewersThatEndByThemselvesAreReaped) {
  setenv("EXIT_AT_ONCE", "1", 1);
  // A help viewer at close-all, a shell viewer at the next call of either function.
  HtmlHelpA(nullptr, "two.chm::/t.htm", HH_DISPLAY_TOC, 0);
  const pid_t help = viewer_.Pids(1)[0];
  ASSERT_TRUE(RecordingViewer::EndsSoon(help));
  ShellExecuteA(nullptr, "open", "one.chm", nullptr, nullptr, SW_SHOWNORMAL);
  const pid_t shell = viewer_.Pids(2)[2];
  ASSERT_TRUE(RecordingViewer::EndsSoon(shell));
  for (pid_t pid : {help, shell}) EXPECT_TRUE(RecordingViewer::Zombie(pid)) << pid;
  ShellExecuteA(nullptr, "print", "one.chm", nullptr, nullptr, SW_SHOWNORMAL);
  EXPECT_FALSE(RecordingViewer::Exists(shell));
  EXPECT_TRUE(RecordingViewer::Exists(help));
  HtmlHelpA(nullptr, nullptr, HH_CLOSE_ALL, 0);
  EXPECT_FALSE(RecordingViewer::Exists(help));
}

TEST_F(HelpViewer, CloseAllInAForkedChildLeavesTheParentsViewers) {
  HtmlHelpA(nullptr, "x.chm::/t.htm", HH_DISPLAY_TOC, 0);
  const std::vector<pid_t> pids = viewer_.Pids(1);
  ASSERT_EQ(pids.size(), 2u);
  const pid_t child = fork();
  if (child == 0) {
    HtmlHelpA(nullptr, nullptr, HH_CLOSE_ALL, 0);
    _exit(0);
  }
  ASSERT_GT(child, 0);
  waitpid(child, nullptr, 0);
  for (pid_t pid : pids) EXPECT_TRUE(RecordingViewer::Running(pid)) << pid;
}

TEST_F(HelpViewer, CloseAllEndsAViewerThatIgnoresTheRequestToEnd) {
  setenv("IGNORE_TERM", "1", 1);
  HtmlHelpA(nullptr, "x.chm::/t.htm", HH_DISPLAY_TOC, 0);
  const std::vector<pid_t> pids = viewer_.Pids(1);
  ASSERT_EQ(pids.size(), 2u);
  HtmlHelpA(nullptr, nullptr, HH_CLOSE_ALL, 0);
  for (pid_t pid : pids) EXPECT_TRUE(RecordingViewer::EndsSoon(pid)) << pid;
}

TEST_F(HelpViewer, OtherActionsAndMissingViewersAreReported) {
  const HINSTANCE noAssociation = reinterpret_cast<HINSTANCE>(SE_ERR_NOASSOC);
  EXPECT_EQ(ShellExecuteA(nullptr, "print", "x.chm", nullptr, nullptr, SW_SHOWNORMAL),
            noAssociation);
  for (const std::string& command :
       {(viewer_.Dir() / "no-such-viewer").string(), std::string(" ")}) {
    setenv("ORLEKIN_HELP_VIEWER", command.c_str(), 1);
    EXPECT_EQ(ShellExecuteA(nullptr, "open", "x.chm", nullptr, nullptr, SW_SHOWNORMAL),
              noAssociation)
        << command;
  }
  EXPECT_TRUE(viewer_.StartedNothing());
}

}  // namespace
