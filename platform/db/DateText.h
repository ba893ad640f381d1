// Dates and times as text, for drivers that hand them over as text (or whose own conversion
// cannot be trusted with every value the server holds). What driver modules use is exported.
#pragma once

#include <cstdint>
#include <string_view>

#include "orlekin/DataSet.h"

namespace orlekin::db {

// The forms read, exactly as written (proleptic Gregorian calendar):
//   date       "2024-02-29": four or more year digits; years before 1 with a leading '-' (the
//              ISO form: "-0043-03-15", year 0 is 1 BC) or PostgreSQL's trailing " BC"
//              ("0044-03-15 BC" is the same day)
//   date-time  a date, ' ' or 'T', then "hh:mm[:ss[.f...]]" up to 23:59:59.999999; a zone offset
//              after it ("+01", "-03:30", "Z") is dropped, the wall time kept as written
//   time       "[-]h:mm[:ss[.f...]]" below 1000 hours either way: a time of day (24:00:00 too) or
//              a server's span of time (-838:59:59)
// Digits after the sixth of a fraction are cut off. Each function is false for any other text,
// for a day the month does not have ("2024-02-30") and for a value the DataPacket cannot hold
// (a Date in 32-bit days, a DateTime in 64-bit microseconds, both since 1970-01-01).
bool ParseDate(std::string_view text, int64_t* days);        // a date, or a date-time's date
bool ParseTime(std::string_view text, int64_t* micros);      // a time, or a date-time's time
bool ParseDateTime(std::string_view text, int64_t* micros);  // a date-time, or a date at 00:00

// The text as the value of a Date, Time or DateTime field (ParseDate, ParseTime, ParseDateTime).
ORLRT_API bool ParseTemporal(FieldType type, std::string_view text, int64_t* value);

// The "no date" that MariaDB stores for a missing or invalid one ("0000-00-00", with or without
// a time of 00:00:00): read as NULL.
ORLRT_API bool IsZeroDate(std::string_view text);

}  // namespace orlekin::db
