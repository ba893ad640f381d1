// The library's message boxes, shown through MessageBoxA.
#pragma once

#include <stdexcept>
#include <string>

#include "orlekin/UiBackend.h"
#include "orlekin/WindowApi.h"

namespace orlekin {

// Shows the box and returns the ID* of the answer; a box that cannot be shown is a failure.
inline int ShowMessageBox(const std::string& text, const std::string& caption, UINT style) {
  const int answer = MessageBoxA(nullptr, text.c_str(), caption.c_str(), style);
  if (answer == 0) {
    throw std::runtime_error("the message box could not be shown: " + LastMessageBoxFailure());
  }
  return answer;
}

}  // namespace orlekin
