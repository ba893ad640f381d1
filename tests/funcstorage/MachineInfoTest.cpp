#include "funcstorage/MachineInfo.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/platform/PeBuilder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

std::string Fixture(const char* name) {
  return std::string(std::getenv("ORLEKIN_SOURCE_DIR")) + "/tests/fixtures/pe/" + name;
}

TEST(MachineInfoTest, FileVersionIsTheFileVersionInUnsignedParts) {
  const fs::path dir =
      fs::path(::testing::TempDir()) / ("machine-info-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "max.dll", std::ios::binary)
      << orlekin::test::BuildVersionedPe({0xFFFFFFFF, 0xFFFFFFFF, 0x00020000, 0, true});
  std::ofstream(dir / "notes.txt") << "no version here";

  const struct {
    std::string file, expected;
  } cases[] = {
      {Fixture("versioned64.dll"), "1.0.65535.7"},  // product version 2.0.0.0
      {Fixture("versioned32.dll"), "1.0.65535.7"},
      {(dir / "max.dll").string(), "65535.65535.65535.65535"},
      {(dir / "notes.txt").string(), "0.0.0.0"},
      {(dir / "missing.dll").string(), "0.0.0.0"},
      {std::string(300, 'a'), "0.0.0.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(orlekin::FileVersionText(c.file), c.expected) << c.file;
  fs::remove_all(dir);
}

TEST(MachineInfoTest, TimeSerialIsSeventeenLocalDigits) {
  const char* oldTz = std::getenv("TZ");
  const std::string saved = oldTz ? oldTz : "";
  setenv("TZ", "CST-8", 1);  // UTC+8, no time zone data needed
  tzset();
  // 2024-02-01 09:05:03.007 in UTC+8.
  const sys_time<milliseconds> when = sys_days{2024y / 2 / 1} + 1h + 5min + 3s + 7ms;
  EXPECT_EQ(orlekin::TimeSerialText(when), "20240201090503007");
  EXPECT_EQ(orlekin::TimeSerialText(sys_days{1999y / 12 / 31} + 15h + 59min + 59s + 999ms),
            "19991231235959999");
  oldTz ? setenv("TZ", saved.c_str(), 1) : unsetenv("TZ");
  tzset();
}

}  // namespace
