// Whole-file reads and writes for tests, bytes unchanged.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace orlekin::test {

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace orlekin::test
