// GetPYM of a 1 MiB Chinese text against the npm package pinyin-pro (first letters, no tones) in
// one run. The peer runs in node as a child process and times only its own conversions; install
// it once with `npm ci --prefix bench/pinyin-pro-peer`.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "codecs/HeadCode.h"
#include "orlekin/TextApi.h"

extern char** environ;

namespace orlekin {
namespace {

constexpr std::size_t kTextBytes = 1 << 20;
constexpr std::size_t kCharacters = kTextBytes / 2;
constexpr char kOrlekin[] = "Orlekin GetPYM";
constexpr char kOrlekinGbk[] = "Orlekin GetHeadCode SPELL, GBK in and out";
constexpr char kPeer[] = "pinyin-pro first letters (node)";

// 1 MiB of GBK: hanzi of GB2312 level 1 (rows 16-55) drawn by a fixed linear congruential
// generator, so every run and the peer see the same text.
const std::string& GbkText() {
  static const std::string text = [] {
    std::string gbk;
    std::uint32_t state = 12345;
    while (gbk.size() < kTextBytes) {
      state = state * 1103515245u + 12345u;
      const std::uint32_t r = state >> 8;
      const int lead = 0xB0 + static_cast<int>(r % 40);
      const int trail = 0xA1 + static_cast<int>((r / 40) % (lead == 0xD7 ? 89 : 94));
      gbk += static_cast<char>(lead);
      gbk += static_cast<char>(trail);
    }
    return gbk;
  }();
  return text;
}

void BM_GetPYM(benchmark::State& state) {
  const std::u16string text = FromAnsi(GbkText());
  for (auto _ : state) {
    benchmark::DoNotOptimize(FromAnsi(GetHeadCode(ToAnsi(text), "SPELL")));
  }
  state.SetItemsProcessed(state.iterations() * kCharacters);
}

void BM_GetHeadCodeGbk(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(GetHeadCode(GbkText(), "SPELL"));
  state.SetItemsProcessed(state.iterations() * kCharacters);
}

// node bench/pinyin-pro-peer/peer.mjs <text file>, spoken to through two pipes.
class PinyinProPeer {
 public:
  explicit PinyinProPeer(const std::string& textFile) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string script = ORLEKIN_SOURCE_DIR "/bench/pinyin-pro-peer/peer.mjs";
    char* argv[] = {const_cast<char*>("node"), script.data(), const_cast<char*>(textFile.c_str()),
                    nullptr};
    if (posix_spawnp(&pid_, "node", &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    toPeer_ = fdopen(in[1], "w");
    fromPeer_ = fdopen(out[0], "r");
  }

  ~PinyinProPeer() {
    if (toPeer_) fclose(toPeer_);  // end of input lets the peer exit
    if (fromPeer_) fclose(fromPeer_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }

  // Runs `runs` conversions in the peer; false when the peer does not answer.
  bool Run(int runs, long long& nanoseconds, long long& letters) {
    if (pid_ <= 0 || !toPeer_ || !fromPeer_) return false;
    if (std::fprintf(toPeer_, "%d\n", runs) < 0 || std::fflush(toPeer_) != 0) return false;
    return std::fscanf(fromPeer_, "%lld %lld", &nanoseconds, &letters) == 2;
  }

 private:
  pid_t pid_ = -1;
  std::FILE* toPeer_ = nullptr;
  std::FILE* fromPeer_ = nullptr;
};

void BM_PinyinPro(benchmark::State& state) {
  const std::string textFile = "/tmp/orlekin-headcode-bench-" + std::to_string(getpid()) + ".txt";
  std::ofstream(textFile, std::ios::binary) << ToAnsi(FromAnsi(GbkText()), CP_UTF8);
  {
    PinyinProPeer peer(textFile);
    long long nanoseconds = 0, letters = 0;
    for (auto _ : state) {
      if (!peer.Run(1, nanoseconds, letters)) {
        state.SkipWithError(
            "pinyin-pro peer did not answer: is node installed, and "
            "`npm ci --prefix bench/pinyin-pro-peer` done?");
        break;
      }
      state.SetIterationTime(static_cast<double>(nanoseconds) * 1e-9);
    }
    state.counters["letters"] = static_cast<double>(letters);
  }
  std::remove(textFile.c_str());
  state.SetItemsProcessed(state.iterations() * kCharacters);
}

// The console table, then how many times the peer's time each Orlekin run is.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (!run.error_occurred) seconds_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios() const {
    const auto peer = seconds_.find(kPeer);
    if (peer == seconds_.end()) return;
    for (const char* name : {kOrlekin, kOrlekinGbk}) {
      if (const auto own = seconds_.find(name); own != seconds_.end()) {
        std::printf("%s: %.1fx the throughput of %s\n", name, peer->second / own->second, kPeer);
      }
    }
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace
}  // namespace orlekin

int main(int argc, char** argv) {
  using namespace orlekin;
  std::signal(SIGPIPE, SIG_IGN);  // a peer that died is reported, not fatal
  benchmark::RegisterBenchmark(kOrlekin, BM_GetPYM)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(kOrlekinGbk, BM_GetHeadCodeGbk)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(kPeer, BM_PinyinPro)
      ->UseManualTime()
      ->MinTime(3)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
}
