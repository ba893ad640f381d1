// A search connection that answers every statement with a fixed number of records (Code,
// Name, Price) and records every call.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "codesearch/SearchConnection.h"
#include "orlekin/DataSet.h"

namespace orlekin::test {

// What the connection was asked, and what its next searches answer.
struct SearchLog {
  std::vector<std::string> calls;
  int opens = 0;
  int records = 23;               // records of the next result
  std::string nameText = "item";  // the Name column's text before the record number
  bool failOpen = false;
};

class FakeConnection final : public SearchConnection {
 public:
  explicit FakeConnection(SearchLog* log) : log_(log) {}
  void SetConKeepCon(const std::string& conType, bool keep) override {
    log_->calls.push_back("SetConKeepCon " + conType + (keep ? " true" : " false"));
  }
  std::vector<uint8_t> OpenSQL(const std::string& sql, const std::string& conType) override {
    log_->calls.push_back("OpenSQL " + conType + " " + sql);
    ++log_->opens;
    if (log_->failOpen) throw std::runtime_error("no such table: item");
    PacketWriter packet({{"Code", FieldType::String, 10},
                         {"Name", FieldType::String, 40},
                         {"Price", FieldType::Double}});
    for (int i = 1; i <= log_->records; ++i) {
      packet.Add(std::string("C") + std::to_string(i));
      packet.Add(log_->nameText + std::to_string(i));
      packet.Add(i * 1.5);
      packet.EndRow();
    }
    return packet.Finish();
  }
  void DisConnect(const std::string& conType) override {
    log_->calls.push_back("DisConnect " + conType);
  }

 private:
  SearchLog* log_;
};

}  // namespace orlekin::test
