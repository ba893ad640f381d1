// Streams rows into DataPacket form, in one growing block that becomes the result's byte array.
#include <algorithm>
#include <bit>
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

// The storage of the last row-offset table on this thread, taken by the next writer, so that a
// query after the first does not grow its table in fresh pages (kept up to 4 Mi rows).
thread_local std::vector<uint32_t> keptOffsets;
constexpr size_t kMaxKeptOffsets = size_t{4} << 20;

}  // namespace

PacketWriter::PacketWriter(std::vector<FieldDef> fields) : fields_(std::move(fields)) {
  rowOffsets_.swap(keptOffsets);
  if (fields_.size() > std::numeric_limits<uint16_t>::max())
    throw std::invalid_argument("a DataPacket holds at most 65535 fields");
  for (const FieldDef& f : fields_) {
    if (f.Name.size() > std::numeric_limits<uint16_t>::max())
      throw std::invalid_argument("field name longer than 65535 bytes");
    if (f.Size < 0 || f.Precision < 0 || f.Scale < 0)
      throw std::invalid_argument("field " + f.Name + " has a negative size, precision or scale");
    rules_.push_back(RuleFor(f.Type));
  }
}

// What an integer may be in a field of the type (width 0: none is, or a Double's conversion).
PacketWriter::FieldRule PacketWriter::RuleFor(FieldType type) {
  FieldRule r{0, 0, 0, false, type == FieldType::Double, FixedWidth(type) != 0,
              FixedWidth(type) == 0 && type != FieldType::Blob};
  switch (type) {
    case FieldType::Boolean: r.high = r.width = 1; break;
    case FieldType::Int16: r.low = INT16_MIN, r.high = INT16_MAX, r.width = 2; break;
    case FieldType::Int32:
    case FieldType::Date: r.low = INT32_MIN, r.high = INT32_MAX, r.width = 4; break;
    case FieldType::Int64:
    case FieldType::DateTime: r.low = INT64_MIN, r.high = INT64_MAX, r.width = 8; break;
    case FieldType::Time:
      r.low = -kTimeLimit + 1, r.high = kTimeLimit - 1, r.width = 8, r.time = true;
      break;
    default: break;
  }
  return r;
}

PacketWriter::~PacketWriter() {
  Reset();
  if (rowOffsets_.capacity() <= kMaxKeptOffsets && rowOffsets_.capacity() > keptOffsets.capacity())
    keptOffsets.swap(rowOffsets_);
}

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

// The checks and the stores of a value, shared by the calls of one value and AddRow.

// An integer as the field stores it: eight little-endian bytes of which it keeps *width (a
// Double's: the converted number).
inline uint64_t PacketWriter::IntegerBits(size_t field, int64_t v, size_t* width) {
  const FieldRule& r = rules_[field];
  if (r.width == 0) {
    if (!r.real) WrongKind(fields_[field], "an integer");
    *width = 8;
    return std::bit_cast<uint64_t>(static_cast<double>(v));
  }
  if (v < r.low || v > r.high) OutOfRange(fields_[field], v);
  if (r.time) spansOfTime_ = spansOfTime_ || !TimeInRange(kVersionTimesOfDay, v);
  *width = r.width;
  return uint64_t(v);
}

inline void PacketWriter::CheckDouble(size_t field) const {
  if (!rules_[field].real) WrongKind(fields_[field], "a floating-point number");
}

inline bool PacketWriter::IsText(size_t field) const {
  if (rules_[field].fixed) WrongKind(fields_[field], "text or bytes");
  return rules_[field].text;
}

// Length and bytes at p, which has room for them; the room reserved for them and what follows
// ends at *roomEnd (a position in the packet). Returns where they end.
inline uint8_t* PacketWriter::PutBytes(uint8_t* p, std::string_view bytes, bool text,
                                       size_t* roomEnd) {
  if (!text) {
    if (!bytes.empty()) std::memcpy(p + 4, bytes.data(), bytes.size());
  } else if (CopyUtf8(p + 4, bytes) != bytes.size()) {
    return PutRepaired(p, bytes, roomEnd);
  }
  Put32(p, static_cast<uint32_t>(bytes.size()));
  return p + 4 + bytes.size();
}

// A text that is not UTF-8, just copied to p: written there once more, each ill-formed part
// replaced, the room after it grown by what the text grew (the block may move).
[[gnu::cold, gnu::noinline]] uint8_t* PacketWriter::PutRepaired(uint8_t* p, std::string_view bytes,
                                                                 size_t* roomEnd) {
  const std::string repaired = RepairUtf8(bytes);
  if (repaired.size() > kMaxPacket) throw std::length_error("a DataPacket is limited to 4 GiB");
  *roomEnd += repaired.size() - std::min(bytes.size(), repaired.size());
  if (*roomEnd > capacity_) p = GrowUnder(p, *roomEnd);
  std::memcpy(p + 4, repaired.data(), repaired.size());
  Put32(p, static_cast<uint32_t>(repaired.size()));
  return p + 4 + repaired.size();
}

// Room up to `end` (a position in the packet) while a value is being written at p, the bytes
// before p kept; returns p in the grown block.
[[gnu::cold, gnu::noinline]] uint8_t* PacketWriter::GrowUnder(uint8_t* p, size_t end) {
  const size_t at = static_cast<size_t>(p - data_), written = size_;
  size_ = at;
  try {
    Grow(end - at);
  } catch (...) {
    size_ = written;
    throw;
  }
  size_ = written;
  return data_ + at;
}

void PacketWriter::AddInteger(int64_t v) {
  size_t width = 8;
  uint64_t bits = uint64_t(v);
  if (column_ < fields_.size()) bits = IntegerBits(column_, v, &width);
  StartValue(false);
  Put64(Reserve(8), bits);
  size_ -= 8 - width;
  ++column_;
}

void PacketWriter::AddDouble(double v) {
  if (column_ < fields_.size()) CheckDouble(column_);
  StartValue(false);
  Put64(Reserve(8), std::bit_cast<uint64_t>(v));
  ++column_;
}

void PacketWriter::AddBytes(std::string_view bytes) {
  const bool text = column_ < fields_.size() && IsText(column_);
  StartValue(false);
  if (bytes.size() > kMaxPacket) throw std::length_error("a DataPacket is limited to 4 GiB");
  const size_t at = size_;
  if (capacity_ - at < 4 + bytes.size()) Grow(4 + bytes.size());
  size_t roomEnd = at + 4 + bytes.size();
  size_ = static_cast<size_t>(PutBytes(data_ + at, bytes, text, &roomEnd) - data_);
  ++column_;
}

PacketWriter::RowValue PacketWriter::RowValue::Of(const FieldValue& value) {
  RowValue v;
  if (const auto* b = std::get_if<bool>(&value)) {
    v.kind = kInteger;
    v.integer = *b;
  } else if (const auto* n = std::get_if<int64_t>(&value)) {
    v.kind = kInteger;
    v.integer = *n;
  } else if (const auto* d = std::get_if<double>(&value)) {
    v.kind = kDouble;
    v.real = *d;
  } else if (const auto* s = std::get_if<std::string>(&value)) {
    v.kind = kBytes;
    v.size = s->size();
    v.bytes = s->data();
  }
  return v;
}

void PacketWriter::AddRow(std::span<const RowValue> row) {
  CheckRow();
  if (row.size() != fields_.size())
    throw std::invalid_argument("a DataPacket row has " + std::to_string(row.size()) + " of " +
                                std::to_string(fields_.size()) + " values");
  if (!data_) WriteHeader();
  // Room for the row as if every value were a number, stored as one 8-byte word (as is a NULL
  // map of up to 64 fields); each text or blob adds its bytes as it comes.
  const size_t mapSize = NullMapSize(fields_.size());
  const size_t room = std::max<size_t>(mapSize, 8) + 8 * fields_.size();
  rowStart_ = nullMapAt_ = size_;
  if (capacity_ - size_ < room) Grow(room);
  size_t roomEnd = size_ + room;
  uint8_t* p = data_ + size_;
  if (mapSize <= 8)
    Put64(p, 0);
  else
    std::fill_n(p, mapSize, 0);
  p += mapSize;
  // Nothing counts as written until the row is complete: a value that throws leaves no trace
  // (nor the version a Time past one day would have needed).
  const bool spannedBefore = spansOfTime_;
  try {
    WriteRowValues(row, p, roomEnd);
  } catch (...) {
    spansOfTime_ = spannedBefore;
    throw;
  }
  rowOffsets_.push_back(static_cast<uint32_t>(rowStart_ - rowsAt_));
}

// The values of AddRow's row after its NULL map at p, in room up to roomEnd; size_ then ends
// the row.
void PacketWriter::WriteRowValues(std::span<const RowValue> row, uint8_t* p, size_t roomEnd) {
  for (size_t i = 0; i < row.size(); ++i) {
    const RowValue& v = row[i];
    switch (v.kind) {
      case RowValue::kNull: data_[rowStart_ + i / 8] |= uint8_t(1u << (i % 8)); break;
      case RowValue::kInteger: {
        size_t width;
        Put64(p, IntegerBits(i, v.integer, &width));
        p += width;
        break;
      }
      case RowValue::kDouble:
        CheckDouble(i);
        Put64(p, std::bit_cast<uint64_t>(v.real));
        p += 8;
        break;
      case RowValue::kBytes:
        if (v.size > kMaxPacket) throw std::length_error("a DataPacket is limited to 4 GiB");
        roomEnd += v.size;
        if (roomEnd > capacity_) p = GrowUnder(p, roomEnd);
        p = PutBytes(p, {v.bytes, v.size}, IsText(i), &roomEnd);
        break;
    }
  }
  size_ = static_cast<size_t>(p - data_);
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
