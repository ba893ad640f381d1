#include "examples/frame/FrameWindow.h"

#include <FL/Fl.H>

#include <cstdlib>

#include "orlekin/TextApi.h"

namespace frame {
namespace {

enum FrameRequest : ULONG_PTR {
  kStateHint = 0,
  kShowWait = 4,
  kTitleHint = 5,
  kShowHint = 6,
};

// The one frame of the process, for the window procedure.
FrameWindow* theFrame = nullptr;

}  // namespace

FrameWindow::FrameWindow(int w, int h) : Fl_Double_Window(w, h, "Orlekin 样例框架") {
  hint_ = new Fl_Box(8, 8, w - 16, 40, "在模块的编码栏输入字母，即可按拼音码查找物品。");
  hint_->box(FL_BORDER_BOX);
  hint_->color(fl_rgb_color(255, 250, 220));
  hint_->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
  wait_ = new Fl_Box(w - 180, h - 24, 172, 20);
  wait_->labelcolor(FL_RED);
  wait_->align(FL_ALIGN_RIGHT | FL_ALIGN_INSIDE);
  status_ = new Fl_Box(0, h - 26, w, 26, "就绪");
  status_->box(FL_THIN_DOWN_BOX);
  status_->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  end();
  theFrame = this;
  handle_ = CreateHostWindow(&FrameWindow::FrameProc);
  SetActiveWindow(handle_);
}

FrameWindow::~FrameWindow() {
  DestroyWindow(handle_);
  theFrame = nullptr;
}

LRESULT WINAPI FrameWindow::FrameProc(HWND, UINT msg, WPARAM, LPARAM lParam) {
  if (msg != WM_COPYDATA || !theFrame) return 0;
  const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
  // The text is 8-bit ANSI text with its terminating NUL counted.
  std::string ansi(static_cast<const char*>(data->lpData), data->cbData);
  if (!ansi.empty() && ansi.back() == '\0') ansi.pop_back();
  theFrame->Request(data->dwData, orlekin::ToAnsi(orlekin::FromAnsi(ansi), CP_UTF8));
  return 1;
}

void FrameWindow::Request(ULONG_PTR code, const std::string& utf8) {
  switch (code) {
    case kStateHint:
      status_->copy_label(utf8.c_str());
      break;
    case kTitleHint:
      title_ = "Orlekin 样例框架 - " + utf8;
      label(title_.c_str());
      break;
    case kShowHint:
      hint_->copy_label(utf8.c_str());
      break;
    case kShowWait: {
      // "1text" shows the indication with its text, "0" takes it away.
      const bool show = std::atoi(utf8.c_str()) != 0;
      const size_t text = utf8.find_first_not_of("-0123456789");
      wait_->copy_label(show && text != std::string::npos ? utf8.c_str() + text : "");
      break;
    }
    default:
      return;
  }
  redraw();
  Fl::flush();
}

}  // namespace frame
