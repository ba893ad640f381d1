// The frame requests through a FuncStorage object, received by a host window of the test.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/headless/HeadlessUi.h"
#include "orlekin/WindowApi.h"
#include "tests/funcstorage/FuncStorageObject.h"

namespace {

using orlekin::HeadlessBackend;
using orlekin::IFuncStorage;
using orlekin::test::Arg;
using orlekin::test::FuncStorageObject;

struct Request {
  ULONG_PTR code;
  DWORD cbData;
  std::string bytes;  // all cbData bytes, the NUL included
  bool operator==(const Request&) const = default;
};
std::vector<Request> received;

LRESULT WINAPI FrameProc(HWND, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    received.push_back({data->dwData, data->cbData,
                        std::string(static_cast<const char*>(data->lpData), data->cbData)});
  }
  return 1;
}

class FrameRequests : public testing::Test {
 protected:
  void SetUp() override {
    setenv("ORLEKIN_UI", "headless", 1);
    HeadlessBackend().Reset();
    received.clear();
    frame_ = CreateHostWindow(FrameProc);
    SetFrame(static_cast<LONG>(reinterpret_cast<intptr_t>(frame_)));
  }
  void TearDown() override {
    SetFrame(0);
    DestroyWindow(frame_);
    HeadlessBackend().Reset();
    unsetenv("ORLEKIN_UI");
  }
  void SetFrame(LONG handle) { ASSERT_EQ(fs_->put_FrameHWND(handle), S_OK); }

  FuncStorageObject fs_;
  HWND frame_ = nullptr;
};

TEST_F(FrameRequests, EachMemberSendsItsCodeAndTextWithTheNul) {
  struct Case {
    const char* what;
    std::function<HRESULT(IFuncStorage*)> call;
    Request expected;
  };
  const Case cases[] = {
      {"StateHint empty", [](IFuncStorage* f) { return f->StateHint(Arg(u"")); }, {0, 1, {"", 1}}},
      {"StateHint two Chinese characters",
       [](IFuncStorage* f) { return f->StateHint(Arg(u"中文")); },
       {0, 5, {"\xD6\xD0\xCE\xC4", 5}}},
      {"CreateMenu", [](IFuncStorage* f) { return f->CreateMenu(); }, {1, 11, {"CreateMenu", 11}}},
      {"OpenModule",
       [](IFuncStorage* f) { return f->OpenModule(Arg(u"0101"), Arg(u"ABC")); },
       {2, 10, {"0101||ABC", 10}}},
      {"OpenModule empty",
       [](IFuncStorage* f) { return f->OpenModule(Arg(u""), Arg(u"")); },
       {2, 3, {"||", 3}}},
      {"ShowWait",
       [](IFuncStorage* f) { return f->ShowWait(1, Arg(u"Loading")); },
       {4, 9, {"1Loading", 9}}},
      {"ShowWait 0 empty",
       [](IFuncStorage* f) { return f->ShowWait(0, Arg(u"")); },
       {4, 2, {"0", 2}}},
      {"ShowWait -3",
       [](IFuncStorage* f) { return f->ShowWait(-3, Arg(u"x")); },
       {4, 4, {"-3x", 4}}},
      {"ShowWait lowest",
       [](IFuncStorage* f) { return f->ShowWait(-2147483647 - 1, Arg(u"")); },
       {4, 12, {"-2147483648", 12}}},
      {"TitleHint, unrepresentable character",
       [](IFuncStorage* f) { return f->TitleHint(Arg(u"a\u0E01b")); },
       {5, 4, {"a?b", 4}}},
      {"ShowHint", [](IFuncStorage* f) { return f->ShowHint(Arg(u"hint")); }, {6, 5, {"hint", 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    received.clear();
    ASSERT_EQ(c.call(fs_.operator->()), S_OK);
    // Synchronous: the frame has handled the request before the member returns.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], c.expected);
  }
}

TEST_F(FrameRequests, ShowWaitLetsPendingEventsRunFirstAndSendsNothingForMinusOneAndTwo) {
  std::vector<std::string> order;
  for (LONG isShow : {-1, -2, 5}) {
    HeadlessBackend().PostEvent([&] { order.push_back("event"); });
    ASSERT_EQ(fs_->ShowWait(isShow, Arg(u"m")), S_OK);
    order.push_back(received.empty() ? "nothing sent" : "sent " + received.back().bytes);
    received.clear();
  }
  EXPECT_EQ(order, (std::vector<std::string>{"event", "nothing sent", "event", "nothing sent",
                                             "event", std::string("sent 5m", 8)}));
}

TEST_F(FrameRequests, CloseModuleSendsOnlyAfterTheBoxIsDismissed) {
  size_t receivedWhenShown = 99;
  HeadlessBackend().SetObserver(
      [&](const orlekin::MessageBoxRequest&) { receivedWhenShown = received.size(); });
  ASSERT_EQ(fs_->CloseModule(), S_OK);
  EXPECT_EQ(receivedWhenShown, 0u);
  ASSERT_EQ(HeadlessBackend().Shown().size(), 1u);
  EXPECT_EQ(HeadlessBackend().Shown()[0].box.text, "me");
  EXPECT_EQ(HeadlessBackend().Shown()[0].box.style, static_cast<UINT>(MB_OK));
  EXPECT_EQ(HeadlessBackend().Shown()[0].box.caption, orlekin::ApplicationTitle());
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], (Request{3, 14, {"CloseMeModule", 14}}));

  // A box that cannot be shown fails the member, and nothing is sent.
  received.clear();
  HeadlessBackend().QueueAnswer(IDYES);
  EXPECT_NE(fs_->CloseModule(), S_OK);
  EXPECT_TRUE(received.empty());
}

TEST_F(FrameRequests, WithoutAFrameWindowEveryMemberSucceedsAndNothingArrives) {
  HWND stale = CreateHostWindow(FrameProc);
  DestroyWindow(stale);
  for (LONG handle : {LONG{0}, static_cast<LONG>(reinterpret_cast<intptr_t>(stale))}) {
    SetFrame(handle);
    EXPECT_EQ(fs_->StateHint(Arg(u"a")), S_OK);
    EXPECT_EQ(fs_->CreateMenu(), S_OK);
    EXPECT_EQ(fs_->OpenModule(Arg(u"a"), Arg(u"b")), S_OK);
    EXPECT_EQ(fs_->CloseModule(), S_OK);
    EXPECT_EQ(fs_->ShowWait(1, Arg(u"a")), S_OK);
    EXPECT_EQ(fs_->TitleHint(Arg(u"a")), S_OK);
    EXPECT_EQ(fs_->ShowHint(Arg(u"a")), S_OK);
  }
  EXPECT_TRUE(received.empty());
}

}  // namespace
