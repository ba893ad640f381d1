// Shared pieces of the database layer tests: a scratch directory and connections on it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "orlekin/Db.h"

namespace orlekin::test {

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orlekin-db-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~ScratchDir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& Path() const { return path_; }
  std::string Dir() const { return path_.string() + "/"; }

 private:
  std::filesystem::path path_;
};

// A query's result as a DataPacket view that keeps its bytes.
struct Packet {
  std::vector<uint8_t> bytes;
  std::unique_ptr<PacketView> view;
  explicit Packet(std::vector<uint8_t> b) : bytes(std::move(b)), view(std::make_unique<PacketView>(bytes)) {}
  const PacketView* operator->() const { return view.get(); }
};

inline Packet OpenPacket(db::TQuery& q, const std::string& sql) {
  q.SetSQL(sql);
  q.Open();
  return Packet(db::TProvider(q).Data());
}

// A failure's message, or "" when the work succeeds.
template <class Work>
std::string ErrorOf(Work&& work) {
  try {
    work();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

}  // namespace orlekin::test
