// Real FLTK message boxes on an X display, answered by simulated key presses.
// Run under Xvfb: xvfb-run -a -s "-screen 0 1024x768x24" ctest -R OnScreen
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "orlekin/UiBackend.h"
#include "orlekin/WindowApi.h"
#include "tests/platform/ScreenUser.h"

namespace {

using orlekin::test::ScreenUser;
using orlekin::test::Watchdog;

struct BoxCase {
  const char* what;
  UINT style;
  const char* caption;      // 8-bit (GBK)
  const char* captionUtf8;  // as the window system sees it
  const char* keys;
  int answer;
};

TEST(FltkMessageBoxOnScreen, KeysAnswerAsTheLayoutSays) {
  if (const std::string why = orlekin::test::WhyNoScreen(); !why.empty()) GTEST_SKIP() << why;
  orlekin::test::ScreenLock screen;
  setenv("ORLEKIN_UI", "fltk", 1);

  const BoxCase cases[] = {
      {"warning, Enter", 0x1030, "\xBE\xAF\xB8\xE6", "警告", "Return", IDOK},
      {"question, y", 0x1024, "\xC8\xB7\xC8\xCF", "确认", "y", IDYES},
      {"question, n", 0x1024, "\xC8\xB7\xC8\xCF", "确认", "n", IDNO},
      {"question, Escape has no effect, then Enter", 0x1024, "\xC8\xB7\xC8\xCF", "确认",
       "Escape Return", IDYES},
      {"question, Tab to No, space", 0x1024, "\xC8\xB7\xC8\xCF", "确认", "Tab space", IDNO},
      {"information, Escape", 0x1040, "\xCC\xE1\xCA\xBE", "提示", "Escape", IDOK},
      {"ok/cancel, second default, Enter", MB_OKCANCEL | MB_DEFBUTTON2, "t", "t", "Return",
       IDCANCEL},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenUser user(c.keys);
    int answer = 0;
    {
      Watchdog watchdog(c.what);
      // 您确定要继续吗?
      answer = MessageBoxA(nullptr, "\xC4\xFA\xC8\xB7\xB6\xA8\xD2\xAA\xBC\xCC\xD0\xF8\xC2\xF0?",
                           c.caption, c.style);
    }
    user.Join();
    if (answer == 0) ADD_FAILURE() << "no box: " << orlekin::LastMessageBoxFailure();
    EXPECT_EQ(user.Title(), std::string(c.captionUtf8) + "\n");
    EXPECT_TRUE(user.KeysSent());
    EXPECT_EQ(answer, c.answer);
  }
  unsetenv("ORLEKIN_UI");
}

LRESULT WINAPI IgnoringProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

TEST(FltkMessageBoxOnScreen, ABoxIsTransientForItsOwnersScreenWindowAndAboveIt) {
  if (const std::string why = orlekin::test::WhyNoScreen(); !why.empty()) GTEST_SKIP() << why;
  orlekin::test::ScreenLock screen;
  setenv("ORLEKIN_UI", "fltk", 1);
  const unsigned long screenWindow = orlekin::test::CreateScreenWindow();
  ASSERT_NE(screenWindow, 0u);
  HWND owner = CreateHostWindow(IgnoringProc);
  HWND withoutScreen = CreateHostWindow(IgnoringProc);
  SetHostWindowNative(owner, screenWindow);

  for (HWND hWnd : {owner, withoutScreen, static_cast<HWND>(nullptr)}) {
    const unsigned long expected = hWnd == owner ? screenWindow : 0;
    SCOPED_TRACE(testing::Message() << "owner " << hWnd);
    unsigned long transientFor = 1;
    bool above = false;
    ScreenUser user("Return", [&](unsigned long box) {
      transientFor = orlekin::test::TransientFor(box);
      above = orlekin::test::StackedAbove(box, screenWindow);
    });
    int answer = 0;
    {
      Watchdog watchdog("owned box");
      answer = MessageBoxA(hWnd, "owned", "owned", MB_OK);
    }
    user.Join();
    EXPECT_EQ(answer, IDOK) << orlekin::LastMessageBoxFailure();
    EXPECT_EQ(transientFor, expected);
    EXPECT_TRUE(above);
  }
  DestroyWindow(owner);
  DestroyWindow(withoutScreen);
  orlekin::test::DestroyScreenWindow(screenWindow);
  unsetenv("ORLEKIN_UI");
}

}  // namespace
