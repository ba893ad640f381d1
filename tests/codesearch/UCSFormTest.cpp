// The popup model driven headless by keys, mouse and timer.
#include "codesearch/UCSForm.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "orlekin/TextApi.h"
#include "orlekin/WindowApi.h"
#include "shared/UGVariable.h"
#include "tests/codesearch/FakeSearchConnection.h"
#include "tests/support/HeadlessUiTest.h"

namespace orlekin {
namespace {

using test::FakeConnection;
using test::SearchLog;

class Popup : public test::HeadlessUiTest {
 protected:
  void SetUp() override {
    HeadlessUiTest::SetUp();
    ResetSearchSettings();
    ChosenRow().clear();
    SharedState().DataBaseType = u"SQLITE";
    SearchSettings().Table = "item";
  }
  void TearDown() override {
    popup_.reset();
    SharedState().DataBaseType.clear();
    HeadlessUiTest::TearDown();
  }

  TFrmCS& Shown() {
    popup_ = std::make_unique<TFrmCS>([this] { return std::make_unique<FakeConnection>(&log_); });
    popup_->FormShow();
    return *popup_;
  }

  void Keys(std::initializer_list<int> keys) {
    for (int key : keys) popup_->KeyDown(key);
  }

  // The chosen record's Name, empty when none was chosen.
  std::string ChosenName() const {
    if (ChosenRow().empty()) return "";
    const RecordSet chosen = RecordSet::FromPacket(ChosenRow());
    EXPECT_EQ(chosen.RecordCount(), 1u);
    return FieldText(chosen.Fields()[1], chosen.Value(1));
  }

  const std::vector<HeadlessUi::ShownBox>& Boxes() const { return HeadlessBackend().Shown(); }

  SearchLog log_;
  std::unique_ptr<TFrmCS> popup_;
};

TEST_F(Popup, ShowSequenceKeepsTheConnectionAndStartsWithTheContainsMatch) {
  SearchSettings().CodeType = "s";
  SearchSettings().MatchMode = 0;
  SearchSettings().Code = "AB";
  TFrmCS& popup = Shown();
  EXPECT_EQ(SearchSettings().CodeType, "S");
  EXPECT_EQ(SearchSettings().MatchMode, 1);
  EXPECT_EQ(popup.Face().matchMode, "\xC8\xAB\xC4\xA3\xBA\xFD");  // 全模糊
  EXPECT_EQ(popup.Face().codeType, "\xC6\xB4\xD2\xF4\xC2\xEB");   // 拼音码
  EXPECT_EQ(popup.Face().code, "AB");
  EXPECT_EQ(popup.Face().tooltip,
            ToAnsi(FromAnsi("↑↓键选择，← →键翻页，Enter键确认，ESC键退出，F8键查询方式", CP_UTF8)));
  EXPECT_EQ(popup.CurrentPage(), 1);
  EXPECT_EQ(popup.PageCount(), 3);
  popup.FormClose();
  EXPECT_EQ(log_.calls, (std::vector<std::string>{
                            "SetConKeepCon 2 true",
                            "OpenSQL 2 select * from item where Spell like '%AB%' limit 200",
                            "DisConnect 2", "SetConKeepCon 2 false"}));
}

TEST_F(Popup, PagesWrapWithinThePageAndDigitsChooseOnIt) {
  TFrmCS& popup = Shown();
  const PopupFace& face = popup.Face();
  EXPECT_EQ(face.cells[1][2], "item1");
  EXPECT_EQ(face.cells[10][0], "0");
  Keys({VK_LEFT});  // nothing before page 1
  EXPECT_EQ(popup.CurrentPage(), 1);
  Keys({VK_RIGHT, VK_OEM_PERIOD});
  EXPECT_EQ(popup.CurrentPage(), 3);
  Keys({VK_RIGHT});  // nothing after the last page
  EXPECT_EQ(popup.CurrentPage(), 3);
  EXPECT_EQ(face.cells[3][2], "item23");
  EXPECT_EQ(face.cells[4][2], "");
  EXPECT_EQ(face.cells[9][0], "9");  // row numbers also on empty rows
  EXPECT_EQ(face.selectedRow, 1);
  Keys({VK_DOWN, VK_DOWN});
  EXPECT_EQ(face.selectedRow, 3);
  Keys({VK_DOWN});
  EXPECT_EQ(face.selectedRow, 1);
  Keys({VK_UP});
  EXPECT_EQ(face.selectedRow, 3);
  Keys({VK_PRIOR, VK_NEXT});  // the list's own keys, through the selection rule
  EXPECT_EQ(face.selectedRow, 3);
  Keys({VK_PRIOR});
  EXPECT_EQ(face.selectedRow, 1);
  Keys({VK_OEM_COMMA});
  EXPECT_EQ(popup.CurrentPage(), 2);
  Keys({VK_UP});  // a full page wraps to row 10
  EXPECT_EQ(face.selectedRow, 10);
  Keys({VK_RIGHT, '7'});
  EXPECT_TRUE(popup.Closed());
  EXPECT_EQ(ChosenName(), "item23");
}

TEST_F(Popup, EnterChoosesTheSelectedRecordWithItsColumns) {
  TFrmCS& popup = Shown();
  Keys({VK_RIGHT, VK_DOWN, VK_RETURN});
  ASSERT_TRUE(popup.Closed());
  const RecordSet chosen = RecordSet::FromPacket(ChosenRow());
  ASSERT_EQ(chosen.Fields().size(), 3u);
  EXPECT_EQ(chosen.Fields()[0].Name, "Code");
  EXPECT_EQ(chosen.Fields()[1].Size, 40);
  EXPECT_EQ(FieldText(chosen.Fields()[0], chosen.Value(0)), "C12");
  EXPECT_EQ(FieldText(chosen.Fields()[2], chosen.Value(2)), "18");
}

TEST_F(Popup, MainDigitsChooseWhileNumberPadDigitsAreTyped) {
  TFrmCS& popup = Shown();
  Keys({'A', VK_NUMPAD0 + 7});
  EXPECT_EQ(SearchSettings().Code, "A7");
  EXPECT_EQ(popup.Face().code, "A7");
  EXPECT_FALSE(popup.Closed());
  Keys({'0'});
  EXPECT_TRUE(popup.Closed());
  EXPECT_EQ(ChosenName(), "item10");
}

TEST_F(Popup, TheCodeHoldsTwentyCharacters) {
  Shown();
  for (int i = 0; i < 21; ++i) Keys({'A' + i});
  EXPECT_EQ(SearchSettings().Code, "ABCDEFGHIJKLMNOPQRST");
  Keys({VK_BACK});
  EXPECT_EQ(SearchSettings().Code, "ABCDEFGHIJKLMNOPQRS");
  EXPECT_NE(SearchSettings().SQL.find("'%ABCDEFGHIJKLMNOPQRS%'"), std::string::npos);
}

TEST_F(Popup, LockedCodeOnlyEmptiesWithSpace) {
  SearchSettings().Code = "AB";
  SearchSettings().LockSearch = 1;
  Shown();
  const int opens = log_.opens;
  Keys({'C', VK_NUMPAD0 + 1, VK_BACK});
  EXPECT_EQ(SearchSettings().Code, "AB");
  EXPECT_EQ(log_.opens, opens);
  Keys({VK_SPACE});
  EXPECT_EQ(SearchSettings().Code, "");
  EXPECT_EQ(log_.opens, opens + 1);
}

TEST_F(Popup, F2CyclesTheCodeTypeWithoutSearching) {
  TFrmCS& popup = Shown();
  const int opens = log_.opens;
  Keys({VK_F2});
  EXPECT_EQ(SearchSettings().CodeType, "W");
  EXPECT_EQ(popup.Face().codeType, "\xCE\xE5\xB1\xCA\xC2\xEB");  // 五笔码
  Keys({VK_F2});
  EXPECT_EQ(SearchSettings().CodeType, "S");
  SearchSettings().CustomField = u"c1";
  Keys({VK_F2, VK_F2});
  EXPECT_EQ(SearchSettings().CodeType, "C");
  EXPECT_EQ(popup.Face().codeType, "\xB6\xA8\xD2\xE5\xC2\xEB");  // 定义码
  Keys({VK_F2});
  EXPECT_EQ(SearchSettings().CodeType, "S");
  EXPECT_EQ(log_.opens, opens);

  SearchSettings().LockCodeType = -1;
  Keys({VK_F2});
  EXPECT_EQ(SearchSettings().CodeType, "S");
}

TEST_F(Popup, F8CyclesTheMatchModeAndSearchesEachTime) {
  SearchSettings().Code = "AB";
  TFrmCS& popup = Shown();
  const struct {
    LONG mode;
    const char* label;
    const char* condition;
  } steps[] = {
      {2, "\xB0\xEB\xC4\xA3\xBA\xFD", "Spell like 'AB%'"},   // 半模糊
      {0, "\xC8\xAB\xC6\xA5\xC5\xE4", "Spell='AB'"},         // 全匹配
      {1, "\xC8\xAB\xC4\xA3\xBA\xFD", "Spell like '%AB%'"},  // 全模糊
  };
  for (const auto& step : steps) {
    const int opens = log_.opens;
    Keys({VK_F8});
    EXPECT_EQ(SearchSettings().MatchMode, step.mode);
    EXPECT_EQ(popup.Face().matchMode, step.label);
    EXPECT_NE(SearchSettings().SQL.find(step.condition), std::string::npos) << step.condition;
    EXPECT_EQ(log_.opens, opens + 1);
  }
}

TEST_F(Popup, DelayedSearchRunsOnceAfterTheTypingPauses) {
  for (LONG delay : {500, 0}) {
    log_ = SearchLog{};
    ResetSearchSettings();
    SearchSettings().Table = "item";
    SearchSettings().SearchTime = delay;
    TFrmCS& popup = Shown();
    EXPECT_EQ(log_.opens, 1) << delay;
    log_.records = 3;
    Keys({'A', 'B', 'C', 'D', 'E'});
    HeadlessBackend().AdvanceClock(499);
    EXPECT_EQ(log_.opens, delay ? 1 : 6) << delay;
    // Meanwhile the list shows the previous result from row 1.
    EXPECT_EQ(popup.PageCount(), delay ? 3 : 1);
    HeadlessBackend().AdvanceClock(1000);
    EXPECT_EQ(log_.opens, delay ? 2 : 6) << delay;
    EXPECT_EQ(popup.PageCount(), 1);
    EXPECT_FALSE(popup.TimerEnabled());
    EXPECT_EQ(log_.calls.back(),
              "OpenSQL 2 select * from item where Spell like '%ABCDE%' limit 200");
  }
}

TEST_F(Popup, PlacementUnderTheCaretStaysOnTheScreen) {
  HWND field = CreateHostWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  SetHostWindowOrigin(field, 900, 700);
  SetFocus(field);
  SetCaretPos(40, 20);
  TFrmCS& popup = Shown();
  // Caret at 940, 720 on a 1024 x 768 screen: kept 2 pixels inside the right edge, above it.
  EXPECT_EQ(popup.Face().left, 1024 - popup.Face().width - 2);
  EXPECT_EQ(popup.Face().top, 720 + 18 - 212 - 22);

  SetCaretPos(-890, -600);  // caret at 10, 100: where the offsets put it
  TFrmCS& again = Shown();
  EXPECT_EQ(again.Face().left, 10 - 2);
  EXPECT_EQ(again.Face().top, 100 + 18);
  DestroyWindow(field);

  SearchSettings().psType = 1;
  SearchSettings().psLeft = 100;
  SearchSettings().psTop = 0;
  TFrmCS& absolute = Shown();
  EXPECT_EQ(absolute.Face().left, 100);
  EXPECT_EQ(absolute.Face().top + absolute.Face().height, 572);
}

TEST_F(Popup, PageFillWidensTheListToItsMinimumAndCapsIt) {
  SearchSettings().ShowFieldList = "0";
  log_.records = 5;
  TFrmCS& popup = Shown();
  popup.KeyDown(VK_SPACE);  // a page fill after the show's own sizing
  EXPECT_EQ(popup.Face().listWidth, 145);
  EXPECT_EQ(popup.Face().width, 151);
  EXPECT_EQ(popup.Face().columnWidths, (std::vector<int>{12, 130}));

  // Every column at its 200-pixel cap: 12 + 5 x 200 + 7 is more than the list may be.
  SearchSettings().ShowFieldList = "1,1,1,1,1";
  log_.nameText = std::string(40, 'x');
  popup.KeyDown(VK_SPACE);
  EXPECT_EQ(popup.Face().columnWidths[1], 200);
  EXPECT_EQ(popup.Face().listWidth, 800);
  EXPECT_EQ(popup.Face().width, 806);
}

TEST_F(Popup, ColumnsAtShowFitTheirWidestText) {
  SearchSettings().ShowFieldList = "1,0";
  log_.records = 12;
  TFrmCS& popup = Shown();
  const PopupFace& face = popup.Face();
  ASSERT_EQ(face.cells[0].size(), 3u);
  EXPECT_EQ(face.cells[0][1], "Name");
  EXPECT_EQ(face.cells[0][2], "Code");
  // Headless text is 6 pixels a byte: "item10" and the title "Code" are the widest.
  EXPECT_EQ(face.columnWidths, (std::vector<int>{6 + 10, 36 + 10, 24 + 10}));
}

LRESULT WINAPI IgnoringProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

TEST_F(Popup, FailuresInsideEventsAreShownAndThePopupStaysOpen) {
  TFrmCS& popup = Shown();
  // The box belongs to the active window, and no topmost window covers it meanwhile.
  HWND app = CreateHostWindow(IgnoringProc);
  HWND palette = CreateHostWindow(IgnoringProc);
  SetWindowPos(palette, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetActiveWindow(app);
  SearchSettings().ShowFieldList = "1,x";
  Keys({VK_SPACE});
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].box.text, "'x' is not a valid integer value");
  EXPECT_EQ(Boxes()[0].box.style, static_cast<UINT>(MB_OK | MB_ICONERROR));
  EXPECT_EQ(Boxes()[0].box.owner, app);
  EXPECT_TRUE(Boxes()[0].topmostWhileShown.empty());
  EXPECT_TRUE(GetWindowLongA(palette, GWL_EXSTYLE) & WS_EX_TOPMOST);
  for (HWND w : {app, palette}) DestroyWindow(w);
  SearchSettings().ShowFieldList = "3";
  Keys({VK_SPACE});
  EXPECT_EQ(Boxes().back().box.text, "the search result has no column 3");

  SearchSettings().ShowFieldList.clear();
  log_.failOpen = true;
  Keys({'Q'});
  EXPECT_EQ(Boxes().back().box.text, "no such table: item");
  EXPECT_FALSE(popup.Closed());
  // The previous result is still there to choose from.
  log_.failOpen = false;
  Keys({VK_RIGHT, VK_RETURN});
  EXPECT_EQ(ChosenName(), "item11");
}

TEST_F(Popup, DoubleClickChoosesOrOnAnEmptyListOnlyCloses) {
  log_.records = 0;
  TFrmCS& empty = Shown();
  EXPECT_EQ(empty.Face().cells[0][1], "Code");
  Keys({VK_RETURN});
  EXPECT_FALSE(empty.Closed());
  empty.DblClick();
  EXPECT_TRUE(empty.Closed());
  EXPECT_TRUE(ChosenRow().empty());

  log_.records = 4;
  TFrmCS& popup = Shown();
  popup.MouseDown(20, 60, 3);
  popup.MouseUp();
  popup.DblClick();
  EXPECT_TRUE(popup.Closed());
  EXPECT_EQ(ChosenName(), "item3");
}

TEST_F(Popup, ClicksBelowTheLastRecordSelectItAndDragsMoveThePopup) {
  log_.records = 4;
  TFrmCS& popup = Shown();
  const int left = popup.Face().left, top = popup.Face().top;
  popup.MouseDown(30, 100, 7);
  EXPECT_EQ(popup.Face().selectedRow, 4);
  popup.MouseMove(45, 90);
  EXPECT_EQ(popup.Face().left, left + 15);
  EXPECT_EQ(popup.Face().top, top - 10);
  popup.MouseUp();
  popup.MouseMove(100, 100);
  EXPECT_EQ(popup.Face().left, left + 15);
}

TEST_F(Popup, ModalRunTakesQueuedInputAndClosesAsEscWhenItRunsOut) {
  popup_ = std::make_unique<TFrmCS>([this] { return std::make_unique<FakeConnection>(&log_); });
  HeadlessBackend().QueuePopupInput({PopupInput::Kind::Key, VK_DOWN});
  popup_->ShowModal();
  EXPECT_TRUE(popup_->Closed());
  EXPECT_TRUE(ChosenRow().empty());
  EXPECT_EQ(log_.calls.back(), "SetConKeepCon 2 false");
}

TEST_F(Popup, InputQueuedForAPopupWhoseShowFailedIsDropped) {
  popup_ = std::make_unique<TFrmCS>([this] { return std::make_unique<FakeConnection>(&log_); });
  log_.failOpen = true;
  HeadlessBackend().QueuePopupInput({PopupInput::Kind::Key, '1'});  // would choose record 1
  EXPECT_THROW(popup_->ShowModal(), std::runtime_error);
  log_.failOpen = false;
  popup_->ShowModal();
  EXPECT_TRUE(ChosenRow().empty());  // closed as Esc: no input was left for it
}

// Nothing is kept open for a popup that cannot be shown at all.
TEST_F(Popup, WithoutAUsableBackendTheShowSequenceDoesNotStart) {
  popup_ = std::make_unique<TFrmCS>([this] { return std::make_unique<FakeConnection>(&log_); });
  setenv("ORLEKIN_UI", "no-such-backend", 1);
  EXPECT_THROW(popup_->ShowModal(), std::runtime_error);
  setenv("ORLEKIN_UI", "headless", 1);
  EXPECT_TRUE(log_.calls.empty());
}

TEST_F(Popup, WithoutADataCtlTheShowFails) {
  popup_ = std::make_unique<TFrmCS>([]() -> std::unique_ptr<SearchConnection> {
    throw std::runtime_error("cannot create Orlekin.DataCtl");
  });
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].box.text, "cannot create Orlekin.DataCtl");
  EXPECT_THROW(popup_->ShowModal(), std::runtime_error);
}

}  // namespace
}  // namespace orlekin
