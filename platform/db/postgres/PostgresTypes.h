// PostgreSQL columns as DataPacket fields: the field from the column's type and modifier, and
// each value read from the text the server sends (DateStyle ISO, extra_float_digits 3,
// bytea_output hex, lc_monetary C: the settings every session of the driver opens with).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "orlekin/DataSet.h"
#include "platform/db/Driver.h"

namespace orlekin::db::postgres {

// How a column's text becomes its value.
enum class TextForm { Integer, Float, Money, Boolean, Temporal, Bytea, Plain };

struct PgColumn {
  FieldDef field;
  TextForm form = TextForm::Plain;
};

// typeOid: the column's type (pg_type.oid); typmod: its modifier (-1 when none).
PgColumn ColumnOf(std::string name, uint32_t typeOid, int typmod);

[[noreturn]] void CannotHold(const FieldDef& field, std::string_view value);

// One value (nullptr: NULL) of the column into the sink.
template <ValueSink Sink>
void ReadText(const PgColumn& c, const char* text, size_t length, Sink& sink);

}  // namespace orlekin::db::postgres

#include "platform/db/postgres/PostgresRead.inl"
