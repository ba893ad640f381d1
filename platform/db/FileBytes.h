// A file's bytes for a driver that sends a blob parameter whole (SQLite, PostgreSQL's bytea),
// read in pieces; the failure names the file.
#pragma once

#include <string>

#include "orlekin/Export.h"

namespace orlekin::db {

ORLRT_API std::string ReadFileInPieces(const std::string& osPath);

}  // namespace orlekin::db
