#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "orlekin/UiBackend.h"
#include "orlekin/WindowApi.h"

namespace orlekin {
namespace {

bool Offers(const MessageBoxLayout& layout, int id) {
  return std::find(layout.buttons.begin(), layout.buttons.end(), id) != layout.buttons.end();
}

// What an unattended run answers: never the affirmative choice.
int UnattendedAnswer(const MessageBoxLayout& layout) {
  if (Offers(layout, IDNO)) return IDNO;
  if (layout.escapeAnswer != 0) return layout.escapeAnswer;
  return layout.buttons.front();
}

BOOL WINAPI CollectTopMost(HWND hWnd, LPARAM windows) {
  if (GetWindowLongA(hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST)
    reinterpret_cast<std::vector<HWND>*>(windows)->push_back(hWnd);
  return TRUE;
}

}  // namespace

int HeadlessUi::ShowMessageBox(const MessageBoxRequest& box) {
  const MessageBoxLayout layout = LayoutOfMessageBox(box.style);
  shown_.push_back({box, 0, {}});
  EnumWindows(CollectTopMost, reinterpret_cast<LPARAM>(&shown_.back().topmostWhileShown));
  if (observer_) observer_(box);
  int answer = UnattendedAnswer(layout);
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
    if (!Offers(layout, answer)) {
      throw std::runtime_error("the queued answer " + std::to_string(answer) +
                               " is not a button of the message box");
    }
  }
  shown_.back().answer = answer;
  return answer;
}

void HeadlessUi::ProcessPendingEvents() {
  while (!events_.empty()) {
    std::function<void()> event = std::move(events_.front());
    events_.pop_front();
    event();
  }
}

void HeadlessUi::QueueAnswer(int id) { answers_.push_back(id); }

void HeadlessUi::PostEvent(std::function<void()> event) { events_.push_back(std::move(event)); }

void HeadlessUi::SetObserver(BoxObserver observer) { observer_ = std::move(observer); }

void HeadlessUi::Reset() {
  shown_.clear();
  answers_.clear();
  events_.clear();
  observer_ = nullptr;
}

HeadlessUi& HeadlessBackend() {
  static HeadlessUi backend;
  return backend;
}

}  // namespace orlekin
