#include "orlekin/ProfileApi.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "orlekin/Files.h"
#include "orlekin/Settings.h"
#include "orlekin/TextApi.h"
#include "platform/profile/ProfileCache.h"
#include "platform/profile/ProfileFile.h"
#include "platform/sys/Directories.h"

namespace orlekin {
namespace {

// The place of names without a directory (on Windows, the Windows directory): a per-user
// configuration directory unless the setting names one.
std::string ProfileDirectory() {
  std::string dir = GetSetting(Setting::ProfileDir);
  if (!dir.empty()) return dir;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
    return std::string(xdg) + "/orlekin";
  if (const char* home = std::getenv("HOME"); home && home[0] != '\0')
    return std::string(home) + "/.config/orlekin";
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
    return std::string(pw->pw_dir) + "/.config/orlekin";
  throw std::runtime_error("no profile directory: set ORLEKIN_PROFILE_DIR");
}

struct ProfilePath {
  std::string os;  // the operating system's path of the file
  bool inProfileDirectory;
};

ProfilePath ResolveProfilePath(LPCSTR fileName) {
  std::string name = fileName ? fileName : "win.ini";
  if (name.find('/') != std::string::npos) return {OsPathFromAnsi(name), false};
  return {ProfileDirectory() + "/" + OsPathFromAnsi(name), true};
}

DWORD CopyString(std::string_view s, LPSTR buffer, DWORD size) {
  DWORD n = s.size() < size ? static_cast<DWORD>(s.size()) : size - 1;
  std::memcpy(buffer, s.data(), n);
  buffer[n] = '\0';
  return n;
}

// Each name ended by NUL, the list by one more NUL (an empty list is the one NUL). A list
// that does not fit with a byte to spare is cut inside its last name so that both NULs still
// fit, and the result is size - 2. The platform counts a list that fills the buffer exactly as
// cut too: its bytes are the whole list, its result size - 2.
DWORD CopyList(const std::vector<std::string>& names, LPSTR buffer, DWORD size) {
  if (size < 2) {
    buffer[0] = '\0';
    return 0;
  }
  DWORD at = 0;
  for (const std::string& name : names) {
    if (at + name.size() + 2 >= size) {
      DWORD n = at < size - 2 ? size - 2 - at : 0;
      std::memcpy(buffer + at, name.data(), n);
      buffer[size - 2] = buffer[size - 1] = '\0';
      return size - 2;
    }
    std::memcpy(buffer + at, name.data(), name.size());
    at += static_cast<DWORD>(name.size());
    buffer[at++] = '\0';
  }
  buffer[at] = '\0';
  return at;
}

// Names and values that would not read back as written (or would change other lines).
bool CanWrite(LPCSTR section, LPCSTR key, LPCSTR value) {
  const unsigned codePage = GetACP();
  return ProfileFile::CanHoldSection(section, codePage) &&
         (!key || ProfileFile::CanHoldKey(key, codePage)) &&
         (!value || ProfileFile::CanHoldValue(value));
}

// The Windows code that best says why a write failed, judged after the fact.
DWORD WriteFailureCode(const std::string& osPath) {
  struct stat st;
  const std::string dir = DirectoryWithSeparator(osPath);
  if (!dir.empty() && (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
    return ERROR_PATH_NOT_FOUND;
  return ERROR_ACCESS_DENIED;
}

}  // namespace
}  // namespace orlekin

using namespace orlekin;

extern "C" {

DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                               LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
  if (!lpReturnedString || nSize == 0) return 0;
  const unsigned codePage = GetACP();
  std::shared_ptr<const ProfileFile> read;
  try {
    read = ReadProfile(ResolveProfilePath(lpFileName).os, codePage);
  } catch (const std::exception&) {
    // No profile directory: nothing can be there.
  }
  SetLastError(read ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
  // A file that cannot be read is like a missing one: reads give their defaults.
  const ProfileFile none(std::string(), codePage);
  const ProfileFile& file = read ? *read : none;
  if (!lpAppName) return CopyList(file.SectionNames(), lpReturnedString, nSize);
  if (!lpKeyName) return CopyList(file.KeyNames(lpAppName), lpReturnedString, nSize);
  if (std::optional<std::string> value = file.Value(lpAppName, lpKeyName))
    return CopyString(*value, lpReturnedString, nSize);
  std::string_view fallback = lpDefault ? lpDefault : "";
  while (!fallback.empty() && fallback.back() == ' ') fallback.remove_suffix(1);
  return CopyString(fallback, lpReturnedString, nSize);
}

BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                LPCSTR lpFileName) {
  // Without a section there is no place to write to, as the platform reports it.
  if (!lpAppName) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (!CanWrite(lpAppName, lpKeyName, lpString)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string osPath;
  try {
    ProfilePath path = ResolveProfilePath(lpFileName);
    osPath = path.os;
    if (std::string failed;
        path.inProfileDirectory && !MakeDirectories(DirectoryWithSeparator(osPath), 0777, failed))
      throw std::runtime_error("cannot create the profile directory \"" + failed + "\"");
    // Under the file's lock, so that writers in other threads and processes lose nothing.
    UpdateFileLocked(osPath, [&](const std::optional<std::string>& text) {
      const std::string old = text.value_or(std::string());
      ProfileFile file(old, GetACP());
      if (!lpKeyName)
        file.EraseSection(lpAppName);
      else if (!lpString)
        file.EraseKey(lpAppName, lpKeyName);
      else
        file.SetValue(lpAppName, lpKeyName, lpString);
      // A value is always written (so an unwritable file fails as it should); a deletion
      // that changes nothing leaves the file, or its absence, alone.
      bool write = (lpKeyName && lpString) || file.Text() != old;
      return write ? std::optional<std::string>(file.Text()) : std::nullopt;
    });
  } catch (const std::exception&) {
    SetLastError(osPath.empty() ? ERROR_PATH_NOT_FOUND : WriteFailureCode(osPath));
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // extern "C"
