// Dates and times written as text: "2024-02-29", "2024-02-29 12:30:00.5", "12:30:01".
#include "platform/db/DateText.h"

namespace orlekin::db {

int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

namespace {

bool Digits(std::string_view t, size_t at, size_t n, int* out) {
  if (at + n > t.size()) return false;
  int v = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    v = v * 10 + (t[i] - '0');
  }
  *out = v;
  return true;
}

// "hh:mm[:ss[.f...]]" from `at`; the position after it in *end.
bool TimeAt(std::string_view t, size_t at, int64_t* micros, size_t* end) {
  int h, m, s = 0;
  if (!Digits(t, at, 2, &h) || at + 2 >= t.size() || t[at + 2] != ':' || !Digits(t, at + 3, 2, &m))
    return false;
  size_t p = at + 5;
  int64_t frac = 0;
  if (p < t.size() && t[p] == ':') {
    if (!Digits(t, p + 1, 2, &s)) return false;
    p += 3;
    if (p < t.size() && t[p] == '.') {
      ++p;
      int64_t scale = 100000;
      size_t startFrac = p;
      while (p < t.size() && t[p] >= '0' && t[p] <= '9') {
        frac += (t[p] - '0') * scale;
        scale /= 10;
        ++p;
      }
      if (p == startFrac) return false;
    }
  }
  if (h > 23 || m > 59 || s > 59) return false;
  *micros = ((h * 60 + m) * 60 + s) * int64_t{1'000'000} + frac;
  *end = p;
  return true;
}

bool DateAt(std::string_view t, int64_t* days) {
  int y, m, d;
  if (!Digits(t, 0, 4, &y) || t.size() < 10 || t[4] != '-' || !Digits(t, 5, 2, &m) || t[7] != '-' ||
      !Digits(t, 8, 2, &d) || m < 1 || m > 12 || d < 1 || d > 31)
    return false;
  *days = DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
  return true;
}

bool AtEnd(std::string_view t, size_t p) { return p == t.size() || (p + 1 == t.size() && t[p] == 'Z'); }

}  // namespace

bool ParseDate(std::string_view t, int64_t* days) {
  int64_t d, time;
  size_t end;
  if (!DateAt(t, &d)) return false;
  if (!AtEnd(t, 10) && !((t[10] == ' ' || t[10] == 'T') && TimeAt(t, 11, &time, &end) && AtEnd(t, end)))
    return false;
  *days = d;
  return true;
}

bool ParseTime(std::string_view t, int64_t* micros) {
  size_t end;
  int64_t v;
  if (TimeAt(t, 0, &v, &end) && AtEnd(t, end)) {
    *micros = v;
    return true;
  }
  if (!ParseDateTime(t, &v)) return false;
  constexpr int64_t day = 86'400'000'000;
  *micros = ((v % day) + day) % day;
  return true;
}

bool ParseDateTime(std::string_view t, int64_t* micros) {
  int64_t d, time = 0;
  size_t end = 10;
  if (!DateAt(t, &d)) return false;
  if (!AtEnd(t, 10)) {
    if (!(t[10] == ' ' || t[10] == 'T') || !TimeAt(t, 11, &time, &end) || !AtEnd(t, end)) return false;
  }
  *micros = d * 86'400'000'000 + time;
  return true;
}

}  // namespace orlekin::db
