// The popup's search result (CDSSearch): the DataPacket as the search returned it. Rows are
// decoded only when a page shows them, since a keystroke shows ten of up to MaxRecord rows.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "orlekin/DataSet.h"

namespace orlekin {

class SearchResult {
 public:
  // Checks the packet (throws DataPacketError for damaged bytes).
  explicit SearchResult(std::vector<uint8_t> packet) : bytes_(std::move(packet)), view_(bytes_) {}
  SearchResult(const SearchResult&) = delete;
  SearchResult& operator=(const SearchResult&) = delete;

  const std::vector<FieldDef>& Fields() const { return view_.Fields(); }
  size_t RecordCount() const { return view_.RowCount(); }
  std::vector<FieldValue> Record(size_t index) const { return view_.Row(index); }
  // A packet of the one record with every field definition of the result.
  std::vector<uint8_t> RecordPacket(size_t index) const { return SliceRows(view_, index, 1); }

 private:
  std::vector<uint8_t> bytes_;  // the view points into it
  PacketView view_;
};

}  // namespace orlekin
