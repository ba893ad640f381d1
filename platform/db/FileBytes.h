// A file's bytes for the drivers that send a blob parameter from a file: whole (SQLite,
// PostgreSQL's bytea) or piece by piece (ODBC); every failure names the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "orlekin/Export.h"

namespace orlekin::db {

// A file open for reading from its start. Throws DbError when it cannot be opened or read.
class ORLRT_API FilePieces {
 public:
  explicit FilePieces(const std::string& osPath);
  ~FilePieces();
  FilePieces(const FilePieces&) = delete;
  FilePieces& operator=(const FilePieces&) = delete;

  std::uint64_t Size() const;
  // Up to `size` bytes into `piece`; 0 at the end of the file.
  std::size_t Read(char* piece, std::size_t size);

 private:
  std::string path_;
  int fd_;
};

ORLRT_API std::string ReadFileInPieces(const std::string& osPath);

}  // namespace orlekin::db
