// A statement of the native PostgreSQL driver: parameters sent as text with their types, blobs
// as binary; results in text form. A result of one statement streams in single-row mode, so
// that its rows are converted while the server still sends the later ones; should another
// statement need the connection first, the rest of the rows are read ahead. A text of several
// statements runs whole (PQexec), its last result read.
#pragma once

#include <deque>
#include <exception>
#include <string>
#include <vector>

#include "platform/db/postgres/PostgresConnection.h"
#include "platform/db/postgres/PostgresTypes.h"

namespace orlekin::db::postgres {

// Parameter values as libpq takes them; they stay where they are until the call returns.
class ParamValues {
 public:
  // types: the parameters' field types (a Blob's text is sent as binary bytea).
  ParamValues(const std::vector<FieldValue>& values, const std::vector<FieldType>& types);
  int Count() const { return static_cast<int>(pointers_.size()); }
  const uint32_t* Types() const { return types_.data(); }
  const char* const* Values() const { return pointers_.data(); }
  const int* Lengths() const { return lengths_.data(); }
  const int* Formats() const { return formats_.data(); }

 private:
  std::vector<std::string> text_;
  std::vector<uint32_t> types_;
  std::vector<const char*> pointers_;
  std::vector<int> lengths_, formats_;
};

class PostgresStatement : public DriverStatement {
 public:
  PostgresStatement(PostgresConnection& c, const std::string& text, int timeout);
  ~PostgresStatement() override;

  void Prepare(std::vector<TParameter>& params) override;
  void Execute(std::vector<TParameter>& params, bool withRows) override;
  const std::vector<FieldDef>& Fields() const override { return fields_; }
  bool Eof() const override { return row_ >= rows_; }
  void Next() override;
  FieldValue Value(size_t field) const override;
  void WriteRows(PacketWriter& writer) override;
  void CloseResult() override;

  // The rows still to come, read from the connection now (PostgresConnection::Idle).
  void ReadAhead();

 private:
  void Send(const ParamValues& v);
  // The next row's result of the stream, or none at its end; a failure throws.
  Result NextRow();
  void UseResult(Result r);  // its rows become the current ones
  void Describe(const PGresult* r, std::vector<TParameter>& params);

  PostgresConnection& c_;
  std::string text_;  // with $1, $2, ...
  int markers_;
  bool several_;
  int timeout_;
  std::string prepared_;  // the prepared statement's name, when prepared
  Result result_;         // the rows at hand: the whole result, or one row of the stream
  bool streaming_ = false;          // more rows to come from the connection
  std::deque<Result> ahead_;        // rows read ahead of the current one
  std::exception_ptr failureAhead_;  // how the stream ended while reading ahead
  std::vector<PgColumn> columns_;
  std::vector<FieldDef> fields_;
  int rows_ = 0, row_ = 0;
};

}  // namespace orlekin::db::postgres
