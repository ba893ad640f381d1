// The headless backend, built into the runtime: the default without a display, the backend of
// every test and of the host tool's scripts. It stays in the tree: what it records and the
// inputs it is given are for tests and for the host tool, not for hosts.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "orlekin/UiBackend.h"

namespace orlekin {

// Input queued for the next headless popup.
struct PopupInput {
  enum class Kind { Key, DoubleClick, Wait };
  Kind kind = Kind::Key;
  int value = 0;  // the virtual-key code, or the milliseconds to let timers run
};

// The headless backend. Its clock stands still until a Wait input of a popup (or AdvanceClock)
// lets it run, so timers fire in a fixed order. A popup takes the queued inputs in order; one
// that is still open when they run out closes as Esc would; inputs it left are dropped, and so
// are those of a popup whose show failed. Text is 6 pixels a byte, the screen 1024 x 768.
// Every box is recorded and passed to the observer (the host tool prints
// it); the answer is the next queued one, or without one the box's "No" button when it has one,
// else its Escape answer, else its first button. A queued answer that is not a button of the
// box makes the box fail (the answer is used up), so a script that expected another box shows.
class ORLRT_API HeadlessUi final : public UiBackend {
 public:
  struct ShownBox {
    MessageBoxRequest box;
    int answer = 0;                       // 0 when the box failed
    std::vector<HWND> topmostWhileShown;  // the windows of the table that were topmost
  };
  using BoxObserver = std::function<void(const MessageBoxRequest&)>;

  int ShowMessageBox(const MessageBoxRequest& box) override;
  // Runs the posted events in order, including those that the events post themselves.
  void ProcessPendingEvents() override;

  void RunPopup(PopupModel& popup) override;
  void DropPopupInput() override;
  unsigned StartTimer(unsigned ms, std::function<void()> tick) override;
  void StopTimer(unsigned id) override;
  int TextWidth(const std::string& text) override;
  ScreenSize Screen() override;

  void QueuePopupInput(PopupInput input);
  // Lets the clock run `ms` milliseconds: due timers fire in time order, events run after each.
  void AdvanceClock(unsigned ms);
  size_t RunningTimers() const { return timers_.size(); }

  void QueueAnswer(int id);
  void PostEvent(std::function<void()> event);
  void SetObserver(BoxObserver observer);
  const std::vector<ShownBox>& Shown() const { return shown_; }
  size_t QueuedAnswers() const { return answers_.size(); }
  // Forgets recorded boxes, queued answers and popup inputs, pending events, timers and the
  // observer.
  void Reset();

 private:
  std::vector<ShownBox> shown_;
  std::deque<int> answers_;
  std::deque<std::function<void()>> events_;
  BoxObserver observer_;
  struct Timer {
    unsigned id;
    unsigned interval;
    unsigned long long due;
    std::function<void()> tick;
  };
  std::vector<Timer> timers_;
  unsigned nextTimer_ = 1;
  unsigned long long clock_ = 0;
  std::deque<PopupInput> popupInputs_;
};

// The one headless backend of the process (the library and the host share it).
ORLRT_API HeadlessUi& HeadlessBackend();

}  // namespace orlekin
