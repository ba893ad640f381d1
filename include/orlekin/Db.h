// Database access: a connection, a query on it and a provider that turns the query's open result
// into a DataPacket. Three drivers sit underneath: SQLite (libsqlite3, the embedded default),
// PostgreSQL (libpq, on Linux) and ODBC (unixODBC, every other server database); the connection
// string chooses (docs/Database.md).
//
// Text: connection strings, statement texts, BaseDirectory and file names of the library are
// 8-bit text in the ANSI code page (ToAnsi/FromAnsi); the layer converts them for the driver.
// Field names and text values (in results and in parameters) are UTF-8, as in a DataPacket.
// Errors: every failure is a std::runtime_error (DbError) whose message is the driver's
// diagnostic (SQLSTATE and message for ODBC, the SQLite message), in UTF-8, with the password and
// the connection string removed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "orlekin/DataSet.h"
#include "orlekin/Export.h"

namespace orlekin::db {

// The layer's own state behind TConnection and TQuery, defined in the tree.
struct LayerState;

class ORLRT_API DbError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ORLRT_API TConnection {
 public:
  explicit TConnection(std::string name);
  ~TConnection();
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;

  const std::string& Name() const;

  // The connection string, e.g. "Provider=SQLite;Data Source=data.db" (labels and order as in
  // docs/Database.md). Setting it while connected throws.
  const std::string& ConnectionString() const;
  void SetConnectionString(std::string text);

  // Runs before every opening; when it throws, the opening fails with that error and the
  // connection stays closed.
  std::function<void(TConnection&)> BeforeConnect;

  int ConnectionTimeout = 15;  // seconds to log in; for SQLite, how long a locked file is awaited
  int CommandTimeout = 30;     // seconds per statement, 0 = no limit (queries have their own)
  // Off: the connection closes by itself when no query on it is active any more (a query closes,
  // or a statement without rows finishes, or a transaction ends with no query active) and it is
  // not inside a transaction; the next statement reopens it (BeforeConnect runs again).
  bool KeepConnection = true;
  bool LoginPrompt = true;    // there is no prompt: Open() requires false
  std::string BaseDirectory;  // with trailing '/': where a relative SQLite file is taken from

  // No-op when connected. Throws the lost transaction's message while there is one (below).
  void Open();
  // Closes its queries first; no-op when closed. An open transaction rolls back and is lost.
  void Close();
  bool Connected() const;

  // Transactions. A transaction that ends without its caller (the connection to the server is
  // lost, or the connection is closed) is lost: it stays the caller's transaction, but opening
  // the connection, and so every statement, fails with a message saying so until the caller ends
  // it; CommitTrans then fails with that message and RollbackTrans ends it quietly. Nothing sent
  // inside a transaction is ever committed outside it.
  void BeginTrans();  // opens the connection when closed; throws when already in a transaction
  // A commit that fails ends the transaction too, with nothing of it committed: what the server
  // still holds of it is rolled back (and the connection dropped when even that fails).
  void CommitTrans();
  // A rollback that fails ends the transaction by dropping the connection.
  void RollbackTrans();
  bool InTransaction() const;  // a lost transaction included
  bool TransactionLost() const;

 private:
  friend LayerState;
  struct State;
  std::unique_ptr<State> state_;
};

enum class ParamDirection { Input, Output, InputOutput };

// A statement parameter, made for each ":name" marker of the text in text order (numbered from
// 0). A marker followed by the word OUTPUT or OUT (any case, after blanks) starts as InputOutput,
// all others as Input. Value is NULL unless set; after a statement has run, an Output or
// InputOutput parameter holds what the database returned (text as UTF-8).
struct TParameter {
  std::string Name;  // without the colon
  ParamDirection Direction = ParamDirection::Input;
  FieldType DataType = FieldType::String;
  int32_t Size = 0;  // buffer size of an output value in characters/bytes; 0 = 255
  bool Nullable = true;
  FieldValue Value;
};

// A query on a connection. Parameter markers: ":name" outside quoted literals ('...' and "..."
// with doubled quotes inside) and comments (-- to the end of the line, /* ... */) is a marker; a
// name is a letter, digit or '_' run starting with a letter or '_'; "::" is no marker (and the
// name after it is none either), so "x::text" stays as written.
class ORLRT_API TQuery {
 public:
  explicit TQuery(TConnection& connection);
  ~TQuery();
  TQuery(const TQuery&) = delete;
  TQuery& operator=(const TQuery&) = delete;

  TConnection& Connection();

  // The statement as lines; SQLText() joins them with "\n" (no trailing break). Changing the
  // text closes the query and makes the parameters anew.
  void ClearSQL();
  void AddSQL(std::string line);
  void SetSQL(std::string text);
  std::string SQLText() const;

  int CommandTimeout = 30;  // seconds, 0 = no limit

  // True prepares the statement at once (opening the connection when closed) and fills the
  // parameters' DataType/Size/Nullable from the driver's description where it gives one.
  void SetPrepared(bool prepared);
  bool Prepared() const;

  size_t ParamCount() const;
  TParameter& Param(size_t index);  // out of range throws

  void Open();     // runs the statement with rows; the cursor is on the first row (or Eof)
  void ExecSQL();  // runs the statement without rows
  void Close();    // no-op when not active
  bool Active() const;

  // The open result.
  const std::vector<FieldDef>& Fields() const;
  bool Eof() const;
  void Next();
  FieldValue Value(size_t field) const;  // of the current row; at Eof throws
  int FieldIndex(std::string_view name) const;  // ASCII case-insensitive; -1 when absent

  // Editing, for statements of the form "select <columns> from <table> where <condition>" (the
  // first "from" and the "where" after it outside quotes, comments and parentheses split it):
  // Edit() edits the current row (the first row of the result right after Open), or starts an
  // insert when the result has no current row. SetFieldFromFile loads a whole file (checked now:
  // a missing, unreadable or non-regular file throws naming it; read in pieces at Post) into a
  // field of the result (its name in the code page, like the statement). Post writes: an edited
  // row is updated through the driver's row identity (exactly that row, even when the condition
  // matches several or a partitioned table holds it), an insert adds a row holding the set
  // fields. Other statement forms, and a view's rows, throw on Edit.
  void Edit();
  void SetFieldFromFile(std::string_view fieldName, const std::string& osPath);
  void Post();
  void Cancel();

 private:
  friend LayerState;
  struct State;
  std::unique_ptr<State> state_;
};

// Turns the open result of a query into a DataPacket: every row from the current one to the end
// (right after Open: every row), fetched in blocks and written straight into the packet.
class ORLRT_API TProvider {
 public:
  explicit TProvider(TQuery& query) : query_(query) {}
  std::vector<uint8_t> Data();
  void Data(VARIANT* out);  // as VT_ARRAY | VT_UI1 (out cleared first)

 private:
  TQuery& query_;
};

}  // namespace orlekin::db
