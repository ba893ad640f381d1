// The one conversion of a SQLite value into a field's type, shared by the provider's fast path
// (straight into the packet writer) and TQuery::Value.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace orlekin::db::sqlite {

// The value's text (its bytes read after the text, as SQLite's conversion requires).
inline std::string_view ValueText(sqlite3_value* v) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
  return {p ? p : "", static_cast<size_t>(sqlite3_value_bytes(v))};
}

// Julian day number of 1970-01-01 00:00 (SQLite's REAL date form).
inline constexpr double kUnixEpochJulianDay = 2440587.5;

// The column's value is fetched once and read with the sqlite3_value_* calls, which skip the
// statement checks each sqlite3_column_* call makes. Such a value is safe to read on the thread
// that steps the statement, which is how a connection is used. Inlined into the row loop, where
// it runs for every value.
template <ValueSink Sink>
[[gnu::always_inline]] inline void ReadColumn(sqlite3_stmt* st, int i, const FieldDef& f, Sink& sink) {
  sqlite3_value* value = sqlite3_column_value(st, i);
  const int kind = sqlite3_value_type(value);
  if (kind == SQLITE_NULL) return sink.AddNull();
  switch (f.Type) {
    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Int64: {
      if (kind == SQLITE_INTEGER) return sink.AddInteger(sqlite3_value_int64(value));
      int64_t v = 0;
      if (kind == SQLITE_FLOAT) {
        const double d = sqlite3_value_double(value);
        if (d == std::trunc(d) && std::fabs(d) < 9.2e18) return sink.AddInteger(static_cast<int64_t>(d));
      } else {
        std::string_view t = ValueText(value);
        auto r = std::from_chars(t.data(), t.data() + t.size(), v);
        if (r.ec == std::errc() && r.ptr == t.data() + t.size()) return sink.AddInteger(v);
      }
      CannotHold(f, ValueText(value));
    }
    case FieldType::Double: {
      if (kind == SQLITE_INTEGER || kind == SQLITE_FLOAT) return sink.AddDouble(sqlite3_value_double(value));
      std::string_view t = ValueText(value);
      double d;
      auto r = std::from_chars(t.data(), t.data() + t.size(), d);
      if (r.ec == std::errc() && r.ptr == t.data() + t.size()) return sink.AddDouble(d);
      CannotHold(f, t);
    }
    case FieldType::Decimal: {
      // A whole number is stored as an integer; its text still shows the column's scale.
      if (kind == SQLITE_INTEGER && f.Scale > 0) {
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, sqlite3_value_int64(value));
        std::string text(buf, r.ptr);
        (text += '.').append(static_cast<size_t>(std::min(f.Scale, 30)), '0');
        return sink.AddBytes(text);
      }
      if (kind == SQLITE_FLOAT && f.Scale > 0) {
        // Fixed notation in any locale; a double's whole part has up to 309 digits, its exact
        // fraction up to 1074 (past them come only zeros: a declared scale of any size costs
        // no more).
        const int scale = std::min(f.Scale, 1074);
        std::string text(312 + static_cast<size_t>(scale), '\0');
        auto r = std::to_chars(text.data(), text.data() + text.size(), sqlite3_value_double(value),
                               std::chars_format::fixed, scale);
        text.resize(static_cast<size_t>(r.ptr - text.data()));
        return sink.AddBytes(text);
      }
      if (kind == SQLITE_FLOAT) {
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, sqlite3_value_double(value));
        return sink.AddBytes({buf, static_cast<size_t>(r.ptr - buf)});
      }
      return sink.AddBytes(ValueText(value));
    }
    case FieldType::Boolean: {
      if (kind == SQLITE_INTEGER || kind == SQLITE_FLOAT)
        return sink.AddInteger(sqlite3_value_double(value) != 0 ? 1 : 0);
      std::string_view t = ValueText(value);
      std::string low(t);
      for (char& c : low) c = static_cast<char>(c | 0x20);
      if (low == "true" || low == "1") return sink.AddInteger(1);
      if (low == "false" || low == "0") return sink.AddInteger(0);
      CannotHold(f, t);
    }
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: {
      // Unix seconds or a Julian day, within what microseconds since 1970 hold.
      constexpr int64_t kMaxSeconds = INT64_MAX / 1'000'000;
      int64_t micros = 0;
      if (kind == SQLITE_INTEGER) {
        const int64_t seconds = sqlite3_value_int64(value);
        if (seconds < -kMaxSeconds || seconds > kMaxSeconds) CannotHold(f, ValueText(value));
        micros = seconds * 1'000'000;
      } else if (kind == SQLITE_FLOAT) {
        const double v = (sqlite3_value_double(value) - kUnixEpochJulianDay) * 86'400'000'000.0;
        if (!(std::fabs(v) < 9.2e18)) CannotHold(f, ValueText(value));
        micros = std::llround(v);
      } else {
        std::string_view t = ValueText(value);
        int64_t v;
        if (ReadTemporal(f.Type, t, &v)) return sink.AddInteger(v);
        // A zero date never parses (it has month 0), so it is looked for only then.
        if (f.Type != FieldType::Time && IsZeroDate(t)) return sink.AddNull();
        CannotHold(f, t);
      }
      constexpr int64_t day = 86'400'000'000;
      const int64_t days = micros / day - (micros % day < 0);
      if (f.Type == FieldType::Date) return sink.AddInteger(days);
      if (f.Type == FieldType::Time) return sink.AddInteger(micros - days * day);
      return sink.AddInteger(micros);
    }
    case FieldType::Blob: {
      const void* p = sqlite3_value_blob(value);
      return sink.AddBytes({static_cast<const char*>(p), static_cast<size_t>(sqlite3_value_bytes(value))});
    }
    default: return sink.AddBytes(ValueText(value));
  }
}

}  // namespace orlekin::db::sqlite
