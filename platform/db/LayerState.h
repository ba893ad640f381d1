// What TConnection and TQuery hold behind Db.h: the driver connection and statement, the
// bookkeeping between a connection and its queries, and the secrets scrubbed from messages.
// Only the layer's own files (TConnection.cpp, TQuery.cpp, TProvider.cpp) include it.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "orlekin/Db.h"
#include "platform/db/Driver.h"

namespace orlekin::db {

// The one way into the states; TConnection and TQuery grant it access.
struct LayerState {
  using Connection = TConnection::State;
  using Query = TQuery::State;
  static Connection& Of(TConnection& connection) { return *connection.state_; }
  static Query& Of(TQuery& query) { return *query.state_; }
};

struct TConnection::State {
  State(TConnection& owner, std::string name) : owner(owner), name(std::move(name)) {}

  // The driver connection, opened on demand.
  DriverConnection& Driver();
  void Attach(TQuery* query);
  void Detach(TQuery* query);
  void QueryFinished();  // a query closed or a statement without rows ended
  // A driver failure: its message to report, scrubbed. One that lost the server drops the
  // connection, so that the next use reopens; inside a transaction, one that lost the server or
  // that the database answered by rolling the transaction back makes the transaction lost.
  std::string Failed(const DbError& failure);
  // The message without the password or the connection string (see db::Scrub).
  std::string Scrub(const std::string& message) const;

  void CloseIfUnused();
  void DropDriver();
  void DiscardServerTransaction();
  std::string LostMessage(const char* consequence) const;

  TConnection& owner;
  std::string name;
  std::string connectionString;
  std::unique_ptr<DriverConnection> driver;
  std::vector<TQuery*> queries;
  std::vector<std::string> secrets;
  std::vector<std::string> passwords;
  bool inTransaction = false;
  std::string lostReason;  // why the transaction was lost; empty while it is not
};

struct TQuery::State {
  State(TQuery& owner, TConnection& connection)
      : owner(owner), link(LayerState::Of(connection)) {}

  // The provider writes the open result (current row to the end).
  void WriteRows(PacketWriter& writer);
  void ConnectionClosing();  // the connection is closing: drop the result

  void ParseParams();
  DriverStatement& PrepareStatement();
  void CheckActive() const;

  // Texts in UTF-8, as the driver takes them.
  struct PendingEdit {
    bool inserting = false;
    std::string table, condition;
    std::vector<DriverConnection::Identity> identity;
    std::vector<FieldValue> identityValues;
    std::vector<std::pair<std::string, std::string>> files;  // field name, file path
  };

  TQuery& owner;
  LayerState::Connection& link;  // the state of the query's connection
  std::vector<std::string> lines;
  std::vector<TParameter> params;
  std::string driverText;  // UTF-8, the markers replaced by the driver's placeholders
  std::unique_ptr<DriverStatement> statement;
  std::unique_ptr<PendingEdit> edit;
  bool prepared = false;
  bool active = false;
};

}  // namespace orlekin::db
