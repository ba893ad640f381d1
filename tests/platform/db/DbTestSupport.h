// Shared pieces of the database layer tests: a scratch directory and connections on it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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

// What a packet's field must be, and the value of its first row; the second row is all NULL.
struct ExpectedField {
  FieldType type;
  int32_t size, precision, scale;
  bool currency;
  FieldValue value;
};

inline void ExpectFieldsThenValuesThenNulls(const PacketView& p,
                                            const std::vector<ExpectedField>& expect) {
  ASSERT_EQ(p.Fields().size(), expect.size());
  ASSERT_EQ(p.RowCount(), 2u);
  for (size_t i = 0; i < expect.size(); ++i) {
    const FieldDef& f = p.Fields()[i];
    SCOPED_TRACE(f.Name);
    EXPECT_EQ(f.Type, expect[i].type);
    EXPECT_EQ(f.Size, expect[i].size);
    EXPECT_EQ(f.Precision, expect[i].precision);
    EXPECT_EQ(f.Scale, expect[i].scale);
    EXPECT_EQ(f.Currency, expect[i].currency);
    EXPECT_EQ(p.Value(0, i), expect[i].value);
    EXPECT_TRUE(IsNull(p.Value(1, i)));
  }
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
