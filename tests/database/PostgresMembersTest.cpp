// DataCtl members on a real PostgreSQL server, through the native driver and through ODBC, where
// PostgreSQL has its own rules:
// the row identity of a partitioned table, its failures without secrets. What every database
// shares is in ServerSuiteTest.
#include <gtest/gtest.h>

#include <string>

#include "codecs/MimeBase64.h"
#include "tests/database/DataCtlFixture.h"
#include "tests/support/PostgresServer.h"

namespace {

using namespace orlekin;
using namespace orlekin::test;

const PostgresServer& Server() {
  static const PostgresServer server = LoadPostgresServer();
  return server;
}

class PostgresMembersTest : public DataCtlFixture, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Server().port.empty()) << "the PostgreSQL test server is not up";
    UseServer();
    ASSERT_EQ(dc_->Connect(Arg(u"1")), S_OK) << ToAnsi(LastErrorDescription(), CP_UTF8);
    SetKeep(false);
  }
  void UseServer(const std::string& system = "", const std::string& password = "") {
    auto scrambled = [](const std::string& s) { return ScrambledBase64Encode(s, 0x5A); };
    const PostgresServer& pg = Server();
    WriteSetup("[Connect]\nDataBaseType=postgresql\nProvider=" + std::string(GetParam()) + "\nDataSource=" +
               pg.host + "\nUserName=" + scrambled(pg.user) +
               "\nPassword=" + scrambled(password.empty() ? pg.password : password) +
               "\nInitial Catalog=" + scrambled(pg.database) + "\nAdditional=Port=" + pg.port +
               "\n[System]\n" + system + "\n");
  }
  void SetKeep(bool keep) {
    OwnedVariant v;
    v.v.vt = VT_BOOL;
    v.v.boolVal = keep ? VARIANT_TRUE : VARIANT_FALSE;
    ASSERT_EQ(dc_->SetConKeepCon(Arg(u"1"), v.v), S_OK);
  }
};

// SetBlob on a partitioned table writes the one row its condition found, also when the condition
// is a megabyte long and the call runs on a 1 MiB stack.
TEST_P(PostgresMembersTest, SetBlobIntoAPartitionWithAMegabyteConditionOnASmallStack) {
  Exec(u"drop table if exists pfiles");
  Exec(u"create table pfiles(id integer, data bytea) partition by list (id)");
  Exec(u"create table pfiles1 partition of pfiles for values in (1)");
  Exec(u"create table pfiles2 partition of pfiles for values in (2)");
  Exec(u"insert into pfiles values(1, NULL), (2, NULL)");
  WriteFile(Host() / "p.bin", "abc");
  const std::u16string path = FromAnsi((Host() / "p.bin").string(), CP_UTF8);
  const std::u16string where = u"id = 1 and '" + std::u16string(1 << 20, u'x') + u"' <> ''";
  HRESULT hr = E_FAIL;
  OnSmallStack(
      [&] { hr = dc_->SetBlob(Arg(path), Arg(u"data"), Arg(u"pfiles"), Arg(where), Arg(u"1")); });
  ASSERT_EQ(hr, S_OK) << ToAnsi(LastErrorDescription(), CP_UTF8);
  EXPECT_EQ(Query(u"select id, encode(data, 'escape') as data from pfiles order by id"),
            (Rows{{"id", "data"}, {"1", "abc"}, {"2", "\\N"}}));
}

TEST_P(PostgresMembersTest, FailuresCarryNoSecrets) {
  OwnedVariant v;
  std::u16string text = Failure(dc_->OpenSQL(Arg(u"select * from no_such_table"), Arg(u"1"), &v.v));
  EXPECT_EQ(text.rfind(u"错误提示:打开数据集错误!\n\r(", 0), 0u) << ToAnsi(text, CP_UTF8);
  EXPECT_NE(text.find(u"no_such_table"), std::u16string::npos);

  const std::string wrong = "Wr0ng-Secret";
  UseServer("", wrong);
  ASSERT_EQ(dc_->DisConnect(Arg(u"1")), S_OK);
  text = Failure(dc_->OpenSQL(Arg(u"select 1"), Arg(u"1"), &v.v));
  EXPECT_EQ(text.find(FromAnsi(wrong)), std::u16string::npos) << ToAnsi(text, CP_UTF8);
  EXPECT_EQ(text.find(FromAnsi(Server().password)), std::u16string::npos);
  EXPECT_EQ(ReadFile(TodaysLog()).find(wrong), std::string::npos);
  UseServer();
}

// The provider names: the native driver's and the ODBC driver's.
INSTANTIATE_TEST_SUITE_P(Drivers, PostgresMembersTest, ::testing::Values("PostgreSQL", "PostgreSQL Unicode"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.index == 0 ? "Native" : "Odbc");
                         });

}  // namespace
