// The connection: builds its driver from the connection string at every opening, closes by
// itself when KeepConnection is off and nothing on it is active any more, and keeps a transaction
// that ended without its caller as lost until the caller ends it.
#include <algorithm>

#include "orlekin/Db.h"
#include "orlekin/TextApi.h"
#include "platform/db/Driver.h"
#include "platform/db/LayerState.h"

namespace orlekin::db {
namespace {

constexpr const char* kLostWithServer =
    "the transaction was lost with the connection to the server";
constexpr const char* kEndedByClose = "the transaction was ended by closing the connection";
constexpr const char* kRolledBackByDatabase = "the transaction was rolled back by the database";
constexpr const char* kStatementsFail = "statements fail until the transaction is rolled back";

template <class Work>
void Guard(LayerState::Connection& state, Work&& work) {
  try {
    work();
  } catch (const DbError& e) {
    throw DbError(state.Failed(e));
  }
}

}  // namespace

TConnection::TConnection(std::string name)
    : state_(std::make_unique<State>(*this, std::move(name))) {}

TConnection::~TConnection() {
  for (TQuery* q : state_->queries) LayerState::Of(*q).ConnectionClosing();
  if (state_->driver && state_->inTransaction) {
    try {
      state_->driver->Rollback();
    } catch (const std::exception&) {
      // The driver connection goes away next; the server rolls back with it.
    }
  }
}

const std::string& TConnection::Name() const { return state_->name; }
const std::string& TConnection::ConnectionString() const { return state_->connectionString; }
bool TConnection::InTransaction() const { return state_->inTransaction; }
bool TConnection::TransactionLost() const { return !state_->lostReason.empty(); }

void TConnection::SetConnectionString(std::string text) {
  if (state_->driver)
    throw DbError("the connection string of " + state_->name +
                  " cannot change while it is connected");
  state_->connectionString = std::move(text);
}

bool TConnection::Connected() const { return state_->driver != nullptr; }

void TConnection::Open() {
  State& s = *state_;
  if (s.driver) return;
  if (TransactionLost()) throw DbError(s.LostMessage(kStatementsFail));
  if (LoginPrompt) throw DbError(s.name + ": login prompts are not supported (LoginPrompt must be off)");
  if (BeforeConnect) BeforeConnect(*this);
  ConnectionFacts facts;
  try {
    facts = ParseConnectionString(s.connectionString, BaseDirectory, InstalledOdbcDrivers);
  } catch (const DbError& e) {
    throw DbError(s.name + ": " + e.what());
  }
  // Secrets in both the code page the library writes and the UTF-8 that drivers answer in.
  std::vector<std::string> secrets;
  const std::string noTarget;
  const std::string* target = facts.driver->targetHoldsCredentials ? &facts.target : &noTarget;
  for (const std::string* t : {static_cast<const std::string*>(&s.connectionString), target}) {
    secrets.push_back(*t);
    secrets.push_back(ToAnsi(FromAnsi(*t), CP_UTF8));
  }
  std::vector<std::string> passwords = {facts.password, ToAnsi(FromAnsi(facts.password), CP_UTF8)};
  OpenOptions options{ConnectionTimeout, CommandTimeout, s.name};
  try {
    s.driver = facts.driver->open(facts.target, options);
  } catch (const std::exception& e) {
    throw DbError(db::Scrub(e.what(), secrets, passwords));
  }
  if (!s.driver) throw DbError("no database driver for the provider " + facts.provider);
  s.secrets = std::move(secrets);
  s.passwords = std::move(passwords);
}

void TConnection::Close() {
  State& s = *state_;
  if (!s.driver) return;
  for (TQuery* q : s.queries) LayerState::Of(*q).ConnectionClosing();
  if (s.inTransaction) {
    s.lostReason = kEndedByClose;
    try {
      s.driver->Rollback();
    } catch (const std::exception&) {
      // The server drops the transaction with the connection, which goes next.
    }
  }
  s.driver.reset();
}

void TConnection::State::DropDriver() {
  for (TQuery* q : queries) LayerState::Of(*q).ConnectionClosing();
  driver.reset();
}

std::string TConnection::State::Failed(const DbError& failure) {
  const std::string message = Scrub(failure.what());
  const bool lost = dynamic_cast<const LostConnection*>(&failure) != nullptr;
  const bool rolledBack = dynamic_cast<const TransactionRolledBack*>(&failure) != nullptr;
  if (lost || (rolledBack && inTransaction)) DropDriver();
  if (!inTransaction || !(lost || rolledBack)) return message;
  lostReason = lost ? kLostWithServer : kRolledBackByDatabase;
  return message + "\n" + LostMessage(kStatementsFail);
}

std::string TConnection::State::LostMessage(const char* consequence) const {
  return name + ": " + lostReason + ", and nothing of it was committed; " + consequence;
}

DriverConnection& TConnection::State::Driver() {
  owner.Open();
  return *driver;
}

std::string TConnection::State::Scrub(const std::string& message) const {
  return db::Scrub(message, secrets, passwords);
}

void TConnection::BeginTrans() {
  State& s = *state_;
  if (TransactionLost()) throw DbError(s.LostMessage(kStatementsFail));
  if (s.inTransaction) throw DbError(s.name + " is already inside a transaction");
  DriverConnection& d = s.Driver();
  Guard(s, [&] { d.Begin(); });
  s.inTransaction = true;
}

// The library has ended the transaction; the server may still hold it (a refused commit leaves
// it open on some databases). A driver that cannot roll back loses its connection, and the
// server drops the transaction with it.
void TConnection::State::DiscardServerTransaction() {
  try {
    driver->Rollback();
  } catch (const std::exception&) {
    DropDriver();
  }
}

void TConnection::CommitTrans() {
  State& s = *state_;
  if (!s.inTransaction) throw DbError(s.name + " is not inside a transaction");
  s.inTransaction = false;  // ended here, whatever the commit does
  if (TransactionLost()) {
    const std::string text = s.LostMessage("the commit is refused, and the transaction is over");
    s.lostReason.clear();
    throw DbError(text);
  }
  try {
    Guard(s, [&] { s.driver->Commit(); });
  } catch (const DbError& e) {
    if (!s.driver)
      throw DbError(std::string(e.what()) + "\n" + s.name +
                    ": the connection was lost during the commit, so whether the server "
                    "committed the transaction is unknown");
    s.DiscardServerTransaction();
    s.CloseIfUnused();
    throw DbError(std::string(e.what()) + "\n" + s.name +
                  ": the commit failed, the transaction is over and nothing of it was committed");
  }
  s.CloseIfUnused();
}

void TConnection::RollbackTrans() {
  State& s = *state_;
  if (!s.inTransaction) throw DbError(s.name + " is not inside a transaction");
  s.inTransaction = false;
  if (TransactionLost()) {
    s.lostReason.clear();  // the server dropped it already
    return;
  }
  try {
    Guard(s, [&] { s.driver->Rollback(); });
  } catch (const DbError& e) {
    if (!s.driver) throw;  // lost: the server dropped the transaction with the connection
    s.DropDriver();
    throw DbError(std::string(e.what()) + "\n" + s.name +
                  ": the rollback failed, so the connection was closed, with which the server "
                  "drops the transaction");
  }
  s.CloseIfUnused();
}

void TConnection::State::Attach(TQuery* query) { queries.push_back(query); }

void TConnection::State::Detach(TQuery* query) {
  queries.erase(std::remove(queries.begin(), queries.end(), query), queries.end());
  CloseIfUnused();
}

void TConnection::State::QueryFinished() { CloseIfUnused(); }

void TConnection::State::CloseIfUnused() {
  if (owner.KeepConnection || inTransaction || !driver) return;
  if (std::any_of(queries.begin(), queries.end(), [](TQuery* q) { return q->Active(); })) return;
  owner.Close();
}

}  // namespace orlekin::db
