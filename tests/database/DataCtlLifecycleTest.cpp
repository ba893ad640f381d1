// The connection module's life cycle: what the first call of a process does. Each scenario runs
// in a child process forked before any module exists, so each starts from a fresh library.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "tests/database/DataCtlFixture.h"

namespace {

using namespace orlekin;
using namespace orlekin::test;

class DataCtlLifecycleTest : public DataCtlFixture {
 protected:
  void SetUp() override {
    fs::remove_all(Host() / "Log");
    for (const char* f : {"main.db", "server.db"}) fs::remove(Host() / f);
    WriteSetup(
        "[Connect]\nProvider=SQLite\nDataSource=main.db\n"
        "[ServerCon]\nProvider=SQLite\nDataSource=server.db\n");
  }
  void TearDown() override {}  // the parent never creates the module

  // The day's log, with every time stamp replaced by TIME.
  static std::string LogLines() {
    if (!fs::exists(TodaysLog())) return "(no log)";
    static const std::regex stamp("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d");
    return std::regex_replace(ReadFile(TodaysLog()), stamp, "TIME");
  }
};

#define IN_FRESH_PROCESS(body)                                                           \
  EXPECT_EXIT(                                                                           \
      {                                                                                  \
        body;                                                                            \
        std::exit(::testing::Test::HasFailure() ? 1 : 0);                                \
      },                                                                                 \
      ::testing::ExitedWithCode(0), "")

TEST_F(DataCtlLifecycleTest, OpenSQLAsTheFirstCallConnectsAndLogsOnce) {
  IN_FRESH_PROCESS({
    OwnedVariant v;
    EXPECT_EQ(dc_->OpenSQL(Arg(u"select 1 as one"), Arg(u"1"), &v.v), S_OK);
    EXPECT_EQ(PacketRows(v.v), (Rows{{"one"}, {"1"}}));
    EXPECT_EQ(dc_->Connect(Arg(u"1")), S_OK);
    EXPECT_EQ(dc_->Connect(Arg(u"2")), S_OK);
    EXPECT_FALSE(fs::exists(Host() / "server.db")) << "the second Connect opens nothing";
    EXPECT_EQ(dc_->ExecSQL(Arg(u"create table s(n integer)"), Arg(u"2")), S_OK);
    EXPECT_TRUE(fs::exists(Host() / "server.db"));
    EXPECT_EQ(LogLines(), ToAnsi(u"TIME|| 连接系统 \r\n"));
  });
}

TEST_F(DataCtlLifecycleTest, ConTypeThatSelectsNothingStillCreatesTheModule) {
  IN_FRESH_PROCESS({
    OwnedVariant v;
    EXPECT_EQ(dc_->OpenSQL(Arg(u"select 1"), Arg(u"4"), &v.v), S_OK);
    EXPECT_EQ(v.v.vt, VT_EMPTY);
    EXPECT_FALSE(fs::exists(Host() / "main.db"));
    EXPECT_EQ(LogLines(), ToAnsi(u"TIME|| 连接系统 \r\n"));
    EXPECT_EQ(dc_->CloseSQL(Arg(u"1")), S_OK) << "the module exists now";
  });
}

TEST_F(DataCtlLifecycleTest, FailedConnectKeepsTheModuleAndLogsNothing) {
  WriteSetup("[Connect]\nProvider=SQLite\nDataSource=no-such-dir/main.db\n");
  IN_FRESH_PROCESS({
    std::u16string text = Failure(dc_->Connect(Arg(u"1")));
    EXPECT_EQ(text.find(u"错误提示"), std::u16string::npos) << "the layer's own message";
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(LogLines(), "(no log)");
    EXPECT_EQ(dc_->Connect(Arg(u"1")), S_OK) << "the module exists: nothing is tried again";
    WriteSetup("[Connect]\nProvider=SQLite\nDataSource=main.db\n");
    OwnedVariant v;
    EXPECT_EQ(dc_->OpenSQL(Arg(u"select 2 as two"), Arg(u"1"), &v.v), S_OK);
    EXPECT_EQ(LogLines(), "(no log)");
  });
}

TEST_F(DataCtlLifecycleTest, FailedImplicitConnectIsNotReportedThroughShowError) {
  WriteSetup("[Connect]\nProvider=SQLite\nDataSource=no-such-dir/main.db\n");
  IN_FRESH_PROCESS({
    OwnedVariant v;
    std::u16string text = Failure(dc_->OpenSQL(Arg(u"select 1"), Arg(u"1"), &v.v));
    EXPECT_EQ(text.find(u"错误提示"), std::u16string::npos);
    EXPECT_EQ(LogLines(), "(no log)");
  });
}

TEST_F(DataCtlLifecycleTest, LogFailureFailsConnectButTheConnectionStaysOpen) {
  WriteFile(Host() / "Log", "a file where the log directory belongs");
  IN_FRESH_PROCESS({
    std::u16string text = Failure(dc_->Connect(Arg(u"1")));
    EXPECT_NE(text.find(u"Log"), std::u16string::npos);
    EXPECT_TRUE(fs::exists(Host() / "main.db"));
  });
  fs::remove(Host() / "Log");
}

}  // namespace
