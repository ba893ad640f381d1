#include <gtest/gtest.h>

#include "orlekin/Db.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/Driver.h"
#include "platform/db/postgres/PostgresTarget.h"

namespace orlekin::db {
namespace {

std::vector<std::string> Installed() {
  return {"PostgreSQL ANSI", "PostgreSQL Unicode", "SQLite3", "FreeTDS", "MariaDB Unicode"};
}

ConnectionFacts Parse(const std::string& s) {
  return ParseConnectionString(s, "/base/", Installed);
}

TEST(ConnectionString, PiecesSplitOnlyAtTheirLabels) {
  ConnectionFacts f = Parse(
      "Provider=X ;Data Source=a;b;User ID=u=1;Password=p;w}d;Initial "
      "Catalog=c;Additional=PORT=5;K=v");
  EXPECT_EQ(f.provider, "X ");
  EXPECT_EQ(f.dataSource, "a;b");
  EXPECT_EQ(f.userId, "u=1");
  EXPECT_EQ(f.password, "p;w}d");
  EXPECT_EQ(f.catalog, "c");
  EXPECT_EQ(f.additional, "PORT=5;K=v");
  ConnectionFacts noProvider = Parse(";Data Source=x.db;Password=p");
  EXPECT_EQ(noProvider.provider, "");
  EXPECT_EQ(noProvider.dataSource, "x.db");
  EXPECT_EQ(noProvider.password, "p");
}

TEST(ConnectionString, ProviderSelectsTheDriver) {
  struct Case {
    const char* string;
    const char* driver;
    const char* target;  // SQLite path or ODBC string
  } cases[] = {
      {";Data Source=x.db", "sqlite", "/base/x.db"},
      {"Provider=sqlite3;Data Source=/abs/x.db", "sqlite", "/abs/x.db"},
      {"Provider= SQLite ;Data Source=d/x.db", "sqlite", "/base/d/x.db"},
      {"Provider=MSDASQL.1;Data Source=My DSN;User ID=u;Password=p", "odbc",
       "DSN=My DSN;UID=u;PWD=p"},
      {"Provider=PostgreSQL Unicode;Data Source=127.0.0.1;Initial Catalog=db;Additional=Port=5",
       "odbc",
       "DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;DATABASE=db;ByteaAsLongVarBinary=1;"
       "BoolsAsChar=0;UseServerSidePrepare=1;pqopt={options=-cstandard_conforming_strings=on};"
       "Port=5"},
      {"Provider=PGNP.1;Data Source=h;Additional=driver={PostgreSQL Unicode};boolsaschar=1",
       "odbc",
       "DRIVER={PostgreSQL Unicode};SERVER=h;ByteaAsLongVarBinary=1;UseServerSidePrepare=1;"
       "pqopt={options=-cstandard_conforming_strings=on};driver={PostgreSQL Unicode};"
       "boolsaschar=1"},
      {"Provider=SQLOLEDB.1;Data Source=DBSRV;Initial Catalog=SALES", "odbc",
       "DRIVER={FreeTDS};SERVER=DBSRV;DATABASE=SALES"},
      {"Provider=OraOLEDB.Oracle;Data Source=orcl", "odbc", "DRIVER={Oracle};SERVER=orcl"},
      {"Provider=Some Driver;Data Source=h", "odbc", "DRIVER={Some Driver};SERVER=h"},
      // MariaDB and MySQL, any case, with or without a version.
      {"Provider=mariadb;Data Source=h", "odbc", "DRIVER={MariaDB Unicode};SERVER=h;CHARSET=utf8mb4"},
      {"Provider=MySQL 8.0;Data Source=h", "odbc", "DRIVER={MariaDB Unicode};SERVER=h;CHARSET=utf8mb4"},
      {"Provider=MARIADB.10.11;Data Source=h", "odbc", "DRIVER={MariaDB Unicode};SERVER=h;CHARSET=utf8mb4"},
      {"Provider=MySQL8;Data Source=h", "odbc", "DRIVER={MariaDB Unicode};SERVER=h;CHARSET=utf8mb4"},
      // The caller's own character set stands (text is then read as UTF-16).
      {"Provider=MariaDB;Data Source=h;Additional=charset = latin1", "odbc",
       "DRIVER={MariaDB Unicode};SERVER=h;charset = latin1"},
      {"Provider=10.11;Data Source=h", "odbc", "DRIVER={10.11};SERVER=h"},
      {"Provider=recording", "recording", ""},
  };
  for (const Case& c : cases) {
    ConnectionFacts f = Parse(c.string);
    ASSERT_NE(f.driver, nullptr) << c.string;
    EXPECT_EQ(f.driver->name, c.driver) << c.string;
    EXPECT_EQ(f.target, c.target) << c.string;
  }
}

// The well-known PostgreSQL providers reach the native driver, with its keywords as the target;
// an ODBC driver's name, a DSN or a Driver= attribute reach ODBC.
TEST(ConnectionString, PostgresProvidersReachTheNativeDriverUnlessOdbcIsNamed) {
  const struct {
    const char* string;
    const char* driver;
  } cases[] = {
      {"Provider=PostgreSQL;Data Source=h", "postgres"},
      {"Provider=postgres 15;Data Source=h", "postgres"},
      {"Provider=PGNP.1;Data Source=h", "postgres"},
      {"Provider=PostgreSQL OLE DB Provider;Data Source=h", "postgres"},
      {"Provider=PostgreSQL Unicode;Data Source=h", "odbc"},
      {"Provider=MSDASQL;Data Source=pgdsn", "odbc"},
      {"Provider=PostgreSQL;Data Source=h;Additional=Port=5; Driver = {PostgreSQL ANSI}", "odbc"},
  };
  for (const auto& c : cases) EXPECT_EQ(Parse(c.string).driver->name, c.driver) << c.string;
  const ConnectionFacts f =
      Parse("Provider=PostgreSQL;Data Source=h;User ID=u;Password=p;Initial Catalog=db;"
            "Additional=Port=5");
  EXPECT_TRUE(f.driver->targetHoldsCredentials);
  EXPECT_EQ(postgres::UnpackKeywords(f.target),
            (postgres::Keywords{
                {"host", "h"}, {"user", "u"}, {"password", "p"}, {"dbname", "db"}, {"port", "5"}}));
}

TEST(ConnectionString, ValuesCannotInjectAttributes) {
  ConnectionFacts f = Parse("Provider=FreeTDS;Data Source=h;User ID= u;Password=x};DRIVER={evil");
  EXPECT_EQ(f.target, "DRIVER={FreeTDS};SERVER=h;UID={ u};PWD={x}};DRIVER={evil}");
  EXPECT_EQ(OdbcValue("plain"), "plain");
  EXPECT_EQ(OdbcValue(""), "{}");
  EXPECT_EQ(OdbcValue("a=b"), "{a=b}");
}

// Each driver gets its values in the form it reads; what it cannot read as given is refused
// before connecting, never sent as another name.
TEST(ConnectionString, ValuesAreWrittenAsEachDriverReadsThem) {
  struct Case {
    const char* provider;
    const char* user;
    const char* password;
    const char* odbc;  // empty: refused
  } cases[] = {
      // psqlODBC unbraces only the password, and decodes + and %XX in an unbraced one.
      {"PostgreSQL Unicode", "we}ird", "a+b%41", "UID=we}ird;PWD={a+b%41}"},
      {"PostgreSQL Unicode", " sp ", "p;w}d", "UID= sp ;PWD={p;w}}d}"},
      {"PostgreSQL Unicode", "we;ird}", "pw", ""},
      {"PostgreSQL Unicode", "{br", "pw", ""},
      // MariaDB reads braces as ODBC does but trims blanks inside them too.
      {"MariaDB", "we;ird}", "p;w}d{x= +%", "UID={we;ird}}};PWD={p;w}}d{x= +%}"},
      {"MariaDB", " sp", "pw", ""},
      {"MariaDB", "usr", "pw\t", ""},
      {"FreeTDS", " sp", "p}w", "UID={ sp};PWD={p}}w}"},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("Provider=") + c.provider +
                             ";Data Source=h;User ID=" + c.user + ";Password=" + c.password;
    SCOPED_TRACE(text);
    if (*c.odbc == 0) {
      try {
        Parse(text);
        ADD_FAILURE() << "accepted";
      } catch (const DbError& e) {
        EXPECT_NE(std::string(e.what()).find("cannot take a "), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).find(c.user), std::string::npos) << e.what();
      }
      continue;
    }
    const std::string odbc = Parse(text).target;
    EXPECT_NE(odbc.find(std::string(";SERVER=h;") + c.odbc), std::string::npos) << odbc;
  }
}

// A data source is written for its driver, as the driver manager names it: its values as that
// driver reads them (psqlODBC takes a braced user name with its braces: a name it cannot read is
// refused before connecting, never sent changed) and the attributes of its dialect.
TEST(ConnectionString, ADataSourceIsWrittenForItsDriver) {
  ConnectionFacts f;
  f.provider = "MSDASQL";
  f.dataSource = "ds";
  f.userId = "x;Servername=elsewhere;a=";
  f.password = "pw";
  EXPECT_THROW(OdbcConnectionString(f, {}, "PostgreSQL Unicode"), DbError);
  EXPECT_EQ(OdbcConnectionString(f, {}, ""), "DSN=ds;UID={x;Servername=elsewhere;a=};PWD=pw");
  f.userId = "u";
  const struct {
    const char* driver;
    const char* odbc;
  } cases[] = {
      {"PostgreSQL Unicode",
       "DSN=ds;UID=u;PWD={pw};ByteaAsLongVarBinary=1;BoolsAsChar=0;UseServerSidePrepare=1;"
       "pqopt={options=-cstandard_conforming_strings=on}"},
      {"MariaDB Unicode", "DSN=ds;UID=u;PWD=pw;CHARSET=utf8mb4"},
      {"", "DSN=ds;UID=u;PWD=pw"},  // a data source the driver manager does not know
  };
  for (const auto& c : cases) EXPECT_EQ(OdbcConnectionString(f, {}, c.driver), c.odbc) << c.driver;
  f.additional = "boolsaschar=1";  // the caller's own still wins
  EXPECT_EQ(OdbcConnectionString(f, {}, "PostgreSQL Unicode").find("BoolsAsChar=0"),
            std::string::npos);
}

// A NUL would end a value where the driver reads it (for the native PostgreSQL driver, the rest
// would become keywords of its own: another host).
TEST(ConnectionString, MalformedStringsFailWithoutQuotingThem) {
  using namespace std::string_literals;
  for (const std::string& s :
       {""s, "  "s, "Data Source=x;Password=secret"s, "Password=secret;Provider=a"s,
        "Provider=PostgreSQL;Data Source=h;Password=secret\0host\0elsewhere"s,
        "Provider=MariaDB;Data Source=h\0;Password=secret"s}) {
    try {
      Parse(s);
      ADD_FAILURE() << s;
    } catch (const DbError& e) {
      EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos) << e.what();
    }
  }
}

TEST(ConnectionString, ScrubMasksConnectionStringsLongestFirstAndPasswordValues) {
  const std::string cs = "Provider=X;User ID=u;Password=p;w}d";
  const std::string odbc = "DRIVER={X};UID=u;PWD={p;w}}d}";
  const std::vector<std::string> texts = {cs, odbc, ""}, passwords = {"p;w}d", ""};
  struct Case {
    std::string message, scrubbed;
  } cases[] = {
      {"bad " + cs + " and " + odbc, "bad *** and ***"},
      {"in: DATABASE=d;PWD={p;w}}d};UID=u", "in: DATABASE=d;PWD=***;UID=u"},
      {"in: UID=u;PWD=p;w}d;PORT=5", "in: UID=u;PWD=***;PORT=5"},
      {"Password = any thing\nnext line", "Password = *** thing\nnext line"},
      {"PWD=p;w}d is wrong", "PWD=*** is wrong"},
      {"pwd=x;passwd=y", "pwd=***;passwd=***"},
      {"password authentication failed", "password authentication failed"},
  };
  for (const Case& c : cases) EXPECT_EQ(Scrub(c.message, texts, passwords), c.scrubbed);
}

// Outside password attributes nothing is masked in place, whatever the password: a mask there
// would show which parts of the message match it. A line that holds the password goes whole.
TEST(ConnectionString, ScrubNeverShowsWhereThePasswordMatches) {
  const std::string first =
      "08001: connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  password "
      "authentication failed for user \"tester\"";
  const std::string second = "08001: second lin";
  const std::string withheld = "(the driver's message is withheld: it contains the password)";
  struct Case {
    const char* password;
    std::string scrubbed;
  } cases[] = {
      {"zq-9x", first + "\n" + second},
      {"tester", "08001: " + withheld + "\n" + second},
      {"127", "08001: " + withheld + "\n" + second},
      {"a", "08001: " + withheld + "\n" + second},
      {"5432", "08001: " + withheld + "\n" + second},
      {"e", "08001: " + withheld + "\n08001: " + withheld},
      {"0800", withheld + "\n" + withheld},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Scrub(first + "\n" + second, {"Provider=X;Password=" + std::string(c.password)},
                    {c.password}),
              c.scrubbed)
        << c.password;
}

}  // namespace
}  // namespace orlekin::db
