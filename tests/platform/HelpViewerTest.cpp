// The help viewer and the shell's "open" action, with a recording viewer in place of the
// desktop's opener.
#include <gtest/gtest.h>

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

TEST_F(HelpViewer, CloseAllEndsEveryViewerStartedAndWhatItStarted) {
  ShellExecuteA(nullptr, nullptr, "one.chm", nullptr, nullptr, SW_SHOWNORMAL);
  HtmlHelpA(nullptr, "two.chm::/t.htm", HH_DISPLAY_TOC, 0);
  const std::vector<pid_t> pids = viewer_.Pids(2);
  ASSERT_EQ(pids.size(), 4u);
  for (pid_t pid : pids) EXPECT_TRUE(RecordingViewer::Running(pid)) << pid;

  EXPECT_EQ(HtmlHelpA(nullptr, nullptr, HH_CLOSE_ALL, 0), nullptr);
  for (pid_t pid : pids) EXPECT_TRUE(RecordingViewer::EndsSoon(pid)) << pid;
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
