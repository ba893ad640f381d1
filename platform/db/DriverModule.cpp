// The loading of a driver module (Driver.h): its entry through the runtime's module loader.
#include "platform/db/Driver.h"

namespace orlekin::db {

const DriverModule& LoadDriverModule(std::string_view name) {
  using Entry = const DriverModule* (*)();
  const std::string symbol = "OrlekinDriverModule_" + std::string(name);
  std::string why;
  const auto entry = reinterpret_cast<Entry>(SideModuleEntry(name, symbol.c_str(), &why));
  if (!entry)
    throw DbError("the " + std::string(name) + " database driver cannot be loaded: " + why);
  return *entry();
}

}  // namespace orlekin::db
