// Reads arbitrary bytes as a DataPacket: every rejection must be a DataPacketError, and nothing
// may read outside the bytes. A packet that is accepted is cut into a page and read again.
#include <cstddef>
#include <cstdint>

#include "orlekin/DataSet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    orlekin::PacketView view({data, size});
    for (size_t i = 0; i < view.RowCount(); ++i) view.Row(i);
    const size_t first = view.RowCount() / 2;
    orlekin::PacketView page(orlekin::SliceRows(view, first, 10));
    for (size_t i = 0; i < page.RowCount(); ++i) page.Row(i);
    orlekin::RecordSet::FromPacket({data, size}).ToPacket();
  } catch (const orlekin::DataPacketError&) {
  }
  return 0;
}
