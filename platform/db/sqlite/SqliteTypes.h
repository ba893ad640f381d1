// SQLite values as DataPacket fields: the field type from a column's declared type, and each
// value converted to that type (SQLite lets any column hold any kind of value).
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

#include "orlekin/DataSet.h"
#include "platform/db/DateText.h"
#include "platform/db/Driver.h"

namespace orlekin::db::sqlite {

// declared: the column's declared type, or nullptr for an expression; storageClass: the kind of
// the first row's value (used for expressions only; SQLITE_NULL when there is no row).
FieldDef FieldFromDeclared(const char* name, const char* declared, int storageClass);

[[noreturn]] void CannotHold(const FieldDef& field, std::string_view value);

// Whether ReadColumn may hand the field's text to the sink from a buffer of its own, valid only
// during the call (a Decimal's number written out) rather than the statement's.
inline bool WritesOwnText(const FieldDef& f) { return f.Type == FieldType::Decimal; }

// Column i of the statement's current row into sink, converted to the field's type.
template <ValueSink Sink>
void ReadColumn(sqlite3_stmt* st, int i, const FieldDef& f, Sink& sink);

}  // namespace orlekin::db::sqlite

#include "platform/db/sqlite/SqliteRead.inl"
