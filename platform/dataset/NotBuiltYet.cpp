// Members of the DataPacket layer that are not built yet: each fails loudly.
#include <stdexcept>

#include "orlekin/DataSet.h"

namespace orlekin {
namespace {
[[noreturn]] void NotImplemented(const char* what) {
  throw std::logic_error(std::string(what) + ": not implemented");
}
}  // namespace

struct PacketWriter::Block {};

const char* FieldTypeName(FieldType) { NotImplemented("FieldTypeName"); }
std::string FieldText(const FieldDef&, const FieldValue&) { NotImplemented("FieldText"); }
void FieldToVariant(const FieldDef&, const FieldValue&, VARIANT*) { NotImplemented("FieldToVariant"); }
PacketWriter::PacketWriter(std::vector<FieldDef>) { NotImplemented("PacketWriter"); }
PacketWriter::~PacketWriter() = default;
void PacketWriter::Add(const FieldValue&) { NotImplemented("PacketWriter::Add"); }
void PacketWriter::AddNull() { NotImplemented("PacketWriter::AddNull"); }
void PacketWriter::AddInteger(int64_t) { NotImplemented("PacketWriter::AddInteger"); }
void PacketWriter::AddDouble(double) { NotImplemented("PacketWriter::AddDouble"); }
void PacketWriter::AddBytes(std::string_view) { NotImplemented("PacketWriter::AddBytes"); }
void PacketWriter::EndRow() { NotImplemented("PacketWriter::EndRow"); }
std::vector<uint8_t> PacketWriter::Finish() { NotImplemented("PacketWriter::Finish"); }
void PacketWriter::FinishToVariant(VARIANT*) { NotImplemented("PacketWriter::FinishToVariant"); }
PacketView::PacketView(std::span<const uint8_t>) { NotImplemented("PacketView"); }
std::vector<FieldValue> PacketView::Row(size_t) const { NotImplemented("PacketView::Row"); }
FieldValue PacketView::Value(size_t, size_t) const { NotImplemented("PacketView::Value"); }
std::span<const uint8_t> PacketView::RowBytes(size_t, size_t) const { NotImplemented("PacketView::RowBytes"); }
std::vector<uint8_t> SliceRows(const PacketView&, size_t, size_t) { NotImplemented("SliceRows"); }
void SliceRowsToVariant(const PacketView&, size_t, size_t, VARIANT*) { NotImplemented("SliceRowsToVariant"); }
std::span<const uint8_t> PacketBytes(const VARIANT&) { NotImplemented("PacketBytes"); }
void PacketToVariant(std::span<const uint8_t>, VARIANT*) { NotImplemented("PacketToVariant"); }
RecordSet::RecordSet(std::vector<FieldDef>) { NotImplemented("RecordSet"); }
RecordSet RecordSet::FromPacket(std::span<const uint8_t>) { NotImplemented("RecordSet::FromPacket"); }
int RecordSet::FieldIndex(std::string_view) const { NotImplemented("RecordSet::FieldIndex"); }
void RecordSet::First() { NotImplemented("RecordSet::First"); }
void RecordSet::Next() { NotImplemented("RecordSet::Next"); }
void RecordSet::Prior() { NotImplemented("RecordSet::Prior"); }
void RecordSet::MoveBy(int64_t) { NotImplemented("RecordSet::MoveBy"); }
size_t RecordSet::RecNo() const { NotImplemented("RecordSet::RecNo"); }
const FieldValue& RecordSet::Value(size_t) const { NotImplemented("RecordSet::Value"); }
void RecordSet::Append() { NotImplemented("RecordSet::Append"); }
void RecordSet::Edit() { NotImplemented("RecordSet::Edit"); }
void RecordSet::SetValue(size_t, FieldValue) { NotImplemented("RecordSet::SetValue"); }
void RecordSet::Post() { NotImplemented("RecordSet::Post"); }
void RecordSet::Cancel() { NotImplemented("RecordSet::Cancel"); }
std::vector<uint8_t> RecordSet::ToPacket() const { NotImplemented("RecordSet::ToPacket"); }
void RecordSet::ToVariant(VARIANT*) const { NotImplemented("RecordSet::ToVariant"); }
}  // namespace orlekin
