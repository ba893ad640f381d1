#include "platform/db/odbc/OdbcStatement.h"

#include <charconv>
#include <cstring>

#include "platform/db/DateText.h"
#include "platform/db/odbc/OdbcConnection.h"
#include "platform/db/odbc/OdbcParams.h"
#include "platform/db/odbc/OdbcText.h"
#include "platform/db/odbc/OdbcTypes.h"

namespace orlekin::db::odbc {

OdbcStatement::OdbcStatement(OdbcConnection& c, std::string text, int timeout)
    : c_(c), st_(SQL_HANDLE_STMT, c.Dbc()), text_(Utf16(text)) {
  if (timeout > 0)
    SQLSetStmtAttrW(st_.h, SQL_ATTR_QUERY_TIMEOUT,
                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeout)), 0);
}

void OdbcStatement::Fail(const char* what) const {
  ThrowDiagnostics(SQL_HANDLE_STMT, st_.h, c_.Dbc(), what);
}

void OdbcStatement::Prepare(std::vector<TParameter>& params) {
  Check(SQLPrepareW(st_.h, W(text_), SQLINTEGER(text_.size())), "preparing the statement");
  prepared_ = true;
  SQLSMALLINT count = 0;
  Check(SQLNumParams(st_.h, &count), "counting the parameters");
  for (SQLSMALLINT i = 0; i < count && size_t(i) < params.size(); ++i) {
    SQLSMALLINT type, digits, nullable;
    SQLULEN size;
    // Not every driver describes parameters; those that do not keep the defaults.
    if (!SQL_SUCCEEDED(
            SQLDescribeParam(st_.h, SQLUSMALLINT(i + 1), &type, &size, &digits, &nullable)))
      continue;
    FieldDef f = FieldFromSql("", type, size, digits, "", false);
    params[i].DataType = f.Type;
    params[i].Size = f.Size ? f.Size : f.Precision;
    params[i].Nullable = nullable != SQL_NO_NULLS;
  }
}

void OdbcStatement::Execute(std::vector<TParameter>& params, bool withRows) {
  CloseResult();
  SQLFreeStmt(st_.h, SQL_RESET_PARAMS);
  auto check = [&](SQLRETURN rc) { Check(rc, "binding a parameter"); };
  ParamBuffers buffers(params.size(), c_.ServerDialect());
  for (size_t i = 0; i < params.size(); ++i)
    buffers.Bind(st_.h, i, params[i].Value, params[i].DataType, params[i].Direction, params[i].Size,
                 check);
  const SQLRETURN rc =
      prepared_ ? SQLExecute(st_.h) : SQLExecDirectW(st_.h, W(text_), SQLINTEGER(text_.size()));
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) Fail("running the statement");
  SQLSMALLINT columns = 0;
  if (rc != SQL_NO_DATA) Check(SQLNumResultCols(st_.h, &columns), "describing the result");
  fields_.clear();
  columns_.clear();
  atEnd_ = true;
  if (!withRows || columns == 0) {
    // A text of several statements reports a later statement's failure only when its result is
    // reached, and output values may follow the last result: every result is taken first.
    if (rc != SQL_NO_DATA) {
      for (SQLRETURN more = SQLMoreResults(st_.h); more != SQL_NO_DATA;
           more = SQLMoreResults(st_.h))
        if (!SQL_SUCCEEDED(more)) Fail("running the statement");
    }
    for (size_t i = 0; i < params.size(); ++i)
      if (params[i].Direction != ParamDirection::Input) params[i].Value = buffers.Output(i);
    cursorOpen_ = columns > 0;
    CloseResult();
    return;
  }
  for (size_t i = 0; i < params.size(); ++i)
    if (params[i].Direction != ParamDirection::Input) params[i].Value = buffers.Output(i);
  cursorOpen_ = true;
  Describe();
  FetchBlock();
}

void OdbcStatement::Describe() {
  SQLSMALLINT count = 0;
  Check(SQLNumResultCols(st_.h, &count), "describing the result");
  firstLong_ = SIZE_MAX;
  const bool convertText = c_.TextCodePage() && c_.TextCodePage() != OdbcConnection::kUtf8CodePage;
  for (SQLSMALLINT i = 1; i <= count; ++i) {
    SQLWCHAR name[256] = {};
    SQLSMALLINT nameLength, type, digits, nullable;
    SQLULEN size;
    Check(SQLDescribeColW(st_.h, SQLUSMALLINT(i), name, SQLSMALLINT(std::size(name)), &nameLength,
                          &type, &size, &digits, &nullable),
          "describing the result");
    SQLWCHAR typeName[64] = {};
    SQLSMALLINT typeNameLength = 0;
    SQLColAttributeW(st_.h, SQLUSMALLINT(i), SQL_DESC_TYPE_NAME, typeName, sizeof typeName,
                     &typeNameLength, nullptr);
    std::string lowerType = NameInBuffer(typeName, typeNameLength);
    for (char& ch : lowerType) ch = char(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    // Drivers call every column that is no number unsigned: asked of integers only.
    SQLLEN isUnsigned = SQL_FALSE;
    if (type == SQL_SMALLINT || type == SQL_INTEGER || type == SQL_BIGINT)
      SQLColAttributeW(st_.h, SQLUSMALLINT(i), SQL_DESC_UNSIGNED, nullptr, 0, nullptr, &isUnsigned);
    fields_.push_back(FieldFromSql(NameInBuffer(name, nameLength), type, size, digits, lowerType,
                                   isUnsigned == SQL_TRUE));
    const FieldDef& f = fields_.back();
    Column c;
    switch (f.Type) {
      case FieldType::Int16:
        c.cType = SQL_C_SSHORT;
        c.width = 2;
        break;
      case FieldType::Int32:
        c.cType = SQL_C_SLONG;
        c.width = 4;
        break;
      case FieldType::Int64:
        c.cType = SQL_C_SBIGINT;
        c.width = 8;
        break;
      case FieldType::Double:
        c.cType = SQL_C_DOUBLE;
        c.width = 8;
        break;
      case FieldType::Boolean:
        c.cType = SQL_C_BIT;
        c.width = 1;
        break;
      // As text, parsed here: drivers turn what their structures cannot hold (zero dates, years
      // past 9999 or before 1, times past 24 hours) into other dates or errors. (The PostgreSQL
      // driver converts its text too: PostgresDriverLostIt.)
      case FieldType::Date:
      case FieldType::DateTime:
      case FieldType::Time:
        c.cType = SQL_C_CHAR;
        c.width = kDateTextWidth;
        break;
      case FieldType::Decimal:
        c.cType = SQL_C_CHAR;
        c.width = f.Precision > 0 && f.Precision <= 100 ? f.Precision + 4 : 0;
        c.bound = c.width > 0;
        break;
      case FieldType::Blob:
        c.cType = SQL_C_BINARY;
        c.bound = false;
        break;
      case FieldType::Memo:
        c.cType = c_.TextCodePage() ? SQL_C_CHAR : SQL_C_WCHAR;
        c.convert = convertText;
        c.bound = false;
        break;
      default:
        if (c_.TextCodePage()) {
          // Room for every character in four bytes, and the terminator.
          c.cType = SQL_C_CHAR;
          c.convert = convertText;
          c.width = 4 * SQLLEN(f.Size) + 1;
        } else {
          c.cType = SQL_C_WCHAR;
          // Room for every character as a surrogate pair, and the terminator.
          c.width = (2 * SQLLEN(f.Size) + 1) * 2;
        }
        c.bound = f.Size > 0 && SQLULEN(f.Size) <= kLongestBoundText;
        break;
    }
    if (c_.NumbersAsText() && (lowerType == "int2" || lowerType == "int4" || lowerType == "int8" ||
                               lowerType == "float4" || lowerType == "float8")) {
      // The driver's own conversion of these numbers costs more than reading their plain text
      // (other types keep it: money's text has a currency format, oid's range is unsigned).
      c.cType = SQL_C_CHAR;
      c.width = 40;
    }
    if (!c.bound && firstLong_ == SIZE_MAX) firstLong_ = columns_.size();
    columns_.push_back(std::move(c));
  }
  // With a long column, rows come one at a time: the long ones (and all after them, as drivers
  // require) are read with SQLGetData.
  const SQLULEN rows = firstLong_ == SIZE_MAX ? kRowArray : 1;
  Check(SQLSetStmtAttrW(st_.h, SQL_ATTR_ROW_BIND_TYPE,
                        reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0),
        "binding the result");
  Check(SQLSetStmtAttrW(st_.h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0),
        "binding the result");
  Check(SQLSetStmtAttrW(st_.h, SQL_ATTR_ROWS_FETCHED_PTR, &fetched_, 0), "binding the result");
  for (size_t i = 0; i < columns_.size(); ++i) {
    Column& c = columns_[i];
    if (!c.bound) continue;
    c.data.resize(size_t(c.width) * rows);
    c.indicator.resize(rows);
    c.getData = i > firstLong_;
    if (!c.getData)
      Check(SQLBindCol(st_.h, SQLUSMALLINT(i + 1), c.cType, c.data.data(), c.width,
                       c.indicator.data()),
            "binding the result");
  }
  longValues_.assign(columns_.size(), std::string());
  longNull_.assign(columns_.size(), true);
}

void OdbcStatement::FetchBlock() {
  fetched_ = 0;
  row_ = 0;
  const SQLRETURN rc = SQLFetchScroll(st_.h, SQL_FETCH_NEXT, 0);
  if (rc == SQL_NO_DATA || (SQL_SUCCEEDED(rc) && fetched_ == 0)) {
    atEnd_ = true;
    return;
  }
  if (!SQL_SUCCEEDED(rc)) Fail("fetching rows");
  atEnd_ = false;
  if (firstLong_ == SIZE_MAX) return;
  for (size_t i = firstLong_; i < columns_.size(); ++i) {
    Column& c = columns_[i];
    if (!c.getData) {
      ReadLong(i);
      continue;
    }
    SQLRETURN got =
        SQLGetData(st_.h, SQLUSMALLINT(i + 1), c.cType, c.data.data(), c.width, c.indicator.data());
    if (!SQL_SUCCEEDED(got)) Fail("reading a value");
  }
}

void OdbcStatement::ReadLong(size_t field) {
  const SQLSMALLINT cType = columns_[field].cType;
  // Text pieces end in a terminator (one byte for SQL_C_CHAR, two for SQL_C_WCHAR).
  const SQLLEN room = kLongPiece - (cType == SQL_C_BINARY ? 0 : cType == SQL_C_CHAR ? 1 : 2);
  std::string& out = longValues_[field];
  out.clear();
  std::u16string wide;
  std::vector<unsigned char> piece(kLongPiece);
  longNull_[field] = false;
  // An 8-bit text piece taken whole while more was to come: where it starts in `out`, and the
  // bytes that were left before it.
  size_t fullAt = 0;
  SQLLEN leftBefore = SQL_NO_TOTAL;
  for (;;) {
    SQLLEN ind = 0;
    const SQLRETURN rc =
        SQLGetData(st_.h, SQLUSMALLINT(field + 1), cType, piece.data(), kLongPiece, &ind);
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) Fail("reading a long value");
    if (ind == SQL_NULL_DATA) {
      longNull_[field] = true;
      return;
    }
    // A piece is full while more is to come. A driver may stop a text piece short of a
    // character that does not fit whole: the piece held what the bytes left went down by, or,
    // where the driver does not count them, the text up to its terminator. A text's own NULs
    // stay.
    if (leftBefore != SQL_NO_TOTAL && ind != SQL_NO_TOTAL && ind <= leftBefore &&
        leftBefore - ind <= room)
      out.resize(fullAt + size_t(leftBefore - ind));
    leftBefore = SQL_NO_TOTAL;
    SQLLEN got = (ind == SQL_NO_TOTAL || ind > room) ? room : ind;
    if (cType == SQL_C_CHAR && ind == SQL_NO_TOTAL)
      got = SQLLEN(strnlen(reinterpret_cast<const char*>(piece.data()), size_t(got)));
    if (cType == SQL_C_CHAR && ind != SQL_NO_TOTAL && ind > room) {
      fullAt = out.size();
      leftBefore = ind;
    }
    if (cType == SQL_C_WCHAR)
      wide.append(reinterpret_cast<const char16_t*>(piece.data()), size_t(got) / 2);
    else
      out.append(reinterpret_cast<const char*>(piece.data()), size_t(got));
    if (rc == SQL_SUCCESS) break;
  }
  if (cType == SQL_C_WCHAR) AppendUtf8(out, wide.data(), wide.size());
  if (columns_[field].convert) out = Utf8FromCodePage(out, c_.TextCodePage());
}

template <ValueSink Sink>
void OdbcStatement::Emit(size_t field, Sink& sink) const {
  const Column& c = columns_[field];
  const FieldDef& f = fields_[field];
  if (!c.bound) {
    if (longNull_[field]) return sink.AddNull();
    return sink.AddBytes(longValues_[field]);
  }
  const SQLLEN ind = c.indicator[row_];
  if (ind == SQL_NULL_DATA) return sink.AddNull();
  const unsigned char* p = c.data.data() + size_t(c.width) * row_;
  // Values that come as text are read below.
  const bool text = c.cType == SQL_C_CHAR || c.cType == SQL_C_WCHAR;
  switch (text ? FieldType::String : f.Type) {
    case FieldType::Int16: {
      int16_t v;
      std::memcpy(&v, p, 2);
      return sink.AddInteger(v);
    }
    case FieldType::Int32: {
      int32_t v;
      std::memcpy(&v, p, 4);
      return sink.AddInteger(v);
    }
    case FieldType::Int64: {
      int64_t v;
      std::memcpy(&v, p, 8);
      return sink.AddInteger(v);
    }
    case FieldType::Double: {
      double v;
      std::memcpy(&v, p, 8);
      return sink.AddDouble(v);
    }
    case FieldType::Boolean:
      return sink.AddInteger(*p ? 1 : 0);
    default:
      break;
  }
  // The driver truncates what does not fit the buffer (less its terminator).
  if (ind == SQL_NO_TOTAL || ind > c.width - (c.cType == SQL_C_CHAR ? 1 : 2))
    throw DbError("a value of field " + f.Name + " is longer than the field's declared size");
  if (c.cType == SQL_C_CHAR) {
    std::string_view text(reinterpret_cast<const char*>(p), size_t(ind));
    switch (f.Type) {
      case FieldType::Int16:
      case FieldType::Int32:
      case FieldType::Int64: {
        int64_t v;
        auto r = std::from_chars(text.data(), text.data() + text.size(), v);
        if (r.ec != std::errc() || r.ptr != text.data() + text.size())
          throw DbError("field " + f.Name + " holds '" + std::string(text) +
                        "', which is no integer");
        return sink.AddInteger(v);
      }
      case FieldType::Double: {
        double v;
        auto r = std::from_chars(text.data(), text.data() + text.size(), v);
        if (r.ec != std::errc() || r.ptr != text.data() + text.size())
          throw DbError("field " + f.Name + " holds '" + std::string(text) +
                        "', which is no number");
        return sink.AddDouble(v);
      }
      default:
        break;
    }
    if (f.Type == FieldType::Date || f.Type == FieldType::Time || f.Type == FieldType::DateTime) {
      const bool postgres = c_.PostgresDriver(), date = f.Type != FieldType::Time;
      if (date && !postgres && IsZeroDate(text)) return sink.AddNull();
      int64_t v;
      if ((date && postgres && PostgresDriverLostIt(text)) || !ParseTemporal(f.Type, text, &v))
        throw DbError(
            "field " + f.Name + " (" + FieldTypeName(f.Type) + ") cannot hold the value '" +
            std::string(text) + "'" +
            (postgres ? " (the PostgreSQL driver's text for infinity or a year past 9999)" : ""));
      return sink.AddInteger(v);
    }
    if (!c.convert) return sink.AddBytes(text);
    scratch_ = Utf8FromCodePage(text, c_.TextCodePage());
    return sink.AddBytes(scratch_);
  }
  scratch_.clear();
  AppendUtf8(scratch_, reinterpret_cast<const char16_t*>(p), size_t(ind) / 2);
  return sink.AddBytes(scratch_);
}

void OdbcStatement::Next() {
  if (atEnd_) return;
  if (++row_ < fetched_) return;
  FetchBlock();
}

FieldValue OdbcStatement::Value(size_t field) const {
  FieldValueSink sink;
  sink.boolean = fields_[field].Type == FieldType::Boolean;
  Emit(field, sink);
  return sink.value;
}

void OdbcStatement::WriteRows(PacketWriter& w) {
  const size_t n = fields_.size();
  while (!atEnd_) {
    for (size_t i = 0; i < n; ++i) Emit(i, w);
    w.EndRow();
    Next();
  }
}

void OdbcStatement::CloseResult() {
  if (cursorOpen_) SQLFreeStmt(st_.h, SQL_CLOSE);
  SQLFreeStmt(st_.h, SQL_UNBIND);
  cursorOpen_ = false;
  atEnd_ = true;
}

}  // namespace orlekin::db::odbc
