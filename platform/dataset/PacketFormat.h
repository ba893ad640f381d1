// The fixed parts of the DataPacket byte layout (docs/DataPacket.md), shared by the writer and
// the reader. Every number is little-endian.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "orlekin/DataSet.h"

namespace orlekin::packet {

inline constexpr uint8_t kMagic[4] = {'O', 'L', 'D', 'P'};
// Version 3 lets a Time be a span of up to 1000 hours either way; a packet whose times are all
// times of day is written as version 2, which older readers know.
inline constexpr uint16_t kVersionTimesOfDay = 2;
inline constexpr uint16_t kVersion = 3;
// magic, version, field count, total length, row count
inline constexpr size_t kHeaderSize = 4 + 2 + 2 + 4 + 4;
// type, flags, name length, then the name, size, precision, scale
inline constexpr size_t kFieldFixedSize = 1 + 1 + 2 + 4 + 4 + 4;
inline constexpr uint8_t kFlagCurrency = 0x01;
inline constexpr int64_t kMicrosPerDay = 86'400'000'000;
inline constexpr int64_t kTimeLimit = 1000 * int64_t{3'600'000'000};  // a Time lies strictly within

// Whether version holds the time (v2: of day; v3: within kTimeLimit either way).
inline bool TimeInRange(uint16_t version, int64_t micros) {
  if (version == kVersionTimesOfDay) return micros >= 0 && micros < kMicrosPerDay;
  return micros > -kTimeLimit && micros < kTimeLimit;
}

// Bytes of a non-NULL value of a fixed-width type; 0 for the types stored as length + bytes.
inline size_t FixedWidth(FieldType type) {
  switch (type) {
    case FieldType::Boolean: return 1;
    case FieldType::Int16: return 2;
    case FieldType::Int32:
    case FieldType::Date: return 4;
    case FieldType::Int64:
    case FieldType::Double:
    case FieldType::Time:
    case FieldType::DateTime: return 8;
    default: return 0;
  }
}

inline bool IsKnownType(uint8_t code) {
  switch (code) {
#define ORLEKIN_FIELD_TYPE_CASE(name, c, text) case c:
    ORLEKIN_FIELD_TYPES(ORLEKIN_FIELD_TYPE_CASE)
#undef ORLEKIN_FIELD_TYPE_CASE
    return true;
    default: return false;
  }
}

inline size_t NullMapSize(size_t fieldCount) { return (fieldCount + 7) / 8; }

// Little-endian numbers: a plain load or store on a little-endian machine, bytes elsewhere.
template <class T>
inline void PutLittle(uint8_t* p, T v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, sizeof v);
  } else {
    for (size_t i = 0; i < sizeof v; ++i) p[i] = uint8_t(v >> (8 * i));
  }
}
template <class T>
inline T GetLittle(const uint8_t* p) {
  T v;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, p, sizeof v);
  } else {
    v = 0;
    for (size_t i = 0; i < sizeof v; ++i) v = T(v | T(p[i]) << (8 * i));
  }
  return v;
}
inline void Put16(uint8_t* p, uint16_t v) { PutLittle(p, v); }
inline void Put32(uint8_t* p, uint32_t v) { PutLittle(p, v); }
inline void Put64(uint8_t* p, uint64_t v) { PutLittle(p, v); }
inline uint16_t Get16(const uint8_t* p) { return GetLittle<uint16_t>(p); }
inline uint32_t Get32(const uint8_t* p) { return GetLittle<uint32_t>(p); }
inline uint64_t Get64(const uint8_t* p) { return GetLittle<uint64_t>(p); }

}  // namespace orlekin::packet
