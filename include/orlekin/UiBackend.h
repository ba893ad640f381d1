// The UI backend: everything the library shows on the screen goes through one of its
// implementations. The headless one (records what would be shown and answers from a queue; the
// default without a display and in tests) is built into the runtime, and on Windows so are the
// system's windows; every other backend is a module beside the runtime, chosen by name (FLTK's,
// real windows on an X display, is the default when a display opens). MessageBoxA
// (orlekin/WindowApi.h) is the Windows-named way in for message boxes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "orlekin/WinTypes.h"

namespace orlekin {

// One message box as the caller asked for it. Caption and text are 8-bit ANSI text.
struct MessageBoxRequest {
  std::string caption;
  std::string text;
  UINT style = 0;
  HWND owner = nullptr;  // a window of the window table (orlekin/WindowApi.h), or none
};

enum class BoxIcon { NoIcon, Error, Question, Warning, Information };

// What a style value puts on the screen and which keys answer, shared by every backend so that
// a headless run answers exactly as a person could.
struct MessageBoxLayout {
  std::vector<int> buttons;  // ID* values in display order
  int defaultButton = 0;     // answered by Enter
  int escapeAnswer = 0;      // answered by Escape or by closing the window; 0: neither works
  BoxIcon icon = BoxIcon::NoIcon;
  bool systemModal = false;  // stays above every window, not only the application's
};

// Layout of an MB_* style value; an MB_DEFBUTTONn beyond the last button selects the first.
// Throws std::runtime_error for a button set that does not exist (7 to 15).
ORLRT_API MessageBoxLayout LayoutOfMessageBox(UINT style);

// The code search popup as a view sees it: what to draw and where input goes. The model keeps
// every rule; a view only draws Face() and forwards events. Texts are 8-bit ANSI text.
struct PopupFace {
  int left = 0, top = 0, width = 0, height = 0;  // the window on the screen
  std::string code;
  std::string codeType;
  std::string matchMode;
  std::string tooltip;
  int listWidth = 0;
  std::vector<int> columnWidths;                // column 0 holds the row numbers
  std::vector<std::vector<std::string>> cells;  // [row][column]; row 0 holds the titles
  int selectedRow = 1;
};

class PopupModel {
 public:
  virtual const PopupFace& Face() const = 0;
  virtual bool Closed() const = 0;
  // A key-down in the list, as a virtual-key code (VK_* of orlekin/WindowApi.h; the main digits
  // and the letters are their ASCII codes).
  virtual void KeyDown(int virtualKey) = 0;
  // Mouse in list coordinates; `row` is the list row under the pointer, -1 outside the rows.
  virtual void MouseDown(int x, int y, int row) = 0;
  virtual void MouseMove(int x, int y) = 0;
  virtual void MouseUp() = 0;
  virtual void DblClick() = 0;
  // The window system moved the window (a drag outside the list), or the user resized a column.
  virtual void MovedTo(int left, int top) = 0;
  virtual void ColumnResized(int column, int width) = 0;

 protected:
  ~PopupModel() = default;
};

struct ScreenSize {
  int width = 0;
  int height = 0;
};

class UiBackend {
 public:
  virtual ~UiBackend() = default;

  // Shows a modal box on the calling thread and returns the ID* of the button chosen. Throws
  // std::runtime_error when the box cannot be shown.
  virtual int ShowMessageBox(const MessageBoxRequest& box) = 0;

  // Handles the events already waiting for the UI thread (painting, input, timers) and returns
  // without waiting for new ones.
  virtual void ProcessPendingEvents() = 0;

  // Shows the popup modally on the calling thread, forwarding input to it, until it is closed.
  virtual void RunPopup(PopupModel& popup) = 0;
  // Forgets input queued for the next popup, for a popup whose show failed before it ran. Only
  // the headless backend queues input.
  virtual void DropPopupInput() {}

  // A window timer of the UI thread: `tick` runs every `ms` milliseconds until stopped.
  virtual unsigned StartTimer(unsigned ms, std::function<void()> tick) = 0;
  virtual void StopTimer(unsigned id) = 0;

  // Width in pixels of 8-bit text in the popup list's font.
  virtual int TextWidth(const std::string& text) = 0;
  virtual ScreenSize Screen() = 0;
};

// The backend named by the setting ORLEKIN_UI, read on every call: "headless"; another name
// loads the module liborlekinrt-<name>.so from the runtime's folder; empty takes the "fltk"
// module when DISPLAY names an X display that opens, else headless. On Windows the names are
// "headless" and "win32" (also the default). Throws std::runtime_error
// naming the setting for a value that is no name ([a-z0-9_-]+), for a module that does not load
// (with the file and the loader's reason) and for one whose backend cannot show anything here.
ORLRT_API UiBackend& CurrentUi();

// Why the last MessageBoxA of this thread returned 0 (UTF-8), for the caller's error text.
ORLRT_API std::string LastMessageBoxFailure();

// The application's name as its own boxes show it: the host executable's base name without
// extension, 8-bit ANSI text.
ORLRT_API std::string ApplicationTitle();

}  // namespace orlekin

#ifndef _WIN32
// The one entry of a UI module liborlekinrt-<name>.so: the module's backend, made on the first
// call and kept for the process; null, with the reason in `why`, when it cannot show anything
// here (for FLTK's: no X display opens).
extern "C" __attribute__((visibility("default"))) orlekin::UiBackend* OrlekinUiBackend(
    std::string* why);
using OrlekinUiBackendEntry = decltype(&OrlekinUiBackend);
#define ORLEKIN_UI_BACKEND_ENTRY "OrlekinUiBackend"
#endif
