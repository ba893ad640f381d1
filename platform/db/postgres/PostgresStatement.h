// A statement of the native PostgreSQL driver: results in text form, read whole (PQexec or
// PQexecParams; measured against single-row mode in docs/Database.md), parameters sent as text
// with their types, blobs as binary.
#pragma once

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
  void Next() override {
    if (row_ < rows_) ++row_;
  }
  FieldValue Value(size_t field) const override;
  void WriteRows(PacketWriter& writer) override;
  void CloseResult() override;

 private:
  PostgresConnection& c_;
  std::string text_;  // with $1, $2, ...
  int markers_;
  int timeout_;
  std::string prepared_;  // the prepared statement's name, when prepared
  Result result_;
  std::vector<PgColumn> columns_;
  std::vector<FieldDef> fields_;
  int rows_ = 0, row_ = 0;
};

}  // namespace orlekin::db::postgres
