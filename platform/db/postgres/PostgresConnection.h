// A connection of the native PostgreSQL driver (libpq): sessions open with the settings the
// value conversions rely on, failures become the layer's errors with their SQLSTATE.
#pragma once

#include <libpq-fe.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/db/Driver.h"

namespace orlekin::db::postgres {

struct ResultDeleter {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

class PostgresStatement;

class PostgresConnection : public DriverConnection {
 public:
  PostgresConnection(const std::string& packedKeywords, const OpenOptions& options);
  ~PostgresConnection() override;

  PGconn* Conn() const { return conn_; }
  // The connection, ready for a new command: a statement still streaming its rows reads the
  // rest of them ahead first.
  PGconn* Idle();
  // The statement whose rows are streaming (nullptr: none).
  void StreamOpen(PostgresStatement* statement) { streaming_ = statement; }

  // The result of a call that ran a statement, or the failure it reports: LostConnection when
  // the server is gone, TransactionRolledBack for SQLSTATE class 40.
  Result Check(PGresult* result);
  Result Run(const char* sql) { return Check(PQexec(Idle(), sql)); }
  // Around each of the caller's statements inside a transaction, a savepoint that a failure of
  // the statement rolls back to, so that the transaction goes on without it (as the ODBC
  // driver's statement-level rollback does); the connection must be idle.
  void StatementStarts();
  void StatementEnded();
  // The statement timeout for the next statement (0: the server's own).
  void UseTimeout(int seconds);
  // A name for a prepared statement, unique on this connection.
  std::string NextStatementName() { return "orlekin_" + std::to_string(++statements_); }

  std::unique_ptr<DriverStatement> NewStatement(const std::string& original,
                                                const std::string& text,
                                                int commandTimeout) override;
  void Begin() override { Run("BEGIN"); }
  void Commit() override;
  void Rollback() override;
  std::vector<Identity> RowIdentity(const std::string& table) override;
  int64_t ExecuteEdit(const std::string& text, const std::vector<PostValue>& values,
                      int commandTimeout) override;

 private:
  [[noreturn]] void Fail(const PGresult* result);

  PGconn* conn_ = nullptr;
  int timeoutSeconds_ = 0;  // the statement_timeout set; -1 when a rollback may have undone it
  unsigned statements_ = 0;
  PostgresStatement* streaming_ = nullptr;
  bool savepoint_ = false;  // the statement savepoint is set
};

}  // namespace orlekin::db::postgres
