// The test PostgreSQL server's connection facts (tests/support/postgres.sh), for tests built with
// orlekin_pg_unit_test. Loading them also points the ODBC driver manager at the private
// odbcinst.ini.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "ServerFacts.h"

namespace orlekin::test {

struct PostgresServer {
  std::string host, port, socketDir, user, password, database, odbcSysIni;

  // The library's connection string for it, in the order the library writes the pieces: by
  // default through the ODBC driver, with the provider "PostgreSQL" through the native one.
  std::string ConnectionString(const std::string& provider = "PostgreSQL Unicode") const {
    return "Provider=" + provider + ";Data Source=" + host + ";User ID=" + user +
           ";Password=" + password + ";Initial Catalog=" + database + ";Additional=Port=" + port;
  }

  // Restarts the server (same port); open connections lose it.
  void Restart() const { Control("restart"); }
  // Stops the server process: it keeps accepting connections and never answers, until Resume.
  void Pause() const { Control("pause"); }
  void Resume() const { Control("resume"); }

 private:
  void Control(const char* command) const {
    ASSERT_EQ(std::system(("sh " ORLEKIN_PG_SCRIPT " " + std::string(command) + " " + odbcSysIni).c_str()), 0);
  }
};

// The facts, or a fatal test failure when the fixture did not start the server.
inline PostgresServer LoadPostgresServer() {
  auto env = ReadServerFacts(ORLEKIN_PG_ENV_FILE);
  PostgresServer s{env["ORLEKIN_TEST_PG_HOST"],      env["ORLEKIN_TEST_PG_PORT"],
                   env["ORLEKIN_TEST_PG_SOCKETDIR"], env["ORLEKIN_TEST_PG_USER"],
                   env["ORLEKIN_TEST_PG_PASSWORD"],  env["ORLEKIN_TEST_PG_DATABASE"],
                   env["ODBCSYSINI"]};
  if (!s.odbcSysIni.empty()) ::setenv("ODBCSYSINI", s.odbcSysIni.c_str(), 1);
  return s;
}

}  // namespace orlekin::test
