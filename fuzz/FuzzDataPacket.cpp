// Reads arbitrary bytes as a DataPacket: every rejection must be a DataPacketError, and nothing
// may read outside the bytes. A packet that is accepted is cut into a page and read again.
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
    orlekin::RecordSet::FromPacket({data, size}).ToPacket();
  } catch (const orlekin::DataPacketError&) {
  }
  return 0;
}
