// The frame: a main window with a title, a hint line, a wait indication and a status line, all
// set by the modules through FuncStorage's requests (copy-data messages to FrameHWND).
#pragma once

#include <FL/Fl_Box.H>
#include <FL/Fl_Double_Window.H>

#include <string>

#include "orlekin/WindowApi.h"

namespace frame {

class FrameWindow : public Fl_Double_Window {
 public:
  FrameWindow(int w, int h);
  ~FrameWindow() override;

  // The handle that modules find in FrameHWND.
  HWND Handle() const { return handle_; }
  // Where modules go: the area between the hint line and the status line.
  int ModuleTop() const { return 56; }

 private:
  static LRESULT WINAPI FrameProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void Request(ULONG_PTR code, const std::string& utf8);

  std::string title_;
  Fl_Box* hint_;
  Fl_Box* wait_;
  Fl_Box* status_;
  HWND handle_;
};

}  // namespace frame
