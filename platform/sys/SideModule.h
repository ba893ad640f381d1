// A module of the runtime's own that sits beside it (liborlekinrt-<name>.so) and is loaded on
// first use, so that the runtime needs no libraries of a part that a host never uses (X and FLTK
// for windows, a database's client library). Each module offers one entry symbol. On Windows the
// modules are linked into the runtime and an entry is the runtime's own export.
#pragma once

#include <string>
#include <string_view>

#include "orlekin/Export.h"

// Marks a module's entry symbol.
#ifdef _WIN32
#define ORLRT_SIDE_MODULE_ENTRY extern "C"
#else
#define ORLRT_SIDE_MODULE_ENTRY extern "C" __attribute__((visibility("default")))
#endif

namespace orlekin {

// The entry symbol of liborlekinrt-<name>.so, from the folder this runtime was loaded from; the
// module is loaded once per process and kept. Null when it does not load or lacks the symbol,
// with the reason in `why` (the loader's own message, naming the module's file).
ORLRT_API void* SideModuleEntry(std::string_view name, const char* entrySymbol, std::string* why);

}  // namespace orlekin
