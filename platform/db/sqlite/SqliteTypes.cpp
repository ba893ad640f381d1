#include "platform/db/sqlite/SqliteTypes.h"

#include <cstring>
#include <stdexcept>

namespace orlekin::db::sqlite {
namespace {

std::string Upper(const char* s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return u;
}

bool Has(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// The numbers in "(n)" or "(p,s)" of a declared type.
void ReadWidth(const std::string& declared, int32_t* first, int32_t* second) {
  size_t open = declared.find('(');
  if (open == std::string::npos) return;
  if (std::sscanf(declared.c_str() + open, "(%d , %d", first, second) < 1) *first = 0;
  if (*first < 0) *first = 0;
  if (*second < 0) *second = 0;
}

}  // namespace

FieldDef FieldFromDeclared(const char* name, const char* declared, int storageClass) {
  FieldDef f;
  f.Name = name ? name : "";
  if (!declared || !*declared) {
    switch (storageClass) {
      case SQLITE_INTEGER: f.Type = FieldType::Int64; break;
      case SQLITE_FLOAT: f.Type = FieldType::Double; break;
      case SQLITE_BLOB: f.Type = FieldType::Blob; break;
      default: f.Type = FieldType::String; break;
    }
    return f;
  }
  const std::string t = Upper(declared);
  int32_t a = 0, b = 0;
  ReadWidth(t, &a, &b);
  if (Has(t, "BOOL") || t == "BIT") {
    f.Type = FieldType::Boolean;
  } else if (Has(t, "DATETIME") || Has(t, "TIMESTAMP")) {
    f.Type = FieldType::DateTime;
  } else if (t.rfind("DATE", 0) == 0) {
    f.Type = FieldType::Date;
  } else if (t.rfind("TIME", 0) == 0) {
    f.Type = FieldType::Time;
  } else if (Has(t, "MONEY") || Has(t, "CURRENCY")) {
    f.Type = FieldType::Double;
    f.Currency = true;
  } else if (Has(t, "NUMERIC") || Has(t, "DECIMAL")) {
    f.Type = FieldType::Decimal;
    f.Precision = a;
    f.Scale = b;
  } else if (Has(t, "INT")) {
    if (Has(t, "BIGINT") || Has(t, "INT8") || t.rfind("INTEGER", 0) == 0)
      f.Type = FieldType::Int64;
    else if (Has(t, "SMALLINT") || Has(t, "TINYINT") || Has(t, "INT2"))
      f.Type = FieldType::Int16;
    else
      f.Type = FieldType::Int32;
  } else if (Has(t, "TEXT") || Has(t, "CLOB")) {
    f.Type = FieldType::Memo;
  } else if (Has(t, "CHAR")) {
    f.Type = Has(t, "VARCHAR") || Has(t, "VARYING") ? FieldType::String : FieldType::FixedString;
    f.Size = a;
  } else if (Has(t, "REAL") || Has(t, "FLOA") || Has(t, "DOUB")) {
    f.Type = FieldType::Double;
  } else if (Has(t, "BLOB") || Has(t, "BINARY") || Has(t, "BYTEA") || Has(t, "IMAGE")) {
    f.Type = FieldType::Blob;
    f.Size = a;
  } else {
    f.Type = FieldType::String;
    f.Size = a;
  }
  return f;
}

void CannotHold(const FieldDef& field, std::string_view value) {
  std::string shown(value.substr(0, 40));
  throw std::invalid_argument("field " + field.Name + " (" + FieldTypeName(field.Type) +
                              ") cannot hold the value '" + shown + "'");
}

}  // namespace orlekin::db::sqlite
