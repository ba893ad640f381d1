// Test helper: reproducible random inputs covering every byte value, 0x80 to 0xFF included.
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace orlekin::test {

class RandomBytes {
 public:
  explicit RandomBytes(std::uint32_t seed) : gen_(seed) {}
  std::string Bytes(std::size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(Byte());
    return s;
  }
  std::uint8_t Byte() { return static_cast<std::uint8_t>(gen_() & 0xFF); }
  std::size_t Below(std::size_t limit) { return gen_() % limit; }

 private:
  std::mt19937 gen_;
};

}  // namespace orlekin::test
