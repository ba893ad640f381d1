// Dates and times as text, for drivers that hand them over as text (or whose own conversion
// cannot be trusted with every value the server holds). What driver modules use is exported.
#pragma once

#include <cstdint>
#include <string_view>

#include "orlekin/DataSet.h"
#include "platform/dataset/PacketFormat.h"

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

namespace date_text {

// Days since 1970-01-01 of a day of the proleptic Gregorian calendar, any year of at most seven
// digits either way. The year is counted from March (so that a leap day ends it) and moved by a
// whole number of 400-year cycles to be positive, which keeps the divisions unsigned.
constexpr int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Days from March 1 to the first of each month, January and February of the year before.
  constexpr unsigned kDaysFromMarch[] = {306, 337, 0, 31, 61, 92, 122, 153, 184, 214, 245, 275};
  constexpr int64_t kShift = 10'000'000;  // years, 25,000 cycles of 400
  auto count = [&](uint64_t yy, unsigned doy) {
    return static_cast<int64_t>(yy * 365 + yy / 4 - yy / 100 + yy / 400 + doy);
  };
  const auto yy = static_cast<uint64_t>(y + kShift - (m <= 2));
  return count(yy, kDaysFromMarch[m - 1] + d - 1) - count(1969 + kShift, 306);
}
static_assert(DaysFromCivil(1970, 1, 1) == 0 && DaysFromCivil(2024, 2, 29) == 19782 &&
              DaysFromCivil(0, 1, 1) == -719528 && DaysFromCivil(-43, 3, 15) == -735160);

// Whether the month m (1 to 12) of year y has a day d (1 or more). The months past February
// alternate 31 and 30 days, restarting in August.
constexpr bool HasDay(int64_t y, int64_t m, int64_t d) {
  if (d <= 28) return d >= 1;
  const bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
  return d <= (m == 2 ? 28 + leap : 30 + ((m + (m >> 3)) & 1));
}
static_assert(HasDay(2024, 2, 29) && !HasDay(2023, 2, 29) && !HasDay(1900, 2, 29) &&
              HasDay(2000, 2, 29) && HasDay(2023, 7, 31) && HasDay(2023, 8, 31) &&
              !HasDay(2023, 9, 31) && HasDay(2023, 12, 31) && !HasDay(2023, 11, 31) &&
              !HasDay(2023, 1, 0));

// The year, month and day of "yyyy-mm-" and two more digits at t (ten bytes there), read without
// a loop: the first eight bytes checked as one word, each digit by adding 6, which carries a
// byte past '9' out of its 0x30 row. False when the bytes are not of that form.
inline bool PlainDateParts(const char* t, int64_t* y, int64_t* m, int64_t* d) {
  constexpr uint64_t kDigitRows = 0x00F0F000F0F0F0F0, kDigits = 0x0030300030303030;
  constexpr uint64_t kDashRows = 0xFF0000FF00000000, kDashes = 0x2D00002D00000000;
  const uint64_t w = packet::Get64(reinterpret_cast<const uint8_t*>(t));
  const unsigned d1 = static_cast<unsigned char>(t[8]) - unsigned{'0'};
  const unsigned d2 = static_cast<unsigned char>(t[9]) - unsigned{'0'};
  if ((w & kDashRows) != kDashes || (w & kDigitRows) != kDigits ||
      ((w + 0x0606060606060606) & kDigitRows) != kDigits || d1 > 9 || d2 > 9)
    return false;
  // Pairs of digits, then the pairs of the year, joined by multiplying.
  uint64_t v = w & 0x000F0F000F0F0F0F;
  v = (v * 10 + (v >> 8)) & 0x0000FF0000FF00FF;
  *y = static_cast<int64_t>((v & 0xFF) * 100 + (v >> 16 & 0xFF));
  *m = static_cast<int64_t>(v >> 40);
  *d = d1 * 10 + d2;
  return true;
}

}  // namespace date_text

// A date in the common form "yyyy-mm-dd" and nothing else, read inline, as ParseDate reads it;
// false for any other text (which ParseDate may still read).
inline bool ParsePlainDate(std::string_view text, int64_t* days) {
  int64_t y, m, d;
  if (text.size() != 10 || !date_text::PlainDateParts(text.data(), &y, &m, &d) || m < 1 || m > 12 ||
      !date_text::HasDay(y, m, d))
    return false;
  *days = date_text::DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
  return true;
}

// ParseTemporal with the common date form read inline, for the loops that read every row.
inline bool ReadTemporal(FieldType type, std::string_view text, int64_t* value) {
  return (type == FieldType::Date && ParsePlainDate(text, value)) ||
         ParseTemporal(type, text, value);
}

// The "no date" that MariaDB stores for a missing or invalid one ("0000-00-00", with or without
// a time of 00:00:00): read as NULL.
ORLRT_API bool IsZeroDate(std::string_view text);

}  // namespace orlekin::db
