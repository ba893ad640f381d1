// The UI backend on Windows ("win32", the default there): message boxes are the system's own,
// pending events are the calling thread's window messages, the popup is the Win32 view and its
// timers are thread timers of the calling thread. ORLEKIN_UI=headless selects the headless
// backend, as on Linux.
#include <windows.h>

#include <map>
#include <stdexcept>
#include <string>

#include "orlekin/UiBackend.h"
#include "platform/ui/PlatformUi.h"
#include "platform/ui/win32/Win32Popup.h"
#include "platform/win/SystemMessage.h"

namespace orlekin {
namespace {

class Win32Ui final : public UiBackend {
 public:
  int ShowMessageBox(const MessageBoxRequest& box) override {
    // MessageBoxA is the runtime's own, which comes here: the system's box under another name.
    const int answer =
        MessageBoxExA(box.owner, box.text.c_str(), box.caption.c_str(), box.style, 0);
    if (answer == 0) throw std::runtime_error(SystemMessage(GetLastError()));
    return answer;
  }
  void ProcessPendingEvents() override {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  // The popup belongs to the application's window, as the message boxes do.
  void RunPopup(PopupModel& popup) override { RunWin32Popup(popup, GetActiveWindow()); }

  unsigned StartTimer(unsigned ms, std::function<void()> tick) override {
    const UINT_PTR id = SetTimer(nullptr, 0, ms, &Win32Ui::Tick);
    if (id == 0) throw std::runtime_error("no window timer: " + SystemMessage(GetLastError()));
    Ticks()[id] = std::move(tick);
    return static_cast<unsigned>(id);
  }

  void StopTimer(unsigned id) override {
    if (Ticks().erase(id) != 0) KillTimer(nullptr, id);
  }

  int TextWidth(const std::string& text) override { return Win32PopupTextWidth(text); }

  ScreenSize Screen() override {
    return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }

 private:
  // Thread timers carry no data of their own: the tick of each is found by its id.
  static std::map<UINT_PTR, std::function<void()>>& Ticks() {
    static std::map<UINT_PTR, std::function<void()>> ticks;
    return ticks;
  }

  // A copy runs, since the tick may stop its own timer.
  static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
    const auto found = Ticks().find(id);
    if (found == Ticks().end()) return;
    const std::function<void()> tick = found->second;
    tick();
  }
};

}  // namespace

UiBackend* NamedUi(const std::string& name, std::string* why) {
  if (name == "win32") return DefaultUi();
  *why = "the UI backends on Windows are headless and win32";
  return nullptr;
}

UiBackend* DefaultUi() {
  static Win32Ui win32;
  return &win32;
}

}  // namespace orlekin
