#include <clocale>
#include <cmath>
#include <cstdlib>

#include "orlekin/TextApi.h"
#include "tests/platform/db/DbTestSupport.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/TestFiles.h"

namespace orlekin::db {
namespace {

using test::ErrorOf;
using test::ExpectedField;
using test::ExpectFieldsThenValuesThenNulls;
using test::OpenPacket;

// Each test runs through the ODBC driver and through the native one (the provider is the
// parameter).
class OdbcPostgres : public ::testing::TestWithParam<const char*> {
 protected:
  OdbcPostgres() : server(test::LoadPostgresServer()) {
    con.LoginPrompt = false;
    con.SetConnectionString(server.ConnectionString(GetParam()));
  }
  bool Native() const { return std::string(GetParam()) == "PostgreSQL"; }
  void SetUp() override { ASSERT_FALSE(server.port.empty()) << "the PostgreSQL test server is not running"; }
  void Exec(const std::string& sql) {
    TQuery q(con);
    q.SetSQL(sql);
    q.ExecSQL();
  }
  test::PostgresServer server;
  TConnection con{"MainCon"};
};

// The types the PostgreSQL driver hands over its own way (the types every database shares are in
// ServerSuiteTest): real, money, a padded char, long text, fractions of a second, uuid.
TEST_P(OdbcPostgres, EveryTypeWithSizesAndNulls) {
  Exec("drop table if exists types");
  Exec("create table types(r real, m money, fs char(4), t text, tm time, ts timestamp, g uuid)");
  Exec(
      "insert into types values(0.5, 12.34, 'ab', repeat('x', 10000), '12:30:01.25',"
      " '2024-02-29 23:59:59.5', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11')");
  Exec("insert into types default values");
  TQuery q(con);
  auto p = OpenPacket(q, "select * from types");
  const std::vector<ExpectedField> expect = {
      {FieldType::Double, 0, 0, 0, false, 0.5},
      {FieldType::Double, 0, 0, 0, true, 12.34},
      {FieldType::FixedString, 4, 0, 0, false, std::string("ab  ")},
      {FieldType::Memo, 0, 0, 0, false, std::string(10000, 'x')},
      {FieldType::Time, 0, 0, 0, false, int64_t{45'001'250'000}},
      {FieldType::DateTime, 0, 0, 0, false, int64_t{19782} * 86'400'000'000 + 86'399'500'000},
      // The ODBC driver upper-cases a uuid; the native one keeps the server's text.
      {FieldType::String, 36, 0, 0, false,
       std::string(Native() ? "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"
                            : "A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11")},
  };
  ExpectFieldsThenValuesThenNulls(*p.view, expect);
}

// Text arrives the same whatever the locale: the driver reads the environment's at connecting
// (it converts its 8-bit text to that locale's codeset, and sets the process's locale to it),
// and a process may have set another one of its own. Long text in pieces included.
TEST_P(OdbcPostgres, TextAndNumbersAreTheSameInEveryLocale) {
  const std::string chinese = ToAnsi(u"中文");
  Exec("drop table if exists texts;"
       " create table texts(s varchar(8), f char(3), m text, i int4, b int8, d float8, r real)");
  Exec("insert into texts values('" + chinese + "', '" + ToAnsi(u"中") + "', repeat('a" + chinese +
       "', 30000), -2147483648, -9223372036854775808, 'Infinity', 0.1)");
  Exec("insert into texts values(null, null, null, null, null, 'NaN', null)");
  std::string longText;
  for (int i = 0; i < 30000; ++i) longText += "a中文";
  test::ScratchDir dir;
  const std::string gbk = (dir.Path() / "zh_CN.GBK").string();
  ASSERT_EQ(std::system(("localedef -i zh_CN -f GBK " + gbk + " 2> /dev/null").c_str()), 0)
      << "the locales package is needed to make a GBK locale";
  // The GBK locale is found through LOCPATH, which is set only while it is needed: glibc's
  // newlocale leaks its copy of LOCPATH.
  auto usable = [&](const std::string& locale) {
    if (locale.find("GBK") != std::string::npos)
      setenv("LOCPATH", dir.Path().c_str(), 1);
    else
      unsetenv("LOCPATH");
  };
  // The character type of the environment is varied (LC_ALL would override it); messages stay
  // untranslated.
  std::vector<std::pair<const char*, std::string>> given;
  for (const char* name : {"LC_ALL", "LC_CTYPE"})
    if (const char* v = getenv(name)) given.emplace_back(name, v);
  unsetenv("LC_ALL");
  struct Case {
    const char* environment;  // LC_CTYPE at connecting
    const char* process;      // the process's own LC_CTYPE after connecting
  } cases[] = {{"C", "C"}, {"C.UTF-8", "C"}, {"zh_CN.GBK", "C.UTF-8"}, {"C.UTF-8", "zh_CN.GBK"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.environment) + " / " + c.process);
    setenv("LC_CTYPE", c.environment, 1);
    usable(c.environment);
    TConnection fresh("LocaleCon");
    fresh.LoginPrompt = false;
    fresh.SetConnectionString(server.ConnectionString(GetParam()));
    fresh.Open();
    usable(c.process);
    ASSERT_NE(setlocale(LC_CTYPE, c.process), nullptr);
    TQuery q(fresh);
    auto p = OpenPacket(q, "select * from texts order by i");
    ASSERT_EQ(p->RowCount(), 2u);
    EXPECT_EQ(p->Value(0, 0), FieldValue(std::string("中文")));
    EXPECT_EQ(p->Value(0, 1), FieldValue(std::string("中  ")));
    EXPECT_EQ(p->Value(0, 2), FieldValue(longText));
    EXPECT_EQ(p->Value(0, 3), FieldValue(int64_t{INT32_MIN}));
    EXPECT_EQ(p->Value(0, 4), FieldValue(int64_t{INT64_MIN}));
    EXPECT_EQ(p->Value(0, 5), FieldValue(HUGE_VAL));
    EXPECT_EQ(p->Value(0, 6), FieldValue(0.1));  // real as the text it is shown as
    for (size_t i : {0, 1, 2, 3, 4, 6}) EXPECT_TRUE(IsNull(p->Value(1, i))) << i;
    EXPECT_TRUE(std::isnan(std::get<double>(p->Value(1, 5))));
  }
  unsetenv("LC_CTYPE");
  for (const auto& [name, value] : given) setenv(name, value.c_str(), 1);
  unsetenv("LOCPATH");
  setlocale(LC_ALL, "C");
}

TEST_P(OdbcPostgres, ManyRowsComeInBlocks) {
  TQuery q(con);
  auto p = OpenPacket(q, "select g, 'row ' || g from generate_series(1, 1000) g");
  ASSERT_EQ(p->RowCount(), 1000u);
  EXPECT_EQ(p->Value(999, 0), FieldValue(int64_t{1000}));
  EXPECT_EQ(p->Value(255, 1), FieldValue(std::string("row 256")));
}

// A row is found again by its table and its place in it: a partitioned table, an inheritance
// parent, ONLY, an alias and a quoted, qualified name write the one row read; a view is refused.
TEST_P(OdbcPostgres, EditWritesExactlyTheRowItRead) {
  Exec("drop table if exists pt, ip cascade; drop schema if exists s cascade");
  Exec("create table pt(id int, data bytea) partition by list (id);"
       "create table pt1 partition of pt for values in (1);"
       "create table pt2 partition of pt for values in (2);"
       "create table ip(id int, data bytea); create table ic() inherits (ip);"
       "create schema s; create table s.\"Mixed\"(id int, data bytea);"
       "create view pv as select * from pt");
  Exec("insert into pt values (1, null), (2, null); insert into ip values (1, null);"
       "insert into ic values (2, null); insert into s.\"Mixed\" values (1, null), (2, null)");
  test::ScratchDir dir;
  test::WriteFile(dir.Path() / "f.bin", "abc");
  struct Case {
    const char* table;
    const char* where;
    const char* written;  // table:id of every row holding a file afterwards
  } cases[] = {
      {"pt", "id = 1", "pt1:1"},      {"pt", "id = 2", "pt2:2"},
      {"ip", "id = 1", "ip:1"},       {"ip", "id = 2", "ic:2"},
      {"only ip", "id = 1", "ip:1"},  {"pt p", "p.id = 2", "pt2:2"},
      {"S.\"Mixed\"", "id = 2", "s.\"Mixed\":2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    Exec("update pt set data = null; update ip set data = null; update s.\"Mixed\" set data = null");
    TQuery q(con);
    q.SetSQL(std::string("select data from ") + c.table + " where " + c.where);
    q.Open();
    q.Edit();
    q.SetFieldFromFile("data", (dir.Path() / "f.bin").string());
    q.Post();
    auto p = OpenPacket(
        q, "select string_agg(t, ',') from (select tableoid::regclass || ':' || id as t from pt"
           " where data is not null union all select tableoid::regclass || ':' || id from ip"
           " where data is not null union all select tableoid::regclass || ':' || id from"
           " s.\"Mixed\" where data is not null) w");
    EXPECT_EQ(p->Value(0, 0), FieldValue(std::string(c.written)));
  }
  TQuery q(con);
  q.SetSQL("select data from pv where id = 1");
  q.Open();
  std::string error = ErrorOf([&] { q.Edit(); });
  EXPECT_NE(error.find("pv is a view"), std::string::npos) << error;

  // An update between Edit and Post moves the row: the write fails instead of missing it.
  q.SetSQL("select data from pt where id = 1");
  q.Open();
  q.Edit();
  q.SetFieldFromFile("data", (dir.Path() / "f.bin").string());
  Exec("update pt set id = id where id = 1");
  error = ErrorOf([&] { q.Post(); });
  EXPECT_NE(error.find("changed or went away after it was read"), std::string::npos) << error;
}

TEST_P(OdbcPostgres, OutputOfARealProcedure) {
  Exec(
      "create or replace procedure up_getno(inout no text, kind text) language plpgsql as"
      " $$ begin no := kind || '-0042'; end $$");
  TQuery q(con);
  q.SetSQL("CALL up_getno(:no,'A')");
  q.Open();  // the INOUT arguments come back as one row
  EXPECT_EQ(q.Value(0), FieldValue(std::string("A-0042")));
  q.Close();
  q.Param(0).Direction = ParamDirection::InputOutput;
  q.ExecSQL();
  EXPECT_EQ(q.Param(0).Value, FieldValue(std::string("A-0042")));
}

TEST_P(OdbcPostgres, ErrorsCarryTheSqlStateAndNoSecret) {
  TQuery q(con);
  q.SetSQL("select * from no_such_table");
  EXPECT_NE(ErrorOf([&] { q.Open(); }).find("42P01"), std::string::npos);
  TConnection bad("Bad");
  bad.LoginPrompt = false;
  std::string wrong = server.ConnectionString(GetParam());
  wrong.replace(wrong.find(server.password), server.password.size(), "Wr0ng;pw}");
  bad.SetConnectionString(wrong);
  const std::string error = ErrorOf([&] { bad.Open(); });
  EXPECT_NE(error.find("password authentication failed"), std::string::npos) << error;
  EXPECT_EQ(error.find("Wr0ng"), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Drivers, OdbcPostgres, ::testing::Values("PostgreSQL Unicode", "PostgreSQL"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.index == 0 ? "Odbc" : "Native");
                         });

}  // namespace
}  // namespace orlekin::db
