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
