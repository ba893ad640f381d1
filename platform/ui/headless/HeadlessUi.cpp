/*
 * Plays message boxes, popups and timers from queues held in memory: popup inputs, answers and
 * events are added at the back and taken from the front. Time is the number clock_, which moves
 * only in AdvanceClock, so nothing really waits. ProcessPendingEvents runs after each popup input
 * and each timer tick, so posted events see what that input or tick has just changed.
 */
#include "platform/ui/headless/HeadlessUi.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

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
  // Needs a layout with at least one button, since front() of an empty list is undefined.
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
  // Recorded before the observer runs and before a queued answer is checked, so a box that throws
  // below still stands in the list, with answer 0.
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
    // Taken out of the queue before it runs, so an event may post others or call this method
    // itself without running twice.
    std::function<void()> event = std::move(events_.front());
    events_.pop_front();
    event();
  }
}

void HeadlessUi::RunPopup(PopupModel& popup) {
  while (!popup.Closed()) {
    if (popupInputs_.empty()) {
      popup.KeyDown(VK_ESCAPE);
      ProcessPendingEvents();
      // Leaves the loop whatever the model made of Escape, so a popup that stays open cannot hang
      // the run.
      break;
    }
    const PopupInput input = popupInputs_.front();
    popupInputs_.pop_front();
    switch (input.kind) {
      case PopupInput::Kind::Key:
        popup.KeyDown(input.value);
        break;
      case PopupInput::Kind::DoubleClick:
        popup.DblClick();
        break;
      case PopupInput::Kind::Wait:
        // A negative wait counts as 0; the cast alone would turn -1 into over four billion
        // milliseconds.
        AdvanceClock(static_cast<unsigned>(std::max(input.value, 0)));
        break;
    }
    ProcessPendingEvents();
  }
  DropPopupInput();
}

void HeadlessUi::DropPopupInput() { popupInputs_.clear(); }

unsigned HeadlessUi::StartTimer(unsigned ms, std::function<void()> tick) {
  const unsigned id = nextTimer_++;
  timers_.push_back({id, ms, clock_ + ms, std::move(tick)});
  return id;
}

void HeadlessUi::StopTimer(unsigned id) {
  std::erase_if(timers_, [id](const Timer& t) { return t.id == id; });
}

void HeadlessUi::AdvanceClock(unsigned ms) {
  const unsigned long long end = clock_ + ms;
  // Started at clock 0 with interval 30, a timer fires at 30, 60 and 90 during an advance of 100;
  // its next due time, 120, lies past the end. Of timers due together the one started first fires
  // first, as min_element returns the first of equals.
  for (;;) {
    auto next = std::min_element(timers_.begin(), timers_.end(),
                                 [](const Timer& a, const Timer& b) { return a.due < b.due; });
    if (next == timers_.end() || next->due > end) break;
    // Set before the tick, so a timer started by the tick counts from this moment and not from the
    // end of the advance.
    clock_ = next->due;
    // A zero interval would fire forever within one instant: it fires once a millisecond.
    next->due += std::max(next->interval, 1u);
    // The tick may start or stop timers, so it runs from a copy.
    std::function<void()> tick = next->tick;
    tick();
    ProcessPendingEvents();
  }
  clock_ = end;
}

int HeadlessUi::TextWidth(const std::string& text) { return 6 * static_cast<int>(text.size()); }

ScreenSize HeadlessUi::Screen() { return {1024, 768}; }

void HeadlessUi::QueuePopupInput(PopupInput input) { popupInputs_.push_back(input); }

void HeadlessUi::QueueAnswer(int id) { answers_.push_back(id); }

void HeadlessUi::PostEvent(std::function<void()> event) { events_.push_back(std::move(event)); }

void HeadlessUi::SetObserver(BoxObserver observer) { observer_ = std::move(observer); }

// The clock and the timer numbering run on, so an id from before the reset does not name a newer
// timer.
void HeadlessUi::Reset() {
  shown_.clear();
  answers_.clear();
  events_.clear();
  observer_ = nullptr;
  timers_.clear();
  popupInputs_.clear();
}

HeadlessUi& HeadlessBackend() {
  static HeadlessUi backend;
  return backend;
}

}  // namespace orlekin
