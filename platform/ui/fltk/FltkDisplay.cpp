#include "platform/ui/fltk/FltkDisplay.h"

#include <FL/x.H>

#include <csetjmp>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace orlekin {
namespace {

Display* display = nullptr;
std::string displayName;
bool lost = false;
XIOErrorHandler hostIoHandler = nullptr;
XErrorHandler hostErrorHandler = nullptr;

// The OnFltkDisplay calls under way on this thread, innermost first.
struct JumpScope {
  std::jmp_buf target;
  JumpScope* outer;
};
thread_local JumpScope* innermost = nullptr;

// Xlib's handlers are the process's. Within the library's calls the loss of its display fails
// the call; any other loss (another connection of the host's, or a host built on FLTK whose own
// loop finds the display gone) goes to the handler that was there before, as without the library.
int OnIoError(Display* d) {
  if (d == display) {
    lost = true;
    if (innermost) std::longjmp(innermost->target, 1);
  }
  return hostIoHandler ? hostIoHandler(d) : 0;
}

// A request that fails (a host window that no longer exists, say) changes nothing here.
int OnError(Display* d, XErrorEvent* e) {
  if (d != display) return hostErrorHandler ? hostErrorHandler(d, e) : 0;
  return 0;
}

void InstallHandlers() {
  hostIoHandler = XSetIOErrorHandler(OnIoError);
  hostErrorHandler = XSetErrorHandler(OnError);
}

}  // namespace

bool OpenFltkDisplay() {
  if (display) return true;
  if (fl_display) {
    // A host built on FLTK has its display open already: the library's windows go there too.
    display = fl_display;
    displayName = DisplayString(display);
    InstallHandlers();
    return true;
  }
  // A display that did not open is tried again only once DISPLAY names another.
  static std::string failedName;
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name || failedName == name) return false;
  Display* opened = XOpenDisplay(name);
  if (!opened) {
    failedName = name;
    return false;
  }
  displayName = name;
  display = opened;
  InstallHandlers();
  OnFltkDisplay([] { fl_open_display(display); });
  return true;
}

bool FltkDisplayLost() { return lost; }

void ThrowFltkDisplayLost() {
  throw std::runtime_error("the connection to the X display \"" + displayName +
                           "\" was lost: no window can be shown");
}

void OnFltkDisplay(const std::function<void()>& work) {
  if (lost) ThrowFltkDisplayLost();
  JumpScope scope{{}, innermost};
  innermost = &scope;
  if (setjmp(scope.target) != 0) {
    innermost = scope.outer;
    ThrowFltkDisplayLost();
  }
  try {
    work();
  } catch (...) {
    innermost = scope.outer;
    throw;
  }
  innermost = scope.outer;
}

}  // namespace orlekin
