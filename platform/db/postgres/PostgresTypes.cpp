#include "platform/db/postgres/PostgresTypes.h"

namespace orlekin::db::postgres {
namespace {

// The built-in types' oids (pg_type.dat), fixed since they were given.
enum : uint32_t {
  kBool = 16, kBytea = 17, kChar = 18, kName = 19, kInt8 = 20, kInt2 = 21, kInt4 = 23,
  kText = 25, kOid = 26, kFloat4 = 700, kFloat8 = 701, kMoney = 790, kBpchar = 1042,
  kVarchar = 1043, kDate = 1082, kTime = 1083, kTimestamp = 1114, kTimestamptz = 1184,
  kXml = 142, kCidr = 650, kInet = 869, kInterval = 1186, kNumeric = 1700, kUuid = 2950,
};

// Where a type declares no bound, the sizes and the numeric precision the psqlODBC driver gives
// (its MaxVarcharSize, its widths of interval and inet), so that both drivers make the same
// packet fields. Longer values are read all the same.
constexpr int32_t kUnboundedText = 255, kIntervalText = 32, kInetText = 50;
constexpr int32_t kUnboundedPrecision = 28, kUnboundedScale = 6;

// The modifier of char(n) and varchar(n) holds n + 4.
int32_t Length(int typmod) { return typmod >= 4 ? typmod - 4 : kUnboundedText; }

}  // namespace

PgColumn ColumnOf(std::string name, uint32_t typeOid, int typmod) {
  PgColumn c;
  FieldDef& f = c.field;
  f.Name = std::move(name);
  auto set = [&](FieldType type, TextForm form, int32_t size = 0) {
    f.Type = type;
    c.form = form;
    f.Size = size;
  };
  switch (typeOid) {
    case kBool: set(FieldType::Boolean, TextForm::Boolean); break;
    case kBytea: set(FieldType::Blob, TextForm::Bytea); break;
    case kChar: set(FieldType::FixedString, TextForm::Plain, 1); break;
    case kName: set(FieldType::String, TextForm::Plain, 63); break;
    case kInt2: set(FieldType::Int16, TextForm::Integer); break;
    case kInt4: set(FieldType::Int32, TextForm::Integer); break;
    case kInt8:
    case kOid: set(FieldType::Int64, TextForm::Integer); break;
    case kFloat4:
    case kFloat8: set(FieldType::Double, TextForm::Float); break;
    case kMoney:
      set(FieldType::Double, TextForm::Money);
      f.Currency = true;
      break;
    case kNumeric:
      set(FieldType::Decimal, TextForm::Plain);
      f.Precision = typmod >= 4 ? ((typmod - 4) >> 16) & 0xffff : kUnboundedPrecision;
      f.Scale = typmod >= 4 ? (typmod - 4) & 0xffff : kUnboundedScale;
      break;
    case kBpchar: set(FieldType::FixedString, TextForm::Plain, Length(typmod)); break;
    case kVarchar: set(FieldType::String, TextForm::Plain, Length(typmod)); break;
    case kText:
    case kXml: set(FieldType::Memo, TextForm::Plain); break;
    case kDate: set(FieldType::Date, TextForm::Temporal); break;
    case kTime: set(FieldType::Time, TextForm::Temporal); break;
    case kTimestamp:
    case kTimestamptz: set(FieldType::DateTime, TextForm::Temporal); break;
    case kUuid: set(FieldType::String, TextForm::Plain, 36); break;
    case kInterval: set(FieldType::String, TextForm::Plain, kIntervalText); break;
    case kInet:
    case kCidr: set(FieldType::String, TextForm::Plain, kInetText); break;
    default: set(FieldType::String, TextForm::Plain, kUnboundedText); break;
  }
  return c;
}

void CannotHold(const FieldDef& field, std::string_view value) {
  throw DbError("field " + field.Name + " (" + FieldTypeName(field.Type) +
                ") cannot hold the value '" + std::string(value) + "'");
}

}  // namespace orlekin::db::postgres
