// A statement of the ODBC driver: results fetched in row arrays with column-wise binding (text
// as UTF-16, or as UTF-8 from a driver known to hand it over so), long columns (memo, blob,
// unbounded text) read piecewise with SQLGetData.
#pragma once

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/db/Driver.h"
#include "platform/db/odbc/OdbcHandles.h"

namespace orlekin::db::odbc {

// How one result column is fetched: bound into the row array, or read piecewise.
struct Column {
  SQLSMALLINT cType = SQL_C_WCHAR;
  SQLLEN width = 0;      // bytes per row in the bound buffer
  bool bound = true;     // has a buffer (bound, or filled by SQLGetData)
  bool getData = false;  // buffer filled by SQLGetData after each fetch
  // 8-bit text in the connection's text code page other than UTF-8: converted as it is read.
  bool convert = false;
  std::vector<unsigned char> data;
  std::vector<SQLLEN> indicator;
};

class OdbcConnection;

class OdbcStatement : public DriverStatement {
 public:
  OdbcStatement(OdbcConnection& c, std::string text, int timeout);

  void Prepare(std::vector<TParameter>& params) override;
  void Execute(std::vector<TParameter>& params, bool withRows) override;
  const std::vector<FieldDef>& Fields() const override { return fields_; }
  bool Eof() const override { return atEnd_; }
  void Next() override;
  FieldValue Value(size_t field) const override;
  void WriteRows(PacketWriter& writer) override;
  void CloseResult() override;

 private:
  [[noreturn]] void Fail(const char* what) const;
  void Check(SQLRETURN rc, const char* what) const {
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) Fail(what);
  }
  void Describe();
  void FetchBlock();
  void ReadLong(size_t field);
  template <ValueSink Sink>
  void Emit(size_t field, Sink& sink) const;

  OdbcConnection& c_;
  Handle st_;
  std::u16string text_;
  bool prepared_ = false;
  bool cursorOpen_ = false;
  // Parameter buffers live until the next execution.
  std::vector<std::vector<unsigned char>> paramData_;
  std::vector<SQLLEN> paramIndicator_;
  std::vector<FieldDef> fields_;
  std::vector<Column> columns_;
  std::vector<std::string> longValues_;  // of the current row; empty string for NULL too
  std::vector<bool> longNull_;
  SQLULEN fetched_ = 0;
  SQLULEN row_ = 0;
  bool atEnd_ = true;
  size_t firstLong_ = SIZE_MAX;
  mutable std::string scratch_;
};

}  // namespace orlekin::db::odbc
