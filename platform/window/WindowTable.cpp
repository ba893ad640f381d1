#include <cstddef>
#include <map>
#include <vector>

#include "orlekin/WindowApi.h"

static_assert(sizeof(COPYDATASTRUCT) == 24 && offsetof(COPYDATASTRUCT, cbData) == 8 &&
                  offsetof(COPYDATASTRUCT, lpData) == 16,
              "COPYDATASTRUCT must have the 64-bit Windows layout");

namespace {

struct WindowRecord {
  WNDPROC proc;
  bool topmost = false;
  HWND owner = nullptr;
  ULONG_PTR native = 0;
  POINT origin{0, 0};  // of the client area on the screen
};

struct WindowTable {
  // Ordered by handle, which is the order of creation.
  std::map<uintptr_t, WindowRecord> windows;
  HWND active = nullptr;
  HWND focus = nullptr;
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

WindowRecord* Find(HWND hWnd) {
  auto it = Table().windows.find(Key(hWnd));
  return it == Table().windows.end() ? nullptr : &it->second;
}

// The window, or null with the last error set.
WindowRecord* Known(HWND hWnd) {
  WindowRecord* window = Find(hWnd);
  if (!window) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return window;
}

bool Owns(HWND owner, HWND window) {
  for (WindowRecord* w = Find(window); w && w->owner; w = Find(w->owner)) {
    if (w->owner == owner) return true;
  }
  return false;
}

}  // namespace

extern "C" {

HWND CreateHostWindow(WNDPROC proc) {
  if (!proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const uintptr_t handle = Table().nextHandle++;
  Table().windows.emplace(handle, WindowRecord{proc});
  return reinterpret_cast<HWND>(handle);
}

BOOL WINAPI IsWindow(HWND hWnd) { return Find(hWnd) != nullptr; }

BOOL WINAPI DestroyWindow(HWND hWnd) {
  if (!Known(hWnd)) return FALSE;
  std::vector<uintptr_t> doomed;
  for (const auto& [handle, window] : Table().windows) {
    if (handle == Key(hWnd) || Owns(hWnd, reinterpret_cast<HWND>(handle))) doomed.push_back(handle);
  }
  for (uintptr_t handle : doomed) {
    Table().windows.erase(handle);
    if (Key(Table().active) == handle) Table().active = nullptr;
    if (Key(Table().focus) == handle) Table().focus = nullptr;
  }
  return TRUE;
}

// The procedure is looked up before the call and not held afterwards: it may create or
// destroy windows, its own included, while it runs.
LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  const WindowRecord* window = Known(hWnd);
  if (!window) return 0;
  return window->proc(hWnd, Msg, wParam, lParam);
}

BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int, int, int, int, UINT uFlags) {
  WindowRecord* window = Known(hWnd);
  if (!window) return FALSE;
  if (uFlags & SWP_NOZORDER) return TRUE;
  if (hWndInsertAfter == HWND_TOPMOST) {
    window->topmost = true;
  } else if (hWndInsertAfter == HWND_NOTOPMOST || hWndInsertAfter == HWND_BOTTOM) {
    window->topmost = false;
  } else if (hWndInsertAfter != HWND_TOP) {
    const WindowRecord* after = Known(hWndInsertAfter);
    if (!after) return FALSE;
    window->topmost = after->topmost;
  }
  return TRUE;
}

LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex) {
  const WindowRecord* window = Known(hWnd);
  if (!window) return 0;
  if (nIndex != GWL_EXSTYLE) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return window->topmost ? WS_EX_TOPMOST : 0;
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  WindowRecord* window = Known(hWnd);
  if (!window) return 0;
  if (nIndex != GWLP_HWNDPARENT) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  const HWND owner = reinterpret_cast<HWND>(dwNewLong);
  if (owner && !Known(owner)) return 0;
  if (owner == hWnd || Owns(hWnd, owner)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const HWND previous = window->owner;
  window->owner = owner;
  return reinterpret_cast<LONG_PTR>(previous);
}

HWND WINAPI GetWindow(HWND hWnd, UINT uCmd) {
  const WindowRecord* window = Known(hWnd);
  if (!window) return nullptr;
  if (uCmd != GW_OWNER) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return window->owner;
}

HWND WINAPI GetActiveWindow(void) { return Table().active; }

HWND WINAPI SetActiveWindow(HWND hWnd) {
  if (!Known(hWnd)) return nullptr;
  const HWND previous = Table().active;
  Table().active = hWnd;
  return previous;
}

BOOL WINAPI EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam) {
  std::vector<uintptr_t> handles;
  for (const auto& entry : Table().windows) handles.push_back(entry.first);
  for (uintptr_t handle : handles) {
    const HWND hWnd = reinterpret_cast<HWND>(handle);
    if (Find(hWnd) && !lpEnumFunc(hWnd, lParam)) break;
  }
  return TRUE;
}

BOOL SetHostWindowNative(HWND hWnd, ULONG_PTR nativeWindow) {
  WindowRecord* window = Known(hWnd);
  if (!window) return FALSE;
  window->native = nativeWindow;
  return TRUE;
}

ULONG_PTR GetHostWindowNative(HWND hWnd) {
  const WindowRecord* window = Find(hWnd);
  return window ? window->native : 0;
}

HWND WINAPI GetFocus(void) { return Table().focus; }

HWND WINAPI SetFocus(HWND hWnd) {
  if (hWnd && !Known(hWnd)) return nullptr;
  const HWND previous = Table().focus;
  Table().focus = hWnd;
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
  WindowRecord* window = Known(hWnd);
  if (!window) return FALSE;
  window->origin = POINT{x, y};
  return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
  WindowRecord* window = Known(hWnd);
  if (!window) return FALSE;
  if (!lpPoint) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  lpPoint->x += window->origin.x;
  lpPoint->y += window->origin.y;
  return TRUE;
}

}  // extern "C"
