// Streams rows into DataPacket form. Rows live in a chain of blocks (no reallocation of what is
// written, no doubling slack); Finish copies header and blocks once into the result.
#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>

#include "orlekin/ComApi.h"
#include "orlekin/DataSet.h"
#include "platform/dataset/PacketFormat.h"

namespace orlekin {

using namespace packet;

namespace {
constexpr size_t kFirstBlock = 16 * 1024;
constexpr size_t kLargestBlock = 1024 * 1024;
constexpr size_t kMaxPacket = std::numeric_limits<uint32_t>::max();

[[noreturn]] void WrongKind(const FieldDef& f, const char* what) {
  throw std::invalid_argument("field " + f.Name + " (" + FieldTypeName(f.Type) + ") cannot hold " +
                              what);
}

bool IsIntegerCoded(FieldType t) {
  switch (t) {
    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Int64:
    case FieldType::Boolean:
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: return true;
    default: return false;
  }
}
}  // namespace

struct PacketWriter::Block {
  std::unique_ptr<uint8_t[]> data;
  size_t used = 0;
  size_t capacity = 0;
};

PacketWriter::PacketWriter(std::vector<FieldDef> fields) : fields_(std::move(fields)) {
  if (fields_.size() > std::numeric_limits<uint16_t>::max())
    throw std::invalid_argument("a DataPacket holds at most 65535 fields");
  for (const FieldDef& f : fields_) {
    if (f.Name.size() > std::numeric_limits<uint16_t>::max())
      throw std::invalid_argument("field name longer than 65535 bytes");
    if (f.Size < 0 || f.Precision < 0 || f.Scale < 0)
      throw std::invalid_argument("field " + f.Name + " has a negative size, precision or scale");
  }
}

PacketWriter::~PacketWriter() = default;

// n contiguous bytes at the end of the row area.
uint8_t* PacketWriter::Reserve(size_t n) {
  if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < n) {
    size_t next = blocks_.empty() ? kFirstBlock : std::min(blocks_.back().capacity * 2, kLargestBlock);
    Block b;
    b.capacity = std::max(next, n);
    b.data = std::make_unique_for_overwrite<uint8_t[]>(b.capacity);
    blocks_.push_back(std::move(b));
  }
  if (rowBytes_ + n > kMaxPacket) throw std::length_error("a DataPacket is limited to 4 GiB");
  Block& b = blocks_.back();
  uint8_t* p = b.data.get() + b.used;
  b.used += n;
  rowBytes_ += n;
  return p;
}

void PacketWriter::StartValue(bool null) {
  if (column_ >= fields_.size())
    throw std::invalid_argument("more values than fields in a DataPacket row");
  if (column_ == 0) {
    rowStart_ = rowBytes_;
    const size_t mapSize = NullMapSize(fields_.size());
    uint8_t* map = Reserve(mapSize);
    std::fill_n(map, mapSize, 0);
    nullMap_ = map;
  }
  if (null) nullMap_[column_ / 8] |= uint8_t(1u << (column_ % 8));
}

void PacketWriter::AddNull() {
  StartValue(true);
  ++column_;
}

void PacketWriter::AddInteger(int64_t v) {
  if (column_ < fields_.size()) {
    const FieldDef& f = fields_[column_];
    if (f.Type == FieldType::Double) return AddDouble(static_cast<double>(v));
    if (!IsIntegerCoded(f.Type)) WrongKind(f, "an integer");
    bool fits = true;
    switch (f.Type) {
      case FieldType::Int16: fits = v >= INT16_MIN && v <= INT16_MAX; break;
      case FieldType::Int32:
      case FieldType::Date: fits = v >= INT32_MIN && v <= INT32_MAX; break;
      case FieldType::Boolean: fits = v == 0 || v == 1; break;
      case FieldType::Time: fits = v >= 0 && v < kMicrosPerDay; break;
      default: break;
    }
    if (!fits) WrongKind(f, ("the value " + std::to_string(v)).c_str());
  }
  StartValue(false);
  const size_t width = FixedWidth(fields_[column_].Type);
  uint8_t* p = Reserve(width);
  switch (width) {
    case 1: p[0] = uint8_t(v); break;
    case 2: Put16(p, uint16_t(v)); break;
    case 4: Put32(p, uint32_t(v)); break;
    default: Put64(p, uint64_t(v)); break;
  }
  ++column_;
}

void PacketWriter::AddDouble(double v) {
  if (column_ < fields_.size() && fields_[column_].Type != FieldType::Double)
    WrongKind(fields_[column_], "a floating-point number");
  StartValue(false);
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  Put64(Reserve(8), bits);
  ++column_;
}

void PacketWriter::AddBytes(std::string_view bytes) {
  if (column_ < fields_.size() && FixedWidth(fields_[column_].Type) != 0)
    WrongKind(fields_[column_], "text or bytes");
  StartValue(false);
  if (bytes.size() > kMaxPacket) throw std::length_error("a DataPacket is limited to 4 GiB");
  Put32(Reserve(4), static_cast<uint32_t>(bytes.size()));
  // Large values go in pieces through the blocks, so they need no block of their own size.
  size_t done = 0;
  while (done < bytes.size()) {
    Block* b = blocks_.empty() ? nullptr : &blocks_.back();
    size_t room = b ? b->capacity - b->used : 0;
    size_t piece = std::min(bytes.size() - done, room ? room : kLargestBlock);
    std::memcpy(Reserve(piece), bytes.data() + done, piece);
    done += piece;
  }
  ++column_;
}

void PacketWriter::Add(const FieldValue& value) {
  if (column_ >= fields_.size())
    throw std::invalid_argument("more values than fields in a DataPacket row");
  const FieldDef& f = fields_[column_];
  switch (value.index()) {
    case 0: return AddNull();
    case 1:
      if (f.Type != FieldType::Boolean) WrongKind(f, "a Boolean");
      return AddInteger(std::get<bool>(value) ? 1 : 0);
    case 2:
      if (f.Type == FieldType::Boolean) WrongKind(f, "an integer");
      return AddInteger(std::get<int64_t>(value));
    case 3: return AddDouble(std::get<double>(value));
    default: return AddBytes(std::get<std::string>(value));
  }
}

void PacketWriter::EndRow() {
  if (column_ != fields_.size())
    throw std::invalid_argument("a DataPacket row has " + std::to_string(column_) + " of " +
                                std::to_string(fields_.size()) + " values");
  if (fields_.empty()) rowStart_ = rowBytes_;
  rowOffsets_.push_back(static_cast<uint32_t>(rowStart_));
  column_ = 0;
}

void PacketWriter::CheckRow() const {
  if (column_ != 0) throw std::logic_error("a DataPacket row was left unfinished");
}

size_t PacketWriter::HeaderSize() const {
  size_t n = kHeaderSize;
  for (const FieldDef& f : fields_) n += kFieldFixedSize + f.Name.size();
  return n + 4 * (rowOffsets_.size() + 1);
}

void PacketWriter::WriteHeader(uint8_t* p, size_t total) const {
  std::memcpy(p, kMagic, 4);
  Put16(p + 4, kVersion);
  Put16(p + 6, static_cast<uint16_t>(fields_.size()));
  Put32(p + 8, static_cast<uint32_t>(total));
  Put32(p + 12, static_cast<uint32_t>(rowOffsets_.size()));
  p += kHeaderSize;
  for (const FieldDef& f : fields_) {
    p[0] = static_cast<uint8_t>(f.Type);
    p[1] = f.Currency ? kFlagCurrency : 0;
    Put16(p + 2, static_cast<uint16_t>(f.Name.size()));
    std::memcpy(p + 4, f.Name.data(), f.Name.size());
    p += 4 + f.Name.size();
    Put32(p, static_cast<uint32_t>(f.Size));
    Put32(p + 4, static_cast<uint32_t>(f.Precision));
    Put32(p + 8, static_cast<uint32_t>(f.Scale));
    p += 12;
  }
  for (uint32_t off : rowOffsets_) {
    Put32(p, off);
    p += 4;
  }
  Put32(p, static_cast<uint32_t>(rowBytes_));
}

void PacketWriter::CopyRows(uint8_t* out) const {
  for (const Block& b : blocks_) {
    std::memcpy(out, b.data.get(), b.used);
    out += b.used;
  }
}

void PacketWriter::Reset() {
  blocks_.clear();
  rowOffsets_.clear();
  rowBytes_ = rowStart_ = column_ = 0;
  nullMap_ = nullptr;
}

std::vector<uint8_t> PacketWriter::Finish() {
  CheckRow();
  const size_t head = HeaderSize();
  if (head + rowBytes_ > kMaxPacket) throw std::length_error("a DataPacket is limited to 4 GiB");
  std::vector<uint8_t> out(head + rowBytes_);
  WriteHeader(out.data(), out.size());
  CopyRows(out.data() + head);
  Reset();
  return out;
}

void PacketWriter::FinishToVariant(VARIANT* out) {
  CheckRow();
  VariantClear(out);
  const size_t head = HeaderSize();
  if (head + rowBytes_ > kMaxPacket) throw std::length_error("a DataPacket is limited to 4 GiB");
  SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(head + rowBytes_));
  if (!sa) throw std::bad_alloc();
  auto* p = static_cast<uint8_t*>(sa->pvData);
  WriteHeader(p, head + rowBytes_);
  CopyRows(p + head);
  Reset();
  out->parray = sa;
  out->vt = VT_ARRAY | VT_UI1;
}

}  // namespace orlekin
