#include "orlekin/Files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>

#include "tests/support/SpecialFiles.h"
#include "tests/support/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using orlekin::ReadWholeFile;
using orlekin::ReplaceFileAtomically;
using orlekin::test::ReadFile;
using orlekin::test::WriteFile;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("files-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The names in a directory, to see that no temporary file stayed behind.
  static std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
    return names;
  }

  static std::string FailureOf(const std::function<void()>& call) {
    try {
      call();
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "";
  }

  fs::path dir_;
};

TEST_F(FilesTest, WhatIsNotARegularFileIsRefusedAtOnce) {
  for (const auto& special : orlekin::test::MakeSpecialFiles(dir_)) {
    const std::string read = FailureOf([&] { ReadWholeFile(special.path); });
    EXPECT_NE(read.find("not a regular file"), std::string::npos) << special.what << ": " << read;
    EXPECT_NE(read.find(special.path), std::string::npos) << special.what;
  }
  // Replacing one would turn it into a plain file (a device, for root).
  for (const auto& special : orlekin::test::MakeSpecialFiles(dir_)) {
    if (special.path == "/dev/zero") continue;
    const fs::file_status before = fs::symlink_status(special.path);
    EXPECT_NE(FailureOf([&] { ReplaceFileAtomically(special.path, "x"); }), "") << special.what;
    EXPECT_EQ(fs::symlink_status(special.path).type(), before.type()) << special.what;
  }
  EXPECT_EQ(ReadWholeFile((dir_ / "missing").string()), std::nullopt);
  EXPECT_EQ(orlekin::OpenRegularFile((dir_ / "missing" / "below").string()), -1);
}

TEST_F(FilesTest, ReplacingThroughLinksReplacesTheTargetAndKeepsTheLinks) {
  fs::create_directories(dir_ / "real");
  WriteFile(dir_ / "real" / "file", "old");
  fs::create_directory_symlink(dir_ / "real", dir_ / "dirlink");
  fs::create_symlink(dir_ / "real" / "file", dir_ / "link");
  fs::create_symlink("link", dir_ / "chain");  // relative, and a link to a link
  for (const char* name : {"link", "chain", "dirlink/file"}) {
    ReplaceFileAtomically((dir_ / name).string(), name);
    EXPECT_EQ(ReadFile(dir_ / "real" / "file"), name);
    EXPECT_TRUE(fs::is_symlink(dir_ / "link")) << name;
    EXPECT_TRUE(fs::is_symlink(dir_ / "chain")) << name;
    EXPECT_TRUE(fs::is_symlink(dir_ / "dirlink")) << name;
  }
  EXPECT_EQ(Names(dir_ / "real"), std::set<std::string>{"file"});
  EXPECT_EQ(Names(dir_), (std::set<std::string>{"chain", "dirlink", "link", "real"}));
}

TEST_F(FilesTest, DanglingLinksAndLoopsFailClearly) {
  fs::create_symlink(dir_ / "nowhere", dir_ / "dangling");
  fs::create_symlink(dir_ / "loop-b", dir_ / "loop-a");
  fs::create_symlink(dir_ / "loop-a", dir_ / "loop-b");
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {{"dangling", "the link points to no file"},
               {"loop-a", std::strerror(ELOOP)}};
  for (const auto& c : cases) {
    const std::string failure =
        FailureOf([&] { ReplaceFileAtomically((dir_ / c.name).string(), "x"); });
    EXPECT_NE(failure.find(c.reason), std::string::npos) << c.name << ": " << failure;
    EXPECT_NE(failure.find(c.name), std::string::npos) << failure;
  }
  EXPECT_EQ(Names(dir_), (std::set<std::string>{"dangling", "loop-a", "loop-b"}));
}

TEST_F(FilesTest, TheReplacedFileKeepsItsMode) {
  for (fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0755)}) {
    const fs::path file = dir_ / "file";
    WriteFile(file, "old");
    fs::permissions(file, mode);
    ReplaceFileAtomically(file.string(), "new");
    EXPECT_EQ(fs::status(file).permissions(), mode);
    EXPECT_EQ(ReadFile(file), "new");
  }
}

TEST_F(FilesTest, AFailedWriteLeavesTheTargetAndNoTemporaryFile) {
  const fs::path file = dir_ / "file";
  WriteFile(file, "old");
  // A file-size limit makes the write of the temporary file fail halfway.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{10, 10};
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::string failure =
        FailureOf([&] { ReplaceFileAtomically(file.string(), std::string(100, 'n')); });
    _exit(failure.find("cannot write") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write did not fail";
  EXPECT_EQ(ReadFile(file), "old");
  EXPECT_EQ(Names(dir_), std::set<std::string>{"file"});
}

}  // namespace

TEST_F(FilesTest, AFileIsWhatIsThereAndNotADirectory) {
  WriteFile(dir_ / "file", "x");
  fs::create_symlink(dir_ / "file", dir_ / "link");
  fs::create_symlink(dir_ / "missing", dir_ / "dangling");
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  const struct {
    const char* name;
    bool file;
  } cases[] = {{"file", true}, {"link", true}, {"fifo", true}, {".", false},
               {"missing", false}, {"dangling", false}};
  for (const auto& c : cases)
    EXPECT_EQ(orlekin::FileExists((dir_ / c.name).string()), c.file) << c.name;
}

TEST_F(FilesTest, OneFileIsKnownUnderEverySpellingAndOnlyItself) {
  const fs::path file = dir_ / "file", other = dir_ / "other";
  WriteFile(file, "x");
  WriteFile(other, "x");
  fs::create_directory(dir_ / "sub");
  fs::create_symlink(file, dir_ / "link");
  fs::create_hard_link(file, dir_ / "hard");
  const struct {
    fs::path a, b;
    bool same;
  } cases[] = {
      {file, file, true},
      {file, dir_ / "sub" / ".." / "file", true},
      {file, dir_ / "link", true},
      {file, dir_ / "hard", true},
      {file, other, false},  // same content, another file
      {file, dir_ / "missing", false},
      {dir_ / "missing", dir_ / "missing", false},  // nothing is there to be the same
  };
  for (const auto& c : cases)
    EXPECT_EQ(orlekin::SameExistingFile(c.a.string(), c.b.string()), c.same) << c.a << " " << c.b;
}
