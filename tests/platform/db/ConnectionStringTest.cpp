#include <gtest/gtest.h>

#include "orlekin/Db.h"
#include "platform/db/ConnectionString.h"

namespace orlekin::db {
namespace {

std::vector<std::string> Installed() { return {"PostgreSQL ANSI", "PostgreSQL Unicode", "SQLite3", "FreeTDS"}; }

ConnectionFacts Parse(const std::string& s) { return ParseConnectionString(s, "/base/", Installed); }

TEST(ConnectionString, PiecesSplitOnlyAtTheirLabels) {
  ConnectionFacts f = Parse(
      "Provider=X ;Data Source=a;b;User ID=u=1;Password=p;w}d;Initial Catalog=c;Additional=PORT=5;K=v");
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
    DriverKind kind;
    const char* target;  // SQLite path or ODBC string
  } cases[] = {
      {";Data Source=x.db", DriverKind::Sqlite, "/base/x.db"},
      {"Provider=sqlite3;Data Source=/abs/x.db", DriverKind::Sqlite, "/abs/x.db"},
      {"Provider= SQLite ;Data Source=d/x.db", DriverKind::Sqlite, "/base/d/x.db"},
      {"Provider=MSDASQL.1;Data Source=My DSN;User ID=u;Password=p", DriverKind::Odbc,
       "DSN=My DSN;UID=u;PWD=p"},
      {"Provider=PostgreSQL Unicode;Data Source=127.0.0.1;Initial Catalog=db;Additional=Port=5",
       DriverKind::Odbc,
       "DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;DATABASE=db;ByteaAsLongVarBinary=1;"
       "BoolsAsChar=0;UseServerSidePrepare=1;Port=5"},
      {"Provider=PGNP.1;Data Source=h;Additional=boolsaschar=1", DriverKind::Odbc,
       "DRIVER={PostgreSQL Unicode};SERVER=h;ByteaAsLongVarBinary=1;UseServerSidePrepare=1;"
       "boolsaschar=1"},
      {"Provider=SQLOLEDB.1;Data Source=DBSRV;Initial Catalog=SALES", DriverKind::Odbc,
       "DRIVER={FreeTDS};SERVER=DBSRV;DATABASE=SALES"},
      {"Provider=OraOLEDB.Oracle;Data Source=orcl", DriverKind::Odbc, "DRIVER={Oracle};SERVER=orcl"},
      {"Provider=Some Driver;Data Source=h", DriverKind::Odbc, "DRIVER={Some Driver};SERVER=h"},
      {"Provider=recording", DriverKind::Recording, ""},
  };
  for (const Case& c : cases) {
    ConnectionFacts f = Parse(c.string);
    EXPECT_EQ(f.kind, c.kind) << c.string;
    EXPECT_EQ(f.kind == DriverKind::Sqlite ? f.sqlitePath : f.odbc, c.target) << c.string;
  }
}

TEST(ConnectionString, ValuesCannotInjectAttributes) {
  ConnectionFacts f = Parse("Provider=FreeTDS;Data Source=h;User ID= u;Password=x};DRIVER={evil");
  EXPECT_EQ(f.odbc, "DRIVER={FreeTDS};SERVER=h;UID={ u};PWD={x}};DRIVER={evil}");
  EXPECT_EQ(OdbcValue("plain"), "plain");
  EXPECT_EQ(OdbcValue(""), "{}");
  EXPECT_EQ(OdbcValue("a=b"), "{a=b}");
}

TEST(ConnectionString, MalformedStringsFailWithoutQuotingThem) {
  for (const char* s : {"", "  ", "Data Source=x;Password=secret", "Password=secret;Provider=a"}) {
    try {
      Parse(s);
      ADD_FAILURE() << s;
    } catch (const DbError& e) {
      EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos) << e.what();
    }
  }
}

TEST(ConnectionString, ScrubRemovesEverySecretLongestFirst) {
  EXPECT_EQ(Scrub("login pw1 failed for pw12 and pw1", {"pw1", "pw12", ""}),
            "login *** failed for *** and ***");
  EXPECT_EQ(Scrub("nothing here", {}), "nothing here");
}

}  // namespace
}  // namespace orlekin::db
