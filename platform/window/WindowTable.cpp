#include <cstddef>
#include <unordered_map>

#include "orlekin/WindowApi.h"

static_assert(sizeof(COPYDATASTRUCT) == 24 && offsetof(COPYDATASTRUCT, cbData) == 8 &&
                  offsetof(COPYDATASTRUCT, lpData) == 16,
              "COPYDATASTRUCT must have the 64-bit Windows layout");

namespace {

struct HostWindow {
  WNDPROC proc = nullptr;
  POINT origin{0, 0};  // of the client area on the screen
};

struct WindowTable {
  std::unordered_map<uintptr_t, HostWindow> windows;
  uintptr_t focus = 0;
  POINT caret{0, 0};
  // Handles count up and are never reused, so a stale FrameHWND reaches no newer window. The
  // first one is far from the small numbers that callers and tests write by hand.
  uintptr_t nextHandle = 0x10000;
};

WindowTable& Table() {
  static WindowTable table;
  return table;
}

uintptr_t Key(HWND hWnd) { return reinterpret_cast<uintptr_t>(hWnd); }

HostWindow* WindowOf(HWND hWnd) {
  auto it = Table().windows.find(Key(hWnd));
  return it == Table().windows.end() ? nullptr : &it->second;
}

WNDPROC ProcOf(HWND hWnd) {
  HostWindow* window = WindowOf(hWnd);
  return window ? window->proc : nullptr;
}

}  // namespace

extern "C" {

HWND CreateHostWindow(WNDPROC proc) {
  if (!proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const uintptr_t handle = Table().nextHandle++;
  Table().windows.emplace(handle, HostWindow{proc});
  return reinterpret_cast<HWND>(handle);
}

BOOL WINAPI IsWindow(HWND hWnd) { return ProcOf(hWnd) != nullptr; }

BOOL WINAPI DestroyWindow(HWND hWnd) {
  if (Table().windows.erase(Key(hWnd)) == 0) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (Table().focus == Key(hWnd)) Table().focus = 0;
  return TRUE;
}

// The procedure is looked up before the call and not held afterwards: it may create or
// destroy windows, its own included, while it runs.
LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = ProcOf(hWnd);
  if (!proc) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return proc(hWnd, Msg, wParam, lParam);
}

HWND WINAPI GetFocus(void) { return reinterpret_cast<HWND>(Table().focus); }

HWND WINAPI SetFocus(HWND hWnd) {
  if (hWnd && !IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HWND previous = GetFocus();
  Table().focus = Key(hWnd);
  return previous;
}

BOOL WINAPI SetCaretPos(int X, int Y) {
  Table().caret = POINT{X, Y};
  return TRUE;
}

BOOL WINAPI GetCaretPos(LPPOINT lpPoint) {
  if (!lpPoint) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpPoint = Table().caret;
  return TRUE;
}

BOOL SetHostWindowOrigin(HWND hWnd, int x, int y) {
  HostWindow* window = WindowOf(hWnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  window->origin = POINT{x, y};
  return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
  HostWindow* window = WindowOf(hWnd);
  if (!window || !lpPoint) {
    SetLastError(window ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  lpPoint->x += window->origin.x;
  lpPoint->y += window->origin.y;
  return TRUE;
}

}  // extern "C"
