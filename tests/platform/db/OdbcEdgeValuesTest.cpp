// Values at the edges of what each server's types hold, through its ODBC driver (and PostgreSQL's
// native one): each is read exactly, or the query fails naming the field and the value; never
// another value.
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "tests/platform/db/DbTestSupport.h"
#include "tests/support/MariadbServer.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/TestFiles.h"

namespace orlekin::db {
namespace {

using test::ErrorOf;
using test::Packet;

constexpr int64_t kDay = 86'400'000'000, kHour = 3'600'000'000;
constexpr int64_t k20240229 = 19782, k0044BC0315 = -735160;

struct EdgeCase {
  const char* type;
  const char* literal;
  FieldType field;
  FieldValue value;
  const char* error;  // a part of the failure's message, instead of a value
};

class OdbcEdgeValues : public ::testing::Test {
 protected:
  void Connect(const std::string& connectionString) {
    con.LoginPrompt = false;
    con.SetConnectionString(connectionString);
  }
  void Exec(const std::string& sql) {
    TQuery q(con);
    q.SetSQL(sql);
    q.ExecSQL();
  }
  // store(c) leaves the case's value where "select v from e" reads it.
  template <class Store>
  void ExpectEveryCase(std::initializer_list<EdgeCase> cases, Store store) {
    for (const EdgeCase& c : cases) {
      SCOPED_TRACE(std::string(c.type) + " " + c.literal);
      store(c);
      TQuery q(con);
      q.SetSQL("select v from e");
      q.Open();
      ASSERT_EQ(q.Fields().size(), 1u);
      EXPECT_EQ(q.Fields()[0].Type, c.field) << FieldTypeName(q.Fields()[0].Type);
      if (c.error) {
        const std::string error = ErrorOf([&] { TProvider(q).Data(); });
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_NE(error.find("field v"), std::string::npos) << error;
        continue;
      }
      Packet p(TProvider(q).Data());
      ASSERT_EQ(p->RowCount(), 1u);
      EXPECT_EQ(p->Value(0, 0), c.value);
    }
  }
  // A text parameter holding NUL is stored whole where the server's text holds it, and read back
  // whole, also in several pieces with a character cut at a piece's end; else it is refused as
  // the server refuses such text. Never cut short at the NUL while the calls succeed. The long
  // text is of `filler`, a character the session's character set holds.
  void ExpectNulTextWholeOrRefused(const char* textType, bool refused, const char* filler = "中") {
    Exec("drop table if exists nul_texts");
    Exec(std::string("create table nul_texts(s ") + textType + ")");
    std::string longText("a\0", 2);
    while (longText.size() < 70000) longText += filler;
    longText += std::string("\0z", 2);
    for (const std::string& text : {std::string("ab\0cd", 5), longText}) {
      SCOPED_TRACE(text.size());
      TQuery q(con);
      q.SetSQL("insert into nul_texts values(:s)");
      q.Param(0).Value = text;
      const std::string error = ErrorOf([&] { q.ExecSQL(); });
      q.SetSQL("select s from nul_texts");
      q.Open();
      Packet p(TProvider(q).Data());
      if (refused) {
        EXPECT_NE(error.find("22021"), std::string::npos) << error;
        EXPECT_EQ(p->RowCount(), 0u);
      } else {
        EXPECT_EQ(error, "");
        ASSERT_EQ(p->RowCount(), 1u);
        EXPECT_TRUE(p->Value(0, 0) == FieldValue(text));
      }
      Exec("delete from nul_texts");
    }
  }
  TConnection con{"MainCon"};
};

TEST_F(OdbcEdgeValues, Postgres) {
  const test::PostgresServer server = test::LoadPostgresServer();
  ASSERT_FALSE(server.port.empty()) << "the PostgreSQL test server is not running";
  Connect(server.ConnectionString());
  // The driver hands these over as other dates; its stand-ins are refused.
  const char* standIn = "(the PostgreSQL driver's text for infinity or a year past 9999)";
  ExpectEveryCase(
      {
          {"date", "'2024-02-29'", FieldType::Date, k20240229, nullptr},
          {"date", "'infinity'", FieldType::Date, {}, "value '0000-00-00'"},
          {"date", "'-infinity'", FieldType::Date, {}, standIn},
          {"date", "'10000-03-04'", FieldType::Date, {}, "value '1000-00-00'"},
          {"date", "'12345-06-07'", FieldType::Date, {}, "value '1234-00-00'"},
          {"timestamp", "'-infinity'", FieldType::DateTime, {}, "value '9999-01-01 00:00:00 BC'"},
          {"timestamp", "'10000-01-01 10:00'", FieldType::DateTime, {}, standIn},
          {"timestamp", "'0044-03-15 12:00 BC'", FieldType::DateTime,
           k0044BC0315 * kDay + 12 * kHour, nullptr},
          {"timestamp", "'2024-02-29 23:59:59.123456'", FieldType::DateTime,
           k20240229 * kDay + 86'399'123'456, nullptr},
          {"time", "'24:00:00'", FieldType::Time, kDay, nullptr},
          {"time", "'23:59:59.999999'", FieldType::Time, kDay - 1, nullptr},
          {"oid", "4000000000", FieldType::Int64, int64_t{4000000000}, nullptr},
          {"smallint", "-32768", FieldType::Int16, int64_t{-32768}, nullptr},
      },
      [&](const EdgeCase& c) {
        Exec(std::string("drop table if exists e; create table e as select cast(") + c.literal +
             " as " + c.type + ") as v");
      });
  ExpectNulTextWholeOrRefused("text", true);
}

// The native driver reads the server's own text: the BC of a date, years past 9999, and
// infinity refused where the ODBC driver hands over stand-ins.
TEST_F(OdbcEdgeValues, PostgresNative) {
  const test::PostgresServer server = test::LoadPostgresServer();
  ASSERT_FALSE(server.port.empty()) << "the PostgreSQL test server is not running";
  Connect(server.ConnectionString("PostgreSQL"));
  constexpr int64_t k100000304 = 2932960;
  ExpectEveryCase(
      {
          {"date", "'2024-02-29'", FieldType::Date, k20240229, nullptr},
          {"date", "'0044-03-15 BC'", FieldType::Date, k0044BC0315, nullptr},
          {"date", "'10000-03-04'", FieldType::Date, k100000304, nullptr},
          {"date", "'infinity'", FieldType::Date, {}, "(Date) cannot hold the value 'infinity'"},
          {"date", "'-infinity'", FieldType::Date, {}, "value '-infinity'"},
          {"timestamp", "'infinity'", FieldType::DateTime, {}, "value 'infinity'"},
          {"timestamp", "'-infinity'", FieldType::DateTime, {}, "value '-infinity'"},
          {"timestamp", "'10000-03-04 10:00'", FieldType::DateTime, k100000304 * kDay + 10 * kHour,
           nullptr},
          {"timestamp", "'0044-03-15 12:00 BC'", FieldType::DateTime,
           k0044BC0315 * kDay + 12 * kHour, nullptr},
          {"timestamp", "'2024-02-29 23:59:59.123456'", FieldType::DateTime,
           k20240229 * kDay + 86'399'123'456, nullptr},
          {"time", "'24:00:00'", FieldType::Time, kDay, nullptr},
          {"oid", "4000000000", FieldType::Int64, int64_t{4000000000}, nullptr},
          {"bigint", "-9223372036854775808", FieldType::Int64, int64_t{INT64_MIN}, nullptr},
          {"money", "-1234.56", FieldType::Double, -1234.56, nullptr},
          {"double precision", "'-Infinity'", FieldType::Double, -HUGE_VAL, nullptr},
          {"real", "0.1", FieldType::Double, 0.1, nullptr},
          {"numeric", "'NaN'", FieldType::Decimal, std::string("NaN"), nullptr},
          {"boolean", "false", FieldType::Boolean, false, nullptr},
          {"bytea", "'\\x00ff'", FieldType::Blob, std::string("\0\xff", 2), nullptr},
          {"timetz", "'12:30+02'", FieldType::String, std::string("12:30:00+02"), nullptr},
      },
      [&](const EdgeCase& c) {
        Exec(std::string("drop table if exists e; create table e as select cast(") + c.literal +
             " as " + c.type + ") as v");
      });
  ExpectNulTextWholeOrRefused("text", true);
}

TEST_F(OdbcEdgeValues, Mariadb) {
  const test::MariadbServer server = test::LoadMariadbServer();
  ASSERT_FALSE(server.port.empty()) << "the MariaDB test server is not running";
  Connect(server.ConnectionString());
  // Zero dates and days the month lacks are stored only when the session allows them.
  Exec("set session sql_mode = 'ALLOW_INVALID_DATES'");
  ExpectEveryCase(
      {
          {"date", "'2024-02-29'", FieldType::Date, k20240229, nullptr},
          {"date",
           "'2024-00-10'",
           FieldType::Date,
           {},
           "field v (Date) cannot hold the value '2024-00-10'"},
          {"date", "'2024-02-00'", FieldType::Date, {}, "value '2024-02-00'"},
          {"date", "'2024-02-30'", FieldType::Date, {}, "value '2024-02-30'"},
          {"date", "'0000-00-00'", FieldType::Date, FieldValue{}, nullptr},
          {"datetime", "'0000-00-00 00:00:00'", FieldType::DateTime, FieldValue{}, nullptr},
          {"datetime",
           "'2024-02-31 12:00:00'",
           FieldType::DateTime,
           {},
           "value '2024-02-31 12:00:00'"},
          {"datetime(6)", "'2024-02-29 23:59:59.5'", FieldType::DateTime,
           k20240229 * kDay + 86'399'500'000, nullptr},
          {"timestamp null", "'0000-00-00 00:00:00'", FieldType::DateTime, FieldValue{}, nullptr},
          {"time", "'-838:59:59'", FieldType::Time, -(838 * kHour + 3'599'000'000), nullptr},
          {"time", "'838:59:59'", FieldType::Time, 838 * kHour + 3'599'000'000, nullptr},
          {"time(6)", "'-00:00:01.5'", FieldType::Time, int64_t{-1'500'000}, nullptr},
          {"tinyint unsigned", "255", FieldType::Int16, int64_t{255}, nullptr},
          {"smallint unsigned", "65535", FieldType::Int32, int64_t{65535}, nullptr},
          {"mediumint unsigned", "16777215", FieldType::Int64, int64_t{16777215}, nullptr},
          {"int unsigned", "4294967295", FieldType::Int64, int64_t{4294967295}, nullptr},
          {"bigint unsigned", "18446744073709551615", FieldType::Decimal,
           std::string("18446744073709551615"), nullptr},
          {"bigint unsigned", "10000000000000000000", FieldType::Decimal,
           std::string("10000000000000000000"), nullptr},
          {"smallint", "-32768", FieldType::Int16, int64_t{-32768}, nullptr},
          {"bigint", "-9223372036854775808", FieldType::Int64, int64_t{INT64_MIN}, nullptr},
      },
      [&](const EdgeCase& c) {
        Exec("drop table if exists e");
        Exec(std::string("create table e(v ") + c.type + ")");
        Exec(std::string("insert into e values(") + c.literal + ")");
      });
  ExpectNulTextWholeOrRefused("mediumtext", false);
}

// A session in another character set that the caller names reads its text as whole, converted
// from that set.
TEST_F(OdbcEdgeValues, MariadbInTheCallersCharacterSet) {
  const test::MariadbServer server = test::LoadMariadbServer();
  ASSERT_FALSE(server.port.empty()) << "the MariaDB test server is not running";
  const struct {
    const char* charset;
    const char* filler;
  } cases[] = {{"latin1", "é"}, {"gbk", "中"}, {"cp1251", "Ж"}, {"latin2", "Ł"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.charset);
    Connect(server.ConnectionString() + ";CHARSET=" + c.charset);
    ExpectNulTextWholeOrRefused("mediumtext", false, c.filler);
    con.Close();
  }
}

// A data source of the MariaDB driver reads text as whole as a connection that names the
// driver: its own character set gives way to UTF-8, as the driver's default does.
TEST_F(OdbcEdgeValues, MariadbDataSource) {
  const test::MariadbServer server = test::LoadMariadbServer();
  ASSERT_FALSE(server.port.empty()) << "the MariaDB test server is not running";
  const std::string odbcIni = ::testing::TempDir() + "odbc-edge-" + std::to_string(getpid());
  for (const char* charset : {"", "CHARSET=utf8\n", "CHARSET=latin1\n"}) {
    SCOPED_TRACE(charset);
    test::WriteFile(odbcIni, std::string("[edge]\nDriver=MariaDB Unicode\nServer=") + server.host +
                                 "\nPort=" + server.port + "\nDatabase=" + server.database + "\n" +
                                 charset);
    ::setenv("ODBCINI", odbcIni.c_str(), 1);
    Connect("Provider=MSDASQL;Data Source=edge;User ID=" + server.user +
            ";Password=" + server.password);
    ExpectNulTextWholeOrRefused("mediumtext", false);
    con.Close();
  }
  ::unsetenv("ODBCINI");
  std::remove(odbcIni.c_str());
}

}  // namespace
}  // namespace orlekin::db
