// Settings: any key of an INI file, the user's input settings in Setup.ini, text values below
// the company key of the registry, and the error log. Every call opens, reads or writes one
// value, and closes again; nothing is cached.
#include <stdexcept>
#include <string>

#include "automation/Boundary.h"
#include "funcstorage/IniRead.h"
#include "funcstorage/LogWriter.h"
#include "funcstorage/UFuncStorage.h"
#include "orlekin/Files.h"
#include "orlekin/ProfileApi.h"
#include "orlekin/RegistryApi.h"
#include "shared/UGVariable.h"

namespace orlekin {
namespace {

// The platform's own text for the codes that these calls report.
std::string PlatformMessage(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
      return "The system cannot find the file specified.";
    case ERROR_PATH_NOT_FOUND:
      return "The system cannot find the path specified.";
    case ERROR_ACCESS_DENIED:
      return "Access is denied.";
    case ERROR_INVALID_PARAMETER:
      return "The parameter is incorrect.";
    case ERROR_BADDB:
      return "The configuration registry database is corrupt.";
    case ERROR_REGISTRY_IO_FAILED:
      return "An I/O operation initiated by the registry failed unrecoverably. The registry could "
             "not read in, or write out, or flush, one of the files that contain the system's "
             "image of the registry.";
    default:
      return "System error " + std::to_string(code) + ".";
  }
}

void WriteIniString(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& value) {
  if (!WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file.c_str()))
    throw std::runtime_error("cannot write the settings file \"" + OsPathFromAnsi(file) +
                             "\": " + PlatformMessage(GetLastError()));
}

std::string InputSetting(const char16_t* key) {
  return ReadIniString(HostDir() + kSetupFileName, ToAnsi(SharedState().UserID), ToAnsi(key));
}

// A registry call's failure: the platform's text, and what the store adds to it.
std::runtime_error RegistryError(const std::string& what, const std::string& ansiName, LONG rc) {
  std::string text =
      what + " \"" + ToAnsi(FromAnsi(ansiName), CP_UTF8) + "\": " + PlatformMessage(rc);
  std::string detail = RegistryFailureText();
  return std::runtime_error(detail.empty() ? text : text + " (" + detail + ")");
}

// A NUL would end the name early and so name another key or value.
std::string RegistryName(BSTR name) {
  std::string ansi = Ansi(name);
  if (ansi.find('\0') != std::string::npos)
    throw std::runtime_error("a registry name cannot hold a NUL character");
  return ansi;
}

std::string CompanyKey(BSTR Section) { return "SoftWare\\Halvorn\\" + RegistryName(Section); }

class OpenKey {
 public:
  OpenKey() = default;
  ~OpenKey() {
    if (key_) RegCloseKey(key_);
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  HKEY* Out() { return &key_; }
  HKEY Get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// A value that is absent, or not text, reads as empty text.
std::string ReadRegistryText(HKEY key, const std::string& name) {
  DWORD type = REG_NONE, size = 0;
  LONG rc = RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size);
  while (rc == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
    std::string data(size + 1, '\0');
    rc = RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(data.data()),
                          &size);
    if (rc == ERROR_SUCCESS) return data.c_str();
    // Another process made the value longer between the two reads.
    if (rc == ERROR_MORE_DATA) rc = ERROR_SUCCESS;
  }
  if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
    throw RegistryError("cannot read the registry value", name, rc);
  return {};
}

}  // namespace

HRESULT TFuncStorage::get_IniInfo(BSTR FileName, BSTR Section, BSTR Ident, BSTR* Value) {
  return Boundary(
      Value, [&] { return FromAnsi(ReadIniString(Ansi(FileName), Ansi(Section), Ansi(Ident))); });
}

HRESULT TFuncStorage::put_IniInfo(BSTR FileName, BSTR Section, BSTR Ident, BSTR value) {
  return Boundary([&] { WriteIniString(Ansi(FileName), Ansi(Section), Ansi(Ident), Ansi(value)); });
}

HRESULT TFuncStorage::get_GetSRF(BSTR* Value) {
  return Boundary(Value, [&] { return FromAnsi(InputSetting(u"输入法")); });
}

HRESULT TFuncStorage::get_GetSRM(BSTR* Value) {
  return Boundary(Value, [&] { return FromAnsi(InputSetting(u"输入码")); });
}

HRESULT TFuncStorage::get_RegInfo(BSTR Section, BSTR Ident, BSTR* Value) {
  return Boundary(Value, [&] {
    OpenKey key;
    const std::string path = CompanyKey(Section), name = RegistryName(Ident);
    LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, key.Out());
    if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_ACCESS_DENIED) return std::u16string();
    if (rc != ERROR_SUCCESS) throw RegistryError("cannot open the registry key", path, rc);
    return FromAnsi(ReadRegistryText(key.Get(), name));
  });
}

// Without the right to write below the company key the value is silently not stored: on
// Windows the key then fails to open for writing, here the store refuses the write itself.
// Every other failure (a damaged store, a refused name, a failed write) is reported.
HRESULT TFuncStorage::put_RegInfo(BSTR Section, BSTR Ident, BSTR value) {
  return Boundary([&] {
    OpenKey key;
    const std::string path = CompanyKey(Section), name = RegistryName(Ident), text = Ansi(value);
    LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_WRITE, nullptr, key.Out(), nullptr);
    if (rc == ERROR_ACCESS_DENIED) return;
    if (rc != ERROR_SUCCESS) throw RegistryError("cannot open the registry key", path, rc);
    rc = RegSetValueExA(key.Get(), name.c_str(), 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>(text.size() + 1));
    if (rc != ERROR_SUCCESS && rc != ERROR_ACCESS_DENIED)
      throw RegistryError("cannot set the registry value", name, rc);
  });
}

HRESULT TFuncStorage::WriteLog(BSTR /*ErrModule*/, BSTR LogStr) {
  return Boundary([&] { AppendLogLine(HostDir() + kErrorLogFileName, Ansi(LogStr)); });
}

}  // namespace orlekin
