// Requests to the frame window: each one WM_COPYDATA message with a request code and 8-bit
// text, sent synchronously to the window named by FrameHWND. A frame that is not there (0, or
// gone) simply receives nothing.
#include <string>

#include "automation/Boundary.h"
#include "funcstorage/MessageBoxes.h"
#include "funcstorage/UFuncStorage.h"
#include "orlekin/UiBackend.h"
#include "orlekin/WindowApi.h"
#include "shared/UGVariable.h"

namespace orlekin {
namespace {

enum FrameRequest : ULONG_PTR {
  kStateHint = 0,
  kCreateMenu = 1,
  kOpenModule = 2,
  kCloseModule = 3,
  kShowWait = 4,
  kTitleHint = 5,
  kShowHint = 6,
};

// cbData counts the terminating NUL, which std::string keeps after its bytes.
void SendFrameRequest(FrameRequest code, std::string text) {
  COPYDATASTRUCT data{code, static_cast<DWORD>(text.size() + 1), text.data()};
  const HWND frame = reinterpret_cast<HWND>(static_cast<intptr_t>(SharedState().FrameHWND));
  SendMessageA(frame, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}

}  // namespace

HRESULT TFuncStorage::StateHint(BSTR HintMsg) {
  return Boundary([&] { SendFrameRequest(kStateHint, Ansi(HintMsg)); });
}

HRESULT TFuncStorage::CreateMenu() {
  return Boundary([&] { SendFrameRequest(kCreateMenu, "CreateMenu"); });
}

HRESULT TFuncStorage::OpenModule(BSTR RightCode, BSTR Param) {
  return Boundary([&] { SendFrameRequest(kOpenModule, Ansi(RightCode) + "||" + Ansi(Param)); });
}

HRESULT TFuncStorage::CloseModule() {
  return Boundary([&] {
    ShowMessageBox("me", ApplicationTitle(), MB_OK | MB_APPLMODAL);
    SendFrameRequest(kCloseModule, "CloseMeModule");
  });
}

// -1 and -2 only let the UI catch up (painting, input) without a request to the frame.
HRESULT TFuncStorage::ShowWait(LONG IsShow, BSTR StrMes) {
  return Boundary([&] {
    CurrentUi().ProcessPendingEvents();
    if (IsShow == -1 || IsShow == -2) return;
    SendFrameRequest(kShowWait, std::to_string(IsShow) + Ansi(StrMes));
  });
}

HRESULT TFuncStorage::TitleHint(BSTR HintMsg) {
  return Boundary([&] { SendFrameRequest(kTitleHint, Ansi(HintMsg)); });
}

HRESULT TFuncStorage::ShowHint(BSTR Str) {
  return Boundary([&] { SendFrameRequest(kShowHint, Ansi(Str)); });
}

}  // namespace orlekin
