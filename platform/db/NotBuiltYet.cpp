// Members of the database layer that are not built yet: each fails loudly.
#include "orlekin/Db.h"

namespace orlekin::db {
class DriverConnection {};
class DriverStatement {};
struct TQuery::PendingEdit {};
namespace {
[[noreturn]] void NotImplemented(const char* what) {
  throw DbError(std::string(what) + ": not implemented");
}
}  // namespace

TConnection::TConnection(std::string name) : name_(std::move(name)) {}
TConnection::~TConnection() = default;
void TConnection::SetConnectionString(std::string text) { connectionString_ = std::move(text); }
void TConnection::Open() { NotImplemented("TConnection::Open"); }
void TConnection::Close() { NotImplemented("TConnection::Close"); }
bool TConnection::Connected() const { NotImplemented("TConnection::Connected"); }
void TConnection::BeginTrans() { NotImplemented("TConnection::BeginTrans"); }
void TConnection::CommitTrans() { NotImplemented("TConnection::CommitTrans"); }
void TConnection::RollbackTrans() { NotImplemented("TConnection::RollbackTrans"); }
DriverConnection& TConnection::Driver() { NotImplemented("TConnection::Driver"); }
void TConnection::Attach(TQuery*) {}
void TConnection::Detach(TQuery*) {}
void TConnection::QueryFinished() {}
void TConnection::ConnectionLost() {}

TQuery::TQuery(TConnection& connection) : connection_(connection) {}
TQuery::~TQuery() = default;
void TQuery::ClearSQL() { lines_.clear(); }
void TQuery::AddSQL(std::string line) { lines_.push_back(std::move(line)); }
void TQuery::SetSQL(std::string text) { lines_ = {std::move(text)}; }
std::string TQuery::SQLText() const {
  std::string text;
  for (size_t i = 0; i < lines_.size(); ++i) text += (i ? "\n" : "") + lines_[i];
  return text;
}
void TQuery::SetPrepared(bool) { NotImplemented("TQuery::SetPrepared"); }
TParameter& TQuery::Param(size_t) { NotImplemented("TQuery::Param"); }
void TQuery::Open() { NotImplemented("TQuery::Open"); }
void TQuery::ExecSQL() { NotImplemented("TQuery::ExecSQL"); }
void TQuery::Close() { NotImplemented("TQuery::Close"); }
const std::vector<FieldDef>& TQuery::Fields() const { NotImplemented("TQuery::Fields"); }
bool TQuery::Eof() const { NotImplemented("TQuery::Eof"); }
void TQuery::Next() { NotImplemented("TQuery::Next"); }
FieldValue TQuery::Value(size_t) const { NotImplemented("TQuery::Value"); }
int TQuery::FieldIndex(std::string_view) const { NotImplemented("TQuery::FieldIndex"); }
void TQuery::Edit() { NotImplemented("TQuery::Edit"); }
void TQuery::SetFieldFromFile(std::string_view, const std::string&) { NotImplemented("TQuery::SetFieldFromFile"); }
void TQuery::Post() { NotImplemented("TQuery::Post"); }
void TQuery::Cancel() { NotImplemented("TQuery::Cancel"); }
DriverStatement& TQuery::Statement() { NotImplemented("TQuery::Statement"); }
void TQuery::ConnectionClosing() {}

std::vector<uint8_t> TProvider::Data() { NotImplemented("TProvider::Data"); }
void TProvider::Data(VARIANT*) { NotImplemented("TProvider::Data"); }
void InstallRecordingDriver(RecordingDriver*) { NotImplemented("InstallRecordingDriver"); }
}  // namespace orlekin::db
