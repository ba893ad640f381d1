// Scrambled base64 (XOR and 76-character lines included) against OpenSSL's plain
// EVP_EncodeBlock/EVP_DecodeBlock into preallocated buffers, on 1 MiB.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <random>
#include <string>

#include "codecs/MimeBase64.h"

namespace {

constexpr std::uint8_t kKey = 0xA5;

const std::string& Input() {
  static const std::string bytes = [] {
    std::string s(1 << 20, '\0');
    std::mt19937 gen(3);
    for (char& c : s) c = static_cast<char>(gen());
    return s;
  }();
  return bytes;
}

const auto* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

void BM_Encode_Orlekin(benchmark::State& state) {
  const std::string& in = Input();
  for (auto _ : state) benchmark::DoNotOptimize(orlekin::ScrambledBase64Encode(in, kKey));
  state.SetBytesProcessed(state.iterations() * in.size());
}

void BM_Encode_OpenSSL(benchmark::State& state) {
  const std::string& in = Input();
  std::string out(4 * ((in.size() + 2) / 3) + 1, '\0');
  for (auto _ : state) {
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), Bytes(in),
                    static_cast<int>(in.size()));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * in.size());
}

void BM_Decode_Orlekin(benchmark::State& state) {
  const std::string text = orlekin::ScrambledBase64Encode(Input(), kKey);
  for (auto _ : state) benchmark::DoNotOptimize(orlekin::ScrambledBase64Decode(text, kKey));
  state.SetBytesProcessed(state.iterations() * Input().size());
}

void BM_Decode_OpenSSL(benchmark::State& state) {
  const std::string& in = Input();
  std::string text(4 * ((in.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), Bytes(in),
                                static_cast<int>(in.size()));
  std::string out(3 * (n / 4) + 3, '\0');
  for (auto _ : state) {
    EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), Bytes(text), n);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * in.size());
}

BENCHMARK(BM_Encode_Orlekin);
BENCHMARK(BM_Encode_OpenSSL);
BENCHMARK(BM_Decode_Orlekin);
BENCHMARK(BM_Decode_OpenSSL);

}  // namespace

BENCHMARK_MAIN();
