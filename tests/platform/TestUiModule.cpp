// liborlekinrt-testui.so: a UI module of the tests' own, to show that ORLEKIN_UI=testui reaches
// a module by its name alone. Its boxes answer with their first button, which the headless
// backend never answers for a Yes/No box.
#include <string>

#include "orlekin/UiBackend.h"
#include "orlekin/WindowApi.h"

namespace {

class FirstButtonUi final : public orlekin::UiBackend {
 public:
  int ShowMessageBox(const orlekin::MessageBoxRequest& box) override {
    return orlekin::LayoutOfMessageBox(box.style).buttons.front();
  }
  void ProcessPendingEvents() override {}
  void RunPopup(orlekin::PopupModel& popup) override { popup.KeyDown(VK_ESCAPE); }
  unsigned StartTimer(unsigned, std::function<void()>) override { return 1; }
  void StopTimer(unsigned) override {}
  int TextWidth(const std::string&) override { return 0; }
  orlekin::ScreenSize Screen() override { return {1, 1}; }
};

}  // namespace

extern "C" orlekin::UiBackend* OrlekinUiBackend(std::string*) {
  static FirstButtonUi backend;
  return &backend;
}
