#include <sys/stat.h>

#include <cstring>
#include <fstream>

#include "orlekin/TextApi.h"
#include "tests/platform/db/DbTestSupport.h"
#include "tests/support/TestFiles.h"

namespace orlekin::db {
namespace {

using test::ErrorOf;
using test::ExpectedField;
using test::ExpectFieldsThenValuesThenNulls;
using test::OpenPacket;
using test::Packet;

class SqliteDriver : public ::testing::Test {
 protected:
  SqliteDriver() {
    con.LoginPrompt = false;
    con.BaseDirectory = dir.Dir();
    con.SetConnectionString("Provider=SQLite;Data Source=test.db");
  }
  void Exec(const std::string& sql) {
    TQuery q(con);
    q.SetSQL(sql);
    q.ExecSQL();
  }
  test::ScratchDir dir;
  TConnection con{"MainCon"};
};

// The declared types SQLite alone reads its own way (the types every database shares are in
// ServerSuiteTest): the rowid alias, money, an unpadded char, fractions of a second, a type
// name it does not know.
TEST_F(SqliteDriver, DeclaredTypesSizesAndNullsReachThePacket) {
  Exec("create table t(id integer, m money, fs char(4), tm time, ts datetime, other json)");
  Exec("insert into t values(1, 12.25, 'ab', '12:30:01.25', '2024-02-29 23:59:59.5', '{}')");
  Exec("insert into t values(null, null, null, null, null, null)");
  TQuery q(con);
  auto p = OpenPacket(q, "select * from t");
  const std::vector<ExpectedField> expect = {
      {FieldType::Int64, 0, 0, 0, false, int64_t{1}},
      {FieldType::Double, 0, 0, 0, true, 12.25},
      {FieldType::FixedString, 4, 0, 0, false, std::string("ab")},
      {FieldType::Time, 0, 0, 0, false, int64_t{45'001'250'000}},
      {FieldType::DateTime, 0, 0, 0, false, int64_t{19782} * 86'400'000'000 + 86'399'500'000},
      {FieldType::String, 0, 0, 0, false, std::string("{}")},
  };
  ExpectFieldsThenValuesThenNulls(*p.view, expect);
}

// SQLite keeps 6.00 of a numeric(10,2) column as the integer 6; the exact text keeps the scale,
// also of a double whose whole part alone has 301 digits.
TEST_F(SqliteDriver, DecimalTextShowsTheColumnsScale) {
  Exec("create table t(n numeric(10,2), k numeric(5)); insert into t values(6, 6), (-3, 4.5),"
       " (4.5, null), (1e300, null)");
  TQuery q(con);
  auto p = OpenPacket(q, "select n, k from t");
  ASSERT_EQ(p->RowCount(), 4u);
  const std::string huge = FieldText(p->Fields()[0], p->Value(3, 0));
  EXPECT_EQ(huge.size(), 304u);
  EXPECT_EQ(huge.substr(0, 19), "1000000000000000052");
  EXPECT_EQ(huge.substr(301), ".00");
  EXPECT_EQ(p->Value(0, 0), FieldValue(std::string("6.00")));
  EXPECT_EQ(p->Value(1, 0), FieldValue(std::string("-3.00")));
  EXPECT_EQ(p->Value(2, 0), FieldValue(std::string("4.50")));
  EXPECT_EQ(p->Value(0, 1), FieldValue(std::string("6")));
  EXPECT_EQ(p->Value(1, 1), FieldValue(std::string("4.5")));
  // A declared scale of any size (the schema is the file's) shows the double's every digit.
  Exec("create table w(n numeric(10, 2147483647)); insert into w values(4.5), (5e-324)");
  p = OpenPacket(q, "select n from w");
  ASSERT_EQ(p->RowCount(), 2u);
  const std::string small = FieldText(p->Fields()[0], p->Value(1, 0));
  EXPECT_EQ(FieldText(p->Fields()[0], p->Value(0, 0)), "4.5" + std::string(1073, '0'));
  EXPECT_EQ(small.size(), 2u + 1074u);
  EXPECT_EQ(small.substr(0, 7), "0.00000");
  EXPECT_EQ(small.substr(small.size() - 6), "265625");  // 2^-1074 exactly: 4.94...265625e-324
}

TEST_F(SqliteDriver, ExpressionColumnsTakeTheFirstRowsKind) {
  TQuery q(con);
  auto p = OpenPacket(q, "select 1 as a, 1.5 as b, 'x' as c, x'01' as d, null as e");
  const FieldType types[] = {FieldType::Int64, FieldType::Double, FieldType::String,
                             FieldType::Blob, FieldType::String};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(p->Fields()[i].Type, types[i]) << i;
  EXPECT_EQ(p->Value(0, 1), FieldValue(1.5));
}

TEST_F(SqliteDriver, AValueThatDoesNotFitItsColumnFailsClearly) {
  Exec("create table t(n int); insert into t values('abc')");
  TQuery q(con);
  q.SetSQL("select n from t");
  q.Open();
  EXPECT_EQ(ErrorOf([&] { TProvider(q).Data(); }), "field n (Int32) cannot hold the value 'abc'");
  q.Close();
  q.Open();
  EXPECT_EQ(ErrorOf([&] { q.Value(0); }), "field n (Int32) cannot hold the value 'abc'");
}

// What a column holds is read exactly, or refused naming the field and the value: never another
// value. A zero date is NULL; text that is not UTF-8 has its ill-formed parts replaced.
TEST_F(SqliteDriver, EdgeValuesReadExactlyOrFailNamingThem) {
  constexpr int64_t day = 86'400'000'000, hour = 3'600'000'000;
  struct Case {
    const char* type;
    const char* literal;
    FieldValue value;
    const char* error;  // what the failure says, instead of a value
  } cases[] = {
      {"date", "'2024-02-29'", int64_t{19782}, nullptr},
      {"date", "'2024-02-30'", {}, "field v (Date) cannot hold the value '2024-02-30'"},
      {"date", "'2023-02-29'", {}, "field v (Date) cannot hold the value '2023-02-29'"},
      {"date", "'2024-04-31 10:00'", {}, "field v (Date) cannot hold the value '2024-04-31 10:00'"},
      {"date", "'2024-00-10'", {}, "field v (Date) cannot hold the value '2024-00-10'"},
      {"date", "'0000-00-00'", FieldValue{}, nullptr},
      {"datetime", "'0000-00-00 00:00:00'", FieldValue{}, nullptr},
      {"date", "'0044-03-15 BC'", int64_t{-735160}, nullptr},
      {"date", "'10000-03-04'", int64_t{2932960}, nullptr},
      {"time", "'24:00:00'", day, nullptr},
      {"time", "'-838:59:59'", -(838 * hour + 3'599'000'000), nullptr},
      {"time", "'1000:00:00'", {}, "field v (Time) cannot hold the value '1000:00:00'"},
      {"datetime",
       "9223372036854775807",
       {},
       "field v (DateTime) cannot hold the value '9223372036854775807'"},
      {"datetime", "1e300", {}, "field v (DateTime) cannot hold the value '1.0e+300'"},
      {"text", "cast(x'41ff42' as text)", std::string("A\uFFFDB"), nullptr},
      {"varchar(10)", "cast(x'e4b8' as text)", std::string("\uFFFD"), nullptr},
      {"blob", "x'41ff42'",
       std::string("A\xff"
                   "B"),
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.literal);
    Exec(std::string("drop table if exists e; create table e(v ") + c.type +
         "); insert into e values(" + c.literal + ")");
    TQuery q(con);
    q.SetSQL("select v from e");
    q.Open();
    if (c.error) {
      EXPECT_EQ(ErrorOf([&] { TProvider(q).Data(); }), c.error);
      continue;
    }
    Packet p(TProvider(q).Data());
    EXPECT_EQ(p->Value(0, 0), c.value);
  }
}

TEST_F(SqliteDriver, StatementsAreCodePageTextAndValuesUtf8) {
  // "名称" in the ANSI code page (GBK) as the library hands it over.
  const std::string name = ToAnsi(u"名称");
  Exec("create table t(s varchar(10)); insert into t values('" + name + "')");
  TQuery q(con);
  auto p = OpenPacket(q, "select s as " + name + " from t where s = '" + name + "'");
  ASSERT_EQ(p->RowCount(), 1u);
  EXPECT_EQ(p->Fields()[0].Name, "名称");
  EXPECT_EQ(p->Value(0, 0), FieldValue(std::string("名称")));
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "test.db"));
}

TEST_F(SqliteDriver, CursorAndParameters) {
  Exec("create table t(n int, s text)");
  TQuery q(con);
  q.SetSQL("insert into t values(:n, :s)");
  ASSERT_EQ(q.ParamCount(), 2u);
  for (int i = 0; i < 3; ++i) {
    q.Param(0).Value = int64_t{i};
    q.Param(1).Value = i == 1 ? FieldValue{} : FieldValue(std::string("v:x"));
    q.ExecSQL();
  }
  q.SetSQL("select n, s, ':n' from t where n >= :low -- :not\n order by n");
  ASSERT_EQ(q.ParamCount(), 1u);
  q.Param(0).Value = int64_t{1};
  q.Open();
  EXPECT_EQ(q.Value(0), FieldValue(int64_t{1}));
  EXPECT_TRUE(IsNull(q.Value(1)));
  EXPECT_EQ(q.Value(2), FieldValue(std::string(":n")));
  q.Next();
  EXPECT_EQ(q.Value(1), FieldValue(std::string("v:x")));
  q.Next();
  EXPECT_TRUE(q.Eof());
  EXPECT_THROW(q.Value(0), DbError);
  EXPECT_EQ(q.FieldIndex("S"), 1);
}

TEST_F(SqliteDriver, SeveralStatementsRunInOrderAndTheLastGivesTheRows) {
  TQuery q(con);
  auto p = OpenPacket(q, "create table a(x); insert into a values(7); select x + 1 from a;");
  ASSERT_EQ(p->RowCount(), 1u);
  EXPECT_EQ(p->Value(0, 0), FieldValue(int64_t{8}));
}

// A prepared statement gives its own columns on every run; one that does not compile leaves the
// query unprepared, and the next text runs as itself.
TEST_F(SqliteDriver, PreparedStatementsReportTheirOwnColumns) {
  Exec("create table a(x int, y text); insert into a values(7, 'q')");
  TQuery q(con);
  for (const char* text :
       {"select x, y from a where x = :x", "select 0; select y from a where x = :x"}) {
    SCOPED_TRACE(text);
    q.SetSQL(text);
    q.SetPrepared(true);
    for (int run = 0; run < 2; ++run) {
      q.Param(0).Value = int64_t{7};
      q.Open();
      ASSERT_FALSE(q.Fields().empty());
      EXPECT_EQ(q.Fields().back().Name, "y");
      EXPECT_EQ(q.Value(q.Fields().size() - 1), FieldValue(std::string("q")));
      q.Close();
    }
  }
  q.SetSQL("Exec up_none 1");
  EXPECT_THROW(q.SetPrepared(true), DbError);
  EXPECT_FALSE(q.Prepared());
  auto p = OpenPacket(q, "select y, x from a");
  ASSERT_EQ(p->Fields().size(), 2u);
  EXPECT_EQ(p->Fields()[0].Name, "y");
}

TEST_F(SqliteDriver, KeepConnectionOffClosesWhenNothingIsActive) {
  int openings = 0;
  con.BeforeConnect = [&](TConnection&) { ++openings; };
  con.KeepConnection = false;
  Exec("create table t(n int)");
  EXPECT_FALSE(con.Connected());
  TQuery q(con);
  q.SetSQL("select * from t");
  q.Open();
  EXPECT_TRUE(con.Connected());
  q.Close();
  EXPECT_FALSE(con.Connected());
  EXPECT_EQ(openings, 2);

  con.BeginTrans();
  Exec("insert into t values(1)");
  EXPECT_TRUE(con.Connected());
  con.CommitTrans();
  EXPECT_FALSE(con.Connected());

  con.KeepConnection = true;
  Exec("insert into t values(2)");
  EXPECT_TRUE(con.Connected());
  EXPECT_EQ(openings, 4);
}

TEST_F(SqliteDriver, BeforeConnectBuildsTheStringAndItsFailureKeepsTheConnectionClosed) {
  con.SetConnectionString("");
  con.BeforeConnect = [](TConnection& c) { c.SetConnectionString(";Data Source=built.db"); };
  con.Open();
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "built.db"));
  EXPECT_THROW(con.SetConnectionString("x"), DbError);
  con.Close();
  con.BeforeConnect = [](TConnection&) { throw std::runtime_error("no settings"); };
  EXPECT_EQ(ErrorOf([&] { con.Open(); }), "no settings");
  EXPECT_FALSE(con.Connected());
  TQuery q(con);
  q.SetSQL("select 1");
  EXPECT_EQ(ErrorOf([&] { q.Open(); }), "no settings");
}

TEST_F(SqliteDriver, OpeningFailures) {
  struct Case {
    const char* string;
    const char* message;
  } cases[] = {
      {"", "MainCon: the connection string is empty"},
      {"Provider=SQLite", "MainCon: no database file (Data Source) is given"},
      {"Server=x;Pwd=y", "MainCon: the connection string is not of the form"},
      {"Provider=sqlite3;Data Source=no/such/dir/x.db", "cannot open the SQLite database"},
  };
  for (const Case& c : cases) {
    con.SetConnectionString(c.string);
    const std::string error = ErrorOf([&] { con.Open(); });
    EXPECT_EQ(error.substr(0, std::strlen(c.message)), c.message) << c.string;
    EXPECT_EQ(error.find("Pwd=y"), std::string::npos);
    EXPECT_FALSE(con.Connected());
  }
  con.LoginPrompt = true;
  con.SetConnectionString("Data Source=test.db");
  EXPECT_NE(ErrorOf([&] { con.Open(); }).find("LoginPrompt"), std::string::npos);
}

TEST_F(SqliteDriver, TransactionsCommitAndRollBack) {
  Exec("create table t(n int)");
  con.BeginTrans();
  EXPECT_TRUE(con.InTransaction());
  EXPECT_THROW(con.BeginTrans(), DbError);
  Exec("insert into t values(1)");
  con.RollbackTrans();
  con.BeginTrans();
  Exec("insert into t values(2)");
  con.CommitTrans();
  EXPECT_FALSE(con.InTransaction());
  EXPECT_THROW(con.CommitTrans(), DbError);
  TQuery q(con);
  auto p = OpenPacket(q, "select n from t");
  ASSERT_EQ(p->RowCount(), 1u);
  EXPECT_EQ(p->Value(0, 0), FieldValue(int64_t{2}));
}

TEST_F(SqliteDriver, ATransactionEndedByACloseIsLostUntilTheCallerEndsIt) {
  Exec("create table t(n int)");
  const std::string lost =
      "MainCon: the transaction was ended by closing the connection, and nothing of it was "
      "committed; ";
  for (const bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "ended by a commit" : "ended by a rollback");
    con.BeginTrans();
    Exec("insert into t values(1)");
    con.Close();
    EXPECT_TRUE(con.InTransaction());
    EXPECT_TRUE(con.TransactionLost());
    const std::string statementsFail =
        lost + "statements fail until the transaction is rolled back";
    EXPECT_EQ(ErrorOf([&] { Exec("insert into t values(1)"); }), statementsFail);
    EXPECT_EQ(ErrorOf([&] { con.BeginTrans(); }), statementsFail);
    EXPECT_FALSE(con.Connected());
    if (commit)
      EXPECT_EQ(ErrorOf([&] { con.CommitTrans(); }),
                lost + "the commit is refused, and the transaction is over");
    else
      con.RollbackTrans();
    EXPECT_FALSE(con.InTransaction());
    EXPECT_FALSE(con.TransactionLost());
    Exec("insert into t values(2)");
  }
  con.Close();
  TQuery q(con);
  auto p = OpenPacket(q, "select group_concat(n) from t");
  EXPECT_EQ(p->Value(0, 0), FieldValue(std::string("2,2")));
}

// SQLite keeps a transaction open when its commit fails on a deferred foreign key; the library
// ends it, so that what follows is not held in it.
TEST_F(SqliteDriver, ARefusedCommitEndsTheTransactionWithNothingCommitted) {
  Exec("pragma foreign_keys = on");
  Exec(
      "create table p(id integer primary key);"
      "create table c(pid integer references p(id) deferrable initially deferred)");
  con.BeginTrans();
  Exec("insert into c values(5)");
  const std::string error = ErrorOf([&] { con.CommitTrans(); });
  EXPECT_EQ(error,
            "FOREIGN KEY constraint failed\nMainCon: the commit failed, the transaction is "
            "over and nothing of it was committed");
  EXPECT_FALSE(con.InTransaction());
  Exec("insert into p values(1)");
  TConnection other("Other");
  other.LoginPrompt = false;
  other.BaseDirectory = dir.Dir();
  other.SetConnectionString("Provider=SQLite;Data Source=test.db");
  TQuery q(other);
  auto p = OpenPacket(q, "select (select count(*) from p), (select count(*) from c)");
  EXPECT_EQ(p->Value(0, 0), FieldValue(int64_t{1})) << "the insert after the commit is committed";
  EXPECT_EQ(p->Value(0, 1), FieldValue(int64_t{0}));
}

TEST_F(SqliteDriver, ATransactionTheDatabaseRolledBackIsLostAndTheCallersOwnEndIsNot) {
  Exec("create table u(n int primary key)");
  Exec("insert into u values(1)");
  con.BeginTrans();
  Exec("insert into u values(2)");
  const std::string lost =
      "MainCon: the transaction was rolled back by the database, and nothing of it was "
      "committed; statements fail until the transaction is rolled back";
  EXPECT_EQ(ErrorOf([&] { Exec("insert or rollback into u values(1)"); }),
            "UNIQUE constraint failed: u.n\n" + lost);
  EXPECT_EQ(ErrorOf([&] { Exec("insert into u values(3)"); }), lost);
  con.RollbackTrans();
  // A COMMIT of the caller's own commits what came before it; what follows is still inside the
  // transaction.
  con.BeginTrans();
  Exec("insert into u values(4)");
  Exec("commit");
  Exec("insert into u values(5)");
  con.RollbackTrans();
  TQuery q(con);
  auto p = OpenPacket(q, "select group_concat(n) from u");
  EXPECT_EQ(p->Value(0, 0), FieldValue(std::string("1,4")));
}

TEST_F(SqliteDriver, StatementErrorsCarrySqlitesMessage) {
  TQuery q(con);
  q.SetSQL("select * from missing");
  EXPECT_EQ(ErrorOf([&] { q.Open(); }), "no such table: missing");
  EXPECT_FALSE(q.Active());
  q.SetSQL("selec 1");
  EXPECT_EQ(ErrorOf([&] { q.ExecSQL(); }), "near \"selec\": syntax error");
}

class SqliteEdit : public SqliteDriver {
 protected:
  SqliteEdit() {
    Exec("create table files(id int, kind text default 'none', data blob)");
    Exec("insert into files(id) values(1); insert into files(id) values(1); insert into files(id) values(2)");
  }
  void Store(const std::string& where, const std::string& path) {
    TQuery q(con);
    q.SetSQL(" select data from files where " + where);
    q.Open();
    q.Edit();
    q.SetFieldFromFile("DATA", path);
    q.Post();
  }
  test::Packet All() {
    TQuery q(con);
    return OpenPacket(q, "select id, kind, data from files order by rowid");
  }
};

TEST_F(SqliteEdit, EditUpdatesTheFirstRowOnlyAndAByteExactFile) {
  std::string bytes(5 * 1024 * 1024 + 3, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7 + i / 1000);
  test::WriteFile(dir.Path() / "big.bin", bytes);
  Store("id = 1", (dir.Path() / "big.bin").string());
  auto p = All();
  EXPECT_EQ(p->Value(0, 2), FieldValue(bytes));
  EXPECT_TRUE(IsNull(p->Value(1, 2)));
  EXPECT_TRUE(IsNull(p->Value(2, 2)));
}

TEST_F(SqliteEdit, NoMatchingRowInsertsOneWithTheDefaults) {
  test::WriteFile(dir.Path() / "small.bin", "abc");
  Store("id = 9", (dir.Path() / "small.bin").string());
  auto p = All();
  ASSERT_EQ(p->RowCount(), 4u);
  EXPECT_TRUE(IsNull(p->Value(3, 0)));
  EXPECT_EQ(p->Value(3, 1), FieldValue(std::string("none")));
  EXPECT_EQ(p->Value(3, 2), FieldValue(std::string("abc")));
}

// The row read is the row written, whatever names it: the primary key of a WITHOUT ROWID table,
// a rowid alias that no column hides, quoted and qualified names; a view has no such name. The
// same on the database through its ODBC driver (as on Windows).
TEST_F(SqliteEdit, EditWritesExactlyTheRowItRead) {
  Exec(
      "create table w(a int, b text, data blob, primary key(a, b)) without rowid;"
      "insert into w(a, b) values(1, 'x'), (1, 'y')");
  Exec(
      "create table shadow(rowid text, oid text, id int, data blob);"
      "insert into shadow(rowid, oid, id) values('same', 'same', 1), ('same', 'same', 2)");
  Exec("create table \"My T\"(id int, data blob); insert into \"My T\"(id) values(1), (2)");
  Exec("create table hidden(rowid, oid, _rowid_, id, data); insert into hidden(id) values(1)");
  Exec("create view v as select * from files");
  test::WriteFile(dir.Path() / "f.bin", "abc");
  const std::string file = (dir.Path() / "f.bin").string();
  // The driver by its library: a data source name would make the driver manager leak its
  // settings.
  TConnection odbc("OdbcCon");
  odbc.LoginPrompt = false;
  odbc.SetConnectionString(
      "Provider=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so;Data "
      "Source=;Additional=Database=" +
      (dir.Path() / "test.db").string());
  TConnection* on = &con;
  auto store = [&](const std::string& table, const std::string& where) {
    TQuery q(*on);
    q.SetSQL("select data from " + table + " where " + where);
    q.Open();
    q.Edit();
    q.SetFieldFromFile("data", file);
    q.Post();
  };
  // written: the rows holding a file afterwards, by a query of `check`; or the error.
  struct Case {
    std::string table, where, check, written, error;
  } cases[] = {
      {"w", "b = 'y'", "select group_concat(a || b) from w where data is not null", "1y", ""},
      {"shadow", "id = 2", "select group_concat(id) from shadow where data is not null", "2", ""},
      {"\"My T\"", "id = 2", "select group_concat(id) from \"My T\" where data is not null", "2",
       ""},
      {"main.[my t]", "id = 1", "select group_concat(id) from \"My T\" where data is not null",
       "1,2", ""},
      {"hidden", "id = 1", "", "", "hidden by its columns rowid, oid and _rowid_"},
      {"v", "id = 2", "", "", "v is a view"},
      {"main . V", "id = 2", "", "", "main . V is a view"},
  };
  for (TConnection* connection : {&con, &odbc}) {
    on = connection;
    Exec(
        "update w set data = null; update shadow set data = null; update \"My T\" set data = null");
    for (const Case& c : cases) {
      SCOPED_TRACE(on->Name() + " " + c.table);
      const std::string error = ErrorOf([&] { store(c.table, c.where); });
      if (!c.error.empty()) {
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        continue;
      }
      EXPECT_EQ(error, "");
      TQuery q(con);
      EXPECT_EQ(OpenPacket(q, c.check)->Value(0, 0), FieldValue(c.written));
    }
  }
  TQuery q(con);
  EXPECT_EQ(OpenPacket(q, "select count(*) from files where data is not null")->Value(0, 0),
            FieldValue(int64_t{0}));
}

// A row deleted between Edit and Post is not quietly missed.
TEST_F(SqliteEdit, ARowGoneBeforePostFailsTheWrite) {
  test::WriteFile(dir.Path() / "f.bin", "abc");
  TQuery q(con);
  q.SetSQL("select data from files where id = 2");
  q.Open();
  q.Edit();
  q.SetFieldFromFile("data", (dir.Path() / "f.bin").string());
  Exec("delete from files where id = 2");
  EXPECT_NE(ErrorOf([&] { q.Post(); }).find("changed or went away after it was read"),
            std::string::npos);
}

TEST_F(SqliteEdit, BadFilesAndFormsFailNamingWhatIsWrong) {
  const std::string fifo = (dir.Path() / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  TQuery q(con);
  q.SetSQL("select data from files where id = 2");
  q.Open();
  q.Edit();
  for (const std::string& path : {(dir.Path() / "missing").string(), dir.Path().string(), fifo}) {
    const std::string error = ErrorOf([&] { q.SetFieldFromFile("data", path); });
    EXPECT_NE(error.find("cannot read the file " + path), std::string::npos) << error;
  }
  EXPECT_NE(ErrorOf([&] { q.SetFieldFromFile("nosuch", fifo); }).find("no field nosuch"),
            std::string::npos);
  // A FIFO put in the file's place after it was named fails the write; it never waits for a
  // writer that does not come.
  const std::string file = (dir.Path() / "f.bin").string();
  test::WriteFile(file, "abc");
  q.SetFieldFromFile("data", file);
  ASSERT_EQ(::rename(fifo.c_str(), file.c_str()), 0);
  EXPECT_NE(ErrorOf([&] { q.Post(); }).find("not a regular file"), std::string::npos);
  q.SetSQL("select data from files");
  q.Open();
  EXPECT_NE(ErrorOf([&] { q.Edit(); }).find("only a statement of the form"), std::string::npos);
  EXPECT_THROW(q.Post(), DbError);
}

}  // namespace
}  // namespace orlekin::db
