// The one interface between the database layer (TConnection, TQuery, TProvider) and a driver.
// A driver opens a connection from parsed connection facts, makes statements on it and reports
// failures as DbError (LostConnection when the server is gone, TransactionRolledBack when the
// database ended the transaction).
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orlekin/Db.h"
#include "platform/db/ConnectionString.h"
#include "platform/sys/SideModule.h"

namespace orlekin::db {

// The failures that drivers throw (exported, so that those of a driver module are the same types).

// The server went away: the connection is unusable and must be opened again.
class ORLRT_API LostConnection : public DbError {
 public:
  using DbError::DbError;
};

// The database rolled the open transaction back by itself (a deadlock, a conflict resolved by a
// rollback, an interrupted write on SQLite); the connection itself is still usable.
class ORLRT_API TransactionRolledBack : public DbError {
 public:
  using DbError::DbError;
};

struct Dialect;

// Throws DbError (SQLSTATE 22021, as a server refuses text it cannot hold) when parameter
// `index` (0-based) is a text that the dialect's text cannot hold; nullptr: a dialect the layer
// has no rules for, whose text is taken as it is.
ORLRT_API void CheckTextParameter(const Dialect* dialect, size_t index, std::string_view text);

// Text that a driver hands over in a code page (its session's character set) as UTF-8, as the
// platform converts it: a byte that does not convert becomes '?'; NULs stay. Throws DbError for
// a code page the system cannot convert.
ORLRT_API std::string Utf8FromCodePage(std::string_view bytes, unsigned codePage);

struct OpenOptions {
  int connectionTimeout = 15;
  int commandTimeout = 30;
  std::string connectionName;
};

// A value written by TQuery::Post: a plain value, or (filePath non-empty) a file's bytes, which
// the driver reads in pieces.
struct PostValue {
  FieldValue value;
  std::string filePath;
};

// Where a driver's column conversion puts a value: a PacketWriter (a whole result) or a
// FieldValueSink (one value).
template <class S>
concept ValueSink = requires(S& sink, int64_t i, double d, std::string_view bytes) {
  sink.AddNull();
  sink.AddInteger(i);
  sink.AddDouble(d);
  sink.AddBytes(bytes);
};

// A FieldValue out of a driver's column conversion.
struct FieldValueSink {
  FieldValue value;
  bool boolean = false;  // the field is a Boolean: integers arrive as 0/1
  void AddNull() { value = std::monostate{}; }
  void AddInteger(int64_t v) {
    if (boolean)
      value = v != 0;
    else
      value = v;
  }
  void AddDouble(double v) { value = v; }
  void AddBytes(std::string_view b) { value = std::string(b); }
};
// A row's values gathered for PacketWriter::AddRow, in field order. Bytes are referred to, not
// copied, except for the fields marked to keep their own copy (those whose conversion writes the
// text in a buffer of its own).
class RowValueSink {
 public:
  explicit RowValueSink(const std::vector<bool>& copied)
      : values_(copied.size()), copies_(copied.size()), copied_(copied.begin(), copied.end()) {}

  void AddNull() { next_++->kind = PacketWriter::RowValue::kNull; }
  void AddInteger(int64_t v) {
    next_->kind = PacketWriter::RowValue::kInteger;
    next_++->integer = v;
  }
  void AddDouble(double v) {
    next_->kind = PacketWriter::RowValue::kDouble;
    next_++->real = v;
  }
  void AddBytes(std::string_view b) {
    const size_t i = static_cast<size_t>(next_ - values_.data());
    if (copied_[i]) b = copies_[i].assign(b);
    next_->kind = PacketWriter::RowValue::kBytes;
    next_->size = b.size();
    next_++->bytes = b.data();
  }

  // The row gathered since the last one, added to the writer.
  void AddRowTo(PacketWriter& w) {
    next_ = values_.data();
    w.AddRow(values_);
  }

 private:
  std::vector<PacketWriter::RowValue> values_;
  std::vector<std::string> copies_;
  std::vector<uint8_t> copied_;
  PacketWriter::RowValue* next_ = values_.data();
};
static_assert(ValueSink<FieldValueSink> && ValueSink<PacketWriter> && ValueSink<RowValueSink>);

class DriverStatement {
 public:
  virtual ~DriverStatement() = default;
  // Compiles the statement and fills the parameters' types where the driver describes them.
  virtual void Prepare(std::vector<TParameter>& params) = 0;
  // Runs it; output values are written back into params. With rows, the statement is then on
  // the first row (or at its end).
  virtual void Execute(std::vector<TParameter>& params, bool withRows) = 0;
  virtual const std::vector<FieldDef>& Fields() const = 0;
  virtual bool Eof() const = 0;
  virtual void Next() = 0;
  virtual FieldValue Value(size_t field) const = 0;
  // The current row and every one after it, into the writer; the statement is then at its end.
  virtual void WriteRows(PacketWriter& writer) = 0;
  // Releases the open result; the statement can run again.
  virtual void CloseResult() = 0;
};

class DriverConnection {
 public:
  virtual ~DriverConnection() = default;
  // original: the text as the caller wrote it (ANSI code page); text: the same in UTF-8 with
  // every parameter marker replaced by '?'.
  virtual std::unique_ptr<DriverStatement> NewStatement(const std::string& original,
                                                        const std::string& text,
                                                        int commandTimeout) = 0;
  virtual void Begin() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;

  // How a row of `table` is named for an update: expressions to select, and for each the
  // condition that finds it again with one '?' for the selected value.
  struct Identity {
    std::string select;
    std::string condition;
  };
  virtual std::vector<Identity> RowIdentity(const std::string& table) = 0;
  // Runs an insert or update (UTF-8) whose '?' take `values` in order (files streamed). Returns
  // the rows it matched, or -1 where the driver does not tell them (only the rows it changed).
  virtual int64_t ExecuteEdit(const std::string& text, const std::vector<PostValue>& values,
                              int commandTimeout) = 0;
};

// A driver: a folder beside this file whose sources define its row, listed in Drivers.cpp.
struct DriverRow {
  std::string_view name;
  // Whether a connection string with this provider (ProviderKey: lower case, no version) and
  // these pieces is the driver's.
  bool (*accepts)(std::string_view providerKey, const ConnectionFacts& facts);
  // What the driver opens, from the connection facts (for instance the database file or the
  // ODBC connection string); throws DbError when the facts do not name it.
  std::string (*target)(const ConnectionFacts& facts, const std::string& baseDirectory,
                        const std::function<std::vector<std::string>()>& installedOdbcDrivers);
  // The target holds the credentials: it is masked in every message.
  bool targetHoldsCredentials;
  // Opens the target; nullptr when the driver is not there (the recording one outside tests).
  std::unique_ptr<DriverConnection> (*open)(const std::string& target, const OpenOptions& options);
};

// The rows in the order they are asked; the first that accepts a provider takes it.
std::span<const DriverRow* const> Drivers();

// A driver that is a module of its own, so that the runtime loads the database's client library
// only when a connection uses the driver: platform/db/CMakeLists.txt builds the driver's folder,
// but for its row (<Name>Row.cpp, which stays in the runtime and needs no client library), with
// orlekin_driver_module(<name> LIBS <client library>). The module defines its entry once:
//   ORLEKIN_DRIVER_MODULE(name) { static const DriverModule m{&Open, ...}; return &m; }
// and the row reaches it through LoadDriverModule("name").
struct DriverModule {
  std::unique_ptr<DriverConnection> (*open)(const std::string& target, const OpenOptions& options);
  // The installed ODBC drivers, and the driver of a data source (UTF-8 names; "" for none):
  // the ODBC module's; null in the others.
  std::vector<std::string> (*installedOdbcDrivers)() = nullptr;
  std::string (*dataSourceDriver)(const std::string& dataSource) = nullptr;
};

#define ORLEKIN_DRIVER_MODULE(name) \
  ORLRT_SIDE_MODULE_ENTRY const orlekin::db::DriverModule* OrlekinDriverModule_##name()

// The entry of the driver module `name`, loaded on first use and kept; throws DbError naming the
// module and why when it does not load (not installed, or its client library missing).
const DriverModule& LoadDriverModule(std::string_view name);

}  // namespace orlekin::db
