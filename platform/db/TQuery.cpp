// The query: statement text and its parameters, running it on the connection's driver, the open
// result, and editing one row for blobs.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "orlekin/Db.h"
#include "orlekin/TextApi.h"
#include "platform/db/Driver.h"
#include "platform/db/EditableSelect.h"
#include "platform/db/FileBytes.h"
#include "platform/db/LayerState.h"
#include "platform/db/ParamMarkers.h"

namespace orlekin::db {

namespace {

std::string Utf8(std::string_view ansi) { return ToAnsi(FromAnsi(ansi), CP_UTF8); }

template <class Work>
auto Guard(LayerState::Connection& connection, Work&& work) -> decltype(work()) {
  try {
    return work();
  } catch (const DbError& e) {
    throw DbError(connection.Failed(e));
  } catch (const std::invalid_argument& e) {
    // A value that does not fit its field while the result is read.
    throw DbError(connection.Scrub(e.what()));
  }
}

}  // namespace

TQuery::TQuery(TConnection& connection)
    : state_(std::make_unique<State>(*this, connection)) {
  state_->link.Attach(this);
}

TQuery::~TQuery() {
  state_->edit.reset();
  state_->statement.reset();
  state_->active = false;
  state_->link.Detach(this);
}

TConnection& TQuery::Connection() { return state_->link.owner; }
bool TQuery::Prepared() const { return state_->prepared; }
size_t TQuery::ParamCount() const { return state_->params.size(); }
bool TQuery::Active() const { return state_->active; }

void TQuery::State::ParseParams() {
  owner.Close();
  statement.reset();
  edit.reset();
  MarkedStatement m = FindParamMarkers(owner.SQLText());
  driverText = ToAnsi(FromAnsi(m.driverText), CP_UTF8);
  params = std::move(m.params);
}

void TQuery::ClearSQL() {
  state_->lines.clear();
  state_->ParseParams();
}

void TQuery::AddSQL(std::string line) {
  state_->lines.push_back(std::move(line));
  state_->ParseParams();
}

void TQuery::SetSQL(std::string text) {
  state_->lines = {std::move(text)};
  state_->ParseParams();
}

std::string TQuery::SQLText() const {
  const std::vector<std::string>& lines = state_->lines;
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) text += '\n';
    text += lines[i];
  }
  return text;
}

TParameter& TQuery::Param(size_t index) {
  std::vector<TParameter>& params = state_->params;
  if (index >= params.size())
    throw DbError("parameter " + std::to_string(index) + " does not exist (the statement has " +
                  std::to_string(params.size()) + ")");
  return params[index];
}

DriverStatement& TQuery::State::PrepareStatement() {
  DriverConnection& driver = link.Driver();
  if (!statement) {
    statement = Guard(link, [&] {
      return driver.NewStatement(owner.SQLText(), driverText, owner.CommandTimeout);
    });
    if (prepared) Guard(link, [&] { statement->Prepare(params); });
  }
  return *statement;
}

void TQuery::SetPrepared(bool prepared) {
  State& s = *state_;
  if (!prepared) {
    s.prepared = false;
    return;
  }
  Close();
  s.statement.reset();
  s.prepared = true;
  try {
    s.PrepareStatement();
  } catch (...) {
    // A statement that does not compile leaves the query as unprepared as it was.
    s.prepared = false;
    s.statement.reset();
    throw;
  }
}

void TQuery::Open() {
  State& s = *state_;
  Close();
  try {
    DriverStatement& st = s.PrepareStatement();
    Guard(s.link, [&] { st.Execute(s.params, true); });
    s.active = true;
  } catch (...) {
    s.statement.reset();
    s.link.QueryFinished();
    throw;
  }
}

void TQuery::ExecSQL() {
  State& s = *state_;
  Close();
  try {
    DriverStatement& st = s.PrepareStatement();
    Guard(s.link, [&] { st.Execute(s.params, false); });
  } catch (...) {
    s.statement.reset();
    s.link.QueryFinished();
    throw;
  }
  if (!s.prepared) s.statement.reset();
  s.link.QueryFinished();
}

void TQuery::Close() {
  State& s = *state_;
  if (!s.active) return;
  s.active = false;
  s.edit.reset();
  if (s.statement) {
    try {
      if (s.prepared)
        s.statement->CloseResult();
      else
        s.statement.reset();
    } catch (const DbError&) {
      s.statement.reset();
    }
  }
  s.link.QueryFinished();
}

void TQuery::State::ConnectionClosing() {
  active = false;
  edit.reset();
  statement.reset();
}

void TQuery::State::CheckActive() const {
  if (!active || !statement) throw DbError("the query is not open");
}

void TQuery::State::WriteRows(PacketWriter& writer) {
  CheckActive();
  Guard(link, [&] { statement->WriteRows(writer); });
}

const std::vector<FieldDef>& TQuery::Fields() const {
  state_->CheckActive();
  return state_->statement->Fields();
}

bool TQuery::Eof() const {
  state_->CheckActive();
  return state_->statement->Eof();
}

void TQuery::Next() {
  state_->CheckActive();
  Guard(state_->link, [&] { state_->statement->Next(); });
}

FieldValue TQuery::Value(size_t field) const {
  const State& s = *state_;
  s.CheckActive();
  if (s.statement->Eof()) throw DbError("the query has no current row");
  if (field >= s.statement->Fields().size())
    throw DbError("field " + std::to_string(field) + " does not exist (the result has " +
                  std::to_string(s.statement->Fields().size()) + ")");
  return Guard(s.link, [&] { return s.statement->Value(field); });
}

int TQuery::FieldIndex(std::string_view name) const {
  const auto& fields = Fields();
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string& f = fields[i].Name;
    if (f.size() == name.size() &&
        std::equal(f.begin(), f.end(), name.begin(), [](char a, char b) {
          auto low = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
          return low(a) == low(b);
        }))
      return static_cast<int>(i);
  }
  return -1;
}

void TQuery::Edit() {
  State& s = *state_;
  s.CheckActive();
  std::optional<EditableSelect> form = SplitEditableSelect(Utf8(SQLText()));
  if (!form)
    throw DbError("only a statement of the form select <columns> from <table> where <condition> "
                  "can be edited");
  auto edit = std::make_unique<State::PendingEdit>();
  edit->table = std::move(form->table);
  edit->condition = std::move(form->condition);
  edit->inserting = s.statement->Eof();
  if (!edit->inserting) {
    // The first row of the same statement, with the driver's row identity in front of it.
    DriverConnection& driver = s.link.Driver();
    edit->identity = Guard(s.link, [&] { return driver.RowIdentity(edit->table); });
    std::string select = "select ";
    for (size_t i = 0; i < edit->identity.size(); ++i)
      select += (i ? ", " : "") + edit->identity[i].select;
    select += " from " + edit->table + " where " + edit->condition;
    MarkedStatement marked = FindParamMarkers(select);
    for (size_t i = 0; i < marked.params.size() && i < s.params.size(); ++i)
      marked.params[i].Value = s.params[i].Value;
    Guard(s.link, [&] {
      auto st =
          driver.NewStatement(ToAnsi(FromAnsi(select, CP_UTF8)), marked.driverText, CommandTimeout);
      st->Execute(marked.params, true);
      if (st->Eof()) throw DbError("the row to edit no longer exists in " + edit->table);
      for (size_t i = 0; i < edit->identity.size(); ++i) {
        // A NULL key (a unique column that allows NULL) would find no row again.
        if (IsNull(st->Value(i)))
          throw DbError("the row to edit in " + edit->table + " has no identity: its " +
                        edit->identity[i].select + " is NULL");
        edit->identityValues.push_back(st->Value(i));
      }
    });
  }
  s.edit = std::move(edit);
}

void TQuery::SetFieldFromFile(std::string_view fieldName, const std::string& osPath) {
  if (!state_->edit) throw DbError("the query is not in Edit");
  const std::string field = Utf8(fieldName);
  if (FieldIndex(field) < 0) throw DbError("the result has no field " + field);
  struct stat st;
  if (::stat(osPath.c_str(), &st) != 0)
    throw DbError("cannot read the file " + osPath + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) throw DbError("cannot read the file " + osPath + ": not a regular file");
  const FilePieces readable(osPath);  // or the reason why it is not
  state_->edit->files.emplace_back(field, osPath);
}

void TQuery::Post() {
  State& s = *state_;
  if (!s.edit) throw DbError("the query is not in Edit");
  std::unique_ptr<State::PendingEdit> edit = std::move(s.edit);
  if (edit->files.empty()) return;
  std::vector<PostValue> values;
  std::string text;
  if (edit->inserting) {
    std::string names, marks;
    for (size_t i = 0; i < edit->files.size(); ++i) {
      names += (i ? ", " : "") + edit->files[i].first;
      marks += i ? ", ?" : "?";
    }
    text = "insert into " + edit->table + " (" + names + ") values (" + marks + ")";
  } else {
    text = "update " + edit->table + " set ";
    for (size_t i = 0; i < edit->files.size(); ++i) text += (i ? ", " : "") + edit->files[i].first + " = ?";
    text += " where ";
    for (size_t i = 0; i < edit->identity.size(); ++i)
      text += (i ? " and " : "") + edit->identity[i].condition;
  }
  for (const auto& [name, path] : edit->files) values.push_back({FieldValue{}, path});
  if (!edit->inserting)
    for (const FieldValue& v : edit->identityValues) values.push_back({v, {}});
  DriverConnection& driver = s.link.Driver();
  const int64_t written = Guard(s.link, [&] { return driver.ExecuteEdit(text, values, CommandTimeout); });
  if (edit->inserting || written == 1 || written < 0) return;
  if (written == 0)
    throw DbError("the row to edit in " + edit->table +
                  " changed or went away after it was read: nothing was written");
  throw DbError("the row identity of " + edit->table + " named " + std::to_string(written) +
                " rows, and all of them were written");
}

void TQuery::Cancel() { state_->edit.reset(); }

}  // namespace orlekin::db
