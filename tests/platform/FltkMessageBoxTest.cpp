// Real FLTK message boxes on an X display, answered by simulated key presses (xdotool).
// Run under Xvfb: xvfb-run -a -s "-screen 0 1024x768x24" ctest -R FltkMessageBox
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "orlekin/UiBackend.h"
#include "orlekin/WindowApi.h"

// Last: its macros (None, Bool, Status) clash with names in the headers above.
#include <X11/Xlib.h>

namespace {

bool DisplayOpens() {
  Display* display = XOpenDisplay(nullptr);
  if (display) XCloseDisplay(display);
  return display != nullptr;
}

bool XdotoolInstalled() { return std::system("xdotool version >/dev/null 2>&1") == 0; }

// A box that nobody answers would block the test forever: end the run instead.
class Watchdog {
 public:
  explicit Watchdog(const char* what)
      : thread_([this, what] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!done_cv_.wait_for(lock, std::chrono::seconds(30), [this] { return done_; })) {
            std::fprintf(stderr, "no answer to the message box: %s\n", what);
            std::_Exit(1);
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_one();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::thread thread_;
};

// Output of a command run through the shell (fixed texts only).
std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

// Plays the user on another thread while the box runs its loop on this one: waits for the box
// to show, notes its title, focuses it and presses the keys. Without a window manager the keys
// go to the focused window; they are sent by a second xdotool, because one that named the
// window would also send the key release to a window that the key press has already closed.
class User {
 public:
  explicit User(const std::string& keys)
      : thread_([this, keys] {
          title_ = Capture(
              "xdotool search --sync --onlyvisible --class '^OrlekinMessageBox$' "
              "getwindowname %1 windowfocus --sync %1");
          keysSent_ = std::system(("xdotool key --delay 50 " + keys).c_str()) == 0;
        }) {}
  void Join() { thread_.join(); }
  std::string Title() const { return title_; }
  bool KeysSent() const { return keysSent_; }

 private:
  std::string title_;
  bool keysSent_ = false;
  std::thread thread_;
};

struct BoxCase {
  const char* what;
  UINT style;
  const char* caption;      // 8-bit (GBK)
  const char* captionUtf8;  // as the window manager sees it
  const char* keys;
  int answer;
};

TEST(FltkMessageBox, EachBoxOfTheDialogsIsAnsweredByKey) {
  if (!DisplayOpens()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  if (!XdotoolInstalled()) GTEST_SKIP() << "needs xdotool to press keys";
  setenv("ORLEKIN_UI", "fltk", 1);

  const BoxCase cases[] = {
      {"warning, Enter", 0x1030, "\xBE\xAF\xB8\xE6", "警告", "Return", IDOK},
      {"question, y", 0x1024, "\xC8\xB7\xC8\xCF", "确认", "y", IDYES},
      {"question, n", 0x1024, "\xC8\xB7\xC8\xCF", "确认", "n", IDNO},
      {"question, Escape has no effect, then Enter", 0x1024, "\xC8\xB7\xC8\xCF", "确认",
       "Escape Return", IDYES},
      {"question, Tab to No, space", 0x1024, "\xC8\xB7\xC8\xCF", "确认", "Tab space", IDNO},
      {"information, Escape", 0x1040, "\xCC\xE1\xCA\xBE", "提示", "Escape", IDOK},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.what);
    User user(c.keys);
    int answer = 0;
    {
      Watchdog watchdog(c.what);
      answer = MessageBoxA(nullptr, "\xC4\xFA\xC8\xB7\xB6\xA8\xD2\xAA\xBC\xCC\xD0\xF8\xC2\xF0?",
                           c.caption, c.style);
    }
    user.Join();
    EXPECT_EQ(user.Title(), std::string(c.captionUtf8) + "\n");
    EXPECT_TRUE(user.KeysSent());
    EXPECT_EQ(answer, c.answer);
  }
  unsetenv("ORLEKIN_UI");
}

}  // namespace
