// The recording help viewer of tests/fixtures/help in place of the desktop's opener: what it
// was started with, and whether the programs it started still run.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace orlekin::test {

class RecordingViewer {
 public:
  RecordingViewer()
      : dir_(std::filesystem::temp_directory_path() /
             ("orlekin-help-" + std::to_string(getpid()))) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    setenv("HELP_DIR", dir_.c_str(), 1);
    const std::string script =
        std::string(std::getenv("ORLEKIN_SOURCE_DIR")) + "/tests/fixtures/help/recording-viewer.sh";
    // Blanks around and between the words of the command are allowed.
    setenv("ORLEKIN_HELP_VIEWER", ("  /bin/sh\t" + script + " ").c_str(), 1);
    unsetenv("IGNORE_TERM");
    unsetenv("EXIT_AT_ONCE");
  }
  // Ends the viewers that still run (those of the shell run on by themselves) and reaps them.
  ~RecordingViewer() {
    for (const std::string& line : ReadLines(dir_ / "pids")) {
      const pid_t viewer = std::stoi(line);
      if (Exists(viewer)) killpg(viewer, SIGKILL);
      waitpid(viewer, nullptr, 0);
    }
    unsetenv("ORLEKIN_HELP_VIEWER");
    unsetenv("IGNORE_TERM");
    unsetenv("EXIT_AT_ONCE");
    std::filesystem::remove_all(dir_);
  }

  const std::filesystem::path& Dir() const { return dir_; }

  // The first `lines` lines that the viewers logged: per viewer its argument count, then its
  // arguments. Waits for them: a viewer runs on by itself.
  std::vector<std::string> Arguments(size_t lines) const {
    return WaitForLines(dir_ / "args", lines);
  }

  // The process ids of the first `viewers` viewers and of the program each started (0 for a
  // viewer that ended at once).
  std::vector<pid_t> Pids(size_t viewers) const {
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

  bool StartedNothing() const { return !std::filesystem::exists(dir_ / "args"); }

  // Present and not a zombie (an orphan may wait for a reaper that never comes).
  static bool Running(pid_t pid) {
    const char state = State(pid);
    return state != 0 && state != 'Z';
  }

  // Ended, but not reaped by its parent.
  static bool Zombie(pid_t pid) { return State(pid) == 'Z'; }

  // There at all, a zombie included.
  static bool Exists(pid_t pid) { return State(pid) != 0; }

  // A process killed outright ends shortly after the signal, not at once.
  static bool EndsSoon(pid_t pid) {
    for (int i = 0; i < 200 && Running(pid); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return !Running(pid);
  }

 private:
  // The state letter of /proc/PID/stat, 0 when there is no such process.
  static char State(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : 0;
  }

  static std::vector<std::string> ReadLines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  static std::vector<std::string> WaitForLines(const std::filesystem::path& file, size_t count) {
    for (int i = 0; i < 1000 && ReadLines(file).size() < count; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ReadLines(file);
  }

  std::filesystem::path dir_;
};

}  // namespace orlekin::test
