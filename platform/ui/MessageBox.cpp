#include <exception>
#include <string>

#include "orlekin/UiBackend.h"
#include "orlekin/WindowApi.h"

namespace {
thread_local std::string lastFailure;
}

namespace orlekin {
std::string LastMessageBoxFailure() { return lastFailure; }
}  // namespace orlekin

extern "C" int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  if (hWnd && !IsWindow(hWnd)) {
    lastFailure = "the owner window does not exist";
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  try {
    orlekin::MessageBoxRequest box;
    box.owner = hWnd;
    box.caption = lpCaption ? lpCaption : "Error";
    box.text = lpText ? lpText : "";
    box.style = uType;
    return orlekin::CurrentUi().ShowMessageBox(box);
  } catch (const std::exception& e) {
    lastFailure = e.what();
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
}
