// DES-ECB throughput: Orlekin's DESCrypt against OpenSSL's DES-ECB (legacy provider), on the
// same 1 MiB of blocks; DesEncryptText adds the hexadecimal text of DESEncode.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <random>
#include <string>

#include "codecs/DESCrypt.h"

namespace {

constexpr orlekin::DesKeyBlock kKey = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};

const std::string& Input() {
  static const std::string bytes = [] {
    std::string s(1 << 20, '\0');
    std::mt19937 gen(2);
    for (char& c : s) c = static_cast<char>(gen());
    return s;
  }();
  return bytes;
}

void BM_DesEcb_Orlekin(benchmark::State& state) {
  const std::string& in = Input();
  std::string out(in.size(), '\0');
  const auto schedule = orlekin::DesMakeKeySchedule(kKey, orlekin::DesDirection::Encrypt);
  for (auto _ : state) {
    for (std::size_t at = 0; at < in.size(); at += 8)
      orlekin::DesTransformBlock(schedule, reinterpret_cast<const std::uint8_t*>(in.data() + at),
                                 reinterpret_cast<std::uint8_t*>(out.data() + at));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * in.size());
}

void BM_DesEcb_OpenSSL(benchmark::State& state) {
  OSSL_PROVIDER_load(nullptr, "legacy");
  OSSL_PROVIDER_load(nullptr, "default");
  const std::string& in = Input();
  std::string out(in.size(), '\0');
  EVP_CIPHER* des = EVP_CIPHER_fetch(nullptr, "DES-ECB", nullptr);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (!des || !EVP_EncryptInit_ex(ctx, des, nullptr, kKey.data(), nullptr)) {
    state.SkipWithError("OpenSSL DES-ECB unavailable");
    return;
  }
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  for (auto _ : state) {
    int len = 0;
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len,
                      reinterpret_cast<const unsigned char*>(in.data()),
                      static_cast<int>(in.size()));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * in.size());
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(des);
}

void BM_DesEncryptText_Orlekin(benchmark::State& state) {
  const std::string& in = Input();
  for (auto _ : state) benchmark::DoNotOptimize(orlekin::DesEncryptText(in, "key text"));
  state.SetBytesProcessed(state.iterations() * in.size());
}

BENCHMARK(BM_DesEcb_Orlekin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DesEcb_OpenSSL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DesEncryptText_Orlekin)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
