// The native PostgreSQL driver module's entry (Driver.h, DriverModule).
#include "platform/db/postgres/PostgresDriver.h"

ORLEKIN_DRIVER_MODULE(postgres) {
  static const orlekin::db::DriverModule module{&orlekin::db::OpenPostgres, nullptr};
  return &module;
}
