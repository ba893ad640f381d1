// Host windows and synchronous messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orlekin/WindowApi.h"

namespace {

struct Received {
  HWND hWnd;
  UINT msg;
  WPARAM wParam;
  std::string text;
  DWORD cbData;
  ULONG_PTR code;
};
std::vector<Received> received;
HWND destroyOnMessage = nullptr;

LRESULT WINAPI RecordingProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Received r{hWnd, msg, wParam, {}, 0, 0};
  if (msg == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    r.code = data->dwData;
    r.cbData = data->cbData;
    r.text.assign(static_cast<const char*>(data->lpData), data->cbData);
  }
  received.push_back(r);
  if (hWnd == destroyOnMessage) DestroyWindow(hWnd);
  return 0x1234;
}

class WindowTable : public testing::Test {
 protected:
  void SetUp() override {
    received.clear();
    destroyOnMessage = nullptr;
  }
};

TEST_F(WindowTable, SendMessageCallsTheProcedureAtOnceWithTheRecord) {
  HWND a = CreateHostWindow(RecordingProc);
  HWND b = CreateHostWindow(RecordingProc);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  EXPECT_TRUE(IsWindow(a));

  char text[] = "0101||ABC";
  COPYDATASTRUCT data{2, sizeof text, text};
  EXPECT_EQ(SendMessageA(b, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 0x1234);
  ASSERT_EQ(received.size(), 1u);  // handled before SendMessageA returned
  EXPECT_EQ(received[0].hWnd, b);
  EXPECT_EQ(received[0].msg, static_cast<UINT>(WM_COPYDATA));
  EXPECT_EQ(received[0].code, 2u);
  EXPECT_EQ(received[0].cbData, 10u);
  EXPECT_EQ(received[0].text, std::string("0101||ABC", 10));
  DestroyWindow(a);
  DestroyWindow(b);
}

TEST_F(WindowTable, UnknownHandlesAreIgnored) {
  HWND gone = CreateHostWindow(RecordingProc);
  EXPECT_TRUE(DestroyWindow(gone));
  HWND newer = CreateHostWindow(RecordingProc);
  EXPECT_NE(newer, gone);  // a stale handle never reaches a newer window

  for (HWND h : {static_cast<HWND>(nullptr), gone, reinterpret_cast<HWND>(uintptr_t{12345})}) {
    SetLastError(0);
    EXPECT_EQ(SendMessageA(h, WM_COPYDATA, 0, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(IsWindow(h));
  }
  EXPECT_FALSE(DestroyWindow(gone));
  EXPECT_TRUE(received.empty());
  EXPECT_EQ(CreateHostWindow(nullptr), nullptr);
  DestroyWindow(newer);
}

TEST_F(WindowTable, ProcedureMayDestroyItsOwnWindowWhileHandlingAMessage) {
  HWND w = CreateHostWindow(RecordingProc);
  destroyOnMessage = w;
  EXPECT_EQ(SendMessageA(w, WM_COPYDATA + 1, 7, 0), 0x1234);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(SendMessageA(w, WM_COPYDATA + 1, 7, 0), 0);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].wParam, 7u);
}

bool Topmost(HWND w) { return (GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

TEST_F(WindowTable, SetWindowPosMovesAWindowIntoAndOutOfTheTopmostBand) {
  HWND w = CreateHostWindow(RecordingProc);
  HWND topmost = CreateHostWindow(RecordingProc);
  HWND plain = CreateHostWindow(RecordingProc);
  ASSERT_TRUE(SetWindowPos(topmost, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_FALSE(Topmost(w));
  const struct {
    HWND insertAfter;
    UINT flags;
    bool topmost;
  } steps[] = {
      {HWND_TOPMOST, SWP_NOMOVE | SWP_NOSIZE, true},
      {HWND_TOP, 0, true},  // stays in its band
      {HWND_NOTOPMOST, SWP_NOZORDER, true},
      {HWND_NOTOPMOST, 0, false},
      {topmost, 0, true},  // into the band of the window it goes behind
      {plain, 0, false},
      {HWND_TOPMOST, 0, true},
      {HWND_BOTTOM, 0, false},
  };
  for (const auto& step : steps) {
    EXPECT_TRUE(SetWindowPos(w, step.insertAfter, 1, 2, 3, 4, step.flags));
    EXPECT_EQ(Topmost(w), step.topmost) << "after " << step.insertAfter;
  }
  EXPECT_TRUE(received.empty());  // no procedure is called

  HWND gone = CreateHostWindow(RecordingProc);
  DestroyWindow(gone);
  for (const auto& [window, after] : {std::pair{gone, HWND_TOPMOST}, std::pair{w, gone}}) {
    SetLastError(0);
    EXPECT_FALSE(SetWindowPos(window, after, 0, 0, 0, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  }
  EXPECT_EQ(GetWindowLongA(gone, GWL_EXSTYLE), 0);
  SetLastError(0);
  EXPECT_EQ(GetWindowLongA(w, -16), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
  for (HWND h : {w, topmost, plain}) DestroyWindow(h);
}

TEST_F(WindowTable, OwnersAreWindowsWithoutCyclesAndTakeTheirOwnedWindowsAlong) {
  HWND app = CreateHostWindow(RecordingProc);
  HWND popup = CreateHostWindow(RecordingProc);
  HWND child = CreateHostWindow(RecordingProc);
  HWND other = CreateHostWindow(RecordingProc);
  EXPECT_EQ(GetWindow(popup, GW_OWNER), nullptr);
  EXPECT_EQ(SetWindowLongPtrA(popup, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(app)), 0);
  EXPECT_EQ(SetWindowLongPtrA(child, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(popup)), 0);
  EXPECT_EQ(GetWindow(popup, GW_OWNER), app);
  EXPECT_EQ(GetWindow(child, GW_OWNER), popup);

  // A window cannot own itself or a window that owns it.
  for (const auto& [window, owner] : {std::pair{app, app}, std::pair{app, child}}) {
    SetLastError(0);
    EXPECT_EQ(SetWindowLongPtrA(window, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner)), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(GetWindow(app, GW_OWNER), nullptr);
  }
  SetLastError(0);
  EXPECT_EQ(GetWindow(app, 5), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  ASSERT_EQ(SetActiveWindow(child), nullptr);
  EXPECT_EQ(SetActiveWindow(popup), child);
  EXPECT_EQ(GetActiveWindow(), popup);
  // Destroying the owner destroys what it owns, all the way down; the active one included.
  EXPECT_TRUE(DestroyWindow(app));
  for (HWND h : {app, popup, child}) EXPECT_FALSE(IsWindow(h));
  EXPECT_TRUE(IsWindow(other));
  EXPECT_EQ(GetActiveWindow(), nullptr);
  SetLastError(0);
  EXPECT_EQ(SetActiveWindow(app), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(SetWindowLongPtrA(other, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(app)), 0);
  EXPECT_EQ(GetWindow(other, GW_OWNER), nullptr);
  DestroyWindow(other);
}

struct Walk {
  std::vector<HWND> visited;
  HWND destroyOnVisit = nullptr;  // destroys `victim` when visited
  HWND victim = nullptr;
  HWND stopAt = nullptr;  // answers FALSE here
};

BOOL WINAPI Visit(HWND w, LPARAM lParam) {
  Walk& walk = *reinterpret_cast<Walk*>(lParam);
  walk.visited.push_back(w);
  if (w == walk.destroyOnVisit) DestroyWindow(walk.victim);
  return w != walk.stopAt;
}

TEST_F(WindowTable, EnumWindowsVisitsEachLiveWindowOldestFirstUntilTold) {
  HWND a = CreateHostWindow(RecordingProc);
  HWND b = CreateHostWindow(RecordingProc);
  HWND c = CreateHostWindow(RecordingProc);
  Walk destroying{{}, a, b, nullptr};
  EXPECT_TRUE(EnumWindows(Visit, reinterpret_cast<LPARAM>(&destroying)));
  EXPECT_EQ(destroying.visited, (std::vector<HWND>{a, c}));
  Walk stopping{{}, nullptr, nullptr, a};
  EXPECT_TRUE(EnumWindows(Visit, reinterpret_cast<LPARAM>(&stopping)));
  EXPECT_EQ(stopping.visited, (std::vector<HWND>{a}));
  DestroyWindow(a);
  DestroyWindow(c);
}

TEST_F(WindowTable, AScreenWindowCanStandBehindAHostWindow) {
  HWND w = CreateHostWindow(RecordingProc);
  EXPECT_EQ(GetHostWindowNative(w), 0u);
  EXPECT_TRUE(SetHostWindowNative(w, 0x2a00007));
  EXPECT_EQ(GetHostWindowNative(w), 0x2a00007u);
  DestroyWindow(w);
  EXPECT_FALSE(SetHostWindowNative(w, 1));
  EXPECT_EQ(GetHostWindowNative(w), 0u);
}

}  // namespace

namespace {

TEST(WindowFocus, CaretInScreenCoordinatesThroughTheFocusedWindow) {
  HWND field = CreateHostWindow(RecordingProc);
  ASSERT_TRUE(SetHostWindowOrigin(field, 300, 200));
  HWND before = GetFocus();
  EXPECT_EQ(SetFocus(field), before);
  EXPECT_EQ(GetFocus(), field);
  ASSERT_TRUE(SetCaretPos(12, 4));
  POINT caret{-1, -1};
  ASSERT_TRUE(GetCaretPos(&caret));
  ASSERT_TRUE(ClientToScreen(GetFocus(), &caret));
  EXPECT_EQ(caret.x, 312);
  EXPECT_EQ(caret.y, 204);

  // A handle that is no window keeps the focus where it is and converts nothing.
  HWND gone = CreateHostWindow(RecordingProc);
  DestroyWindow(gone);
  EXPECT_EQ(SetFocus(gone), nullptr);
  EXPECT_EQ(GetFocus(), field);
  POINT p{5, 6};
  EXPECT_FALSE(ClientToScreen(gone, &p));
  EXPECT_EQ(p.x, 5);
  EXPECT_FALSE(SetHostWindowOrigin(gone, 1, 1));

  // Destroying the focused window leaves no focus.
  DestroyWindow(field);
  EXPECT_EQ(GetFocus(), nullptr);
}

}  // namespace
