// Support compiled into the test programs that open real windows (see ScreenUser.h).
#include "tests/platform/ScreenUser.h"

#include <unistd.h>

#include <cstdlib>

// Last: its macros (None, Bool, Status) clash with names in other headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace orlekin::test {

// An X server resets itself when its last client disconnects, and refuses connections while it
// does; one connection held until exit keeps the server up for the whole test. The first
// attempt may meet the reset that the previous test program caused, so it is retried briefly.
namespace {
Display* held = nullptr;
}

bool HoldDisplay() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  for (int attempt = 0; !held && attempt < 40; ++attempt) {
    held = XOpenDisplay(nullptr);
    if (!held) usleep(50 * 1000);
  }
  return held != nullptr;
}

unsigned long CreateScreenWindow() {
  if (!HoldDisplay()) return 0;
  const Window window = XCreateSimpleWindow(held, DefaultRootWindow(held), 100, 100, 300, 200, 0, 0,
                                            WhitePixel(held, DefaultScreen(held)));
  XMapRaised(held, window);
  XSync(held, False);
  return window;
}

void DestroyScreenWindow(unsigned long window) {
  XDestroyWindow(held, window);
  XSync(held, False);
}

unsigned long TransientFor(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 0;
  Window owner = 0;
  if (!XGetTransientForHint(display, window, &owner)) owner = 0;
  XCloseDisplay(display);
  return owner;
}

bool StackedAbove(unsigned long upper, unsigned long lower) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  int upperAt = -1, lowerAt = -1;
  // Children come bottom first.
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      if (children[i] == upper) upperAt = static_cast<int>(i);
      if (children[i] == lower) lowerAt = static_cast<int>(i);
    }
    XFree(children);
  }
  XCloseDisplay(display);
  return lowerAt >= 0 && upperAt > lowerAt;
}

}  // namespace orlekin::test

// Fontconfig, under FLTK's text drawing, keeps caches that LeakSanitizer reports as leaks at exit.
// The sanitizer runtime finds this function by its exported name.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
