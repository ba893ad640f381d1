// Query results into DataPackets, side by side with the database's own client API reading the
// same rows: 100,000 rows of five columns (integer, text 20, text 200, double, date).
//   SQLite: TQuery::Open + TProvider against stepping with the sqlite3 API (goal <= 1.5x);
//           cutting the last page of 10 rows from the full packet (goal <= 0.05x of the former);
//           peak extra memory of building the packet against its size (goal <= 2x), for the
//           process's first query and for later ones.
//   PostgreSQL: the same through the native driver (goal <= 1.2x) and through ODBC against
//           libpq's PQexec; the bench starts its own server with tests/support/postgres.sh, or
//           skips the pair saying why.
//   DataCtl: the members themselves, the library loaded as a host loads it: OpenSQL on both
//           databases (with its peak extra memory) and PageRecord of the last page of 10, also
//           of in-memory packets of 10,000 and 1,000,000 rows (goal: the latter <= 3x the former).
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <malloc.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "automation/Orlekin_TLB.h"
#include "codecs/MimeBase64.h"
#include "orlekin/ComApi.h"
#include "orlekin/Db.h"

// Every allocation of the process (the drivers' included) is counted, for the peak of building.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void __libc_free(void*);

namespace {
std::atomic<long long> liveBytes{0}, peakBytes{0};
void Grew(void* p) {
  if (!p) return;
  const long long now = liveBytes += static_cast<long long>(malloc_usable_size(p));
  long long peak = peakBytes.load();
  while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
  }
}
void Shrinks(void* p) {
  if (p) liveBytes -= static_cast<long long>(malloc_usable_size(p));
}
}  // namespace

extern "C" void* malloc(size_t n) {
  void* p = __libc_malloc(n);
  Grew(p);
  return p;
}
extern "C" void* calloc(size_t n, size_t m) {
  void* p = __libc_calloc(n, m);
  Grew(p);
  return p;
}
extern "C" void* realloc(void* old, size_t n) {
  Shrinks(old);
  void* p = __libc_realloc(old, n);
  Grew(p);
  return p;
}
extern "C" void free(void* p) {
  Shrinks(p);
  __libc_free(p);
}

namespace {

using namespace orlekin;
using namespace orlekin::db;

constexpr int kRows = 100'000;

std::string Text(int i, size_t n) {
  std::string s = "row " + std::to_string(i) + " ";
  while (s.size() < n) s += char('a' + (s.size() + i) % 26);
  s.resize(n);
  return s;
}

const std::string& SqliteFile() {
  static const std::string path = [] {
    std::string p = (std::filesystem::temp_directory_path() / "orlekin-databench.db").string();
    std::filesystem::remove(p);
    sqlite3* db;
    sqlite3_open(p.c_str(), &db);
    sqlite3_exec(db, "create table t(id integer, code varchar(20), name varchar(200), amount double, day date);"
                 "begin", nullptr, nullptr, nullptr);
    sqlite3_stmt* st;
    sqlite3_prepare_v2(db, "insert into t values(?,?,?,?,?)", -1, &st, nullptr);
    for (int i = 0; i < kRows; ++i) {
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
    return p;
  }();
  return path;
}

const char* kSelect = "select id, code, name, amount, day from t";

void OpenSql(TConnection& con, VARIANT* out) {
  TQuery q(con);
  q.CommandTimeout = 0;
  q.SetSQL(kSelect);
  q.Open();
  TProvider(q).Data(out);
}

TConnection& SqliteConnection() {
  static TConnection con("MainCon");
  con.LoginPrompt = false;
  if (!con.Connected()) con.SetConnectionString("Provider=SQLite;Data Source=" + SqliteFile());
  return con;
}

// The query into a packet on `con`, each result released outside the timing: releasing it is
// the caller's work, not the query's.
void TimeOpenSqlIntoPacket(benchmark::State& state, TConnection& con) {
  for (auto _ : state) {
    VARIANT v;
    VariantInit(&v);
    OpenSql(con, &v);
    benchmark::DoNotOptimize(v.parray);
    state.PauseTiming();
    VariantClear(&v);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_Sqlite_OpenSqlIntoPacket(benchmark::State& state) {
  TimeOpenSqlIntoPacket(state, SqliteConnection());
}

void BM_Sqlite_StepWithSqlite3Api(benchmark::State& state) {
  sqlite3* db;
  sqlite3_open(SqliteFile().c_str(), &db);
  for (auto _ : state) {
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
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kRows);
}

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
    const long long before = liveBytes.load();
    peakBytes = before;
    OpenSql(con, &v);
    peakExtra = static_cast<double>(peakBytes.load() - before);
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
  TimeOpenSqlIntoPacket(state, con);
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
    const long long before = liveBytes.load();
    peakBytes = before;
    if (!Host().Open(conType, &v, &why)) return state.SkipWithError(why.c_str());
    peakExtra = static_cast<double>(peakBytes.load() - before);
    state.PauseTiming();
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
BENCHMARK(BM_Sqlite_OpenSqlIntoPacket)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite_StepWithSqlite3Api)->Unit(benchmark::kMillisecond);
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

BENCHMARK_MAIN();
