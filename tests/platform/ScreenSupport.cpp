// Support compiled into the test programs that open real windows (see ScreenUser.h).
#include "tests/platform/ScreenUser.h"

#include <unistd.h>

#include <cstdlib>

// Last: its macros (None, Bool, Status) clash with names in other headers.
#include <X11/Xlib.h>

namespace orlekin::test {

// An X server resets itself when its last client disconnects, and refuses connections while it
// does; one connection held until exit keeps the server up for the whole test. The first
// attempt may meet the reset that the previous test program caused, so it is retried briefly.
bool HoldDisplay() {
  static Display* held = nullptr;
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  for (int attempt = 0; !held && attempt < 40; ++attempt) {
    held = XOpenDisplay(nullptr);
    if (!held) usleep(50 * 1000);
  }
  return held != nullptr;
}

}  // namespace orlekin::test

// Fontconfig, under FLTK's text drawing, keeps caches that LeakSanitizer reports as leaks at exit.
// The sanitizer runtime finds this function by its exported name.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
