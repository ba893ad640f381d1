#include "database/OperationLog.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "funcstorage/LogWriter.h"
#include "orlekin/TextApi.h"
#include "shared/UGVariable.h"
#include "tests/support/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using orlekin::ToAnsi;

class OperationLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = fs::path(::testing::TempDir()) / ("operation-log-" + std::to_string(getpid()));
    fs::remove_all(host_);
    fs::create_directories(host_);
    setenv("ORLEKIN_HOST_DIR", host_.c_str(), 1);
    setenv("ORLEKIN_CODEPAGE", "936", 1);
    orlekin::InitSharedState();
  }
  void TearDown() override {
    orlekin::ReleaseSharedState();
    fs::remove_all(host_);
  }
  // Today's file; the test does not run across midnight.
  fs::path Today() const {
    char day[16];
    std::time_t now = std::time(nullptr);
    std::strftime(day, sizeof day, "%Y%m%d", std::localtime(&now));
    return host_ / "Log" / (std::string(day) + ".log");
  }
  fs::path host_;
};

TEST_F(OperationLogTest, LineKinds) {
  std::tm tm{};
  tm.tm_year = 2024 - 1900;
  tm.tm_mon = 1;
  tm.tm_mday = 29;
  tm.tm_hour = 7;
  tm.tm_min = 5;
  tm.tm_sec = 9;
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  EXPECT_EQ(orlekin::ConnectLine(t), u"2024-02-29 07:05:09|| 连接系统 ");
  EXPECT_EQ(orlekin::FailureLine(t, u"2", u"select 1\nfrom x"),
            u"2024-02-29 07:05:09||001||用户甲连接2 失败操作 || select 1\nfrom x");
  orlekin::SharedState().UserName = u"%s%n";
  EXPECT_EQ(orlekin::FailureLine(t, u"", u"%d"),
            u"2024-02-29 07:05:09||001||%s%n连接 失败操作 || %d");
}

TEST_F(OperationLogTest, CreatesTheDirectoryAndAppendsInTheCodePage) {
  orlekin::WriteOperationLog(u"第一行");
  orlekin::WriteOperationLog(u"second");
  EXPECT_EQ(orlekin::test::ReadFile(Today()), ToAnsi(u"第一行") + "\r\nsecond\r\n");
}

TEST_F(OperationLogTest, UnwritableLocationFails) {
  orlekin::test::WriteFile(host_ / "Log", "a file where the directory belongs");
  EXPECT_THROW(orlekin::WriteOperationLog(u"x"), std::runtime_error);
  fs::remove(host_ / "Log");
  fs::remove_all(host_);
  EXPECT_THROW(orlekin::WriteOperationLog(u"x"), std::runtime_error);
}

// A writer killed in the middle of a rewrite leaves the day's file whole: the old lines and
// complete new ones, never a cut line.
TEST_F(OperationLogTest, KilledWriterLeavesAWholeFile) {
  fs::create_directories(host_ / "Log");
  const std::string oldLine(1000, 'o');
  std::string old;
  while (old.size() < orlekin::kLogRestartSize - 20000) old += oldLine + "\r\n";
  orlekin::test::WriteFile(Today(), old);
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeFds[0]);
    for (;;) {
      orlekin::WriteOperationLog(u"new line");
      if (write(pipeFds[1], "x", 1) != 1) _exit(1);
    }
  }
  close(pipeFds[1]);
  char buffer[8];
  size_t seen = 0;
  while (seen < sizeof buffer) {
    ssize_t n = read(pipeFds[0], buffer, sizeof buffer - seen);
    ASSERT_GT(n, 0);
    seen += static_cast<size_t>(n);
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(pipeFds[0]);

  const std::string text = orlekin::test::ReadFile(Today());
  ASSERT_EQ(text.compare(0, old.size(), old), 0);
  std::string rest = text.substr(old.size());
  size_t lines = 0;
  for (size_t at = 0; at < rest.size(); at += 10, ++lines)
    ASSERT_EQ(rest.substr(at, 10), "new line\r\n") << "at byte " << old.size() + at;
  EXPECT_GE(lines, sizeof buffer);
}

}  // namespace
