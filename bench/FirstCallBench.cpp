// A whole process of the host tool - create DataCtl, Connect, OpenSQL of one row, dump - against
// the sqlite3 command running the same query on the same file (goal <= 1.3x). Each iteration
// starts one process and waits for it; their output goes to /dev/null.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kQuery = "select id, name from t where id = 1";

// Runs argv with stdout and stderr to /dev/null; its exit status.
int Run(std::vector<std::string> argv, const fs::path& cwd) {
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = -1;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A host directory with Setup.ini naming a one-row SQLite file, the library registered in a
// registry store of its own, and the script.
struct Workplace {
  fs::path dir = fs::temp_directory_path() / ("orlekin-firstcall-" + std::to_string(getpid()));
  fs::path tool = fs::path(ORLEKIN_BIN_DIR) / "orlekin";
  bool ok = false;
  Workplace() {
    fs::create_directories(dir / "host");
    setenv("ORLEKIN_REGISTRY_DIR", (dir / "registry").c_str(), 1);
    setenv("ORLEKIN_HOST_DIR", (dir.string() + "/host/").c_str(), 1);
    setenv("ORLEKIN_PROFILE_DIR", (dir / "profile").c_str(), 1);
    setenv("ORLEKIN_UI", "headless", 1);
    std::ofstream(dir / "host" / "Setup.ini")
        << "[Connect]\r\nDataBaseType=sqlite\r\nProvider=SQLite\r\nDataSource=t.db\r\n";
    std::ofstream(dir / "query.orl")
        << "new db Orlekin.DataCtl\ncall db Connect 1\nkeep $r db OpenSQL \"" << kQuery
        << "\" 1\ndump $r\n";
    ok = Run({"/usr/bin/sqlite3", (dir / "host" / "t.db").string(),
              "create table t(id integer, name text); insert into t values (1, 'one');"},
             dir) == 0 &&
         Run({tool.string(), "register"}, dir) == 0 &&
         Run({tool.string(), "run", "--strict", (dir / "query.orl").string()}, dir / "host") == 0;
  }
  ~Workplace() { fs::remove_all(dir); }
};

Workplace& Place() {
  static Workplace place;
  return place;
}

void Processes(benchmark::State& state, const std::vector<std::string>& argv) {
  if (!Place().ok) return state.SkipWithError("the host tool or sqlite3 did not run the query");
  for (auto _ : state)
    if (Run(argv, Place().dir / "host") != 0) return state.SkipWithError("the process failed");
}

void BM_HostToolProcess(benchmark::State& state) {
  Processes(state, {Place().tool.string(), "run", (Place().dir / "query.orl").string()});
}

void BM_Sqlite3CommandProcess(benchmark::State& state) {
  Processes(state, {"/usr/bin/sqlite3", "t.db", kQuery});
}

// The work is in the child processes: iterations are counted against wall time, not this
// process's CPU time.
BENCHMARK(BM_HostToolProcess)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite3CommandProcess)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
