// A connection of the ODBC driver, with the rules of its server's dialect found when it opens.
#pragma once

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/db/Dialect.h"
#include "platform/db/Driver.h"
#include "platform/db/odbc/OdbcHandles.h"
#include "platform/db/odbc/OdbcStatement.h"
#include "platform/db/odbc/OdbcText.h"

namespace orlekin::db::odbc {

class OdbcConnection : public DriverConnection {
 public:
  OdbcConnection(const std::string& odbc, const OpenOptions& options);

  ~OdbcConnection() override {
    if (connected_) SQLDisconnect(dbc_.h);
  }

  SQLHDBC Dbc() const { return dbc_.h; }

  // Whether plain numbers are read as their text, which costs less than the driver's own
  // conversion: the PostgreSQL Unicode driver hands their digits over as the server sent them.
  bool NumbersAsText() const { return numbersAsText_; }
  // The code page in which text is read as SQL_C_CHAR (kUtf8CodePage: as it comes), or 0 where
  // it is read as UTF-16: from that driver where it hands such text over as the UTF-8 it got,
  // which spares its conversion to UTF-16 and ours back; from the MariaDB and MySQL drivers in
  // their session's character set where the platform converts that one (their conversion to
  // UTF-16 ends a text at a NUL).
  static constexpr unsigned kUtf8CodePage = 65001;
  unsigned TextCodePage() const { return textCodePage_; }
  const Dialect* ServerDialect() const { return dialect_; }  // nullptr: one without rules
  bool PostgresDriver() const { return dialect_ && dialect_ == DialectNamed("POSTGRESQL"); }

  std::unique_ptr<DriverStatement> NewStatement(const std::string&, const std::string& text,
                                                int commandTimeout) override {
    return std::make_unique<OdbcStatement>(*this, text, commandTimeout);
  }

  void SetAutoCommit(bool on) {
    Check(SQLSetConnectAttrW(
              dbc_.h, SQL_ATTR_AUTOCOMMIT,
              reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0),
          "starting or ending a transaction");
  }
  void Begin() override { SetAutoCommit(false); }
  void Commit() override { End(SQL_COMMIT); }
  void Rollback() override { End(SQL_ROLLBACK); }

  std::vector<Identity> RowIdentity(const std::string& table) override;
  int64_t ExecuteEdit(const std::string& text, const std::vector<PostValue>& values,
                      int commandTimeout) override;

  void Check(SQLRETURN rc, const char* what) const {
    if (!SQL_SUCCEEDED(rc)) ThrowDiagnostics(SQL_HANDLE_DBC, dbc_.h, dbc_.h, what);
  }

 private:
  // The dialect's session statement for standard literals (Dialect::standardLiterals).
  void ReadLiteralsAsStandard(std::u16string_view statement) {
    Handle st(SQL_HANDLE_STMT, dbc_.h);
    std::u16string sql(statement);
    if (!SQL_SUCCEEDED(SQLExecDirectW(st.h, W(sql), SQLINTEGER(sql.size()))))
      ThrowDiagnostics(SQL_HANDLE_STMT, st.h, dbc_.h, "setting the session to standard literals");
  }

  // The code page of the character set that the dialect's textCharacterSet query answers; 0
  // for one the platform does not convert, or no answer.
  unsigned SessionTextCodePage(std::u16string_view query);

  void End(SQLSMALLINT how) {
    Check(SQLEndTran(SQL_HANDLE_DBC, dbc_.h, how), how == SQL_COMMIT ? "commit" : "rollback");
    SetAutoCommit(true);
  }

  Handle env_;
  Handle dbc_;
  bool connected_ = false;
  const Dialect* dialect_ = nullptr;  // nullptr: a server the layer has no rules for
  bool numbersAsText_ = false;
  unsigned textCodePage_ = 0;
};

}  // namespace orlekin::db::odbc
