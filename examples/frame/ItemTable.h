// The sample item table: an SQLite database beside the frame, made on first start from
// items.txt with the pinyin and five-stroke codes that FuncStorage computes.
#pragma once

#include <string>

namespace frame {

// The connection the module searches.
inline constexpr const char* kItemConType = "2";

// Writes Setup.ini (the ServerCon section on items.db) when the host directory has none, and
// fills the table item from `itemsFile` when the database has no such table yet.
void PrepareItemTable(const std::string& hostDir, const std::string& itemsFile);

}  // namespace frame
