// Our own window functions on Windows: host windows are real windows of a class of ours whose
// procedure forwards to the host's; the topmost suspension walks the thread's own windows.
#include <windows.h>

#include <vector>

#include "orlekin/WindowApi.h"

namespace {

constexpr char kHostWindowClass[] = "OrlekinHostWindow";

LRESULT CALLBACK HostWindowProcedure(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
  if (proc && msg == WM_COPYDATA) return proc(hWnd, msg, wParam, lParam);
  return DefWindowProcA(hWnd, msg, wParam, lParam);
}

// The windows made non-topmost by the outermost NormalizeTopMosts, and the depth of nesting.
std::vector<HWND> suspendedTopMosts;
int suspendDepth = 0;

BOOL CALLBACK CollectTopMost(HWND hWnd, LPARAM) {
  if (GetWindowLongA(hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST) suspendedTopMosts.push_back(hWnd);
  return TRUE;
}

}  // namespace

extern "C" {

HWND CreateHostWindow(WNDPROC proc) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA wc{};
  if (!GetClassInfoA(instance, kHostWindowClass, &wc)) {
    wc.lpfnWndProc = HostWindowProcedure;
    wc.hInstance = instance;
    wc.lpszClassName = kHostWindowClass;
    if (!RegisterClassA(&wc)) return nullptr;
  }
  return CreateWindowExA(0, kHostWindowClass, "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                         CW_USEDEFAULT, 200, 100, nullptr, nullptr, instance,
                         reinterpret_cast<LPVOID>(proc));
}

// A host window is its own screen window on Windows.
BOOL SetHostWindowNative(HWND hWnd, ULONG_PTR) {
  if (IsWindow(hWnd)) return TRUE;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return FALSE;
}

ULONG_PTR GetHostWindowNative(HWND hWnd) {
  return IsWindow(hWnd) ? reinterpret_cast<ULONG_PTR>(hWnd) : 0;
}

void NormalizeTopMosts(void) {
  if (suspendDepth++ > 0) return;
  suspendedTopMosts.clear();
  EnumThreadWindows(GetCurrentThreadId(), CollectTopMost, 0);
  for (HWND w : suspendedTopMosts)
    SetWindowPos(w, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void RestoreTopMosts(void) {
  if (suspendDepth == 0 || --suspendDepth > 0) return;
  for (HWND w : suspendedTopMosts)
    if (IsWindow(w))
      SetWindowPos(w, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  suspendedTopMosts.clear();
}

}  // extern "C"
