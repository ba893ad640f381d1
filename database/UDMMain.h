// TDMMain: the process-wide connection module with its three connections, each with one query
// and one provider. Created by the first Connect (or a statement that finds no module) and kept
// until the library unloads.
#pragma once

#include "orlekin/Db.h"

namespace orlekin {

class TDMMain {
 public:
  TDMMain();
  TDMMain(const TDMMain&) = delete;
  TDMMain& operator=(const TDMMain&) = delete;

  // Declared in this order; a query is destroyed before its connection.
  db::TConnection MainCon{"MainCon"};
  db::TProvider MainProvider{MainQuery};
  db::TQuery MainQuery{MainCon};
  db::TConnection ServerCon{"ServerCon"};
  db::TQuery ServerQuery{ServerCon};
  db::TProvider ServerProvider{ServerQuery};
  db::TConnection OtherCon{"OtherCon"};
  db::TQuery OtherQuery{OtherCon};
  db::TProvider OtherProvider{OtherQuery};

  // Every connection of the module gets ADOConnectionBeforeConnect as its before-connect hook.
  void DataModuleCreate();
  // Rebuilds the connection string of `connection` from its Setup.ini section and sets the
  // shared DataBaseType; runs before every opening.
  void ADOConnectionBeforeConnect(db::TConnection& connection);
};

// The module, or nullptr before it is created.
TDMMain* DMMain();
// Creates the module (once) and runs DataModuleCreate.
TDMMain& CreateDMMain();

}  // namespace orlekin
