// The help viewer and the shell's "open" action, with a recording viewer script in place of the
// desktop's opener.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "orlekin/HelpApi.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> ReadLines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Waits until `file` has `count` lines; the viewer runs on by itself.
std::vector<std::string> WaitForLines(const fs::path& file, size_t count) {
  for (int i = 0; i < 1000 && ReadLines(file).size() < count; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return ReadLines(file);
}

// Running means present and not a zombie (an orphan may wait for a reaper that never comes).
bool Running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  if (text.empty()) return false;
  const size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

class HelpViewer : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("orlekin-help-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // Logs its arguments one a line, then runs like a viewer that started a window of its own
    // in the background; "pids" gets the viewer's and that program's process ids.
    std::ofstream(dir_ / "viewer.sh") << "[ \"$IGNORE_TERM\" ] && trap '' TERM\n"
                                         "printf '%s\\n' \"$#\" \"$@\" >> \"$HELP_DIR/args\"\n"
                                         "sleep 60 &\n"
                                         "echo $$ $! >> \"$HELP_DIR/pids\"\n"
                                         "wait\n";
    setenv("HELP_DIR", dir_.c_str(), 1);
    setenv("ORLEKIN_HELP_VIEWER", ("  /bin/sh\t" + (dir_ / "viewer.sh").string() + " ").c_str(), 1);
    unsetenv("IGNORE_TERM");
  }
  void TearDown() override {
    HtmlHelpA(nullptr, nullptr, HH_CLOSE_ALL, 0);
    unsetenv("ORLEKIN_HELP_VIEWER");
    unsetenv("IGNORE_TERM");
    fs::remove_all(dir_);
  }

  std::vector<pid_t> StartedPids(size_t viewers) {
    std::vector<pid_t> pids;
    for (const std::string& line : WaitForLines(dir_ / "pids", viewers)) {
      std::istringstream in(line);
      pid_t viewer = 0, child = 0;
      in >> viewer >> child;
      pids.push_back(viewer);
      pids.push_back(child);
    }
    return pids;
  }

  fs::path dir_;
};

TEST_F(HelpViewer, NamesReachTheViewerAsOneArgumentWithoutAShell) {
  const std::string name = (dir_ / "a b;touch pwned;$(touch pwned2)'\".chm").string();
  const auto opened = ShellExecuteA(nullptr, "open", name.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  EXPECT_GT(reinterpret_cast<uintptr_t>(opened), 32u);
  // An 8-bit (GBK) location arrives as the operating system's UTF-8 text.
  HtmlHelpA(nullptr, "\xB0\xEF\xD6\xFA.chm::/index.htm", HH_DISPLAY_TOC, 0);

  const std::vector<std::string> args = WaitForLines(dir_ / "args", 4);
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(args[0], "1");
  EXPECT_EQ(args[1], name);
  EXPECT_EQ(args[2], "1");
  EXPECT_EQ(args[3], "帮助.chm::/index.htm");
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists("pwned2"));
}

TEST_F(HelpViewer, CloseAllEndsEveryViewerStartedAndWhatItStarted) {
  ShellExecuteA(nullptr, nullptr, "one.chm", nullptr, nullptr, SW_SHOWNORMAL);
  HtmlHelpA(nullptr, "two.chm::/t.htm", HH_DISPLAY_TOC, 0);
  const std::vector<pid_t> pids = StartedPids(2);
  ASSERT_EQ(pids.size(), 4u);
  for (pid_t pid : pids) EXPECT_TRUE(Running(pid)) << pid;

  EXPECT_EQ(HtmlHelpA(nullptr, nullptr, HH_CLOSE_ALL, 0), nullptr);
  for (pid_t pid : pids) EXPECT_FALSE(Running(pid)) << pid;
}

TEST_F(HelpViewer, CloseAllEndsAViewerThatIgnoresTheRequestToEnd) {
  setenv("IGNORE_TERM", "1", 1);
  HtmlHelpA(nullptr, "x.chm::/t.htm", HH_DISPLAY_TOC, 0);
  const std::vector<pid_t> pids = StartedPids(1);
  ASSERT_EQ(pids.size(), 2u);
  HtmlHelpA(nullptr, nullptr, HH_CLOSE_ALL, 0);
  for (pid_t pid : pids) EXPECT_FALSE(Running(pid)) << pid;
}

TEST_F(HelpViewer, OtherActionsAndMissingViewersAreReported) {
  EXPECT_EQ(ShellExecuteA(nullptr, "print", "x.chm", nullptr, nullptr, SW_SHOWNORMAL),
            reinterpret_cast<HINSTANCE>(SE_ERR_NOASSOC));
  setenv("ORLEKIN_HELP_VIEWER", (dir_ / "no-such-viewer").c_str(), 1);
  EXPECT_EQ(ShellExecuteA(nullptr, "open", "x.chm", nullptr, nullptr, SW_SHOWNORMAL),
            reinterpret_cast<HINSTANCE>(SE_ERR_NOASSOC));
  setenv("ORLEKIN_HELP_VIEWER", " ", 1);
  EXPECT_EQ(ShellExecuteA(nullptr, "open", "x.chm", nullptr, nullptr, SW_SHOWNORMAL),
            reinterpret_cast<HINSTANCE>(SE_ERR_NOASSOC));
  EXPECT_FALSE(fs::exists(dir_ / "args"));
}

}  // namespace
