// DataCtl transactions and connection timeouts where the servers differ: a commit the server
// refuses, a server that accepts and never answers, a deadlock's victim. A transaction lost with
// its connection is in ServerSuiteTest.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "codecs/MimeBase64.h"
#include "orlekin/Db.h"
#include "tests/database/DataCtlFixture.h"
#include "tests/support/MariadbServer.h"
#include "tests/support/PostgresServer.h"

namespace {

using namespace orlekin;
using namespace orlekin::test;

// The connection timeout of the module's connections in this program (the setting is read when
// the module is created, by the first test).
constexpr int kTimeoutSeconds = 2;

struct Server {
  const char* name;
  std::string dataBaseType, provider, host, port, user, password, database;
};

const PostgresServer& Pg() {
  static const PostgresServer pg = LoadPostgresServer();
  return pg;
}

// PostgreSQL through the native driver, or (odbc) through the ODBC one.
Server Postgres(bool odbc = false) {
  const PostgresServer& pg = Pg();
  return {odbc ? "PostgreSQL through ODBC" : "PostgreSQL",
          "postgresql",
          odbc ? "PostgreSQL Unicode" : "PostgreSQL",
          pg.host,
          pg.port,
          pg.user,
          pg.password,
          pg.database};
}

const MariadbServer& Mariadb() {
  static const MariadbServer server = LoadMariadbServer();
  return server;
}

Server MariadbFacts() {
  const MariadbServer& m = Mariadb();
  return {"MariaDB", "mysql", "MariaDB", m.host, m.port, m.user, m.password, m.database};
}

// A loopback port that takes connections (the system completes them) and never answers.
class SilentListener {
 public:
  SilentListener() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), n) == 0 && listen(fd_, 16) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) == 0)
      port_ = std::to_string(ntohs(a.sin_port));
  }
  ~SilentListener() { close(fd_); }
  const std::string& Port() const { return port_; }

 private:
  int fd_ = -1;
  std::string port_;
};

class ServerTransactions : public DataCtlFixture {
 protected:
  static void SetUpTestSuite() {
    DataCtlFixture::SetUpTestSuite();
    setenv("ORLEKIN_TEST_CONNECTION_TIMEOUT", std::to_string(kTimeoutSeconds).c_str(), 1);
  }
  void Use(const Server& s, const std::string& port = "") {
    ASSERT_FALSE(s.port.empty()) << "the " << s.name << " test server is not up";
    auto scrambled = [](const std::string& t) { return ScrambledBase64Encode(t, 0x5A); };
    WriteSetup("[Connect]\nDataBaseType=" + s.dataBaseType + "\nProvider=" + s.provider +
               "\nDataSource=" + s.host + "\nUserName=" + scrambled(s.user) + "\nPassword=" +
               scrambled(s.password) + "\nInitial Catalog=" + scrambled(s.database) +
               "\nAdditional=Port=" + (port.empty() ? s.port : port) + "\n");
  }
  void Connect() {
    ASSERT_EQ(dc_->Connect(Arg(u"1")), S_OK) << ToAnsi(LastErrorDescription(), CP_UTF8);
  }
  std::string Count(const std::u16string& table) {
    Rows rows = Query(u"select count(*) as n from " + table);
    return rows.size() == 2 ? rows[1][0] : "?";
  }
  // Seconds that a call failing with a connection timeout took, its message in `text`.
  double SecondsToFail(const std::function<HRESULT()>& call, std::u16string& text) {
    const auto start = std::chrono::steady_clock::now();
    text = Failure(call());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
};

// A deferred foreign key fails at the commit: PostgreSQL ends the transaction, and so does the
// library, so that the insert after it is committed on its own.
TEST_F(ServerTransactions, AfterACommitThePostgresServerRefusedTheTransactionIsOver) {
  Use(Postgres());
  Connect();
  Exec(u"drop table if exists child, parent, log2");
  Exec(u"create table parent(id integer primary key)");
  Exec(u"create table child(pid integer references parent(id) deferrable initially deferred)");
  Exec(u"create table log2(n integer)");
  ASSERT_EQ(dc_->BeginTran(Arg(u"1")), S_OK);
  Exec(u"insert into child values (5)");
  const std::u16string text = Failure(dc_->CommitTran(Arg(u"1")));
  EXPECT_EQ(text.rfind(u"23503: ", 0), 0u) << ToAnsi(text, CP_UTF8);
  EXPECT_NE(text.find(u"\nMainCon: the commit failed, the transaction is over and nothing of it "
                      u"was committed"),
            std::u16string::npos)
      << ToAnsi(text, CP_UTF8);
  Exec(u"insert into log2 values (1)");
  ASSERT_EQ(dc_->DisConnect(Arg(u"1")), S_OK);
  EXPECT_EQ(Count(u"log2"), "1");
  EXPECT_EQ(Count(u"child"), "0");
}

TEST_F(ServerTransactions, ConnectingToAServerThatNeverAnswersEndsAtTheTimeout) {
  SilentListener silent;
  ASSERT_FALSE(silent.Port().empty());
  for (const Server& server : {Postgres(), Postgres(true), MariadbFacts()}) {
    SCOPED_TRACE(server.name);
    Use(server);
    Connect();
    ASSERT_EQ(dc_->DisConnect(Arg(u"1")), S_OK);
    Use(server, silent.Port());
    OwnedVariant v;
    std::u16string text;
    const double seconds =
        SecondsToFail([&] { return dc_->OpenSQL(Arg(u"select 1"), Arg(u"1"), &v.v); }, text);
    EXPECT_EQ(text.rfind(u"错误提示:打开数据集错误!\n\r(", 0), 0u) << ToAnsi(text, CP_UTF8);
    EXPECT_GE(seconds, kTimeoutSeconds - 0.5);
    EXPECT_LT(seconds, 30);
  }
  // A data source of the MariaDB driver, named by the caller, gets its attribute as well.
  const fs::path odbcIni = Host() / "odbc.ini";
  WriteFile(odbcIni,
            "[silent]\nDriver=MariaDB Unicode\nServer=127.0.0.1\nPort=" + silent.Port() + "\n");
  setenv("ODBCINI", odbcIni.c_str(), 1);
  WriteSetup("[Connect]\nProvider=MSDASQL\nDataSource=silent\n");
  std::u16string text;
  const double seconds =
      SecondsToFail([&] { return dc_->ExecSQL(Arg(u"select 1"), Arg(u"1")); }, text);
  EXPECT_NE(text.find(u"handshake"), std::u16string::npos) << ToAnsi(text, CP_UTF8);
  EXPECT_LT(seconds, 30);
  unsetenv("ODBCINI");
}

// A stopped server still accepts connections (the system does) and never answers them.
TEST_F(ServerTransactions, ConnectingToAStoppedServerEndsAtTheTimeout) {
  const struct {
    Server server;
    std::function<void()> pause, resume;
  } cases[] = {
      {MariadbFacts(), [] { Mariadb().Pause(); }, [] { Mariadb().Resume(); }},
      {Postgres(), [] { Pg().Pause(); }, [] { Pg().Resume(); }},
      {Postgres(true), [] { Pg().Pause(); }, [] { Pg().Resume(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.server.name);
    Use(c.server);
    Connect();
    Exec(u"select 1");
    c.pause();
    struct ResumeAtEnd {
      const std::function<void()>& resume;
      ~ResumeAtEnd() { resume(); }
    } resume{c.resume};
    std::u16string text;
    const double seconds =
        SecondsToFail([&] { return dc_->ExecSQL(Arg(u"select 1"), Arg(u"1")); }, text);
    EXPECT_EQ(text.rfind(u"错误提示:数据操作失败!\n\r(", 0), 0u) << ToAnsi(text, CP_UTF8);
    EXPECT_GE(seconds, kTimeoutSeconds - 0.5);
    EXPECT_LT(seconds, 30);
  }
}

// Two transactions that wait for each other: the server rolls one back, and that one is lost
// (statements on it would otherwise run on their own); the other commits.
TEST(ServerTransactionsOnTheLayer, TheDeadlockVictimsTransactionIsLost) {
  const MariadbServer& m = Mariadb();
  ASSERT_FALSE(m.port.empty()) << "the MariaDB test server is not up";
  db::TConnection a("A"), b("B"), watcher("Watcher");
  for (db::TConnection* c : {&a, &b, &watcher}) {
    c->LoginPrompt = false;
    c->SetConnectionString(m.ConnectionString());
  }
  auto exec = [](db::TConnection& c, const std::string& sql) {
    db::TQuery q(c);
    q.SetSQL(sql);
    q.ExecSQL();
  };
  auto errorOf = [&](db::TConnection& c, const std::string& sql) {
    try {
      exec(c, sql);
    } catch (const db::DbError& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  exec(a, "drop table if exists pair");
  exec(a, "create table pair(id integer primary key, n integer) engine=InnoDB");
  exec(a, "insert into pair values (1, 0), (2, 0)");
  a.BeginTrans();
  b.BeginTrans();
  exec(a, "update pair set n = 1 where id = 1");
  exec(b, "update pair set n = 2 where id = 2");
  std::string errorA;
  std::thread waiting([&] { errorA = errorOf(a, "update pair set n = 1 where id = 2"); });
  // Once A waits for B's row (its statement shows in the process list), B asking for A's
  // closes the circle.
  db::TQuery waits(watcher);
  waits.SetSQL(
      "select count(*) from information_schema.processlist"
      " where info like 'update pair set n = 1 where id = 2%'");
  for (int i = 0; i < 100; ++i) {
    std::string seen;
    try {
      waits.Open();
      seen = FieldText(waits.Fields()[0], waits.Value(0));
      waits.Close();
    } catch (const db::DbError& e) {
      ADD_FAILURE() << e.what();
      break;
    }
    if (seen == "1") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const std::string errorB = errorOf(b, "update pair set n = 2 where id = 1");
  waiting.join();
  ASSERT_NE(errorA.empty(), errorB.empty()) << "one of them is the victim: " << errorA << errorB;
  db::TConnection& victim = errorA.empty() ? b : a;
  db::TConnection& survivor = errorA.empty() ? a : b;
  const std::string& error = errorA.empty() ? errorB : errorA;
  EXPECT_EQ(error.rfind("40001: ", 0), 0u) << error;
  EXPECT_NE(error.find(victim.Name() + ": the transaction was rolled back by the database"),
            std::string::npos)
      << error;
  EXPECT_TRUE(victim.TransactionLost());
  EXPECT_NE(errorOf(victim, "update pair set n = 9").find("statements fail until"),
            std::string::npos);
  survivor.CommitTrans();
  victim.RollbackTrans();
  db::TQuery q(watcher);
  q.SetSQL("select group_concat(n order by id) from pair");
  q.Open();
  const std::string expected = &survivor == &a ? "1,1" : "2,2";
  EXPECT_EQ(q.Value(0), FieldValue(expected));
}

}  // namespace
