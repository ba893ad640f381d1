#include "automation/Registration.h"

#include <stdexcept>

#include "automation/Orlekin_TLB.h"
#include "orlekin/ComApi.h"
#include "orlekin/Files.h"
#include "orlekin/OleText.h"
#include "orlekin/RegistryApi.h"
#include "orlekin/TextApi.h"

namespace orlekin {
namespace {

struct Coclass {
  const char* name;
  const CLSID& clsid;
  const char* helpString;
};

constexpr Coclass kCoclasses[] = {
    {"FuncStorage", CLSID_FuncStorage, "FuncStorage Object"},
    {"DataCtl", CLSID_DataCtl, "DataCtl Object"},
    {"CodeSearch", CLSID_CodeSearch, "CodeSearch Object"},
};

constexpr char kLibraryName[] = "Orlekin";
constexpr char kLibraryHelp[] = "Orlekin Library";

std::string GuidText(const GUID& g) {
  OLECHAR buf[40];
  StringFromGUID2(g, buf, 40);
  return ToAnsi(WideView(buf));
}

// Writes one string value (empty name: the default value) of a key below HKEY_CLASSES_ROOT.
void SetString(const std::string& key, const char* name, const std::string& value) {
  HKEY h;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_WRITE, nullptr, &h, nullptr) != ERROR_SUCCESS)
    throw std::runtime_error("cannot create registry key " + key);
  LONG r = RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1));
  RegCloseKey(h);
  if (r != ERROR_SUCCESS) throw std::runtime_error("cannot write registry key " + key);
}

void DeleteTree(const std::string& key) {
  LONG r = RegDeleteTreeA(HKEY_CLASSES_ROOT, key.c_str());
  if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND)
    throw std::runtime_error("cannot remove registry key " + key);
}

std::string TypeLibKey() { return "TypeLib\\" + GuidText(LIBID_Orlekin); }

}  // namespace

void RegisterLibrary(const std::string& libraryPath) {
  std::string dir = DirectoryWithSeparator(libraryPath);
  std::string libid = GuidText(LIBID_Orlekin);
  std::string version = TypeLibKey() + "\\1.0";
  SetString(version, nullptr, kLibraryHelp);
  SetString(version + "\\FLAGS", nullptr, "0");
  SetString(version + "\\HELPDIR", nullptr, dir);
  SetString(version + "\\0\\win64", nullptr, libraryPath);
  for (const Coclass& c : kCoclasses) {
    std::string progId = std::string(kLibraryName) + "." + c.name;
    std::string clsidKey = "CLSID\\" + GuidText(c.clsid);
    SetString(clsidKey, nullptr, c.helpString);
    SetString(clsidKey + "\\InprocServer32", nullptr, libraryPath);
    SetString(clsidKey + "\\InprocServer32", "ThreadingModel", "Apartment");
    SetString(clsidKey + "\\ProgID", nullptr, progId);
    SetString(clsidKey + "\\TypeLib", nullptr, libid);
    SetString(progId, nullptr, c.helpString);
    SetString(progId + "\\CLSID", nullptr, GuidText(c.clsid));
  }
}

void UnregisterLibrary() {
  for (const Coclass& c : kCoclasses) {
    DeleteTree("CLSID\\" + GuidText(c.clsid));
    DeleteTree(std::string(kLibraryName) + "." + c.name);
  }
  DeleteTree(TypeLibKey() + "\\1.0");
  // The library's key goes too once no other version is registered below it.
  LONG r = RegDeleteKeyA(HKEY_CLASSES_ROOT, TypeLibKey().c_str());
  if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND && r != ERROR_ACCESS_DENIED)
    throw std::runtime_error("cannot remove registry key " + TypeLibKey());
}

}  // namespace orlekin
