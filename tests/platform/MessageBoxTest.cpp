// Message box layouts, the headless backend, MessageBoxA and the choice of backend.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "orlekin/Settings.h"
#include "orlekin/WindowApi.h"
#include "platform/ui/headless/HeadlessUi.h"
#include "tests/support/HeadlessUiTest.h"

namespace orlekin {
namespace {

struct LayoutCase {
  UINT style;
  std::vector<int> buttons;
  int defaultButton;
  int escapeAnswer;
  BoxIcon icon;
  bool systemModal;
};

TEST(MessageBoxLayout, FollowsTheStyleValue) {
  const LayoutCase cases[] = {
      {0x1030, {IDOK}, IDOK, IDOK, BoxIcon::Warning, true},        // Alert
      {0x1024, {IDYES, IDNO}, IDYES, 0, BoxIcon::Question, true},  // Confirm
      {0x1040, {IDOK}, IDOK, IDOK, BoxIcon::Information, true},    // Prompt
      {MB_OK, {IDOK}, IDOK, IDOK, BoxIcon::NoIcon, false},
      {MB_OKCANCEL | MB_DEFBUTTON2, {IDOK, IDCANCEL}, IDCANCEL, IDCANCEL, BoxIcon::NoIcon, false},
      {MB_ABORTRETRYIGNORE | MB_ICONHAND,
       {IDABORT, IDRETRY, IDIGNORE},
       IDABORT,
       0,
       BoxIcon::Error,
       false},
      {MB_YESNOCANCEL | MB_DEFBUTTON3,
       {IDYES, IDNO, IDCANCEL},
       IDCANCEL,
       IDCANCEL,
       BoxIcon::NoIcon,
       false},
      {MB_YESNO | MB_DEFBUTTON3, {IDYES, IDNO}, IDYES, 0, BoxIcon::NoIcon, false},
      {MB_RETRYCANCEL | MB_TASKMODAL,
       {IDRETRY, IDCANCEL},
       IDRETRY,
       IDCANCEL,
       BoxIcon::NoIcon,
       false},
      {MB_CANCELTRYCONTINUE | MB_TOPMOST,
       {IDCANCEL, IDTRYAGAIN, IDCONTINUE},
       IDCANCEL,
       IDCANCEL,
       BoxIcon::NoIcon,
       true},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "style 0x" << std::hex << c.style);
    const MessageBoxLayout layout = LayoutOfMessageBox(c.style);
    EXPECT_EQ(layout.buttons, c.buttons);
    EXPECT_EQ(layout.defaultButton, c.defaultButton);
    EXPECT_EQ(layout.escapeAnswer, c.escapeAnswer);
    EXPECT_EQ(layout.icon, c.icon);
    EXPECT_EQ(layout.systemModal, c.systemModal);
  }
  EXPECT_THROW(LayoutOfMessageBox(7), std::runtime_error);
}

class HeadlessMessageBox : public orlekin::test::HeadlessUiTest {};

TEST_F(HeadlessMessageBox, UnattendedAnswerIsNeverTheAffirmativeOne) {
  const std::pair<UINT, int> cases[] = {
      {MB_OK, IDOK},
      {MB_YESNO, IDNO},
      {MB_YESNOCANCEL, IDNO},
      {MB_OKCANCEL, IDCANCEL},
      {MB_ABORTRETRYIGNORE, IDABORT},
      {MB_RETRYCANCEL, IDCANCEL},
  };
  for (const auto& [style, answer] : cases) {
    EXPECT_EQ(MessageBoxA(nullptr, "q", "c", style), answer) << "style " << style;
  }
}

TEST_F(HeadlessMessageBox, RecordsEveryBoxAndAnswersFromTheQueueInOrder) {
  std::vector<std::string> observed;
  HeadlessBackend().SetObserver(
      [&](const MessageBoxRequest& box) { observed.push_back(box.caption + "|" + box.text); });
  HeadlessBackend().QueueAnswer(IDYES);
  HeadlessBackend().QueueAnswer(IDOK);
  EXPECT_EQ(MessageBoxA(nullptr, "\xC8\xB7\xC8\xCF?", "\xC8\xB7\xC8\xCF", 0x1024), IDYES);
  EXPECT_EQ(MessageBoxA(nullptr, "done", "t", MB_OK), IDOK);
  EXPECT_EQ(MessageBoxA(nullptr, nullptr, nullptr, MB_YESNO), IDNO);  // queue empty again

  const auto& shown = HeadlessBackend().Shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].box.caption, "\xC8\xB7\xC8\xCF");  // 8-bit text kept byte for byte
  EXPECT_EQ(shown[0].box.style, 0x1024u);
  EXPECT_EQ(shown[0].answer, IDYES);
  EXPECT_EQ(shown[2].box.caption, "Error");  // the platform's caption for NULL
  EXPECT_EQ(shown[2].box.text, "");
  EXPECT_EQ(observed,
            (std::vector<std::string>{"\xC8\xB7\xC8\xCF|\xC8\xB7\xC8\xCF?", "t|done", "Error|"}));
}

TEST_F(HeadlessMessageBox, AnswerThatTheBoxDoesNotOfferFailsTheBoxAndIsUsedUp) {
  HeadlessBackend().QueueAnswer(IDOK);
  SetLastError(0);
  EXPECT_EQ(MessageBoxA(nullptr, "q", "c", MB_YESNO), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_NE(LastMessageBoxFailure().find("not a button"), std::string::npos);
  EXPECT_EQ(HeadlessBackend().QueuedAnswers(), 0u);
  ASSERT_EQ(HeadlessBackend().Shown().size(), 1u);  // it was shown, then failed
  EXPECT_EQ(HeadlessBackend().Shown()[0].answer, 0);
  EXPECT_EQ(MessageBoxA(nullptr, "q", "c", 9), 0);  // no such button set
}

LRESULT WINAPI IgnoringProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

bool Topmost(HWND w) { return (GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

TEST_F(HeadlessMessageBox, RecordsItsOwnerAndTheTopmostWindowsWhileShown) {
  HWND owner = CreateHostWindow(IgnoringProc);
  HWND topmost = CreateHostWindow(IgnoringProc);
  SetWindowPos(topmost, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(MessageBoxA(owner, "q", "c", MB_OK), IDOK);
  ASSERT_EQ(HeadlessBackend().Shown().size(), 1u);
  EXPECT_EQ(HeadlessBackend().Shown()[0].box.owner, owner);
  EXPECT_EQ(HeadlessBackend().Shown()[0].topmostWhileShown, std::vector<HWND>{topmost});

  // An owner that is not a window fails the box before it shows.
  DestroyWindow(owner);
  SetLastError(0);
  EXPECT_EQ(MessageBoxA(owner, "q", "c", MB_OK), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(HeadlessBackend().Shown().size(), 1u);
  DestroyWindow(topmost);
}

TEST(TopMosts, NormalizeAndRestoreNestAndSkipWindowsDestroyedMeanwhile) {
  HWND a = CreateHostWindow(IgnoringProc);
  HWND b = CreateHostWindow(IgnoringProc);
  HWND plain = CreateHostWindow(IgnoringProc);
  for (HWND w : {a, b}) SetWindowPos(w, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);

  NormalizeTopMosts();
  for (HWND w : {a, b, plain}) EXPECT_FALSE(Topmost(w));
  NormalizeTopMosts();  // a box from inside a box
  HWND later = CreateHostWindow(IgnoringProc);
  SetWindowPos(later, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  RestoreTopMosts();
  EXPECT_FALSE(Topmost(a));  // still inside the outer box
  DestroyWindow(b);
  RestoreTopMosts();
  EXPECT_TRUE(Topmost(a));
  EXPECT_FALSE(Topmost(plain));
  EXPECT_TRUE(Topmost(later));  // became topmost on its own: left alone
  EXPECT_FALSE(IsWindow(b));
  RestoreTopMosts();  // one too many changes nothing
  EXPECT_TRUE(Topmost(a));
  for (HWND w : {a, plain, later}) DestroyWindow(w);
}

TEST_F(HeadlessMessageBox, PendingEventsRunInOrderIncludingTheOnesTheyPost) {
  std::string order;
  HeadlessBackend().PostEvent([&] {
    order += "a";
    HeadlessBackend().PostEvent([&] { order += "c"; });
  });
  HeadlessBackend().PostEvent([&] { order += "b"; });
  CurrentUi().ProcessPendingEvents();
  EXPECT_EQ(order, "abc");
  CurrentUi().ProcessPendingEvents();
  EXPECT_EQ(order, "abc");
}

TEST(UiBackendChoice, FollowsTheSettingAndTheDisplay) {
  const char* display = std::getenv("DISPLAY");
  const std::string savedDisplay = display ? display : "";
  setenv("ORLEKIN_UI", "headless", 1);
  EXPECT_EQ(&CurrentUi(), &HeadlessBackend());

  unsetenv("ORLEKIN_UI");
  unsetenv("DISPLAY");
  EXPECT_EQ(&CurrentUi(), &HeadlessBackend());
  setenv("DISPLAY", ":987654", 1);  // names a display that does not exist
  EXPECT_EQ(&CurrentUi(), &HeadlessBackend());

  setenv("ORLEKIN_UI", "fltk", 1);
  EXPECT_THROW(CurrentUi(), std::runtime_error);
  EXPECT_EQ(MessageBoxA(nullptr, "q", "c", MB_OK), 0);
  EXPECT_NE(LastMessageBoxFailure().find("no X display"), std::string::npos);

  unsetenv("ORLEKIN_UI");
  if (display) {
    setenv("DISPLAY", savedDisplay.c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
}

// The message of a box that could not be shown under ORLEKIN_UI=<value>.
std::string FailureUnder(const char* value) {
  setenv("ORLEKIN_UI", value, 1);
  const int answer = MessageBoxA(nullptr, "q", "c", MB_YESNO);
  unsetenv("ORLEKIN_UI");
  return answer == 0 ? LastMessageBoxFailure() : "answered " + std::to_string(answer);
}

// liborlekinrt-testui.so, built beside the runtime by the tests, answers with the first button.
TEST(UiBackendChoice, AnyModuleBesideTheRuntimeIsChosenByItsName) {
  HeadlessBackend().Reset();
  setenv("ORLEKIN_UI", "testui", 1);
  EXPECT_NE(&CurrentUi(), &HeadlessBackend());
  EXPECT_EQ(MessageBoxA(nullptr, "q", "c", MB_YESNO), IDYES);
  unsetenv("ORLEKIN_UI");
  EXPECT_TRUE(HeadlessBackend().Shown().empty());
}

// A value that is no plain name could reach a file outside the runtime's folder: it is refused
// before anything is loaded. Upper case is refused too, so that one module has one name.
TEST(UiBackendChoice, AValueThatIsNoNameIsRefused) {
  for (const char* value : {"../testui", "/tmp/x", "a/b", "testui.so", "TestUi", "test ui", " "}) {
    EXPECT_EQ(FailureUnder(value), std::string("setting ORLEKIN_UI=\"") + value +
                                       "\" is not usable: it takes " + SettingAccepts(Setting::UI))
        << value;
  }
}

// The tests are built beside the runtime, so the module is looked for in their own folder.
TEST(UiBackendChoice, ANameWithoutAModuleNamesTheFileLookedForAndWhy) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string module = self.substr(0, self.rfind('/')) + "/liborlekinrt-no-such_ui2.so";
  EXPECT_EQ(FailureUnder("no-such_ui2"),
            "setting ORLEKIN_UI=\"no-such_ui2\" is not usable: " + module +
                ": cannot open shared object file: No such file or directory");
}

}  // namespace
}  // namespace orlekin
