// What DllRegisterServer writes and DllUnregisterServer removes under HKEY_CLASSES_ROOT.
#pragma once

#include <string>

namespace orlekin {

// Throw std::runtime_error when the registry refuses a key or value.
void RegisterLibrary(const std::string& libraryPath);
void UnregisterLibrary();

}  // namespace orlekin
