// Alert, Confirm and Prompt as real FLTK boxes, answered by simulated key presses.
// Run under Xvfb: xvfb-run -a -s "-screen 0 1024x768x24" ctest -R OnScreen
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "orlekin/TextApi.h"
#include "orlekin/WindowApi.h"
#include "tests/funcstorage/FuncStorageObject.h"
#include "tests/platform/ScreenUser.h"

namespace {

using orlekin::IFuncStorage;
using orlekin::test::Arg;
using orlekin::test::FuncStorageObject;
using orlekin::test::ScreenUser;
using orlekin::test::Watchdog;

LRESULT WINAPI IgnoringProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

// Each box belongs to the application's active window, on the screen too.
TEST(DialogMembersOnScreen, EachBoxShowsAndConfirmIsOneOnlyForYes) {
  if (const std::string why = orlekin::test::WhyNoScreen(); !why.empty()) GTEST_SKIP() << why;
  orlekin::test::ScreenLock screen;
  setenv("ORLEKIN_UI", "fltk", 1);
  FuncStorageObject fs;
  const unsigned long appScreenWindow = orlekin::test::CreateScreenWindow();
  HWND app = CreateHostWindow(IgnoringProc);
  SetHostWindowNative(app, appScreenWindow);
  SetActiveWindow(app);

  struct Case {
    const char* what;
    const char* title;
    const char* keys;
    std::function<HRESULT(IFuncStorage*, LONG*)> call;
    LONG value;
  };
  const Case cases[] = {
      {"Alert", "警告", "Return", [](IFuncStorage* f, LONG*) { return f->Alert(Arg(u"库存不足")); },
       -1},
      {"Confirm yes", "确认", "y",
       [](IFuncStorage* f, LONG* v) { return f->Confirm(Arg(u"确定吗?"), v); }, 1},
      {"Confirm no", "确认", "n",
       [](IFuncStorage* f, LONG* v) { return f->Confirm(Arg(u"确定吗?"), v); }, 0},
      {"Prompt", "提示", "space", [](IFuncStorage* f, LONG*) { return f->Prompt(Arg(u"完成")); },
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unsigned long transientFor = 0;
    ScreenUser user(c.keys,
                    [&](unsigned long box) { transientFor = orlekin::test::TransientFor(box); });
    LONG value = -1;
    HRESULT hr = E_FAIL;
    {
      Watchdog watchdog(c.what);
      hr = c.call(fs.operator->(), &value);
    }
    user.Join();
    EXPECT_EQ(hr, S_OK) << orlekin::ToAnsi(orlekin::test::LastErrorDescription(), CP_UTF8);
    EXPECT_EQ(user.Title(), std::string(c.title) + "\n");
    EXPECT_TRUE(user.KeysSent());
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(transientFor, appScreenWindow);
  }
  DestroyWindow(app);
  orlekin::test::DestroyScreenWindow(appScreenWindow);
  unsetenv("ORLEKIN_UI");
}

}  // namespace
