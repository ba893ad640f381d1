// The frame window of `orlekin run --frame`: a host window whose handle the script sees as
// $FRAME, printing every copy-data message it receives.
#pragma once

#include "orlekin/WindowApi.h"
#include "tools/orlekin/ScriptRunner.h"

namespace orlekin::host {

class FrameWindow {
 public:
  // Creates the window, keeps its handle as $FRAME (a 32-bit integer, as FrameHWND holds it)
  // and prints "FRAME code=<dwData> cb=<cbData> text=<text>" through `runner` for each
  // WM_COPYDATA, while the sender waits.
  explicit FrameWindow(ScriptRunner& runner);
  ~FrameWindow();
  FrameWindow(const FrameWindow&) = delete;
  FrameWindow& operator=(const FrameWindow&) = delete;

 private:
  static LRESULT WINAPI Procedure(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

  HWND window_ = nullptr;
};

}  // namespace orlekin::host
