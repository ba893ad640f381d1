#include "platform/db/odbc/OdbcConnection.h"

#ifndef _WIN32
#include <locale.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/db/FileBytes.h"
#include "platform/db/RowIdentity.h"
#include "platform/db/odbc/LoginTimeout.h"
#include "platform/db/odbc/OdbcDriver.h"
#include "platform/db/odbc/OdbcParams.h"
#include "platform/db/odbc/OdbcTypes.h"

namespace orlekin::db::odbc {
namespace {

// Whether the PostgreSQL Unicode driver hands SQL_C_CHAR text over as the UTF-8 the server sent.
// It converts such text into the encoding that PGCLIENTENCODING names, else the codeset of the
// locale that setlocale(LC_ALL, "") gives at connecting (the part after '.'), and leaves it as
// it came only when that is UTF-8. The environment is resolved here as the C library resolves
// "" (LC_ALL, else LC_<category>, else LANG), without touching the process's locale; categories
// of different locales (a composite name), or a locale that does not exist, count as not UTF-8.
bool PostgresDriverTextIsUtf8() {
#ifdef _WIN32
  return false;  // there the driver converts into the ANSI code page
#else
  auto isUtf8 = [](std::string_view name) {
    std::string clean;  // letters and digits, lower case, as the driver compares the names
    for (char c : name)
      if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))
        clean += c;
      else if (c >= 'A' && c <= 'Z')
        clean += char(c - 'A' + 'a');
    return clean == "utf8" || clean == "unicode";
  };
  auto env = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
  };
  if (const char* encoding = std::getenv("PGCLIENTENCODING")) return isUtf8(encoding);
  std::string locale;
  for (const char* category :
       {"LC_CTYPE", "LC_NUMERIC", "LC_TIME", "LC_COLLATE", "LC_MONETARY", "LC_MESSAGES", "LC_PAPER",
        "LC_NAME", "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"}) {
    const char* v = env("LC_ALL");
    if (!v) v = env(category);
    if (!v) v = env("LANG");
    const std::string name = v ? v : "C";
    if (locale.empty()) locale = name;
    if (name != locale) return false;
  }
  locale_t exists = newlocale(LC_ALL_MASK, locale.c_str(), locale_t(0));
  if (!exists) return false;
  freelocale(exists);
  const size_t dot = locale.find('.');
  return dot != std::string::npos && isUtf8(std::string_view(locale).substr(dot + 1));
#endif
}

}  // namespace

OdbcConnection::OdbcConnection(const std::string& odbc, const OpenOptions& options)
    : env_(NewEnvironment()), dbc_(SQL_HANDLE_DBC, env_.h) {
  if (options.connectionTimeout > 0)
    SQLSetConnectAttrW(
        dbc_.h, SQL_ATTR_LOGIN_TIMEOUT,
        reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(options.connectionTimeout)), 0);
  std::string driver = OdbcAttribute(odbc, "DRIVER");
  if (driver.empty()) driver = DataSourceDriver(env_.h, OdbcAttribute(odbc, "DSN"));
  std::u16string wide = Utf16(WithDriverLoginTimeout(odbc, driver, options.connectionTimeout));
  SQLSMALLINT outLength = 0;
  const SQLRETURN rc = SQLDriverConnectW(dbc_.h, nullptr, W(wide), SQLSMALLINT(wide.size()),
                                         nullptr, 0, &outLength, SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(rc)) {
    try {
      ThrowDiagnostics(SQL_HANDLE_DBC, dbc_.h, nullptr, "connecting");
    } catch (const LostConnection& e) {
      throw DbError(e.what());  // never connected: nothing to lose
    }
  }
  connected_ = true;
  SQLWCHAR name[128] = {};
  SQLSMALLINT n = 0;
  if (SQL_SUCCEEDED(SQLGetInfoW(dbc_.h, SQL_DBMS_NAME, name, sizeof name, &n)))
    dialect_ = DialectOfServer(NameInBuffer(name, n));
  std::fill(std::begin(name), std::end(name), 0);
  if (SQL_SUCCEEDED(SQLGetInfoW(dbc_.h, SQL_DRIVER_NAME, name, sizeof name, &n)))
    numbersAsText_ =
        PostgresDriver() && NameInBuffer(name, n).find("psqlodbcw") != std::string::npos;
  if (numbersAsText_ && PostgresDriverTextIsUtf8()) textCodePage_ = kUtf8CodePage;
  if (dialect_ && !dialect_->standardLiterals.empty()) {
    try {
      ReadLiteralsAsStandard(dialect_->standardLiterals);
    } catch (const std::exception&) {
      SQLDisconnect(dbc_.h);  // no destructor runs for a constructor that throws
      throw;
    }
  }
  if (dialect_ && !dialect_->textCharacterSet.empty())
    textCodePage_ = SessionTextCodePage(dialect_->textCharacterSet);
}

// Not asked on Windows, where how the MariaDB and MySQL drivers convert 8-bit text is not tested
// here: their text is read as UTF-16 there. A session that does not answer keeps that too.
unsigned OdbcConnection::SessionTextCodePage(std::u16string_view query) {
#ifdef _WIN32
  (void)query;
  return 0;
#else
  // The MariaDB and MySQL character sets that a code page of the platform converts as the
  // server writes them (checked against the system's answers by the platform probe).
  static constexpr struct {
    std::string_view name;
    unsigned codePage;
  } kCharacterSets[] = {
      {"utf8mb4", kUtf8CodePage},
      {"utf8mb3", kUtf8CodePage},
      {"utf8", kUtf8CodePage},
      {"latin1", 1252},
      {"cp1250", 1250},
      {"cp1251", 1251},
      {"cp1256", 1256},
      {"latin2", 28592},
      {"latin5", 28599},
      {"latin7", 28603},
      {"koi8r", 20866},
      {"cp866", 866},
      {"cp852", 852},
      {"cp850", 850},
      {"gbk", 936},
      {"gb2312", 936},
      {"ascii", 20127},
  };
  Handle st(SQL_HANDLE_STMT, dbc_.h);
  std::u16string sql(query);
  char name[64] = {};
  SQLLEN length = 0;
  if (!SQL_SUCCEEDED(SQLExecDirectW(st.h, W(sql), SQLINTEGER(sql.size()))) ||
      !SQL_SUCCEEDED(SQLFetch(st.h)) ||
      !SQL_SUCCEEDED(SQLGetData(st.h, 1, SQL_C_CHAR, name, sizeof name, &length)) || length <= 0)
    return 0;
  const std::string_view answer(name,
                                std::min<size_t>(static_cast<size_t>(length), sizeof name - 1));
  for (const auto& set : kCharacterSets)
    if (EqualsIgnoreCase(answer, set.name)) return set.codePage;
  return 0;
#endif
}

std::vector<DriverConnection::Identity> OdbcConnection::RowIdentity(const std::string& table) {
  switch (dialect_ ? dialect_->rowIdentity : RowIdentityRule::DriverBestRowId) {
    case RowIdentityRule::Postgres:
      return PostgresRowIdentity(*this, table);
    case RowIdentityRule::Sqlite:
      return SqliteRowIdentity(*this, table);
    case RowIdentityRule::DriverBestRowId:
      break;
  }
  Handle st(SQL_HANDLE_STMT, dbc_.h);
  std::u16string schema, name = Utf16(table);
  if (size_t dot = table.rfind('.'); dot != std::string::npos) {
    schema = Utf16(table.substr(0, dot));
    name = Utf16(table.substr(dot + 1));
  }
  if (!SQL_SUCCEEDED(SQLSpecialColumnsW(st.h, SQL_BEST_ROWID, nullptr, 0,
                                        schema.empty() ? nullptr : W(schema),
                                        SQLSMALLINT(schema.size()), W(name),
                                        SQLSMALLINT(name.size()), SQL_SCOPE_CURROW, SQL_NULLABLE)))
    ThrowDiagnostics(SQL_HANDLE_STMT, st.h, dbc_.h, "finding the row identity");
  // Key columns are quoted the driver's way, so that any column name works in the statements.
  SQLWCHAR quoteChar[8] = {};
  SQLSMALLINT quoteLength = 0;
  std::string quote;
  if (SQL_SUCCEEDED(SQLGetInfoW(dbc_.h, SQL_IDENTIFIER_QUOTE_CHAR, quoteChar, sizeof quoteChar,
                                &quoteLength)))
    quote = NameInBuffer(quoteChar, quoteLength);
  if (quote.size() != 1 || quote == " ") quote.clear();  // the driver quotes no identifiers
  std::vector<Identity> identity;
  while (SQL_SUCCEEDED(SQLFetch(st.h))) {
    SQLWCHAR column[256] = {};
    SQLLEN ind = 0;
    if (SQL_SUCCEEDED(SQLGetData(st.h, 2, SQL_C_WCHAR, column, sizeof column, &ind)) && ind > 0) {
      std::string c = NameInBuffer(column, ind);
      if (!quote.empty()) {
        std::string quoted = quote;
        for (char ch : c) quoted += ch == quote[0] ? std::string(2, ch) : std::string(1, ch);
        c = quoted + quote;
      }
      identity.push_back({c, c + " = ?"});
    }
  }
  if (identity.empty())
    throw DbError("the driver names no row identity of " + table +
                  ", so its row cannot be updated");
  return identity;
}

int64_t OdbcConnection::ExecuteEdit(const std::string& text, const std::vector<PostValue>& values,
                                    int commandTimeout) {
  Handle st(SQL_HANDLE_STMT, dbc_.h);
  auto fail = [&](const char* what) { ThrowDiagnostics(SQL_HANDLE_STMT, st.h, dbc_.h, what); };
  auto check = [&](SQLRETURN rc) {
    if (!SQL_SUCCEEDED(rc)) fail("binding a value");
  };
  if (commandTimeout > 0)
    SQLSetStmtAttrW(st.h, SQL_ATTR_QUERY_TIMEOUT,
                    reinterpret_cast<SQLPOINTER>(SQLULEN(commandTimeout)), 0);
  std::u16string wide = Utf16(text);
  if (!SQL_SUCCEEDED(SQLPrepareW(st.h, W(wide), SQLINTEGER(wide.size()))))
    fail("preparing the statement");
  ParamBuffers buffers(values.size(), dialect_);
  // Each file is opened once: its size is bound, and its bytes are sent when the driver asks.
  std::vector<std::unique_ptr<FilePieces>> files(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    if (values[i].filePath.empty()) {
      buffers.Bind(st.h, i, values[i].value, FieldType::String, ParamDirection::Input, 0, check);
      continue;
    }
    files[i] = std::make_unique<FilePieces>(values[i].filePath);
    buffers.BindFile(st.h, i, SQLLEN(files[i]->Size()), check);
  }
  SQLRETURN rc = SQLExecute(st.h);
  std::vector<char> piece(kLongPiece);
  while (rc == SQL_NEED_DATA) {
    SQLPOINTER token = nullptr;
    rc = SQLParamData(st.h, &token);
    if (rc != SQL_NEED_DATA) break;
    FilePieces& file = *files[reinterpret_cast<uintptr_t>(token) - 1];
    bool sent = false;
    while (const size_t n = file.Read(piece.data(), kLongPiece)) {
      if (!SQL_SUCCEEDED(SQLPutData(st.h, piece.data(), SQLLEN(n)))) fail("sending a file");
      sent = true;
    }
    if (!sent && !SQL_SUCCEEDED(SQLPutData(st.h, piece.data(), 0))) fail("sending a file");
  }
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) fail("writing the row");
  if (dialect_ && dialect_->countsChangedRows) return -1;
  SQLLEN rows = -1;
  if (!SQL_SUCCEEDED(SQLRowCount(st.h, &rows))) return -1;
  return rows;
}

}  // namespace orlekin::db::odbc

namespace orlekin::db {

std::unique_ptr<DriverConnection> OpenOdbc(const std::string& odbcUtf8,
                                           const OpenOptions& options) {
  return std::make_unique<odbc::OdbcConnection>(odbcUtf8, options);
}

std::string DataSourceDriverName(const std::string& dataSource) {
  const odbc::Handle env = odbc::NewEnvironment();
  return odbc::DataSourceDriver(env.h, dataSource);
}

std::vector<std::string> InstalledOdbcDriverNames() {
  std::vector<std::string> names;
  odbc::Handle env = odbc::NewEnvironment();
  SQLWCHAR name[256] = {}, attributes[1024];
  SQLSMALLINT nameLength, attributesLength;
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  while (SQL_SUCCEEDED(SQLDriversW(env.h, direction, name, SQLSMALLINT(std::size(name)),
                                   &nameLength, attributes, SQLSMALLINT(std::size(attributes)),
                                   &attributesLength))) {
    names.push_back(odbc::NameInBuffer(name, nameLength));
    std::fill(std::begin(name), std::end(name), 0);
    direction = SQL_FETCH_NEXT;
  }
  return names;
}

}  // namespace orlekin::db
