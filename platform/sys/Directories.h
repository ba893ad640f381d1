// Directories the runtime makes and finds: a path's missing directories, the running
// program's own. (std::filesystem is not used for them: it brings the C++ library's locale
// machinery into the runtime, which every process then pays for as it loads.)
#pragma once

#include <sys/types.h>

#include <string>

namespace orlekin {

// Makes `dir` and its missing parents with `mode`. On failure returns false with errno set
// and `failed` naming the directory that could not be made.
bool MakeDirectories(const std::string& dir, mode_t mode, std::string& failed);

// The running program's file ("" when the system does not say).
std::string ProgramFile();

}  // namespace orlekin
