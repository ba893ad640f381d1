// Hosts are to call from one thread; one that calls from several must get its calls one after
// another, not a corrupted connection module. Each thread mixes statements that succeed, one that
// fails (through ShowError and the operation log) and a disconnect, on one shared object and on
// objects of its own, which all reach the same module. The code search popup's event loop runs
// inside CodeSearch.Show, and its searches call DataCtl on the same thread: those must not wait
// for the lock their own Show holds, while other threads' calls wait for Show to return.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/headless/HeadlessUi.h"
#include "tests/database/DataCtlFixture.h"

namespace {

using namespace orlekin::test;
using orlekin::FromAnsi;
using orlekin::ToAnsi;

class ConcurrentCallsTest : public DataCtlFixture {
 protected:
  void SetUp() override {
    setenv("ORLEKIN_UI", "headless", 1);
    fs::remove(Host() / "threads.db");
    WriteSetup("[Connect]\nDataBaseType=sqlite\nProvider=SQLite\nDataSource=threads.db\n");
    Exec(u"create table t(thread integer, i integer)");
    Exec(u"create table item(code text, name text, Spell text, FiveStrokes text)");
    Exec(
        u"with recursive n(i) as (select 1 union all select i + 1 from n where i < 30) "
        u"insert into item select printf('%04d', i), 'item' || i, 'WP' || i, 'X' from n");
  }
  void TearDown() override {
    DataCtlFixture::TearDown();
    unsetenv("ORLEKIN_UI");
  }
};

TEST_F(ConcurrentCallsTest, CallsFromSeveralThreadsAreSerialised) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 60;
  std::atomic<int> failures{0};
  auto work = [&](int thread, orlekin::IDataCtl* dc) {
    const std::u16string con = u"1";
    const std::u16string mine = FromAnsi(std::to_string(thread));
    for (int i = 0; i < kRounds; ++i) {
      const std::u16string insert =
          u"insert into t values(" + mine + u", " + FromAnsi(std::to_string(i)) + u")";
      if (dc->ExecSQL(Arg(insert), Arg(con)) != S_OK) ++failures;
      OwnedVariant packet;
      if (dc->OpenSQL(Arg(u"select count(*) from t where thread = " + mine), Arg(con), &packet.v) !=
          S_OK) {
        ++failures;
        continue;
      }
      const Rows rows = PacketRows(packet.v);
      if (rows.size() != 2 || rows[1][0] != std::to_string(i + 1)) ++failures;
      if (i % 10 == 5 && dc->ExecSQL(Arg(u"insert into no_such_table values(1)"), Arg(con)) == S_OK)
        ++failures;
      if (i % 10 == 9 && dc->DisConnect(Arg(con)) != S_OK) ++failures;
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      if (t % 2 == 0) {
        work(t, dc_.operator->());
      } else {
        DataCtlObject own;
        work(t, own.operator->());
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(Query(u"select count(*), count(distinct thread) from t"),
            (Rows{{"count(*)", "count(distinct thread)"},
                  {std::to_string(kThreads * kRounds), std::to_string(kThreads)}}));
}

TEST_F(ConcurrentCallsTest, PopupSearchesRunWhileOtherThreadsWait) {
  constexpr int kShows = 15;
  constexpr int kStatements = 100;
  constexpr int kRight = 39, kDigit3 = 51;  // page 2, its third record
  // The popup makes its DataCtl by ProgID.
  HMODULE library =
      LoadLibraryA((std::string(getenv("ORLEKIN_BIN_DIR")) + "/liborlekin.so").c_str());
  ASSERT_NE(library, nullptr);
  auto registerServer =
      reinterpret_cast<HRESULT (*)()>(GetProcAddress(library, "DllRegisterServer"));
  ASSERT_EQ(registerServer(), S_OK);
  CodeSearchObject cs;
  std::atomic<int> failures{0};
  std::thread statements([&] {
    for (int i = 0; i < kStatements; ++i)
      if (dc_->ExecSQL(Arg(u"insert into t values(9, 0)"), Arg(u"1")) != S_OK) ++failures;
  });
  for (int i = 0; i < kShows; ++i) {
    ASSERT_EQ(cs->Init(), S_OK);
    cs->put_Table(Arg(u"item"));
    cs->put_FieldList(Arg(u"code, name"));
    cs->put_OrderBy(Arg(u"code"));
    cs->put_conType(Arg(u"1"));
    cs->put_Code(Arg(u"WP"));
    orlekin::HeadlessBackend().QueuePopupInput({orlekin::PopupInput::Kind::Key, kRight});
    orlekin::HeadlessBackend().QueuePopupInput({orlekin::PopupInput::Kind::Key, kDigit3});
    EXPECT_EQ(cs->Show(), S_OK) << ToAnsi(LastErrorDescription(), CP_UTF8);
    Result code;
    EXPECT_EQ(cs->GetCodeValue(Arg(u"code"), &code), S_OK);
    EXPECT_EQ(code.Text(), u"0013");
  }
  statements.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(Query(u"select count(*) from t where thread = 9"),
            (Rows{{"count(*)"}, {std::to_string(kStatements)}}));
}

}  // namespace
