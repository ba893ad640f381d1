/*
 * Runs one statement over libpq in one of two ways: a single statement whose rows are wanted is
 * sent and streamed row by row, anything else runs to its end in one call. Execute makes the
 * choice, Describe takes columns and output parameters from the first result, and Next moves from
 * one PGresult to the following one for the readers. While rows stream, the connection is occupied
 * and holds a pointer to this statement, so the stream must end, or be read ahead, before another
 * command is sent.
 */
#include "platform/db/postgres/PostgresStatement.h"

#include <charconv>
#include <limits>
#include <utility>

#include "platform/db/Dialect.h"
#include "platform/db/postgres/PostgresMarkers.h"

namespace orlekin::db::postgres {
namespace {

// The types a value is sent as when the server does not know them yet: its own kind, text as
// "unknown" so that the server takes the type the statement needs.
enum : uint32_t { kUnknown = 0, kBoolOid = 16, kByteaOid = 17, kInt8Oid = 20, kFloat8Oid = 701 };

}  // namespace

ParamValues::ParamValues(const std::vector<FieldValue>& values,
                         const std::vector<FieldType>& types) {
  const size_t n = values.size();
  // Sized once, before any pointer is taken: pointers_ refers into these strings, and a
  // reallocation would move short ones that live inside the string object.
  text_.resize(n);
  types_.assign(n, kUnknown);
  pointers_.assign(n, nullptr);
  lengths_.assign(n, 0);
  formats_.assign(n, 0);
  for (size_t i = 0; i < n; ++i) {
    const FieldValue& v = values[i];
    std::string& t = text_[i];
    switch (v.index()) {
      // The null pointer left by assign is how libpq is told of a NULL; its type stays unknown.
      case 0: continue;  // NULL
      case 1:
        t = std::get<bool>(v) ? "t" : "f";
        types_[i] = kBoolOid;
        break;
      case 2:
        t = std::to_string(std::get<int64_t>(v));
        types_[i] = kInt8Oid;
        break;
      case 3: {
        char buf[32];
        // The shortest text that reads back as the same double, whatever the locale: 0.1 gives
        // "0.1". The longest such text has 24 characters, so 32 are enough.
        auto r = std::to_chars(buf, buf + sizeof buf, std::get<double>(v));
        t.assign(buf, r.ptr);
        types_[i] = kFloat8Oid;
        break;
      }
      default:
        t = std::get<std::string>(v);
        // Binary format carries the bytes with their length, so NULs and backslashes need no
        // escaping. For text values libpq ignores the length and reads up to the NUL.
        if (types[i] == FieldType::Blob) {
          types_[i] = kByteaOid;
          formats_[i] = 1;
        } else {
          // libpq would end the value at a NUL.
          static const Dialect* const kPostgres = DialectNamed(std::string_view("POSTGRESQL"));
          CheckTextParameter(kPostgres, i, t);
        }
    }
    // libpq takes lengths as int, so the size is checked before the cast below narrows it.
    if (t.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
      throw DbError("54000: parameter " + std::to_string(i + 1) + " is longer than 2 GiB");
    // An empty string still has a non-null pointer here and so arrives as an empty value, not as
    // NULL.
    pointers_[i] = t.data();
    lengths_[i] = static_cast<int>(t.size());
  }
}

PostgresStatement::PostgresStatement(PostgresConnection& c, const std::string& text, int timeout)
    : c_(c), timeout_(timeout) {
  NumberedStatement numbered = NumberMarkers(text);
  text_ = std::move(numbered.text);
  markers_ = numbered.markers;
  several_ = numbered.several;
}

PostgresStatement::~PostgresStatement() {
  // Ending the stream also clears the connection's pointer to this statement before the object
  // goes.
  CloseResult();
  // A failed transaction refuses every statement until it ends; the server drops the prepared
  // statement with the session then.
  if (prepared_.empty() || PQstatus(c_.Conn()) != CONNECTION_OK ||
      PQtransactionStatus(c_.Conn()) == PQTRANS_INERROR)
    return;
  // The result is dropped without Check, so that a refused DEALLOCATE does not throw out of the
  // destructor.
  PQclear(PQexec(c_.Idle(), ("DEALLOCATE " + prepared_).c_str()));
}

void PostgresStatement::Prepare(std::vector<TParameter>& params) {
  const std::string name = c_.NextStatementName();
  PGconn* conn = c_.Idle();
  c_.StatementStarts();
  c_.Check(PQprepare(conn, name.c_str(), text_.c_str(), 0, nullptr));
  c_.StatementEnded();
  // Set only once the server has accepted the statement, yet before the describe, so that the
  // destructor deallocates it even if the describe throws.
  prepared_ = name;
  Result described = c_.Check(PQdescribePrepared(c_.Conn(), name.c_str()));
  // The types found here steer later calls: a bytea parameter becomes a Blob, which ParamValues
  // sends in binary.
  const int n = PQnparams(described.get());
  for (int i = 0; i < n && size_t(i) < params.size(); ++i)
    params[i].DataType = ColumnOf("", PQparamtype(described.get(), i), -1).field.Type;
}

void PostgresStatement::Send(const ParamValues& v) {
  PGconn* conn = c_.Conn();
  const int sent =
      prepared_.empty()
          ? PQsendQueryParams(conn, text_.c_str(), v.Count(), v.Types(), v.Values(), v.Lengths(),
                              v.Formats(), 0)
          : PQsendQueryPrepared(conn, prepared_.c_str(), v.Count(), v.Values(), v.Lengths(),
                                v.Formats(), 0);
  // There is no result to look at when sending fails; Check reports the failure from the
  // connection.
  if (!sent) c_.Check(nullptr);
  // libpq accepts this mode only between the send and the first PQgetResult.
  PQsetSingleRowMode(conn);
  streaming_ = true;
  c_.StreamOpen(this);
}

// Each row arrives as its own one-row result, and a result without rows closes the stream: two
// rows make three calls with 1, 1 and 0 rows. A null result counts as a command that succeeded.
Result PostgresStatement::NextRow() {
  PGconn* conn = c_.Conn();
  Result r(PQgetResult(conn));
  const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_COMMAND_OK;
  if (status == PGRES_SINGLE_TUPLE) return r;
  // The end of the rows (a result without any, whose columns are described all the same), or a
  // failure: the stream ends with the last result.
  while (PGresult* rest = PQgetResult(conn)) PQclear(rest);
  // Cleared before Check can throw, so that the loops on streaming_ in ReadAhead and CloseResult
  // end after a failure.
  streaming_ = false;
  c_.StreamOpen(nullptr);
  if (r && status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && status != PGRES_EMPTY_QUERY)
    c_.Check(r.release());
  c_.StatementEnded();
  return r;
}

// Runs on behalf of another statement that needs the connection, so a failure is stored rather
// than thrown at that caller; Next raises it once the rows in ahead_ are used up. The closing
// result is not kept, as it has no rows.
void PostgresStatement::ReadAhead() {
  try {
    while (streaming_)
      if (Result r = NextRow(); r && PQntuples(r.get()) > 0) ahead_.push_back(std::move(r));
  } catch (const std::exception&) {
    failureAhead_ = std::current_exception();
  }
}

void PostgresStatement::UseResult(Result r) {
  result_ = std::move(r);
  rows_ = result_ ? PQntuples(result_.get()) : 0;
  row_ = 0;
}

void PostgresStatement::Describe(const PGresult* r, std::vector<TParameter>& params) {
  // Output arguments come back as the one row of a CALL, in order.
  int column = 0;
  for (TParameter& p : params) {
    // Only non-input parameters use up a column: for input, output, output and a row (7, 8), the
    // second parameter gets 7 and the third 8. Those beyond the last column become NULL.
    if (p.Direction == ParamDirection::Input) continue;
    if (!r || PQntuples(r) == 0 || column >= PQnfields(r)) {
      p.Value = std::monostate{};
      continue;
    }
    p.Value = PQgetisnull(r, 0, column)
                  ? FieldValue{}
                  : FieldValue{std::string(PQgetvalue(r, 0, column), size_t(PQgetlength(r, 0, column)))};
    ++column;
  }
  if (!r) return;
  const int n = PQnfields(r);
  for (int i = 0; i < n; ++i) {
    columns_.push_back(ColumnOf(PQfname(r, i), PQftype(r, i), PQfmod(r, i)));
    fields_.push_back(columns_.back().field);
  }
}

void PostgresStatement::Execute(std::vector<TParameter>& params, bool withRows) {
  // Must come first: Describe appends to columns_, and an old stream of this statement would
  // otherwise be read ahead by Idle.
  CloseResult();
  c_.UseTimeout(timeout_);
  std::vector<FieldValue> values;
  std::vector<FieldType> types;
  for (const TParameter& p : params) {
    values.push_back(p.Value);
    types.push_back(p.DataType);
  }
  const ParamValues v(values, types);
  PGconn* conn = c_.Idle();
  c_.StatementStarts();
  // The extended protocol behind Send takes one statement per call, so a text of several goes the
  // other way.
  if (withRows && !several_) {
    Send(v);
    Result first = NextRow();
    // A query that finds no rows still gets its columns, because its closing result is
    // PGRES_TUPLES_OK with the fields described.
    Describe(first && PQresultStatus(first.get()) != PGRES_COMMAND_OK ? first.get() : nullptr,
             params);
    return UseResult(std::move(first));
  }
  // Without parameters a text may hold several statements, which only the simple protocol runs.
  Result r;
  if (!prepared_.empty())
    r = c_.Check(PQexecPrepared(conn, prepared_.c_str(), v.Count(), v.Values(), v.Lengths(),
                                v.Formats(), 0));
  else if (markers_ == 0 && params.empty())
    r = c_.Check(PQexec(conn, text_.c_str()));
  else
    r = c_.Check(PQexecParams(conn, text_.c_str(), v.Count(), v.Types(), v.Values(), v.Lengths(),
                              v.Formats(), 0));
  c_.StatementEnded();
  const bool hasRows = PQresultStatus(r.get()) == PGRES_TUPLES_OK;
  if (!withRows || !hasRows) {
    // Describe is called for the output parameters; CloseResult then removes the columns it added.
    Describe(hasRows ? r.get() : nullptr, params);
    return CloseResult();
  }
  Describe(r.get(), params);
  UseResult(std::move(r));
}

// When the result at hand is used up, rows read ahead come first, then the stored failure, then
// the live stream, which keeps the server's order. A closing result has no rows, so Eof becomes
// true.
void PostgresStatement::Next() {
  if (row_ >= rows_) return;
  if (++row_ < rows_) return;
  if (!ahead_.empty()) {
    UseResult(std::move(ahead_.front()));
    ahead_.pop_front();
  } else if (failureAhead_) {
    // The current result is emptied before the throw, so Eof holds afterwards, and the exchange
    // makes the failure surface once.
    UseResult({});
    std::rethrow_exception(std::exchange(failureAhead_, nullptr));
  } else {
    UseResult(streaming_ ? NextRow() : Result());
  }
}

FieldValue PostgresStatement::Value(size_t field) const {
  FieldValueSink sink;
  sink.boolean = fields_[field].Type == FieldType::Boolean;
  const int f = static_cast<int>(field);
  const PGresult* r = result_.get();
  // PQgetvalue gives an empty string for a NULL, so only PQgetisnull tells the two apart.
  ReadText(columns_[field], PQgetisnull(r, row_, f) ? nullptr : PQgetvalue(r, row_, f),
           size_t(PQgetlength(r, row_, f)), sink);
  return sink.value;
}

void PostgresStatement::WriteRows(PacketWriter& w) {
  const int n = static_cast<int>(columns_.size());
  while (row_ < rows_) {
    // Fetched anew for each row, since Next may have replaced the result.
    const PGresult* r = result_.get();
    for (int f = 0; f < n; ++f)
      ReadText(columns_[size_t(f)], PQgetisnull(r, row_, f) ? nullptr : PQgetvalue(r, row_, f),
               size_t(PQgetlength(r, row_, f)), w);
    w.EndRow();
    Next();
  }
}

void PostgresStatement::CloseResult() {
  // The rest of the stream is read and dropped (the connection serves nothing else till then);
  // a failure among those rows concerns no caller any more, but its savepoint is rolled back to.
  try {
    while (streaming_) NextRow();
  } catch (const std::exception&) {
  }
  ahead_.clear();
  failureAhead_ = nullptr;
  result_.reset();
  columns_.clear();
  fields_.clear();
  rows_ = row_ = 0;
}

}  // namespace orlekin::db::postgres
