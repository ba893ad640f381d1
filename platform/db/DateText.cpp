// Dates and times written as text: "2024-02-29", "2024-02-29 12:30:00.5", "12:30:01",
// "0044-03-15 BC", "-838:59:59".
#include "platform/db/DateText.h"

#include <limits>

#include "platform/dataset/PacketFormat.h"

namespace orlekin::db {
namespace {

using packet::kMicrosPerDay;

using date_text::DaysFromCivil;
using date_text::HasDay;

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
  if (t.size() >= 10 && date_text::PlainDateParts(t.data(), &y, &m, &d)) {
    p = 10;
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
  if (m < 1 || m > 12 || !HasDay(y, m, d)) return false;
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
