// The provider: the open result straight from the driver into a DataPacket.
#include "orlekin/Db.h"
#include "platform/db/LayerState.h"

namespace orlekin::db {

std::vector<uint8_t> TProvider::Data() {
  PacketWriter writer(query_.Fields());
  LayerState::Of(query_).WriteRows(writer);
  return writer.Finish();
}

void TProvider::Data(VARIANT* out) {
  PacketWriter writer(query_.Fields());
  LayerState::Of(query_).WriteRows(writer);
  writer.FinishToVariant(out);
}

}  // namespace orlekin::db
