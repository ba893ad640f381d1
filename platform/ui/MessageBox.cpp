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

extern "C" int WINAPI MessageBoxA(HWND, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  try {
    orlekin::MessageBoxRequest box;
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
