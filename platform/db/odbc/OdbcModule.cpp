// The ODBC driver module's entry (Driver.h, DriverModule).
#include "platform/db/odbc/OdbcDriver.h"

ORLEKIN_DRIVER_MODULE(odbc) {
  static const orlekin::db::DriverModule module{&orlekin::db::OpenOdbc,
                                                &orlekin::db::InstalledOdbcDriverNames,
                                                &orlekin::db::DataSourceDriverName};
  return &module;
}
