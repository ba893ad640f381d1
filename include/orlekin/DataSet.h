// DataPacket and the in-memory record set: a complete record set (field definitions and rows) as
// one byte array, the form in which query results travel through VARIANTs (VT_ARRAY | VT_UI1).
// The byte layout is described in docs/DataPacket.md.
//
// Text: every field name and text value inside a packet is UTF-8, whatever the code page; blob
// values are raw bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "orlekin/Export.h"

// Only pointers to VARIANTs pass here; orlekin/ComTypes.h has the type (the declaration stays
// free of the platform types so that driver code can include system database headers).
typedef struct tagVARIANT VARIANT;
typedef struct tagSAFEARRAY SAFEARRAY;

// X(Name, packet code byte, display name): the one list of field types.
#define ORLEKIN_FIELD_TYPES(X)     \
  X(Int16, 1, "Int16")             \
  X(Int32, 2, "Int32")             \
  X(Int64, 3, "Int64")             \
  X(Double, 4, "Double")           \
  X(Decimal, 5, "Decimal")         \
  X(FixedString, 6, "FixedString") \
  X(String, 7, "String")           \
  X(Boolean, 8, "Boolean")         \
  X(Date, 9, "Date")               \
  X(Time, 10, "Time")              \
  X(DateTime, 11, "DateTime")      \
  X(Blob, 12, "Blob")              \
  X(Memo, 13, "Memo")

namespace orlekin {

enum class FieldType : uint8_t {
#define ORLEKIN_FIELD_TYPE_ENUM(name, code, text) name = code,
  ORLEKIN_FIELD_TYPES(ORLEKIN_FIELD_TYPE_ENUM)
#undef ORLEKIN_FIELD_TYPE_ENUM
};

// The display name of a type ("Int32"), or "?" for a code that is no field type.
ORLRT_API const char* FieldTypeName(FieldType type);

struct FieldDef {
  std::string Name;  // UTF-8
  FieldType Type = FieldType::String;
  int32_t Size = 0;       // declared width of strings and blobs; 0 when unknown or unbounded
  int32_t Precision = 0;  // digits of Decimal (and of Double when the source declares them)
  int32_t Scale = 0;      // digits after the point of Decimal
  bool Currency = false;  // a Double that holds money
};

// A value of one field. NULL is std::monostate.
//   bool      Boolean
//   int64_t   Int16/Int32/Int64; Date = days since 1970-01-01; Time = microseconds since
//             midnight (a time of day, or a span of time below 1000 hours either way);
//             DateTime = microseconds since 1970-01-01 00:00:00 (no time zone)
//   double    Double
//   string    String/FixedString/Memo (UTF-8), Decimal (its exact decimal text, e.g. "-123.45"),
//             Blob (bytes)
using FieldValue = std::variant<std::monostate, bool, int64_t, double, std::string>;

inline bool IsNull(const FieldValue& v) { return std::holds_alternative<std::monostate>(v); }

// The value as UTF-8 text: integers in decimal; Double the shortest text that reads back to the
// same number; Decimal as stored; Boolean "True"/"False"; Date "yyyy-mm-dd" (years before 1 as
// "-yyyy", year 0 being 1 BC; years past 9999 with all their digits); Time "hh:mm:ss" (a leading
// "-" and more hours for spans of time) with ".ffffff" only when the microseconds are non-zero;
// DateTime "yyyy-mm-dd hh:mm:ss[.ffffff]";
// blobs as their bytes. NULL is no text: test IsNull first (NULL gives "").
ORLRT_API std::string FieldText(const FieldDef& field, const FieldValue& value);

// The value as a VARIANT (out is cleared first): NULL -> VT_NULL; Int16 -> VT_I2; Int32 -> VT_I4;
// Int64 -> VT_I8; Double -> VT_R8, or VT_CY when Currency; Decimal -> VT_BSTR (its text);
// strings and Memo -> VT_BSTR; Boolean -> VT_BOOL; Date/Time/DateTime -> VT_DATE (OLE automation
// date: days since 1899-12-30, the time as the fraction); Blob -> VT_ARRAY | VT_UI1.
ORLRT_API void FieldToVariant(const FieldDef& field, const FieldValue& value, VARIANT* out);

// Every rejection of packet bytes: "not a DataPacket: ..." for foreign bytes and values,
// "damaged DataPacket: ..." for a packet whose structure does not hold together.
class ORLRT_API DataPacketError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Builds a packet row by row, straight into its final form (no intermediate record set). Values
// are added field by field in order; EndRow closes a row that has a value for every field. A value
// whose kind does not fit its field (a string for Int32, 70000 for Int16) throws
// std::invalid_argument. Memory: the packet grows in one block (by half, so at most a third of it
// is slack), or a large one fills the block a released packet left; FinishToVariant trims the
// block and hands it over as the VARIANT's array without a copy.
class ORLRT_API PacketWriter {
 public:
  explicit PacketWriter(std::vector<FieldDef> fields);
  ~PacketWriter();
  PacketWriter(const PacketWriter&) = delete;
  PacketWriter& operator=(const PacketWriter&) = delete;

  const std::vector<FieldDef>& Fields() const { return fields_; }
  size_t RowCount() const { return rowOffsets_.size(); }

  void Add(const FieldValue& value);
  // Fast paths without a FieldValue: the next field of the row.
  void AddNull();
  void AddInteger(int64_t value);  // Int16/32/64, Date, Time, DateTime, Boolean (0 or 1)
  void AddDouble(double value);
  // Strings, Memo, Decimal text, Blob. Text that is not UTF-8 is written with each ill-formed part
  // replaced by U+FFFD.
  void AddBytes(std::string_view bytes);
  void EndRow();

  // A value of a row added whole by AddRow. Bytes are referred to, not copied.
  struct RowValue {
    enum Kind : uint8_t { kNull, kInteger, kDouble, kBytes };
    Kind kind = kNull;
    union {
      int64_t integer = 0;
      double real;
      size_t size;  // of bytes
    };
    const char* bytes = nullptr;

    // A FieldValue as AddRow takes it: a Boolean as 0 or 1, a string's bytes referred to.
    static RowValue Of(const FieldValue& value);
  };
  // A whole row, a value for each field, as the calls above would add it and with their checks,
  // without their bookkeeping for each value. Between rows only; a row that throws is not added.
  void AddRow(std::span<const RowValue> row);

  // The packet. The writer is empty afterwards (its fields kept, no rows).
  std::vector<uint8_t> Finish();
  // The packet as VT_ARRAY | VT_UI1 in out (cleared first): the block the rows were written to.
  void FinishToVariant(VARIANT* out);

 private:
  uint8_t* Reserve(size_t n) {
    if (capacity_ - size_ < n) Grow(n);
    uint8_t* p = data_ + size_;
    size_ += n;
    return p;
  }
  void Grow(size_t n);
  // Defined where they are used, in the writer's own file.
  inline void StartValue(bool null);
  inline uint64_t IntegerBits(size_t field, int64_t v, size_t* width);
  inline void CheckDouble(size_t field) const;
  inline bool IsText(size_t field) const;
  inline uint8_t* PutBytes(uint8_t* p, std::string_view bytes, bool text, size_t* roomEnd);
  void StartRow();
  uint8_t* PutRepaired(uint8_t* p, std::string_view bytes, size_t* roomEnd);
  uint8_t* GrowUnder(uint8_t* p, size_t end);
  void WriteRowValues(std::span<const RowValue> row, uint8_t* p, size_t roomEnd);
  void CheckRow() const;
  void WriteHeader();
  SAFEARRAY* Complete();
  void Reset();

  // What a field takes and how it stores it, looked up once per field.
  struct FieldRule {
    int64_t low, high;  // the integers it holds
    uint8_t width;      // their bytes; 0: it holds no integer (a Double converts it)
    bool time;          // a Time: one outside a day needs the later version
    bool real;          // a Double
    bool fixed;         // of fixed width: takes no bytes
    bool text;          // bytes that must be UTF-8
  };
  static FieldRule RuleFor(FieldType type);

  std::vector<FieldDef> fields_;
  std::vector<FieldRule> rules_;  // one per field
  uint8_t* data_ = nullptr;  // the packet being written (platform/com/ByteArray.h)
  size_t size_ = 0;          // bytes written
  size_t capacity_ = 0;
  size_t rowsAt_ = 0;                 // where the row area starts
  std::vector<uint32_t> rowOffsets_;  // start of each finished row within the row area
  size_t rowStart_ = 0;               // start of the row being written (in the packet)
  size_t nullMapAt_ = 0;              // NULL map of the row being written (in the packet)
  size_t column_ = 0;                 // next field of the row being written
  bool spansOfTime_ = false;          // a Time outside one day: the packet needs version 3
};

// A read-only view of packet bytes (not copied: the bytes must outlive the view). The
// constructor checks the header, the field definitions and the offset table's size, first and
// last entry, and throws DataPacketError when anything does not hold; a row's bounds and values
// are checked when it is decoded (Row, Value, SliceRows), so a damaged row throws DataPacketError
// there. The work of a view is what it reads, not the packet's size. Nothing ever reads outside
// the bytes.
class ORLRT_API PacketView {
 public:
  explicit PacketView(std::span<const uint8_t> bytes);
  // A view of a temporary would dangle.
  explicit PacketView(std::vector<uint8_t>&&) = delete;

  const std::vector<FieldDef>& Fields() const { return fields_; }
  size_t RowCount() const { return rowCount_; }
  std::vector<FieldValue> Row(size_t row) const;
  FieldValue Value(size_t row, size_t field) const;
  // The raw bytes of rows [first, first + count), validated, and their lengths.
  std::span<const uint8_t> RowBytes(size_t first, size_t count) const;
  std::span<const uint8_t> Bytes() const { return bytes_; }

 private:
  uint32_t RowOffset(size_t i) const;
  // Where row `row` starts and ends in the packet, checked against its neighbours and the area.
  std::pair<size_t, size_t> RowExtent(size_t row) const;
  void DecodeRow(size_t row, std::vector<FieldValue>* all, size_t onlyField,
                 FieldValue* one) const;

  std::span<const uint8_t> bytes_;
  std::vector<FieldDef> fields_;
  size_t rowCount_ = 0;
  size_t offsetsAt_ = 0;  // position of the offset table
  size_t rowsAt_ = 0;     // position of the row area
  uint16_t version_ = 0;
};

// A packet with the same fields and the rows [first, first + count) of `view`, copied as bytes
// (clamped to the rows there are). The copied rows are validated.
ORLRT_API std::vector<uint8_t> SliceRows(const PacketView& view, size_t first, size_t count);
ORLRT_API void SliceRowsToVariant(const PacketView& view, size_t first, size_t count,
                                  VARIANT* out);

// The bytes of a VT_ARRAY | VT_UI1 variant (also through VT_BYREF | VT_VARIANT and
// VT_BYREF | VT_ARRAY | VT_UI1). Anything else throws
// DataPacketError("not a DataPacket: the value is a <type>"). The span points into the array.
ORLRT_API std::span<const uint8_t> PacketBytes(const VARIANT& value);
// Bytes as VT_ARRAY | VT_UI1 in out (cleared first).
ORLRT_API void PacketToVariant(std::span<const uint8_t> bytes, VARIANT* out);

// The in-memory record set: rows of values with a cursor, loaded from and saved to a packet.
// Positions: RecNo() is 1-based (0 when empty); Eof() after moving past the last row (or when
// empty), Bof() after moving before the first (or when empty).
class ORLRT_API RecordSet {
 public:
  RecordSet() = default;
  explicit RecordSet(std::vector<FieldDef> fields);
  // Loads every row of a packet (throws DataPacketError for damaged bytes); cursor on row 1.
  static RecordSet FromPacket(std::span<const uint8_t> bytes);

  const std::vector<FieldDef>& Fields() const { return fields_; }
  // Index of a field by name, ASCII letters compared without case; -1 when absent.
  int FieldIndex(std::string_view name) const;
  size_t RecordCount() const { return rows_.size(); }

  void First();
  void Next();
  void Prior();
  void MoveBy(int64_t distance);  // positive forward; stops at Eof / Bof
  size_t RecNo() const;
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }

  // The current row's value (the edit buffer while editing). No current row throws.
  const FieldValue& Value(size_t field) const;

  // Append starts a new row at the end, Edit edits the current row; SetValue changes the edit
  // buffer (a value that does not fit the field throws std::invalid_argument), Post stores it
  // (the cursor is then on that row), Cancel drops it. SetValue outside Append/Edit throws.
  void Append();
  void Edit();
  void SetValue(size_t field, FieldValue value);
  void Post();
  void Cancel();
  bool Editing() const { return editing_; }

  std::vector<uint8_t> ToPacket() const;
  void ToVariant(VARIANT* out) const;

 private:
  void CheckField(size_t field) const;

  std::vector<FieldDef> fields_;
  std::vector<std::vector<FieldValue>> rows_;
  size_t pos_ = 0;  // current row, 0-based; rows_.size() at Eof
  bool eof_ = true;
  bool bof_ = true;
  bool editing_ = false;
  bool appending_ = false;
  std::vector<FieldValue> buffer_;
};

}  // namespace orlekin
