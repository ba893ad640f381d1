// The one conversion of a PostgreSQL value's text into its field's type, shared by the
// provider's fast path (straight into the packet writer) and TQuery::Value.
#include <charconv>

#include "platform/db/DateText.h"

namespace orlekin::db::postgres {

inline int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

template <ValueSink Sink>
void ReadText(const PgColumn& c, const char* p, size_t n, Sink& sink) {
  if (!p) return sink.AddNull();
  const std::string_view text(p, n);
  switch (c.form) {
    case TextForm::Integer: {
      int64_t v;
      auto r = std::from_chars(p, p + n, v);
      if (r.ec != std::errc() || r.ptr != p + n) CannotHold(c.field, text);
      return sink.AddInteger(v);
    }
    case TextForm::Float: {
      double v;
      auto r = std::from_chars(p, p + n, v);
      if (r.ec != std::errc() || r.ptr != p + n) CannotHold(c.field, text);
      return sink.AddDouble(v);
    }
    case TextForm::Money: {
      // "-$1,234.56" in lc_monetary C: the sign and the digits.
      std::string digits;
      for (char ch : text)
        if ((ch >= '0' && ch <= '9') || ch == '.' || ch == '-') digits += ch;
      double v;
      auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
      if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) CannotHold(c.field, text);
      return sink.AddDouble(v);
    }
    case TextForm::Boolean:
      if (text == "t") return sink.AddInteger(1);
      if (text == "f") return sink.AddInteger(0);
      CannotHold(c.field, text);
    case TextForm::Temporal: {
      int64_t v;
      if (!ReadTemporal(c.field.Type, text, &v)) CannotHold(c.field, text);
      return sink.AddInteger(v);
    }
    case TextForm::Bytea: {
      if (n < 2 || p[0] != '\\' || p[1] != 'x' || n % 2 != 0)
        throw DbError("field " + c.field.Name + " holds a bytea value not in hex form");
      std::string bytes((n - 2) / 2, '\0');
      for (size_t i = 0; i < bytes.size(); ++i) {
        const int hi = HexDigit(p[2 + 2 * i]), lo = HexDigit(p[3 + 2 * i]);
        if (hi < 0 || lo < 0)
          throw DbError("field " + c.field.Name + " holds a bytea value not in hex form");
        bytes[i] = static_cast<char>(hi * 16 + lo);
      }
      return sink.AddBytes(bytes);
    }
    case TextForm::Plain:
      break;
  }
  return sink.AddBytes(text);
}

}  // namespace orlekin::db::postgres
