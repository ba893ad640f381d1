// MD5 throughput on 64 MiB: Orlekin's Wmd5 against OpenSSL's MD5.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <random>
#include <string>

#include "codecs/Wmd5.h"

namespace {

const std::string& Input() {
  static const std::string bytes = [] {
    std::string s(64 << 20, '\0');
    std::mt19937 gen(1);
    for (char& c : s) c = static_cast<char>(gen());
    return s;
  }();
  return bytes;
}

void BM_Md5_Orlekin(benchmark::State& state) {
  const std::string& in = Input();
  for (auto _ : state) benchmark::DoNotOptimize(orlekin::Md5OfString(in));
  state.SetBytesProcessed(state.iterations() * in.size());
}

void BM_Md5_OpenSSL(benchmark::State& state) {
  const std::string& in = Input();
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  for (auto _ : state) {
    EVP_Digest(in.data(), in.size(), md, &len, EVP_md5(), nullptr);
    benchmark::DoNotOptimize(md);
  }
  state.SetBytesProcessed(state.iterations() * in.size());
}

BENCHMARK(BM_Md5_Orlekin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Md5_OpenSSL)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
