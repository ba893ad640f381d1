// The behaviour every database shares, through the DataCtl and CodeSearch members: one set of
// tests run against each server. What differs between servers by design is written in its
// description below, not in a copy of the test.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "codecs/MimeBase64.h"
#include "tests/database/DataCtlFixture.h"
#include "tests/support/MariadbServer.h"
#include "tests/support/PostgresServer.h"

namespace {

using namespace orlekin;
using namespace orlekin::test;

// PostgreSQL runs through the native driver and through the ODBC one; the ODBC drivers are also
// reached through data sources of their own (Provider=MSDASQL).
enum ServerId {
  kSqlite,
  kPostgres,
  kMariadb,
  kPostgresOdbc,
  kPostgresDataSource,
  kMariadbDataSource,
  kServers
};

struct ServerKind {
  ServerId id;
  const char* name;
  ServerId columns;  // whose column types and literals it takes
  // The [Connect] section of Setup.ini; not reachable: one naming a place where nothing answers.
  std::function<std::string(bool reachable)> connect;
  std::function<void()> restart;  // empty for an embedded database: nothing to lose
  std::u16string sessionQuery;    // one row: an identity of the connection that ran it
  // One row: how many other sessions the server has on the test database; none for an embedded
  // database, whose connections nothing outside the process sees.
  std::u16string otherSessionsQuery;
  std::u16string largeBlobType;  // a column type that holds a file of megabytes
  // Leading columns that give a row the identity SetBlob finds it again by, where the server
  // has none of its own.
  std::u16string rowIdentity;
  std::vector<std::u16string> procedures;  // made before the ExecProc test; none: no procedure
  std::u16string procCall, procValue;      // the ExecProc call and its Value
  // A statement after which the role's new sessions read a backslash in a literal as an escape,
  // and the one that undoes it; none where that is already the server's default.
  std::u16string escapingSetUp, escapingTearDown;
};

std::string Scrambled(const std::string& s) { return ScrambledBase64Encode(s, 0x5A); }

std::string ServerConnect(const std::string& dataBaseType, const std::string& provider,
                          const std::string& host, const std::string& port, const std::string& user,
                          const std::string& password, const std::string& database) {
  return "DataBaseType=" + dataBaseType + "\nProvider=" + provider + "\nDataSource=" + host +
         "\nUserName=" + Scrambled(user) + "\nPassword=" + Scrambled(password) +
         "\nInitial Catalog=" + Scrambled(database) + "\nAdditional=Port=" + port + "\n";
}

// Port 1 of the loopback refuses every connection.
constexpr const char* kDeadPort = "1";

// A [Connect] section naming a data source of the driver manager's odbc.ini, which holds the
// driver and the server's place.
std::string DataSourceConnect(const std::string& dataBaseType, const std::string& dataSource,
                              const std::string& user, const std::string& password,
                              const std::string& database) {
  return "DataBaseType=" + dataBaseType + "\nProvider=MSDASQL\nDataSource=" + dataSource +
         "\nUserName=" + Scrambled(user) + "\nPassword=" + Scrambled(password) +
         "\nInitial Catalog=" + Scrambled(database) + "\n";
}

const PostgresServer& Postgres() {
  static const PostgresServer server = LoadPostgresServer();
  return server;
}
const MariadbServer& Mariadb() {
  static const MariadbServer server = LoadMariadbServer();
  return server;
}

// The data sources "pg", "maria" and their unreachable "-dead" twins, in an odbc.ini of the
// test's own that the driver manager reads (ODBCINI), removed when the test program ends.
struct DataSources {
  std::string file = ::testing::TempDir() + "suite-odbc-" + std::to_string(getpid());
  DataSources() {
    std::string ini;
    for (bool dead : {false, true}) {
      const std::string suffix = dead ? "-dead" : "";
      ini += "[pg" + suffix + "]\nDriver=PostgreSQL Unicode\nServername=" + Postgres().host +
             "\nPort=" + (dead ? kDeadPort : Postgres().port) + "\n";
      ini += "[maria" + suffix + "]\nDriver=MariaDB Unicode\nServer=" + Mariadb().host +
             "\nPort=" + (dead ? kDeadPort : Mariadb().port) + "\n";
    }
    WriteFile(file, ini);
    ::setenv("ODBCINI", file.c_str(), 1);
  }
  ~DataSources() { std::remove(file.c_str()); }
};

void WriteDataSources() { static const DataSources written; }

// PostgreSQL through the driver that `provider` selects, or (none) through the data source.
ServerKind PostgresKind(ServerId id, const char* name, const char* provider) {
  return {id,
          name,
          kPostgres,
          [provider](bool reachable) {
            const PostgresServer& s = Postgres();
            if (!provider) {
              WriteDataSources();
              // Named in another case than odbc.ini's, as the driver manager finds it too.
              return DataSourceConnect("postgresql", reachable ? "Pg" : "Pg-dead", s.user,
                                       s.password, s.database);
            }
            return ServerConnect("postgresql", provider, s.host, reachable ? s.port : kDeadPort,
                                 s.user, s.password, s.database);
          },
          [] { Postgres().Restart(); },
          u"select pg_backend_pid() as id",
          u"select count(*) as n from pg_stat_activity where datname = current_database() and "
          u"backend_type = 'client backend' and pid <> pg_backend_pid()",
          u"bytea",
          u"",
          {u"create or replace procedure up_getno(inout no varchar, kind varchar) language plpgsql "
           u"as 'begin no := kind || ''-0042''; end'",
           u"create or replace procedure up_log(s text) language sql "
           u"as 'insert into calls values (s)'"},
          u"up_getno(:no,'A')",
          u"A-0042",
          u"alter role current_user set standard_conforming_strings = off",
          u"alter role current_user reset standard_conforming_strings"};
}

// MariaDB through its ODBC driver, named by the provider or by a data source.
ServerKind MariadbKind(ServerId id, const char* name, bool dataSource) {
  return {id,
          name,
          kMariadb,
          [dataSource](bool reachable) {
            const MariadbServer& s = Mariadb();
            if (dataSource) {
              WriteDataSources();
              return DataSourceConnect("mysql", reachable ? "maria" : "maria-dead", s.user,
                                       s.password, s.database);
            }
            return ServerConnect("mysql", "MariaDB", s.host, reachable ? s.port : kDeadPort, s.user,
                                 s.password, s.database);
          },
          [] { Mariadb().Restart(); },
          u"select connection_id() as id",
          u"select count(*) as n from information_schema.processlist where db = database() and "
          u"id <> connection_id()",
          u"longblob",
          u"k integer auto_increment primary key, ",
          {u"create or replace procedure up_getno(out no varchar(20), kind varchar(20)) "
           u"set no = concat(kind, '-0042')",
           u"create or replace procedure up_log(s text) insert into calls values (s)"},
          u"up_getno(:no,'A')",
          u"A-0042",
          u"",
          u""};
}

const ServerKind kKinds[] = {
    {kSqlite,
     "SQLite",
     kSqlite,
     [](bool reachable) {
       return std::string("DataBaseType=sqlite\nProvider=SQLite\nDataSource=") +
              (reachable ? "suite.db" : "/no/such/dir/suite.db") + "\n";
     },
     {},
     // A temporary table lives as long as its connection.
     u"create temp table if not exists sid(id integer); insert into sid select abs(random()) "
     u"where not exists (select * from sid); select id from sid",
     u"",
     u"blob",
     u"",
     {},
     u"insert into t values(1)",
     u"",
     u"",
     u""},
    PostgresKind(kPostgres, "PostgreSQL", "PostgreSQL"),
    MariadbKind(kMariadb, "MariaDB", false),
    PostgresKind(kPostgresOdbc, "PostgreSQLOdbc", "PostgreSQL Unicode"),
    PostgresKind(kPostgresDataSource, "PostgreSQLDataSource", nullptr),
    MariadbKind(kMariadbDataSource, "MariaDBDataSource", true),
};

// A column of the types test: its type on each server (none: the server has no such type).
struct Column {
  const char* name;
  FieldType type;
  int32_t size, precision, scale;
  const char* typeOn[kServers];
  const char* literal;
  std::string text;
  const char* literalOn[kServers] = {};
};

// One column a line.
// clang-format off
const Column kColumns[] = {
    {"i16", FieldType::Int16, 0, 0, 0, {"smallint", "smallint", "smallint"}, "-32768", "-32768"},
    {"i32", FieldType::Int32, 0, 0, 0, {"int", "integer", "integer"}, "-2147483648", "-2147483648"},
    {"i64", FieldType::Int64, 0, 0, 0, {"bigint", "bigint", "bigint"}, "9000000000", "9000000000"},
    {"d", FieldType::Double, 0, 0, 0, {"double", "double precision", "double"}, "0.5", "0.5"},
    {"n", FieldType::Decimal, 0, 10, 2, {"numeric(10,2)", "numeric(10,2)", "decimal(10,2)"},
     "-123.4", "-123.40"},
    {"fs", FieldType::FixedString, 4, 0, 0, {"char(4)", "char(4)", "char(4)"}, "'abcd'", "abcd"},
    {"s", FieldType::String, 50, 0, 0, {"varchar(50)", "varchar(50)", "varchar(50)"}, "'中文'",
     "中文"},
    {"memo", FieldType::Memo, 0, 0, 0, {"text", "text", "text"}, "'long text'", "long text"},
    {"b", FieldType::Boolean, 0, 0, 0, {"boolean", "boolean", nullptr}, "true", "True"},
    {"dt", FieldType::Date, 0, 0, 0, {"date", "date", "date"}, "'2024-02-29'", "2024-02-29"},
    {"tm", FieldType::Time, 0, 0, 0, {"time", "time", "time"}, "'12:30:01'", "12:30:01"},
    {"ts", FieldType::DateTime, 0, 0, 0, {"datetime", "timestamp", "datetime"},
     "'2024-02-29 23:59:59'", "2024-02-29 23:59:59"},
    {"bin", FieldType::Blob, 0, 0, 0, {"blob", "bytea", "blob"}, "x'00ff'",
     std::string("\0\xff", 2), {nullptr, "'\\x00ff'", nullptr}},
};
// clang-format on

class ServerSuite : public DataCtlFixture, public ::testing::WithParamInterface<ServerId> {
 protected:
  void SetUp() override {
    if (Kind().id == kSqlite) fs::remove(Host() / "suite.db");
    UseServer();
    ASSERT_EQ(dc_->Connect(Arg(u"1")), S_OK) << ToAnsi(LastErrorDescription(), CP_UTF8);
    SetKeep(false);
  }
  static const ServerKind& Kind() { return kKinds[GetParam()]; }

  // The connection of conType 2 always reaches the server: it watches the sessions of 1.
  void UseServer(const std::string& system = "", bool reachable = true) {
    WriteSetup("[Connect]\n" + Kind().connect(reachable) + "[ServerCon]\n" + Kind().connect(true) +
               "[System]\n" + system + "\n");
  }
  // The server sees `expected` sessions of conType 1; a closed one leaves the server's list once
  // its backend has ended, so it is asked until then.
  void ExpectSessions(int expected) {
    if (Kind().otherSessionsQuery.empty()) return;
    const std::string want = std::to_string(expected);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string seen;
    do {
      Rows rows = Query(Kind().otherSessionsQuery, u"2");
      seen = rows.size() == 2 ? rows[1][0] : "?";
    } while (seen != want && std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(seen, want) << "sessions on the server";
  }
  void SetKeep(bool keep) {
    OwnedVariant v;
    v.v.vt = VT_BOOL;
    v.v.boolVal = keep ? VARIANT_TRUE : VARIANT_FALSE;
    ASSERT_EQ(dc_->SetConKeepCon(Arg(u"1"), v.v), S_OK);
  }
  // The table made anew (a server keeps it between tests).
  void Table(const std::u16string& name, const std::u16string& columns) {
    Exec(u"drop table if exists " + name);
    Exec(u"create table " + name + u"(" + columns + u")");
  }
  std::string Session() {
    Rows rows = Query(Kind().sessionQuery);
    return rows.size() == 2 ? rows[1][0] : "?";
  }
  std::string Count(const std::u16string& table) {
    Rows rows = Query(u"select count(*) as n from " + table);
    return rows.size() == 2 ? rows[1][0] : "?";
  }
  std::u16string FileOf(const std::string& name, const std::string& bytes) {
    WriteFile(Host() / name, bytes);
    return FromAnsi((Host() / name).string(), CP_UTF8);
  }
  HRESULT SetBlob(const std::u16string& path, const std::u16string& field,
                  const std::u16string& table, const std::u16string& where) {
    return dc_->SetBlob(Arg(path), Arg(field), Arg(table), Arg(where), Arg(u"1"));
  }
};

TEST_P(ServerSuite, TypesSizesAndNullsReachThePacket) {
  std::u16string columns, values, nulls;
  std::vector<const Column*> used;
  for (const Column& c : kColumns) {
    const char* type = c.typeOn[Kind().columns];
    if (!type) continue;
    const char* literal = c.literalOn[Kind().columns] ? c.literalOn[Kind().columns] : c.literal;
    const std::u16string comma = used.empty() ? u"" : u", ";
    columns += comma + FromAnsi(c.name) + u" " + FromAnsi(type);
    values += comma + FromAnsi(literal, CP_UTF8);
    nulls += comma + u"null";
    used.push_back(&c);
  }
  Table(u"types", columns);
  Exec(u"insert into types values(" + values + u")");
  Exec(u"insert into types values(" + nulls + u")");
  OwnedVariant packet;
  ASSERT_EQ(dc_->OpenSQL(Arg(u"select * from types order by i16 is null"), Arg(u"1"), &packet.v),
            S_OK)
      << ToAnsi(LastErrorDescription(), CP_UTF8);
  PacketView view(PacketBytes(packet.v));
  ASSERT_EQ(view.Fields().size(), used.size());
  ASSERT_EQ(view.RowCount(), 2u);
  for (size_t i = 0; i < used.size(); ++i) {
    const Column& c = *used[i];
    const FieldDef& f = view.Fields()[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(f.Name, c.name);
    EXPECT_EQ(f.Type, c.type) << FieldTypeName(f.Type);
    EXPECT_EQ(f.Size, c.size);
    EXPECT_EQ(f.Precision, c.precision);
    EXPECT_EQ(f.Scale, c.scale);
    EXPECT_FALSE(f.Currency);
    EXPECT_EQ(FieldText(f, view.Value(0, i)), c.text);
    EXPECT_TRUE(IsNull(view.Value(1, i)));
  }
}

TEST_P(ServerSuite, TransactionsCommitAndRollBack) {
  Table(u"tx", u"n integer");
  EXPECT_EQ(dc_->CommitTran(Arg(u"1")), S_OK) << "outside a transaction: nothing happens";
  ASSERT_EQ(dc_->BeginTran(Arg(u"1")), S_OK);
  Exec(u"insert into tx values(1)");
  ASSERT_EQ(dc_->RollbackTran(Arg(u"1")), S_OK);
  EXPECT_EQ(Count(u"tx"), "0");

  ASSERT_EQ(dc_->BeginTran(Arg(u"1")), S_OK);
  ASSERT_EQ(dc_->BeginTran(Arg(u"1")), S_OK) << "no nesting";
  Exec(u"insert into tx values(2)");
  ASSERT_EQ(dc_->CommitTran(Arg(u"1")), S_OK);
  EXPECT_EQ(dc_->RollbackTran(Arg(u"1")), S_OK);
  EXPECT_EQ(Query(u"select n from tx"), (Rows{{"n"}, {"2"}}));
}

// A statement that fails inside a transaction fails alone: the transaction goes on and commits
// what the others wrote.
TEST_P(ServerSuite, AStatementThatFailsInsideATransactionLeavesItGoingOn) {
  Table(u"tx", u"n integer");
  ASSERT_EQ(dc_->BeginTran(Arg(u"1")), S_OK);
  Exec(u"insert into tx values(1)");
  OwnedVariant v;
  EXPECT_NE(Failure(dc_->OpenSQL(Arg(u"select * from no_such_table"), Arg(u"1"), &v.v)), u"");
  EXPECT_NE(Failure(dc_->ExecSQL(Arg(u"insert into no_such_table values(1)"), Arg(u"1"))), u"");
  Exec(u"insert into tx values(2)");
  ASSERT_EQ(dc_->CommitTran(Arg(u"1")), S_OK) << ToAnsi(LastErrorDescription(), CP_UTF8);
  EXPECT_EQ(Query(u"select n from tx order by n"), (Rows{{"n"}, {"1"}, {"2"}}));
}

// KeepConnection off closes with the query; with it on, only connStyle 1 closes after a
// statement, never inside a transaction; a closed connection reopens from the Setup.ini as it
// stands (here one whose server does not answer).
TEST_P(ServerSuite, ConnectionsCloseAndReopenAsTheRulesSay) {
  const std::string first = Session();
  ExpectSessions(1);
  ASSERT_EQ(dc_->CloseSQL(Arg(u"1")), S_OK);
  ExpectSessions(0);
  EXPECT_NE(Session(), first) << "KeepConnection off";
  ASSERT_EQ(dc_->CloseSQL(Arg(u"1")), S_OK);
  Exec(u"select 1");
  ExpectSessions(0);  // a statement without rows ends the session

  SetKeep(true);
  const std::string kept = Session();
  EXPECT_EQ(Session(), kept);
  ExpectSessions(1);
  UseServer("connStyle=1", false);
  EXPECT_EQ(Session(), kept) << "closed only after this statement";
  ExpectSessions(0);
  OwnedVariant v;
  EXPECT_EQ(Failure(dc_->OpenSQL(Arg(Kind().sessionQuery), Arg(u"1"), &v.v))
                .rfind(u"错误提示:打开数据集错误!\n\r(", 0),
            0u);

  UseServer("connStyle=1");
  const std::string a = Session();
  EXPECT_NE(Session(), a);

  ASSERT_EQ(dc_->BeginTran(Arg(u"1")), S_OK);
  const std::string inside = Session();
  UseServer("connStyle=1", false);
  EXPECT_EQ(Session(), inside) << "no close inside a transaction";
  ExpectSessions(1);
  ASSERT_EQ(dc_->RollbackTran(Arg(u"1")), S_OK);
  ExpectSessions(0);
  UseServer();
  EXPECT_NE(Session(), inside) << "the rollback closed it";

  UseServer("connStyle=0");
  const std::string other = Session();
  EXPECT_EQ(Session(), other) << "connStyle other than 1 keeps it open";
  SetKeep(false);
}

// The server restarts under a kept connection: the next statement fails clearly (or already
// reconnects), the one after works again.
TEST_P(ServerSuite, StatementsAfterTheServerRestarted) {
  if (!Kind().restart) GTEST_SKIP() << "an embedded database has no server to lose";
  SetKeep(true);
  const std::string before = Session();
  Kind().restart();
  OwnedVariant v;
  if (FAILED(dc_->OpenSQL(Arg(Kind().sessionQuery), Arg(u"1"), &v.v))) {
    // The driver's SQLSTATE leads its message.
    const std::u16string head = u"错误提示:打开数据集错误!\n\r(";
    const std::u16string text = LastErrorDescription();
    EXPECT_EQ(text.rfind(head, 0), 0u) << ToAnsi(text, CP_UTF8);
    EXPECT_EQ(text.find(u": ", head.size()), head.size() + 5) << ToAnsi(text, CP_UTF8);
  }
  EXPECT_NE(Session(), before);
  SetKeep(false);
}

const std::u16string kLost =
    u"MainCon: the transaction was lost with the connection to the server, and nothing of it "
    u"was committed; ";
const std::u16string kStatementsFail =
    kLost + u"statements fail until the transaction is rolled back";

TEST_P(ServerSuite, ATransactionLostWithTheServerIsNeverContinuedOutsideIt) {
  if (!Kind().restart) GTEST_SKIP() << "an embedded database has no server to lose";
  enum class Ending { CommitAfterStatements, RollbackAfterStatements, CommitAtOnce };
  for (const Ending ending :
       {Ending::CommitAfterStatements, Ending::RollbackAfterStatements, Ending::CommitAtOnce}) {
    SCOPED_TRACE("ending " + std::to_string(int(ending)));
    Table(u"tx", u"n integer");
    ASSERT_EQ(dc_->BeginTran(Arg(u"1")), S_OK);
    Exec(u"insert into tx values (1)");
    Kind().restart();
    if (ending == Ending::CommitAtOnce) {
      // The commit itself meets the lost connection: it cannot know what the server did.
      const std::u16string text = Failure(dc_->CommitTran(Arg(u"1")));
      EXPECT_NE(text.find(u"\nMainCon: the connection was lost during the commit, so whether "
                          u"the server committed the transaction is unknown"),
                std::u16string::npos)
          << ToAnsi(text, CP_UTF8);
    } else {
      // The statement that meets the lost connection says both what the driver saw and that
      // the transaction is gone; the next ones only the latter, nothing reaches the server.
      std::u16string text = Failure(dc_->ExecSQL(Arg(u"insert into tx values (2)"), Arg(u"1")));
      EXPECT_NE(text.find(kStatementsFail), std::u16string::npos) << ToAnsi(text, CP_UTF8);
      EXPECT_EQ(Failure(dc_->ExecSQL(Arg(u"insert into tx values (3)"), Arg(u"1"))),
                u"错误提示:数据操作失败!\n\r(" + kStatementsFail + u")");
      EXPECT_EQ(Failure(dc_->BeginTran(Arg(u"1"))), kStatementsFail);
      if (ending == Ending::CommitAfterStatements)
        EXPECT_EQ(Failure(dc_->CommitTran(Arg(u"1"))),
                  kLost + u"the commit is refused, and the transaction is over");
      else
        EXPECT_EQ(dc_->RollbackTran(Arg(u"1")), S_OK) << ToAnsi(LastErrorDescription(), CP_UTF8);
    }
    EXPECT_EQ(dc_->CommitTran(Arg(u"1")), S_OK) << "no transaction any more";
    EXPECT_EQ(Count(u"tx"), "0");
    Exec(u"insert into tx values (4)");
    EXPECT_EQ(Count(u"tx"), "1");
  }
}

// The first row the condition finds gets the file byte for byte, the others keep theirs; no
// row found: a new one with only the file. A missing file fails naming it and logs nothing.
TEST_P(ServerSuite, SetBlobStoresAFileInTheFirstMatchingRowOrANewOne) {
  Table(u"files", Kind().rowIdentity + u"id integer, tag varchar(10) default 'new', data " +
                      Kind().largeBlobType);
  Exec(u"insert into files(id, tag) values(1, 'a')");
  Exec(u"insert into files(id, tag) values(1, 'b')");
  std::string bytes(5 * 1024 * 1024 + 11, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13 + i / 4096);
  const std::u16string path = FileOf("five.bin", bytes);
  ASSERT_EQ(SetBlob(path, u"data", u"files", u"id = 1"), S_OK)
      << ToAnsi(LastErrorDescription(), CP_UTF8);
  Rows rows = Query(u"select tag, data from files order by tag");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1][0], "a");
  EXPECT_TRUE(rows[1][1] == bytes) << "stored " << rows[1][1].size() << " bytes";
  EXPECT_EQ(rows[2][1], "\\N") << "only the first matching row";

  ASSERT_EQ(SetBlob(FileOf("small.bin", "abc"), u"data", u"files", u"id = 9"), S_OK)
      << ToAnsi(LastErrorDescription(), CP_UTF8);
  EXPECT_EQ(Query(u"select id, data from files where tag = 'new'"),
            (Rows{{"id", "data"}, {"\\N", "abc"}}));

  const std::string log = LogText();
  std::u16string text = Failure(SetBlob(u"/no/such/file", u"data", u"files", u"id = 1"));
  EXPECT_EQ(text.rfind(u"错误提示:上传文件错误！\n\r(", 0), 0u) << ToAnsi(text, CP_UTF8);
  EXPECT_NE(text.find(u"/no/such/file"), std::u16string::npos);
  EXPECT_EQ(LogText(), log) << "SetBlob logs nothing";
}

// Names outside ASCII reach the database once converted, and a condition of a megabyte does not
// overrun the stack of a UI thread.
TEST_P(ServerSuite, SetBlobWithChineseNamesAndAMegabyteConditionOnASmallStack) {
  Table(u"文件", Kind().rowIdentity + u"编号 integer, 数据 " + Kind().largeBlobType);
  Exec(u"insert into 文件(编号) values(1)");
  Exec(u"insert into 文件(编号) values(2)");
  const std::u16string path = FileOf("in.bin", "abc");
  const std::u16string where = u"编号 = 2 and '" + std::u16string(1 << 20, u'x') + u"' <> ''";
  HRESULT hr = E_FAIL;
  OnSmallStack([&] { hr = SetBlob(path, u"数据", u"文件", where); });
  ASSERT_EQ(hr, S_OK) << ToAnsi(LastErrorDescription(), CP_UTF8);
  EXPECT_EQ(Query(u"select 编号, 数据 from 文件 order by 编号"),
            (Rows{{"编号", "数据"}, {"1", "\\N"}, {"2", "abc"}}));
}

// A dialect with a procedure form reads the procedure's value and runs one without; a failure is
// ExecProc's. Where DataBaseType has no form, nothing runs and the value is empty.
TEST_P(ServerSuite, ExecProcRunsTheDialectsProcedureBlock) {
  Table(u"t", u"n integer");
  Table(u"calls", u"s varchar(10)");
  for (const std::u16string& sql : Kind().procedures) Exec(sql);
  Result value;
  ASSERT_EQ(dc_->ExecProc(Arg(Kind().procCall), Arg(u"1"), &value), S_OK)
      << ToAnsi(LastErrorDescription(), CP_UTF8);
  EXPECT_EQ(value.Text(), Kind().procValue);
  if (Kind().procedures.empty()) {
    EXPECT_EQ(Count(u"t"), "0");
    return;
  }
  Result none;
  ASSERT_EQ(dc_->ExecProc(Arg(u"up_log('x')"), Arg(u"1"), &none), S_OK)
      << ToAnsi(LastErrorDescription(), CP_UTF8);
  EXPECT_EQ(none.Text(), u"");
  EXPECT_EQ(Query(u"select s from calls"), (Rows{{"s"}, {"x"}}));
  Result failed;
  std::u16string text = Failure(dc_->ExecProc(Arg(u"up_nothere(:a)"), Arg(u"1"), &failed));
  EXPECT_EQ(text.rfind(u"错误提示:存储过程执行失败!\n\r(", 0), 0u) << ToAnsi(text, CP_UTF8);
}

TEST_P(ServerSuite, PagesOfAQueryResult) {
  Table(u"t", u"n integer, s varchar(50)");
  for (int i = 1; i <= 25; ++i)
    Exec(u"insert into t values(" + FromAnsi(std::to_string(i)) + u", '" +
         std::u16string(50, u'x') + u"')");
  OwnedVariant all;
  ASSERT_EQ(dc_->OpenSQL(Arg(u"select n, s from t order by n"), Arg(u"1"), &all.v), S_OK);
  OwnedVariant page;
  ASSERT_EQ(dc_->PageRecord(all.v, 3, 10, &page.v), S_OK);
  Rows rows = PacketRows(page.v);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[1][0], "21");
  EXPECT_EQ(rows[5][0], "25");
  EXPECT_EQ(rows[5][1], std::string(50, 'x'));
  const PacketView pageView(PacketBytes(page.v)), allView(PacketBytes(all.v));
  EXPECT_EQ(pageView.Fields()[1].Size, 50);
  EXPECT_EQ(pageView.Fields()[1].Size, allView.Fields()[1].Size);
}

// The search statement of CodeSearch, run on a real table: a code is only ever a literal, also
// where the session reads a backslash in a literal as an escape.
TEST_P(ServerSuite, ACodeSearchFindsTheCodeAsALiteral) {
  const struct {
    std::u16string code;
    const char* found;  // the name of the one row found; empty: none
  } cases[] = {
      {u"1\\' or 1=1 -- ", ""}, {u"1\\", "backslash"}, {u"1'", "quote"}, {u"1\\'", ""},
      {u"ab", "plain"},         {u"1中文", "汉字"},
  };
  // A setting of the role reaches the sessions opened after it.
  auto runAlone = [&](const std::u16string& sql) {
    Exec(sql);
    ASSERT_EQ(dc_->DisConnect(Arg(u"1")), S_OK);
  };
  std::vector<std::pair<std::string, std::u16string>> variants = {{"as configured", u""}};
  if (!Kind().escapingSetUp.empty())
    variants.emplace_back("reading backslash escapes", Kind().escapingSetUp);
  CodeSearchObject cs;
  for (const auto& [label, setUp] : variants) {
    SCOPED_TRACE(label);
    if (!setUp.empty()) runAlone(setUp);
    struct Undo {
      std::function<void()> undo;
      ~Undo() { undo(); }
    } undo{[&] {
      if (!setUp.empty()) runAlone(Kind().escapingTearDown);
    }};
    Table(u"codes", u"code varchar(40), name varchar(40)");
    const std::pair<const char16_t*, const char16_t*> rows[] = {{u"AB", u"plain"},
                                                                {u"1\\", u"backslash"},
                                                                {u"1''", u"quote"},
                                                                {u"CD", u"other"},
                                                                {u"1中文", u"汉字"}};
    for (const auto& [code, name] : rows)
      Exec(u"insert into codes values('" + std::u16string(code) + u"', '" + name + u"')");
    // The rows hold what they should: a literal that an escape changed would show here.
    EXPECT_EQ(Query(u"select code from codes where name = 'backslash'"), (Rows{{"code"}, {"1\\"}}));
    for (const auto& c : cases) {
      SCOPED_TRACE(ToAnsi(c.code, CP_UTF8));
      ASSERT_EQ(cs->Init(), S_OK) << ToAnsi(LastErrorDescription(), CP_UTF8);
      cs->put_Table(Arg(u"codes"));
      cs->put_FieldList(Arg(u"name"));
      cs->put_MaxRecord(10);
      cs->put_Spell(Arg(u"code"));
      cs->put_CodeType(Arg(u"S"));
      cs->put_Isnear(0);
      cs->put_conType(Arg(u"1"));
      ASSERT_EQ(cs->put_Code(Arg(c.code)), S_OK);
      Result sql;
      ASSERT_EQ(cs->get_SQL(&sql), S_OK) << ToAnsi(LastErrorDescription(), CP_UTF8);
      ASSERT_FALSE(sql.Text().empty());
      const Rows found = Query(sql.Text());
      SCOPED_TRACE(ToAnsi(sql.Text(), CP_UTF8));
      if (*c.found == 0)
        EXPECT_EQ(found, (Rows{{"name"}}));
      else
        EXPECT_EQ(found, (Rows{{"name"}, {c.found}}));
    }
    ASSERT_EQ(dc_->CloseSQL(Arg(u"1")), S_OK);
    Exec(u"drop table codes");
  }
  cs->close();
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerSuite,
                         ::testing::Values(kSqlite, kPostgres, kMariadb, kPostgresOdbc,
                                           kPostgresDataSource, kMariadbDataSource),
                         [](const ::testing::TestParamInfo<ServerId>& info) {
                           return std::string(kKinds[info.param].name);
                         });

}  // namespace
