// The native PostgreSQL driver: it describes every column as the ODBC driver does, reads the
// values at the edges of PostgreSQL's types exactly or refuses them, and sends names and
// markers to the server as written.
#include <string>

#include "platform/db/postgres/PostgresMarkers.h"
#include "platform/db/postgres/PostgresTarget.h"
#include "tests/platform/db/DbTestSupport.h"
#include "tests/support/PostgresServer.h"

namespace orlekin::db {
namespace {

using test::ErrorOf;
using test::Packet;

constexpr int64_t k20240229 = 19782;

class PostgresDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(server.port.empty()) << "the PostgreSQL test server is not running";
    for (TConnection* c : {&native, &odbc}) c->LoginPrompt = false;
    native.SetConnectionString(server.ConnectionString("PostgreSQL"));
    odbc.SetConnectionString(server.ConnectionString());
  }
  void Exec(const std::string& sql) {
    TQuery q(native);
    q.SetSQL(sql);
    q.ExecSQL();
  }
  test::PostgresServer server = test::LoadPostgresServer();
  TConnection native{"MainCon"}, odbc{"OdbcCon"};
};

// The same columns through both drivers: the same field types, sizes, precisions and scales.
TEST_F(PostgresDriver, DescribesEveryColumnAsTheOdbcDriverDoes) {
  const char* types[] = {
      "boolean", "bytea", "\"char\"", "name", "smallint", "integer", "bigint", "oid", "real",
      "double precision", "money", "numeric(10,2)", "numeric(38,0)", "char(4)", "varchar(50)",
      "text", "date", "time", "timestamp", "timestamptz", "uuid", "json", "jsonb", "interval",
      "inet", "cidr", "integer[]", "xml", "bit(3)", "numeric", "varchar", "bpchar", "timetz",
  };
  std::string columns;
  for (size_t i = 0; i < std::size(types); ++i)
    columns += (i ? ", c" : "c") + std::to_string(i) + " " + types[i];
  Exec("drop table if exists described; create table described(" + columns + ")");
  auto fields = [](TConnection& c) {
    TQuery q(c);
    q.SetSQL("select * from described");
    q.Open();
    return q.Fields();
  };
  const std::vector<FieldDef> ours = fields(native), theirs = fields(odbc);
  ASSERT_EQ(ours.size(), theirs.size());
  for (size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE(types[i]);
    EXPECT_EQ(FieldTypeName(ours[i].Type), std::string(FieldTypeName(theirs[i].Type)));
    EXPECT_EQ(ours[i].Size, theirs[i].Size);
    EXPECT_EQ(ours[i].Precision, theirs[i].Precision);
    EXPECT_EQ(ours[i].Scale, theirs[i].Scale);
    EXPECT_EQ(ours[i].Currency, theirs[i].Currency);
  }
}

// Values of every kind go to the server with their type (text as "unknown", so that the server
// takes the column's), blobs byte for byte; a '?' inside a literal, a dollar-quoted body or a
// comment is text.
TEST_F(PostgresDriver, ParametersReachTheServerWithTheirTypes) {
  Exec("drop table if exists params; create table params(i smallint, d numeric(6,2), b boolean,"
       " t date, x bytea, s text)");
  TQuery q(native);
  q.SetSQL("insert into params values(:i, :d, :b, :t, :x, :s || '?' || $$?$$ || E'?') -- ?");
  ASSERT_EQ(q.ParamCount(), 6u);
  q.Param(0).Value = int64_t{-7};
  q.Param(1).Value = 12.5;
  q.Param(2).Value = true;
  q.Param(3).Value = std::string("2024-02-29");
  q.Param(4).Value = std::string("\0\xff'", 3);
  q.Param(4).DataType = FieldType::Blob;
  q.Param(5).Value = std::string("中文");
  ASSERT_NO_THROW(q.ExecSQL());
  const Packet p = test::OpenPacket(q, "select i, d, b, t, encode(x, 'hex'), s from params");
  ASSERT_EQ(p->RowCount(), 1u);
  const FieldValue expected[] = {int64_t{-7}, std::string("12.50"), true, int64_t{k20240229},
                                 std::string("00ff27"), std::string("中文???")};
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(p->Value(0, i), expected[i]) << i;
}

// A result streams while it is read; a statement run on the connection in between reads the rest
// ahead, a failure among those rows included, which the first query meets where it stands.
TEST_F(PostgresDriver, AResultStillStreamingMakesWayForAnotherStatement) {
  TQuery streaming(native), failing(native), other(native);
  streaming.SetSQL("select g from generate_series(1, 1000) g");
  streaming.Open();
  failing.SetSQL("select g, 1 / (500 - g) as q from generate_series(1, 1000) g");
  failing.Open();  // reads the rest of `streaming` ahead
  streaming.Next();
  const Packet p = test::OpenPacket(other, "select 1; select 'two' as two");
  EXPECT_EQ(p->Fields()[0].Name, "two") << "several statements: the last one's result";
  EXPECT_EQ(p->Value(0, 0), FieldValue(std::string("two")));
  EXPECT_EQ(streaming.Value(0), FieldValue(int64_t{2}));
  const Packet rest(TProvider(streaming).Data());
  ASSERT_EQ(rest->RowCount(), 999u);
  EXPECT_EQ(rest->Value(998, 0), FieldValue(int64_t{1000}));
  EXPECT_EQ(failing.Value(0), FieldValue(int64_t{1}));
  const std::string error = ErrorOf([&] { TProvider(failing).Data(); });
  EXPECT_EQ(error.rfind("22012: division by zero", 0), 0u) << error;
}

// Inside a transaction, a result closed before its failing row is reached takes only its own
// statement back: the transaction goes on.
TEST_F(PostgresDriver, AResultClosedBeforeItsFailureLeavesTheTransactionGoing) {
  Exec("drop table if exists tx; create table tx(n int)");
  native.BeginTrans();
  Exec("insert into tx values (1)");
  {
    TQuery q(native);
    q.SetSQL("select 1 / (500 - g) as q from generate_series(1, 1000) g");
    q.Open();
    EXPECT_EQ(q.Value(0), FieldValue(int64_t{0}));
  }
  Exec("insert into tx values (2)");
  native.CommitTrans();
  TQuery q(native);
  EXPECT_EQ(test::OpenPacket(q, "select count(*) from tx")->Value(0, 0), FieldValue(int64_t{2}));
}

TEST(PostgresMarkers, NumberedOutsideQuotedTextAndComments) {
  const struct {
    const char* text;
    const char* numbered;
  } cases[] = {
      {"select ?, ?", "select $1, $2"},
      {"select '?''?', ?", "select '?''?', $1"},
      {"select E'\\'?', ?", "select E'\\'?', $1"},
      {"select \"a?\" from t where x = ?", "select \"a?\" from t where x = $1"},
      {"select $$?$$, $q$ ? $$ ? $q$, ?", "select $$?$$, $q$ ? $$ ? $q$, $1"},
      {"select a$1, ? -- ?\n, ?", "select a$1, $1 -- ?\n, $2"},
      {"select /* ? /* ? */ ? */ ?", "select /* ? /* ? */ ? */ $1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(postgres::NumberMarkers(c.text).text, c.numbered);
    EXPECT_FALSE(postgres::NumberMarkers(c.text).several);
  }
  for (const char* one : {"select 1;", "select 1 ; -- end\n /* ; */ ;", "select ';x'"})
    EXPECT_FALSE(postgres::NumberMarkers(one).several) << one;
  for (const char* several : {"select 1; select 2", "select 1;'x'", "set a = 1;select $$;$$"})
    EXPECT_TRUE(postgres::NumberMarkers(several).several) << several;
}

TEST(PostgresTarget, AdditionalAttributesUnderLibpqsNames) {
  ConnectionFacts f;
  f.dataSource = " db.example ";
  f.userId = "u;ser=x";
  f.password = " p;w ";
  f.catalog = "shop host=elsewhere";
  f.additional = "Port=5433; SSLmode = require;ByteaAsLongVarBinary=1;PWD={a;}}b};options={-c a=b}";
  const postgres::Keywords expected = {
      {"host", "db.example"},   {"user", "u;ser=x"},       {"password", " p;w "},
      {"dbname", "shop host=elsewhere"}, {"port", "5433"}, {"sslmode", "require"},
      {"password", "a;}b"},     {"options", "-c a=b"},
  };
  EXPECT_EQ(postgres::KeywordsOf(f), expected);
  EXPECT_EQ(postgres::UnpackKeywords(postgres::PackKeywords(expected)), expected);
  EXPECT_TRUE(postgres::NamesOdbcDriver("Port=1; driver = {PostgreSQL Unicode}"));
  EXPECT_FALSE(postgres::NamesOdbcDriver("Port=1;Description={driver=x}"));
}

}  // namespace
}  // namespace orlekin::db
