// Timers and popup input of the headless backend: its clock runs only when told to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orlekin/WindowApi.h"
#include "platform/ui/headless/HeadlessUi.h"
#include "tests/support/HeadlessUiTest.h"

namespace orlekin {
namespace {

using HeadlessTimers = test::HeadlessUiTest;

TEST_F(HeadlessTimers, FireInTimeOrderOnlyWhileTheClockRuns) {
  HeadlessUi& ui = HeadlessBackend();
  std::vector<std::string> fired;
  const unsigned slow = ui.StartTimer(300, [&] { fired.push_back("slow"); });
  ui.StartTimer(200, [&] { fired.push_back("fast"); });
  EXPECT_TRUE(fired.empty());
  ui.AdvanceClock(650);
  EXPECT_EQ(fired, (std::vector<std::string>{"fast", "slow", "fast", "slow", "fast"}));
  fired.clear();
  ui.StopTimer(slow);
  ui.AdvanceClock(200);  // clock 850: the fast one is due at 800
  EXPECT_EQ(fired, std::vector<std::string>{"fast"});
}

TEST_F(HeadlessTimers, ATickMayStopItselfAndStartAnother) {
  HeadlessUi& ui = HeadlessBackend();
  int once = 0, later = 0;
  unsigned self = 0;
  self = ui.StartTimer(100, [&] {
    ++once;
    ui.StopTimer(self);
    ui.StartTimer(50, [&] { ++later; });
  });
  ui.AdvanceClock(175);
  EXPECT_EQ(once, 1);
  EXPECT_EQ(later, 1);
  EXPECT_EQ(ui.RunningTimers(), 1u);
}

// A popup that records its input and closes on a chosen key.
class RecordingPopup final : public PopupModel {
 public:
  explicit RecordingPopup(int closeKey) : closeKey_(closeKey) {}
  const PopupFace& Face() const override { return face_; }
  bool Closed() const override { return closed_; }
  void KeyDown(int key) override {
    log.push_back("key " + std::to_string(key));
    closed_ = key == closeKey_;
  }
  void MouseDown(int, int, int) override {}
  void MouseMove(int, int) override {}
  void MouseUp() override {}
  void DblClick() override { log.push_back("dblclick"); }
  void MovedTo(int, int) override {}
  void ColumnResized(int, int) override {}
  std::vector<std::string> log;

 private:
  PopupFace face_;
  int closeKey_;
  bool closed_ = false;
};

TEST_F(HeadlessTimers, APopupTakesItsInputAndClosesAsEscWhenItRunsOut) {
  HeadlessUi& ui = HeadlessBackend();
  RecordingPopup popup(13);
  ui.QueuePopupInput({PopupInput::Kind::Key, 'A'});
  ui.QueuePopupInput({PopupInput::Kind::Wait, 100});
  ui.QueuePopupInput({PopupInput::Kind::DoubleClick, 0});
  ui.StartTimer(60, [&] { popup.log.push_back("tick"); });
  ui.RunPopup(popup);
  EXPECT_EQ(popup.log, (std::vector<std::string>{"key 65", "tick", "dblclick", "key 27"}));

  // Inputs that a closed popup left are not handed to the next one.
  RecordingPopup first(13), second(13);
  ui.QueuePopupInput({PopupInput::Kind::Key, VK_RETURN});
  ui.QueuePopupInput({PopupInput::Kind::Key, 'B'});
  ui.RunPopup(first);
  ui.RunPopup(second);
  EXPECT_EQ(first.log, std::vector<std::string>{"key 13"});
  EXPECT_EQ(second.log, std::vector<std::string>{"key 27"});
}

}  // namespace
}  // namespace orlekin
