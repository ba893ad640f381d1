// The SQLite driver: one database file per connection; statements compiled from UTF-8 text; a
// text of several statements runs them in order, the last one giving the result.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>

#include "orlekin/Files.h"
#include "platform/db/Driver.h"
#include "platform/db/FileBytes.h"
#include "platform/db/RowIdentity.h"
#include "platform/db/sqlite/SqliteFileName.h"
#include "platform/db/sqlite/SqliteTypes.h"

namespace orlekin::db {
namespace {

using Clock = std::chrono::steady_clock;

struct StmtDeleter {
  void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

// Whether only blanks, semicolons and comments are left of a statement text.
bool OnlyBlanks(const char* at, const char* end) {
  while (at < end) {
    if (*at == ' ' || *at == '\t' || *at == '\r' || *at == '\n' || *at == ';') {
      ++at;
    } else if (end - at >= 2 && at[0] == '-' && at[1] == '-') {
      while (at < end && *at != '\n') ++at;
    } else if (end - at >= 2 && at[0] == '/' && at[1] == '*') {
      constexpr std::string_view kClose = "*/";
      const char* close = std::search(at + 2, end, kClose.begin(), kClose.end());
      at = close == end ? end : close + 2;
    } else {
      return false;
    }
  }
  return true;
}

class SqliteConnection : public DriverConnection {
 public:
  SqliteConnection(const std::string& path, const OpenOptions& options) {
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(SqliteFileName(path).c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    db_.reset(db);
    if (rc != SQLITE_OK)
      throw DbError("cannot open the SQLite database " + path + ": " +
                    (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
    sqlite3_extended_result_codes(db, 1);
    // A file locked by another writer is awaited for the login time, then the statement fails.
    sqlite3_busy_timeout(db, options.connectionTimeout > 0 ? options.connectionTimeout * 1000 : 0);
    sqlite3_progress_handler(db, 10000, &SqliteConnection::Progress, this);
  }

  sqlite3* Db() const { return db_.get(); }

  [[noreturn]] void Fail(int rc) const {
    const std::string message = rc == SQLITE_INTERRUPT && timedOut_
                                    ? "the statement ran longer than its command timeout of " +
                                          std::to_string(timeoutSeconds_) + " seconds"
                                    : sqlite3_errmsg(db_.get());
    // Some failures roll the whole transaction back (an interrupted write, ON CONFLICT
    // ROLLBACK, RAISE(ROLLBACK), a full disk).
    if (inTransaction_ && sqlite3_get_autocommit(db_.get())) throw TransactionRolledBack(message);
    throw DbError(message);
  }

  void Check(int rc) const {
    if (rc != SQLITE_OK) Fail(rc);
  }

  // Before each of the caller's statements: inside a transaction the database holds one, as an
  // ODBC connection in manual-commit mode does, even after the caller's own COMMIT or ROLLBACK
  // text ended the last one. Then the clock of its command timeout starts (0 = none).
  void StartStatement(int seconds) {
    if (inTransaction_ && sqlite3_get_autocommit(db_.get())) Exec("BEGIN");
    StartClock(seconds);
  }
  void StartClock(int seconds) {
    timedOut_ = false;
    timeoutSeconds_ = seconds;
    deadline_ = seconds > 0 ? Clock::now() + std::chrono::seconds(seconds) : Clock::time_point::max();
  }

  std::unique_ptr<DriverStatement> NewStatement(const std::string& original, const std::string& text,
                                                int commandTimeout) override;

  void Exec(const char* sql) {
    StartClock(0);
    Check(sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr));
  }
  void Begin() override {
    Exec("BEGIN");
    inTransaction_ = true;
  }
  void Commit() override {
    Exec("COMMIT");
    inTransaction_ = false;
  }
  void Rollback() override {
    inTransaction_ = false;
    if (!sqlite3_get_autocommit(db_.get())) Exec("ROLLBACK");
  }

  std::vector<Identity> RowIdentity(const std::string& table) override {
    return SqliteRowIdentity(*this, table);
  }

  int64_t ExecuteEdit(const std::string& text, const std::vector<PostValue>& values,
                      int commandTimeout) override;

 private:
  static int Progress(void* self) {
    auto* c = static_cast<SqliteConnection*>(self);
    if (Clock::now() < c->deadline_) return 0;
    c->timedOut_ = true;
    return 1;
  }

  struct DbDeleter {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
  };
  std::unique_ptr<sqlite3, DbDeleter> db_;
  Clock::time_point deadline_ = Clock::time_point::max();
  int timeoutSeconds_ = 0;
  bool timedOut_ = false;
  bool inTransaction_ = false;  // between Begin and Commit or Rollback
};

void Bind(SqliteConnection& c, sqlite3_stmt* st, int index, const FieldValue& v, FieldType type) {
  int rc = SQLITE_OK;
  switch (v.index()) {
    case 0: rc = sqlite3_bind_null(st, index); break;
    case 1: rc = sqlite3_bind_int(st, index, std::get<bool>(v) ? 1 : 0); break;
    case 2: rc = sqlite3_bind_int64(st, index, std::get<int64_t>(v)); break;
    case 3: rc = sqlite3_bind_double(st, index, std::get<double>(v)); break;
    default: {
      const std::string& s = std::get<std::string>(v);
      rc = type == FieldType::Blob ? sqlite3_bind_blob64(st, index, s.data(), s.size(), SQLITE_TRANSIENT)
                                   : sqlite3_bind_text64(st, index, s.data(), s.size(),
                                                         SQLITE_TRANSIENT, SQLITE_UTF8);
    }
  }
  c.Check(rc);
}

class SqliteStatement : public DriverStatement {
 public:
  SqliteStatement(SqliteConnection& c, std::string utf8, int timeout)
      : c_(c), text_(std::move(utf8)), timeout_(timeout) {}

  void Prepare(std::vector<TParameter>& params) override {
    compiled_.clear();
    const char* at = text_.c_str();
    const char* end = at + text_.size();
    int markers = 0;
    while (at < end) {
      Stmt st = Compile(&at, end);
      if (!st) break;
      markers += sqlite3_bind_parameter_count(st.get());
      compiled_.push_back(std::move(st));
    }
    if (markers != static_cast<int>(params.size()))
      throw DbError("the statement has " + std::to_string(markers) + " parameters where " +
                    std::to_string(params.size()) + " were marked");
  }

  void Execute(std::vector<TParameter>& params, bool withRows) override {
    CloseResult();
    fields_.clear();
    c_.StartStatement(timeout_);
    size_t nextParam = 0;
    auto run = [&](sqlite3_stmt* st, bool last) {
      const int n = sqlite3_bind_parameter_count(st);
      for (int i = 1; i <= n; ++i) {
        if (nextParam >= params.size()) throw DbError("the statement has more parameters than were marked");
        Bind(c_, st, i, params[nextParam].Value, params[nextParam].DataType);
        ++nextParam;
      }
      int rc = sqlite3_step(st);
      if (last && withRows) return Arrive(rc);
      while (rc == SQLITE_ROW) rc = sqlite3_step(st);
      if (rc != SQLITE_DONE) c_.Fail(rc);
      sqlite3_reset(st);
    };
    if (!compiled_.empty()) {
      // The result's columns are read from current_ as the last statement arrives.
      current_ = compiled_.back().get();
      for (size_t i = 0; i < compiled_.size(); ++i) {
        sqlite3_reset(compiled_[i].get());
        sqlite3_clear_bindings(compiled_[i].get());
        run(compiled_[i].get(), i + 1 == compiled_.size());
      }
    } else {
      // Compiled one after another, so that a statement may use what an earlier one created.
      const char* at = text_.c_str();
      const char* end = at + text_.size();
      Stmt last;
      while (at < end) {
        Stmt st = Compile(&at, end);
        if (!st) break;
        if (OnlyBlanks(at, end)) {
          last = std::move(st);
          break;
        }
        run(st.get(), false);
      }
      if (!last) throw DbError("the statement text is empty");
      own_ = std::move(last);
      current_ = own_.get();
      run(current_, true);
    }
    if (!withRows) {
      atEnd_ = true;
      fields_.clear();
    }
  }

  const std::vector<FieldDef>& Fields() const override { return fields_; }
  bool Eof() const override { return atEnd_; }

  void Next() override {
    if (atEnd_) return;
    Step();
  }

  FieldValue Value(size_t field) const override {
    FieldValueSink sink;
    sink.boolean = fields_[field].Type == FieldType::Boolean;
    sqlite::ReadColumn(current_, static_cast<int>(field), fields_[field], sink);
    return sink.value;
  }

  // Each row read whole, then written at once: its values are the statement's until it steps.
  void WriteRows(PacketWriter& w) override {
    const int n = static_cast<int>(fields_.size());
    std::vector<bool> copied;
    for (const FieldDef& f : fields_) copied.push_back(sqlite::WritesOwnText(f));
    RowValueSink row(copied);
    while (!atEnd_) {
      for (int i = 0; i < n; ++i) sqlite::ReadColumn(current_, i, fields_[i], row);
      row.AddRowTo(w);
      Step();
    }
  }

  void CloseResult() override {
    if (current_) sqlite3_reset(current_);
    atEnd_ = true;
  }

 private:
  Stmt Compile(const char** at, const char* end) {
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(c_.Db(), *at, static_cast<int>(end - *at), &st, &tail);
    if (rc != SQLITE_OK) c_.Fail(rc);
    *at = tail ? tail : end;
    if (!st) *at = end;  // only blanks and comments were left
    return Stmt(st);
  }

  void Arrive(int rc) {
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) c_.Fail(rc);
    atEnd_ = rc == SQLITE_DONE;
    fields_.clear();
    const int n = sqlite3_column_count(current_);
    for (int i = 0; i < n; ++i)
      fields_.push_back(sqlite::FieldFromDeclared(sqlite3_column_name(current_, i),
                                                  sqlite3_column_decltype(current_, i),
                                                  atEnd_ ? SQLITE_NULL : sqlite3_column_type(current_, i)));
  }

  void Step() {
    const int rc = sqlite3_step(current_);
    if (rc == SQLITE_ROW) return;
    atEnd_ = true;
    if (rc != SQLITE_DONE) c_.Fail(rc);
  }

  SqliteConnection& c_;
  std::string text_;
  int timeout_;
  std::vector<Stmt> compiled_;  // when prepared
  Stmt own_;                    // the last statement of an unprepared run
  sqlite3_stmt* current_ = nullptr;
  std::vector<FieldDef> fields_;
  bool atEnd_ = true;
};

std::unique_ptr<DriverStatement> SqliteConnection::NewStatement(const std::string&,
                                                                const std::string& text,
                                                                int commandTimeout) {
  return std::make_unique<SqliteStatement>(*this, text, commandTimeout);
}

int64_t SqliteConnection::ExecuteEdit(const std::string& text, const std::vector<PostValue>& values,
                                      int commandTimeout) {
  StartStatement(commandTimeout);
  const std::string& utf8 = text;
  sqlite3_stmt* raw = nullptr;
  Check(sqlite3_prepare_v2(db_.get(), utf8.c_str(), static_cast<int>(utf8.size()), &raw, nullptr));
  Stmt st(raw);
  std::vector<std::string> files;
  files.reserve(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    const int index = static_cast<int>(i) + 1;
    if (!values[i].filePath.empty()) {
      files.push_back(ReadFileInPieces(values[i].filePath));
      Check(sqlite3_bind_blob64(st.get(), index, files.back().data(), files.back().size(), SQLITE_STATIC));
    } else {
      Bind(*this, st.get(), index, values[i].value, FieldType::String);
    }
  }
  const int rc = sqlite3_step(st.get());
  if (rc != SQLITE_DONE) Fail(rc);
  return sqlite3_changes(db_.get());
}

bool AcceptsSqlite(std::string_view key, const ConnectionFacts&) {
  return key.empty() || key == "sqlite" || key == "sqlite3";
}

// The database file as an operating-system path; a relative name is the base directory's.
std::string SqliteTarget(const ConnectionFacts& f, const std::string& baseDirectory,
                         const std::function<std::vector<std::string>()>&) {
  const bool blank = std::all_of(f.dataSource.begin(), f.dataSource.end(),
                                 [](char c) { return static_cast<unsigned char>(c) <= ' '; });
  if (blank) throw DbError("no database file (Data Source) is given");
  return OsPathFromAnsi(f.dataSource[0] == '/' ? f.dataSource : baseDirectory + f.dataSource);
}

std::unique_ptr<DriverConnection> OpenSqlite(const std::string& osPath, const OpenOptions& options) {
  return std::make_unique<SqliteConnection>(osPath, options);
}

}  // namespace

extern const DriverRow kSqliteDriver;
const DriverRow kSqliteDriver = {"sqlite", &AcceptsSqlite, &SqliteTarget, false, &OpenSqlite};

}  // namespace orlekin::db
