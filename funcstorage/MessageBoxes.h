// The library's message boxes, shown through MessageBoxA.
#pragma once

#include <stdexcept>
#include <string>

#include "orlekin/UiBackend.h"
#include "orlekin/WindowApi.h"

namespace orlekin {

// The application's topmost windows are non-topmost for the life of the object, so that none
// of them covers a box; restored on every way out, a failing box included.
class TopMostsSuspended {
 public:
  TopMostsSuspended() { NormalizeTopMosts(); }
  ~TopMostsSuspended() { RestoreTopMosts(); }
  TopMostsSuspended(const TopMostsSuspended&) = delete;
  TopMostsSuspended& operator=(const TopMostsSuspended&) = delete;
};

// Shows the box, owned by the application's active window, and returns the ID* of the answer;
// a box that cannot be shown is a failure.
inline int ShowMessageBox(const std::string& text, const std::string& caption, UINT style) {
  TopMostsSuspended suspended;
  const int answer = MessageBoxA(GetActiveWindow(), text.c_str(), caption.c_str(), style);
  if (answer == 0) {
    throw std::runtime_error("the message box could not be shown: " + LastMessageBoxFailure());
  }
  return answer;
}

}  // namespace orlekin
