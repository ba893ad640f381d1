// Reads arbitrary bytes as a DataPacket: every rejection must be a DataPacketError, and nothing
// may read outside the bytes. A packet that is accepted is cut into a page and read again, and
// written once more, value by value and row by row, to the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "orlekin/DataSet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    orlekin::PacketView view({data, size});
    for (size_t i = 0; i < view.RowCount(); ++i) view.Row(i);
    const size_t first = view.RowCount() / 2;
    const std::vector<uint8_t> pageBytes = orlekin::SliceRows(view, first, 10);
    orlekin::PacketView page(pageBytes);
    for (size_t i = 0; i < page.RowCount(); ++i) page.Row(i);
    const std::vector<uint8_t> byValue = orlekin::RecordSet::FromPacket({data, size}).ToPacket();
    // The same rows added whole make the same bytes.
    orlekin::PacketWriter whole(view.Fields());
    for (size_t i = 0; i < view.RowCount(); ++i) {
      const std::vector<orlekin::FieldValue> row = view.Row(i);
      std::vector<orlekin::PacketWriter::RowValue> values;
      for (const orlekin::FieldValue& v : row)
        values.push_back(orlekin::PacketWriter::RowValue::Of(v));
      whole.AddRow(values);
    }
    if (whole.Finish() != byValue) __builtin_trap();
  } catch (const orlekin::DataPacketError&) {
  }
  return 0;
}
