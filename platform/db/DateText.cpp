// Dates and times written as text: "2024-02-29", "2024-02-29 12:30:00.5", "12:30:01",
// "0044-03-15 BC", "-838:59:59".
#include "platform/db/DateText.h"

#include <limits>

#include "platform/dataset/PacketFormat.h"

namespace orlekin::db {
namespace {

using packet::kMicrosPerDay;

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

unsigned DaysInMonth(int64_t y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
  return m == 2 && leap ? 29 : kDays[m - 1];
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads between min and max digits at *p; *p moves past them.
bool Number(std::string_view t, size_t* p, size_t min, size_t max, int64_t* out) {
  int64_t v = 0;
  size_t n = 0;
  while (*p + n < t.size() && n < max && IsDigit(t[*p + n])) v = v * 10 + (t[*p + n++] - '0');
  if (n < min || (*p + n < t.size() && IsDigit(t[*p + n]))) return false;
  *p += n;
  *out = v;
  return true;
}

bool Char(std::string_view t, size_t* p, char c) {
  if (*p >= t.size() || t[*p] != c) return false;
  ++*p;
  return true;
}

// "[-]h:mm[:ss[.f...]]" at *p with at most maxHourDigits of hours, as microseconds.
bool Clock(std::string_view t, size_t* p, size_t maxHourDigits, int64_t* micros) {
  int64_t h, m, s = 0, frac = 0;
  if (!Number(t, p, 1, maxHourDigits, &h) || !Char(t, p, ':') || !Number(t, p, 2, 2, &m) || m > 59)
    return false;
  if (Char(t, p, ':')) {
    if (!Number(t, p, 2, 2, &s) || s > 59) return false;
    if (Char(t, p, '.')) {
      const size_t start = *p;
      for (int64_t scale = 100000; *p < t.size() && IsDigit(t[*p]); ++*p, scale /= 10)
        frac += (t[*p] - '0') * scale;
      if (*p == start) return false;
    }
  }
  *micros = ((h * 60 + m) * 60 + s) * 1'000'000 + frac;
  return true;
}

// A zone offset ("+01", "-03:30", "+00:53:28", "Z") at *p, which is skipped.
void SkipZone(std::string_view t, size_t* p) {
  if (Char(t, p, 'Z')) return;
  size_t q = *p;
  int64_t part;
  if (!(Char(t, &q, '+') || Char(t, &q, '-')) || !Number(t, &q, 2, 2, &part)) return;
  for (int i = 0; i < 2; ++i) {
    size_t r = q;
    if (!Char(t, &r, ':') || !Number(t, &r, 2, 2, &part)) break;
    q = r;
  }
  *p = q;
}

// The parts of a date or date-time text; false unless the whole text is one.
struct Parsed {
  int64_t days = 0;
  int64_t time = 0;  // of day; 0 when the text has none
};

bool ParseParts(std::string_view t, Parsed* out) {
  size_t p = 0;
  bool minus = false;
  int64_t y, m, d;
  // The common form, "yyyy-mm-dd", read without the general number reader: its first eight
  // bytes ("yyyy-mm-") checked as one word, each digit by adding 6, which carries a byte past
  // '9' out of its 0x30 row.
  constexpr uint64_t kDigitRows = 0x00F0F000F0F0F0F0, kDigits = 0x0030300030303030;
  constexpr uint64_t kDashRows = 0xFF0000FF00000000, kDashes = 0x2D00002D00000000;
  auto digit = [&](size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(t[i])) - '0'; };
  uint64_t w = 0;
  if (t.size() >= 10) w = packet::Get64(reinterpret_cast<const uint8_t*>(t.data()));
  if (t.size() >= 10 && (w & kDashRows) == kDashes && (w & kDigitRows) == kDigits &&
      ((w + 0x0606060606060606) & kDigitRows) == kDigits && digit(8) <= 9 && digit(9) <= 9) {
    // Pairs of digits, then the pairs of the year, joined by multiplying.
    uint64_t v = w & 0x000F0F000F0F0F0F;
    v = (v * 10 + (v >> 8)) & 0x0000FF0000FF00FF;
    y = static_cast<int64_t>(((v & 0xFF) * 100 + (v >> 16 & 0xFF)));
    m = static_cast<int64_t>(v >> 40);
    d = digit(8) * 10 + digit(9);
    p = 10;
    if (t.size() == 10) {
      if (m < 1 || m > 12 || d < 1 || (d > 28 && d > DaysInMonth(y, static_cast<unsigned>(m)))) return false;
      out->days = DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
      return true;
    }
  } else {
    minus = Char(t, &p, '-');
    // Seven digits of years are more than either type holds; more could overflow.
    if (!Number(t, &p, 4, 7, &y) || !Char(t, &p, '-') || !Number(t, &p, 2, 2, &m) ||
        !Char(t, &p, '-') || !Number(t, &p, 2, 2, &d))
      return false;
  }
  if (p < t.size() && IsDigit(t[p])) return false;
  if (p < t.size() && (t[p] == ' ' || t[p] == 'T') && p + 1 < t.size() && IsDigit(t[p + 1])) {
    ++p;
    if (!Clock(t, &p, 2, &out->time) || out->time >= kMicrosPerDay) return false;
    SkipZone(t, &p);
  }
  const std::string_view bc = " BC";
  const bool beforeChrist = t.size() - p == bc.size() && t.substr(p) == bc;
  if (beforeChrist) {
    if (minus || y == 0) return false;
    p += bc.size();
  }
  if (p != t.size()) return false;
  // Year 1 BC is year 0.
  if (minus) y = -y;
  if (beforeChrist) y = 1 - y;
  if (m < 1 || m > 12 || d < 1 || (d > 28 && d > DaysInMonth(y, static_cast<unsigned>(m)))) return false;
  out->days = DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
  return true;
}

}  // namespace

bool ParseDate(std::string_view t, int64_t* days) {
  Parsed v;
  if (!ParseParts(t, &v) || v.days < std::numeric_limits<int32_t>::min() ||
      v.days > std::numeric_limits<int32_t>::max())
    return false;
  *days = v.days;
  return true;
}

bool ParseTime(std::string_view t, int64_t* micros) {
  size_t p = 0;
  const bool minus = Char(t, &p, '-');
  int64_t v;
  if (Clock(t, &p, 3, &v)) {
    SkipZone(t, &p);
    if (p != t.size()) return false;
    *micros = minus ? -v : v;
    return true;
  }
  Parsed parts;
  if (!ParseParts(t, &parts)) return false;
  *micros = parts.time;
  return true;
}

bool ParseDateTime(std::string_view t, int64_t* micros) {
  Parsed v;
  // Whole days short of the limit, so that the time of day cannot overflow either.
  constexpr int64_t kMaxDays = std::numeric_limits<int64_t>::max() / kMicrosPerDay - 1;
  if (!ParseParts(t, &v) || v.days < -kMaxDays || v.days > kMaxDays) return false;
  *micros = v.days * kMicrosPerDay + v.time;
  return true;
}

bool ParseTemporal(FieldType type, std::string_view t, int64_t* value) {
  switch (type) {
    case FieldType::Date:
      return ParseDate(t, value);
    case FieldType::Time:
      return ParseTime(t, value);
    case FieldType::DateTime:
      return ParseDateTime(t, value);
    default:
      return false;
  }
}

bool IsZeroDate(std::string_view t) {
  constexpr std::string_view zero = "0000-00-00 00:00:00.000000";
  if (t.size() != 10 && t.size() != 19 && !(t.size() > 20 && t.size() <= zero.size())) return false;
  return t == zero.substr(0, t.size());
}

}  // namespace orlekin::db
