// Query results into DataPackets, side by side with the database's own client API reading the
// same rows of five columns (integer, text 20, text 200, double, date).
//   SQLite: TQuery::Open + TProvider against stepping with the sqlite3 API on a connection opened
//           SQLITE_OPEN_NOMUTEX, as the driver's is, reading every column: 100,000 rows (goal
//           <= 1.15x) and 1,000,000 rows (goal <= 1.25x); the first query of a fresh process
//           against the later ones of that process, for both (goal: as fast); cutting the last
//           page of 10 rows from the full packet (goal <= 0.05x of the former); the peak extra
//           resident memory of building the packet against its size (goal <= 2x), for the
//           process's first query and for later ones.
//   PostgreSQL: the same through the native driver (goal <= 1.2x) and through ODBC against
//           libpq's PQexec; the bench starts its own server with tests/support/postgres.sh, or
//           skips the pair saying why.
//   DataCtl: the members themselves, the library loaded as a host loads it: OpenSQL on both
//           databases (with its peak extra memory) and PageRecord of the last page of 10, also
//           of in-memory packets of 10,000 and 1,000,000 rows (goal: the latter <= 3x the former).
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "automation/Orlekin_TLB.h"
#include "codecs/MimeBase64.h"
#include "orlekin/ComApi.h"
#include "orlekin/Db.h"

namespace {

using namespace orlekin;
using namespace orlekin::db;

constexpr int kRows = 100'000;
constexpr int kLargeRows = 1'000'000;

std::string Text(int i, size_t n) {
  std::string s = "row " + std::to_string(i) + " ";
  while (s.size() < n) s += char('a' + (s.size() + i) % 26);
  s.resize(n);
  return s;
}

std::string SqlitePath(int rows) {
  return (std::filesystem::temp_directory_path() / ("orlekin-databench-" + std::to_string(rows) + ".db"))
      .string();
}

// The database of `rows` rows, made afresh by the first call of the process.
const std::string& SqliteFile(int rows = kRows) {
  static std::map<int, std::string> made;
  if (auto found = made.find(rows); found != made.end()) return found->second;
  const std::string p = SqlitePath(rows);
  std::filesystem::remove(p);
  sqlite3* db;
  sqlite3_open(p.c_str(), &db);
  sqlite3_exec(db, "create table t(id integer, code varchar(20), name varchar(200), amount double, day date);"
               "begin", nullptr, nullptr, nullptr);
  sqlite3_stmt* st;
  sqlite3_prepare_v2(db, "insert into t values(?,?,?,?,?)", -1, &st, nullptr);
  for (int i = 0; i < rows; ++i) {
    const std::string code = Text(i, 20), name = Text(i, 200);
    char day[16];
    std::snprintf(day, sizeof day, "20%02d-%02d-%02d", i % 30, i % 12 + 1, i % 28 + 1);
    sqlite3_bind_int(st, 1, i);
    sqlite3_bind_text(st, 2, code.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(st, 4, i * 1.25);
    sqlite3_bind_text(st, 5, day, -1, SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return made[rows] = p;
}

const char* kSelect = "select id, code, name, amount, day from t";

void OpenSql(TConnection& con, VARIANT* out) {
  TQuery q(con);
  q.CommandTimeout = 0;
  q.SetSQL(kSelect);
  q.Open();
  TProvider(q).Data(out);
}

TConnection& ConnectionTo(const std::string& file) {
  static std::map<std::string, std::unique_ptr<TConnection>> open;
  auto& con = open[file];
  if (!con) {
    con = std::make_unique<TConnection>("MainCon");
    con->LoginPrompt = false;
    con->SetConnectionString("Provider=SQLite;Data Source=" + file);
  }
  return *con;
}

TConnection& SqliteConnection(int rows = kRows) { return ConnectionTo(SqliteFile(rows)); }

// The query into a packet on `con`, each result released outside the timing: releasing it is
// the caller's work, not the query's.
void TimeOpenSqlIntoPacket(benchmark::State& state, TConnection& con, int64_t rows) {
  for (auto _ : state) {
    VARIANT v;
    VariantInit(&v);
    OpenSql(con, &v);
    benchmark::DoNotOptimize(v.parray);
    state.PauseTiming();
    VariantClear(&v);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

void BM_Sqlite_OpenSqlIntoPacket(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  TimeOpenSqlIntoPacket(state, SqliteConnection(rows), rows);
}

// The peer's connection: the driver's flags, without a progress handler or a busy timeout.
sqlite3* OpenPeer(const std::string& file) {
  sqlite3* db;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  return db;
}

void StepEveryColumn(sqlite3* db) {
  sqlite3_stmt* st;
  sqlite3_prepare_v2(db, kSelect, -1, &st, nullptr);
  size_t sum = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    sum += static_cast<size_t>(sqlite3_column_int64(st, 0));
    sum += static_cast<size_t>(sqlite3_column_bytes(st, 1)) + *sqlite3_column_text(st, 1);
    sum += static_cast<size_t>(sqlite3_column_bytes(st, 2)) + *sqlite3_column_text(st, 2);
    sum += static_cast<size_t>(sqlite3_column_double(st, 3));
    sum += static_cast<size_t>(sqlite3_column_bytes(st, 4)) + *sqlite3_column_text(st, 4);
  }
  sqlite3_finalize(st);
  benchmark::DoNotOptimize(sum);
}

void BM_Sqlite_StepWithSqlite3Api(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  sqlite3* db = OpenPeer(SqliteFile(rows));
  for (auto _ : state) StepEveryColumn(db);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * rows);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A child process of this program (see main) runs its first query and then three more, and
// writes their times in seconds: the first one, then the median of the later ones. `who` is
// "ours" (OpenSQL into a packet, each released) or "peer" (stepping). Connecting is not timed.
int FirstQueriesOfThisProcess(const std::string& who, int rows) {
  using Clock = std::chrono::steady_clock;
  sqlite3* db = nullptr;
  TConnection* con = nullptr;
  if (who == "peer") {
    db = OpenPeer(SqlitePath(rows));
  } else {
    con = &ConnectionTo(SqlitePath(rows));
    con->Open();
  }
  std::vector<double> seconds;
  for (int i = 0; i < 4; ++i) {
    VARIANT v;
    VariantInit(&v);
    const Clock::time_point start = Clock::now();
    if (db)
      StepEveryColumn(db);
    else
      OpenSql(*con, &v);
    seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    VariantClear(&v);
  }
  if (db) sqlite3_close(db);
  std::printf("%.9f %.9f\n", seconds[0], Median({seconds.begin() + 1, seconds.end()}));
  return 0;
}

// The time of a fresh process's first query, with counters for its later ones: the medians over
// the processes (a first query now and then waits for the system to compact memory into huge
// pages, which a mean would spread over all), and the slowest first query.
void FirstQueryOfAProcess(benchmark::State& state, const char* who) {
  const int rows = static_cast<int>(state.range(0));
  const std::string command = std::filesystem::read_symlink("/proc/self/exe").string() +
                              " --first-query " + who + " " + std::to_string(rows);
  SqliteFile(rows);
  std::vector<double> first, later;
  for (auto _ : state) {
    FILE* child = popen(command.c_str(), "r");
    double f = 0, l = 0;
    const bool read = child && std::fscanf(child, "%lf %lf", &f, &l) == 2;
    if ((child ? pclose(child) : -1) != 0 || !read) return state.SkipWithError("the child process failed");
    state.SetIterationTime(f);
    first.push_back(f);
    later.push_back(l);
  }
  state.counters["later_ms"] = Median(later) * 1000;
  state.counters["first_per_later"] = Median(first) / Median(later);
  state.counters["slowest_first_ms"] = *std::max_element(first.begin(), first.end()) * 1000;
}

void BM_Sqlite_FirstOpenSqlOfAProcess(benchmark::State& state) { FirstQueryOfAProcess(state, "ours"); }
void BM_Sqlite_FirstStepOfAProcess(benchmark::State& state) { FirstQueryOfAProcess(state, "peer"); }

void BM_Sqlite_LastPageOf10FromThePacket(benchmark::State& state) {
  VARIANT full;
  VariantInit(&full);
  OpenSql(SqliteConnection(), &full);
  for (auto _ : state) {
    VARIANT page;
    VariantInit(&page);
    PacketView view(PacketBytes(full));
    SliceRowsToVariant(view, kRows - 10, 10, &page);
    benchmark::DoNotOptimize(page.parray);
    VariantClear(&page);
  }
  VariantClear(&full);
}

// The peak extra resident memory of the process since StartResidentPeak returned `before`: every
// page the process holds, whoever allocated it (the peak is the kernel's VmHWM, reset here).
long long StatusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field, 0) == 0) return std::atoll(line.c_str() + std::strlen(field)) * 1024;
  return 0;
}
long long StartResidentPeak() {
  const long long before = StatusBytes("VmRSS:");
  std::ofstream("/proc/self/clear_refs") << "5";
  return before;
}
double ResidentPeakSince(long long before) { return static_cast<double>(StatusBytes("VmHWM:") - before); }

// Registered first, so that its first query is the process's first: "cold" is that one, with no
// released packet's block to reuse; the others ("peak_extra") reuse the block the previous
// result left, which is memory the process holds already and so counts in "before".
void BM_Sqlite_PeakMemoryOfOpenSql(benchmark::State& state) {
  TConnection& con = SqliteConnection();
  static double coldRatio = -1;
  double ratio = 0, packetBytes = 0, peakExtra = 0;
  for (auto _ : state) {
    VARIANT v;
    VariantInit(&v);
    const long long before = StartResidentPeak();
    OpenSql(con, &v);
    peakExtra = ResidentPeakSince(before);
    packetBytes = static_cast<double>(PacketBytes(v).size());
    ratio = peakExtra / packetBytes;
    if (coldRatio < 0) coldRatio = ratio;
    VariantClear(&v);
  }
  state.counters["packet_MiB"] = packetBytes / (1 << 20);
  state.counters["cold_peak_extra_per_packet"] = coldRatio;
  state.counters["peak_extra_MiB"] = peakExtra / (1 << 20);
  state.counters["peak_extra_per_packet"] = ratio;
}

// The PostgreSQL pair: a server of our own, filled once.
struct PgServer {
  std::string state, conninfo, odbc, native, password, port;
  bool up = false;
  std::string why;
  PgServer() {
    state = (std::filesystem::temp_directory_path() / ("orlekin-databench-pg-" + std::to_string(getpid()))).string();
    const std::string script = ORLEKIN_SOURCE_DIR "/tests/support/postgres.sh";
    if (std::system(("sh " + script + " start " + state + " > /dev/null").c_str()) != 0) {
      why = "the PostgreSQL server did not start (see " + script + ")";
      return;
    }
    std::map<std::string, std::string> env;
    std::ifstream in(state + "/pg.env");
    for (std::string line; std::getline(in, line);)
      if (size_t eq = line.find('='); eq != std::string::npos) env[line.substr(0, eq)] = line.substr(eq + 1);
    setenv("ODBCSYSINI", env["ODBCSYSINI"].c_str(), 1);
    password = env["ORLEKIN_TEST_PG_PASSWORD"];
    port = env["ORLEKIN_TEST_PG_PORT"];
    conninfo = "host=127.0.0.1 port=" + env["ORLEKIN_TEST_PG_PORT"] + " user=tester password=" +
               env["ORLEKIN_TEST_PG_PASSWORD"] + " dbname=testdb";
    const std::string pieces = ";Data Source=127.0.0.1;User ID=tester;Password=" +
                               env["ORLEKIN_TEST_PG_PASSWORD"] +
                               ";Initial Catalog=testdb;Additional=Port=" + env["ORLEKIN_TEST_PG_PORT"];
    odbc = "Provider=PostgreSQL Unicode" + pieces;
    native = "Provider=PostgreSQL" + pieces;
    PGconn* c = PQconnectdb(conninfo.c_str());
    PGresult* r = PQexec(c,
                         "create table t(id integer, code varchar(20), name varchar(200), amount double precision, day date);"
                         "insert into t select g, rpad('row ' || g || ' ', 20, 'abc'), rpad('row ' || g || ' ', 200, 'xyz'),"
                         " g * 1.25, date '2000-01-01' + (g % 9000) from generate_series(0, 99999) g");
    up = PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!up) why = PQerrorMessage(c);
    PQclear(r);
    PQfinish(c);
  }
  ~PgServer() { std::system(("sh " ORLEKIN_SOURCE_DIR "/tests/support/postgres.sh stop " + state).c_str()); }
};

PgServer& Pg() {
  static PgServer server;
  return server;
}

// Through the driver that the connection string `driver` of the server selects.
void BM_Postgres_OpenSqlIntoPacket(benchmark::State& state, std::string PgServer::*driver) {
  PgServer& pg = Pg();
  if (!pg.up) return state.SkipWithError(pg.why.c_str());
  TConnection con("MainCon");
  con.LoginPrompt = false;
  con.SetConnectionString(pg.*driver);
  TimeOpenSqlIntoPacket(state, con, kRows);
}

void BM_Postgres_PQexecReadingEveryValue(benchmark::State& state) {
  PgServer& pg = Pg();
  if (!pg.up) return state.SkipWithError(pg.why.c_str());
  PGconn* c = PQconnectdb(pg.conninfo.c_str());
  for (auto _ : state) {
    PGresult* r = PQexec(c, kSelect);
    size_t sum = 0;
    const int rows = PQntuples(r);
    for (int i = 0; i < rows; ++i)
      for (int f = 0; f < 5; ++f) sum += static_cast<size_t>(PQgetlength(r, i, f)) + *PQgetvalue(r, i, f);
    PQclear(r);
    benchmark::DoNotOptimize(sum);
  }
  PQfinish(c);
  state.SetItemsProcessed(state.iterations() * kRows);
}

// The DataCtl object of the built library beside this program, with a host directory of its own
// whose Setup.ini names the bench's SQLite file as the main connection ("1") and, once the
// server is up, the bench's PostgreSQL database as the server connection ("2"). Both are kept
// open between statements, as the code search popup keeps its connection.
class DataCtlHost {
 public:
  DataCtlHost() {
    hostDir_ = (std::filesystem::temp_directory_path() /
                ("orlekin-databench-host-" + std::to_string(getpid())))
                   .string() + "/";
    std::filesystem::create_directories(hostDir_);
    WriteSetup("");
    setenv("ORLEKIN_HOST_DIR", hostDir_.c_str(), 1);
    const std::string library =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "liborlekin.so").string();
    HMODULE module = LoadLibraryA(library.c_str());
    using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
    auto get = module ? reinterpret_cast<GetClassObject>(GetProcAddress(module, "DllGetClassObject"))
                      : nullptr;
    IClassFactory* factory = nullptr;
    if (get && SUCCEEDED(get(CLSID_DataCtl, IID_IClassFactory, reinterpret_cast<void**>(&factory)))) {
      factory->CreateInstance(nullptr, IID_IDataCtl, reinterpret_cast<void**>(&dc_));
      factory->Release();
    }
    if (dc_) Keep(u"1");
  }
  ~DataCtlHost() {
    if (dc_) dc_->Release();
    std::filesystem::remove_all(hostDir_);
  }
  IDataCtl* operator->() const { return dc_; }
  bool Ok() const { return dc_ != nullptr; }

  void AddServer(const std::string& password, const std::string& port) {
    auto scrambled = [](const std::string& s) { return ScrambledBase64Encode(s, 0x5A); };
    WriteSetup("[ServerCon]\nProvider=PostgreSQL Unicode\nDataSource=127.0.0.1\nUserName=" +
               scrambled("tester") + "\nPassword=" + scrambled(password) +
               "\nInitial Catalog=" + scrambled("testdb") + "\nAdditional=Port=" + port + "\n");
    Keep(u"2");
  }
  // OpenSQL of the bench's statement; false (and the reason in `why`) when it fails.
  bool Open(const char16_t* conType, VARIANT* out, std::string* why) {
    BSTR sql = SysAllocString(u"select id, code, name, amount, day from t");
    BSTR con = SysAllocString(conType);
    HRESULT hr = dc_->OpenSQL(sql, con, out);
    SysFreeString(sql);
    SysFreeString(con);
    if (SUCCEEDED(hr)) return true;
    *why = "OpenSQL failed";
    return false;
  }

 private:
  void WriteSetup(const std::string& more) {
    std::ofstream(hostDir_ + "Setup.ini", std::ios::trunc)
        << "[Connect]\nProvider=SQLite\nDataSource=" << SqliteFile() << "\n" << more;
  }
  void Keep(const char16_t* conType) {
    VARIANT keep;
    keep.vt = VT_BOOL;
    keep.boolVal = VARIANT_TRUE;
    BSTR con = SysAllocString(conType);
    dc_->Connect(con);
    dc_->SetConKeepCon(con, keep);
    SysFreeString(con);
  }
  std::string hostDir_;
  IDataCtl* dc_ = nullptr;
};

DataCtlHost& Host() {
  static DataCtlHost host;
  return host;
}

// OpenSQL through the object, with its peak extra memory against the packet it returns.
void DataCtlOpenSql(benchmark::State& state, const char16_t* conType) {
  if (!Host().Ok()) return state.SkipWithError("liborlekin.so not loaded");
  double packetBytes = 0, peakExtra = 0;
  std::string why;
  for (auto _ : state) {
    VARIANT v;
    VariantInit(&v);
    state.PauseTiming();
    const long long before = StartResidentPeak();
    state.ResumeTiming();
    if (!Host().Open(conType, &v, &why)) return state.SkipWithError(why.c_str());
    state.PauseTiming();
    peakExtra = ResidentPeakSince(before);
    packetBytes = static_cast<double>(PacketBytes(v).size());
    VariantClear(&v);
    state.ResumeTiming();
  }
  state.counters["peak_extra_per_packet"] = peakExtra / packetBytes;
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_Sqlite_DataCtlOpenSQL(benchmark::State& state) { DataCtlOpenSql(state, u"1"); }

void BM_Sqlite_DataCtlPageRecordLastPageOf10(benchmark::State& state) {
  if (!Host().Ok()) return state.SkipWithError("liborlekin.so not loaded");
  VARIANT full;
  VariantInit(&full);
  std::string why;
  if (!Host().Open(u"1", &full, &why)) return state.SkipWithError(why.c_str());
  for (auto _ : state) {
    VARIANT page;
    VariantInit(&page);
    Host()->PageRecord(full, kRows / 10, 10, &page);
    benchmark::DoNotOptimize(page.parray);
    state.PauseTiming();
    VariantClear(&page);
    state.ResumeTiming();
  }
  VariantClear(&full);
}

// The last page of 10 of a packet of state.range(0) rows of the bench's five columns, built in
// memory: the 1,000,000-row page against the 10,000-row one (goal <= 3x).
void BM_DataCtlPageRecordLastPageOf10ByPacketRows(benchmark::State& state) {
  if (!Host().Ok()) return state.SkipWithError("liborlekin.so not loaded");
  const auto rows = static_cast<LONG>(state.range(0));
  PacketWriter w({{"id", FieldType::Int32},
                  {"code", FieldType::String, 20},
                  {"name", FieldType::String, 200},
                  {"amount", FieldType::Double},
                  {"day", FieldType::Date}});
  for (LONG i = 0; i < rows; ++i) {
    w.AddInteger(i);
    w.AddBytes(std::string(20, char('a' + i % 26)));
    w.AddBytes(std::string(200, char('A' + i % 26)));
    w.AddDouble(i * 1.25);
    w.AddInteger(i % 9000);
    w.EndRow();
  }
  VARIANT full;
  VariantInit(&full);
  w.FinishToVariant(&full);
  for (auto _ : state) {
    VARIANT page;
    VariantInit(&page);
    Host()->PageRecord(full, rows / 10, 10, &page);
    benchmark::DoNotOptimize(page.parray);
    state.PauseTiming();
    VariantClear(&page);
    state.ResumeTiming();
  }
  VariantClear(&full);
}

void BM_Postgres_DataCtlOpenSQL(benchmark::State& state) {
  PgServer& pg = Pg();
  if (!pg.up) return state.SkipWithError(pg.why.c_str());
  static const bool added = (Host().AddServer(pg.password, pg.port), true);
  benchmark::DoNotOptimize(added);
  DataCtlOpenSql(state, u"2");
}

BENCHMARK(BM_Sqlite_PeakMemoryOfOpenSql)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Sqlite_OpenSqlIntoPacket)->Arg(kRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite_StepWithSqlite3Api)->Arg(kRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite_OpenSqlIntoPacket)->Arg(kLargeRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite_StepWithSqlite3Api)->Arg(kLargeRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite_FirstOpenSqlOfAProcess)->Arg(kRows)->Arg(kLargeRows)->UseManualTime()
    ->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite_FirstStepOfAProcess)->Arg(kRows)->Arg(kLargeRows)->UseManualTime()
    ->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite_LastPageOf10FromThePacket)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Postgres_OpenSqlIntoPacket, Native, &PgServer::native)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Postgres_OpenSqlIntoPacket, ThroughOdbc, &PgServer::odbc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Postgres_PQexecReadingEveryValue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite_DataCtlOpenSQL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite_DataCtlPageRecordLastPageOf10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DataCtlPageRecordLastPageOf10ByPacketRows)
    ->Arg(10'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Postgres_DataCtlOpenSQL)->Unit(benchmark::kMillisecond);

}  // namespace

// "--first-query ours|peer <rows>": the child process of the first-query pairs.
int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--first-query") == 0)
    return FirstQueriesOfThisProcess(argv[2], std::atoi(argv[3]));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
