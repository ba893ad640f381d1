#include <cstddef>
#include <unordered_map>

#include "orlekin/WindowApi.h"

static_assert(sizeof(COPYDATASTRUCT) == 24 && offsetof(COPYDATASTRUCT, cbData) == 8 &&
                  offsetof(COPYDATASTRUCT, lpData) == 16,
              "COPYDATASTRUCT must have the 64-bit Windows layout");

namespace {

struct WindowTable {
  std::unordered_map<uintptr_t, WNDPROC> procs;
  // Handles count up and are never reused, so a stale FrameHWND reaches no newer window. The
  // first one is far from the small numbers that callers and tests write by hand.
  uintptr_t nextHandle = 0x10000;
};

WindowTable& Table() {
  static WindowTable table;
  return table;
}

uintptr_t Key(HWND hWnd) { return reinterpret_cast<uintptr_t>(hWnd); }

WNDPROC ProcOf(HWND hWnd) {
  auto it = Table().procs.find(Key(hWnd));
  return it == Table().procs.end() ? nullptr : it->second;
}

}  // namespace

extern "C" {

HWND CreateHostWindow(WNDPROC proc) {
  if (!proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const uintptr_t handle = Table().nextHandle++;
  Table().procs.emplace(handle, proc);
  return reinterpret_cast<HWND>(handle);
}

BOOL WINAPI IsWindow(HWND hWnd) { return ProcOf(hWnd) != nullptr; }

BOOL WINAPI DestroyWindow(HWND hWnd) {
  if (Table().procs.erase(Key(hWnd)) == 0) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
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

}  // extern "C"
