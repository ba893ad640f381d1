#include "platform/db/FileBytes.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "orlekin/Db.h"

namespace orlekin::db {

std::string ReadFileInPieces(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw DbError("cannot read the file " + path + ": " + std::strerror(errno));
  std::string bytes;
  char piece[65536];
  while (in.read(piece, sizeof piece) || in.gcount() > 0) bytes.append(piece, static_cast<size_t>(in.gcount()));
  if (in.bad()) throw DbError("cannot read the file " + path);
  return bytes;
}

}  // namespace orlekin::db
