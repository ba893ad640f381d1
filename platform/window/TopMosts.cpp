// The application's topmost windows, set aside while a box is shown, as the component library's
// application object does.
#include <vector>

#include "orlekin/WindowApi.h"

namespace {

struct TopMosts {
  int level = 0;  // boxes shown from inside a box's own loop nest
  std::vector<HWND> suspended;
};

TopMosts& State() {
  static TopMosts state;
  return state;
}

BOOL WINAPI CollectTopMost(HWND hWnd, LPARAM) {
  if (GetWindowLongA(hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST) State().suspended.push_back(hWnd);
  return TRUE;
}

constexpr UINT kZOrderOnly = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;

}  // namespace

extern "C" {

void NormalizeTopMosts(void) {
  if (State().level++ != 0) return;
  State().suspended.clear();
  EnumWindows(CollectTopMost, 0);
  for (HWND hWnd : State().suspended) SetWindowPos(hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, kZOrderOnly);
}

void RestoreTopMosts(void) {
  if (State().level == 0 || --State().level != 0) return;
  // Windows destroyed meanwhile are unknown handles now, and their handles are never reused.
  for (auto it = State().suspended.rbegin(); it != State().suspended.rend(); ++it) {
    if (IsWindow(*it)) SetWindowPos(*it, HWND_TOPMOST, 0, 0, 0, 0, kZOrderOnly);
  }
  State().suspended.clear();
}

}  // extern "C"
