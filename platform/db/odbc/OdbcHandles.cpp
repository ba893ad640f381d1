#include "platform/db/odbc/OdbcHandles.h"

#include <iterator>

#include "platform/db/odbc/OdbcText.h"
#include "platform/text/AsciiCase.h"

namespace orlekin::db::odbc {

void ThrowDiagnostics(SQLSMALLINT type, SQLHANDLE handle, SQLHDBC dbc, const std::string& what) {
  std::string text;
  bool lost = false;
  bool rolledBack = false;
  SQLWCHAR state[6];
  SQLINTEGER native;
  SQLSMALLINT length;
  for (SQLSMALLINT i = 1; i <= 5; ++i) {
    SQLWCHAR message[1024] = {};
    const SQLRETURN rc = SQLGetDiagRecW(type, handle, i, state, &native, message,
                                        SQLSMALLINT(std::size(message)), &length);
    if (!SQL_SUCCEEDED(rc)) break;
    const std::string st = Utf8(reinterpret_cast<char16_t*>(state), 5);
    if (st.rfind("08", 0) == 0) lost = true;
    if (st.rfind("40", 0) == 0) rolledBack = true;
    if (!text.empty()) text += "\n";
    text += st + ": " + NameInBuffer(message, length);
  }
  if (text.empty()) text = what + " failed";
  if (dbc && !lost) {
    SQLUINTEGER dead = SQL_CD_FALSE;
    if (SQL_SUCCEEDED(SQLGetConnectAttrW(dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
        dead == SQL_CD_TRUE)
      lost = true;
  }
  if (lost) throw LostConnection(text);
  if (rolledBack) throw TransactionRolledBack(text);
  throw DbError(text);
}

Handle NewEnvironment() {
  Handle env(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
  SQLSetEnvAttr(env.h, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  return env;
}

std::string DataSourceDriver(SQLHENV env, const std::string& dsn) {
  SQLWCHAR name[SQL_MAX_DSN_LENGTH + 1], driver[256];
  SQLSMALLINT nameLength, driverLength;
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  while (
      SQL_SUCCEEDED(SQLDataSourcesW(env, direction, name, SQLSMALLINT(std::size(name)), &nameLength,
                                    driver, SQLSMALLINT(std::size(driver)), &driverLength))) {
    direction = SQL_FETCH_NEXT;
    // The driver manager finds a data source by its name in any case.
    if (EqualsIgnoreCase(Utf8(reinterpret_cast<char16_t*>(name),
                              std::min<size_t>(nameLength, std::size(name) - 1)),
                         dsn))
      return Utf8(reinterpret_cast<char16_t*>(driver),
                  std::min<size_t>(driverLength, std::size(driver) - 1));
  }
  return {};
}

}  // namespace orlekin::db::odbc
