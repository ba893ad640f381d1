// Streams rows into DataPacket form, in one growing block that becomes the result's byte array.
#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>

#include "orlekin/ComApi.h"
#include "orlekin/DataSet.h"
#include "platform/com/ByteArray.h"
#include "platform/dataset/PacketFormat.h"
#include "platform/dataset/Utf8Repair.h"

namespace orlekin {

using namespace packet;

namespace {
constexpr size_t kMaxPacket = std::numeric_limits<uint32_t>::max();

// The failures are kept out of line, so that the paths that write values stay small.
[[noreturn, gnu::cold, gnu::noinline]] void WrongKind(const FieldDef& f, const char* what) {
  throw std::invalid_argument("field " + f.Name + " (" + FieldTypeName(f.Type) + ") cannot hold " +
                              what);
}

[[noreturn, gnu::cold, gnu::noinline]] void OutOfRange(const FieldDef& f, int64_t v) {
  WrongKind(f, ("the value " + std::to_string(v)).c_str());
}

}  // namespace

PacketWriter::PacketWriter(std::vector<FieldDef> fields) : fields_(std::move(fields)) {
  if (fields_.size() > std::numeric_limits<uint16_t>::max())
    throw std::invalid_argument("a DataPacket holds at most 65535 fields");
  for (const FieldDef& f : fields_) {
    if (f.Name.size() > std::numeric_limits<uint16_t>::max())
      throw std::invalid_argument("field name longer than 65535 bytes");
    if (f.Size < 0 || f.Precision < 0 || f.Scale < 0)
      throw std::invalid_argument("field " + f.Name + " has a negative size, precision or scale");
    integerRules_.push_back(RuleFor(f.Type));
  }
}

// What an integer may be in a field of the type (width 0: none is, or a Double's conversion).
PacketWriter::IntegerRule PacketWriter::RuleFor(FieldType type) {
  switch (type) {
    case FieldType::Boolean: return {0, 1, 1, false};
    case FieldType::Int16: return {INT16_MIN, INT16_MAX, 2, false};
    case FieldType::Int32:
    case FieldType::Date: return {INT32_MIN, INT32_MAX, 4, false};
    case FieldType::Int64:
    case FieldType::DateTime: return {INT64_MIN, INT64_MAX, 8, false};
    case FieldType::Time: return {-kTimeLimit + 1, kTimeLimit - 1, 8, true};
    default: return {0, 0, 0, false};
  }
}

PacketWriter::~PacketWriter() { Reset(); }

// Room for n more bytes (platform/com/ByteArray.h: the block grows by half, a large one without
// copying its pages, into the pages a released packet left where there are some).
void PacketWriter::Grow(size_t n) {
  if (size_ + n > kMaxPacket) throw std::length_error("a DataPacket is limited to 4 GiB");
  data_ = GrowByteBlock(data_, size_, &capacity_, size_ + n);
}

// Header and field definitions; the length and the row count are filled in by Complete.
void PacketWriter::WriteHeader() {
  size_t n = kHeaderSize;
  for (const FieldDef& f : fields_) n += kFieldFixedSize + f.Name.size();
  uint8_t* p = Reserve(n);
  std::memcpy(p, kMagic, 4);
  Put16(p + 4, kVersionTimesOfDay);  // raised by Complete when a time needs it
  Put16(p + 6, static_cast<uint16_t>(fields_.size()));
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
  rowsAt_ = size_;
}

// The row's start and its NULL map, cleared. Most rows have at most 64 fields: their map is
// cleared as one word, the bytes past it written over by the row's values.
void PacketWriter::StartRow() {
  if (!data_) WriteHeader();
  rowStart_ = size_;
  const size_t mapSize = NullMapSize(fields_.size());
  if (mapSize <= 8) {
    Put64(Reserve(8), 0);
    size_ -= 8 - mapSize;
  } else {
    std::fill_n(Reserve(mapSize), mapSize, 0);
  }
  nullMapAt_ = rowStart_;
}

inline void PacketWriter::StartValue(bool null) {
  if (column_ >= fields_.size())
    throw std::invalid_argument("more values than fields in a DataPacket row");
  if (column_ == 0) StartRow();
  if (null) data_[nullMapAt_ + column_ / 8] |= uint8_t(1u << (column_ % 8));
}

void PacketWriter::AddNull() {
  StartValue(true);
  ++column_;
}

void PacketWriter::AddInteger(int64_t v) {
  size_t width = 8;
  if (column_ < fields_.size()) {
    const IntegerRule& r = integerRules_[column_];
    if (r.width == 0) {
      if (fields_[column_].Type == FieldType::Double) return AddDouble(static_cast<double>(v));
      WrongKind(fields_[column_], "an integer");
    }
    if (v < r.low || v > r.high) OutOfRange(fields_[column_], v);
    if (r.time) spansOfTime_ = spansOfTime_ || !TimeInRange(kVersionTimesOfDay, v);
    width = r.width;
  }
  StartValue(false);
  // Written as eight little-endian bytes of which the field keeps its width.
  Put64(Reserve(8), uint64_t(v));
  size_ -= 8 - width;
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
  bool text = false;
  if (column_ < fields_.size()) {
    const FieldType type = fields_[column_].Type;
    if (FixedWidth(type) != 0) WrongKind(fields_[column_], "text or bytes");
    text = type != FieldType::Blob;
  }
  StartValue(false);
  if (bytes.size() > kMaxPacket) throw std::length_error("a DataPacket is limited to 4 GiB");
  uint8_t* p = Reserve(4 + bytes.size());
  if (!text) {
    if (!bytes.empty()) std::memcpy(p + 4, bytes.data(), bytes.size());
  } else if (CopyUtf8(p + 4, bytes) != bytes.size()) {
    return RewriteRepaired(bytes);
  }
  Put32(p, static_cast<uint32_t>(bytes.size()));
  ++column_;
}

// A text that is not UTF-8, just copied: written once more, each ill-formed part replaced.
void PacketWriter::RewriteRepaired(std::string_view bytes) {
  size_ -= 4 + bytes.size();
  const std::string repaired = RepairUtf8(bytes);
  if (repaired.size() > kMaxPacket) throw std::length_error("a DataPacket is limited to 4 GiB");
  uint8_t* p = Reserve(4 + repaired.size());
  std::memcpy(p + 4, repaired.data(), repaired.size());
  Put32(p, static_cast<uint32_t>(repaired.size()));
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
  if (fields_.empty()) {
    if (!data_) WriteHeader();
    rowStart_ = size_;
  }
  rowOffsets_.push_back(static_cast<uint32_t>(rowStart_ - rowsAt_));
  column_ = 0;
}

void PacketWriter::CheckRow() const {
  if (column_ != 0) throw std::logic_error("a DataPacket row was left unfinished");
}

// Appends the offset table, fills in the header and trims the block to the packet; the writer
// then starts over and the caller owns the array.
SAFEARRAY* PacketWriter::Complete() {
  CheckRow();
  if (!data_) WriteHeader();
  const size_t rowBytes = size_ - rowsAt_;
  const size_t total = size_ + 4 * (rowOffsets_.size() + 1);
  if (total > kMaxPacket) throw std::length_error("a DataPacket is limited to 4 GiB");
  uint8_t* p = Reserve(total - size_);
  for (uint32_t off : rowOffsets_) {
    Put32(p, off);
    p += 4;
  }
  Put32(p, static_cast<uint32_t>(rowBytes));
  if (spansOfTime_) Put16(data_ + 4, kVersion);
  Put32(data_ + 8, static_cast<uint32_t>(total));
  Put32(data_ + 12, static_cast<uint32_t>(rowOffsets_.size()));
  SAFEARRAY* done = AdoptByteBlock(data_, capacity_, total);
  if (!done) throw std::bad_alloc();
  data_ = nullptr;
  Reset();
  return done;
}

void PacketWriter::Reset() {
  ReleaseByteBlock(data_, capacity_);
  data_ = nullptr;
  size_ = capacity_ = rowsAt_ = rowStart_ = nullMapAt_ = column_ = 0;
  rowOffsets_.clear();
  spansOfTime_ = false;
}

std::vector<uint8_t> PacketWriter::Finish() {
  struct Destroy {
    void operator()(SAFEARRAY* sa) const { SafeArrayDestroy(sa); }
  };
  std::unique_ptr<SAFEARRAY, Destroy> sa(Complete());
  const auto* p = static_cast<const uint8_t*>(sa->pvData);
  return std::vector<uint8_t>(p, p + sa->rgsabound[0].cElements);
}

void PacketWriter::FinishToVariant(VARIANT* out) {
  VariantClear(out);
  SAFEARRAY* sa = Complete();
  out->parray = sa;
  out->vt = VT_ARRAY | VT_UI1;
}

}  // namespace orlekin
