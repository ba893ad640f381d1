#include "shared/UGVariable.h"

#include <stdexcept>
#include <utility>

#include "orlekin/ComApi.h"
#include "orlekin/Files.h"
#include "orlekin/Settings.h"
#include "orlekin/TextApi.h"

namespace orlekin {
namespace {

// The directory of the host process's executable (not of this library), or the setting that
// overrides it, always with a trailing separator.
std::string ComputeHostDir() {
  std::string dir = GetSetting(Setting::HostDir);
  if (dir.empty()) {
    char path[4096];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    dir = DirectoryWithSeparator(std::string_view(path, n < sizeof path ? n : 0));
  } else {
    dir = AnsiFromOsPath(dir);
  }
  return WithTrailingSeparator(dir);
}

}  // namespace

TSharedState& SharedState() {
  static TSharedState state;
  return state;
}

const std::string& HostDir() { return SharedState().HostDir; }

const std::u16string& CheckedPassWord() {
  if (!SharedState().PassWordRefused.empty())
    throw std::runtime_error(SharedState().PassWordRefused);
  return SharedState().PassWord;
}

void StorePassWord(std::u16string value) {
  SharedState().PassWord = std::move(value);
  SharedState().PassWordRefused.clear();
}

void InitSharedState() {
  TSharedState& state = SharedState();
  ReleaseSharedState();
  state = TSharedState{};
  VariantInit(&state.RightList);
  // Loading cannot fail: a refused default surfaces in the first PassWord get, as the other
  // key settings surface in the members that use them.
  try {
    state.PassWord = DefaultPassWord();
  } catch (const std::runtime_error& refused) {
    state.PassWordRefused = refused.what();
  }
  state.HostDir = ComputeHostDir();
}

TSearchSettings& SearchSettings() {
  static TSearchSettings settings;
  return settings;
}

void ResetSearchSettings() {
  TSearchSettings& s = SearchSettings();
  const LONG matchMode = s.MatchMode;
  s = TSearchSettings{};
  s.FieldList = "*";
  s.MaxRecord = 200;
  s.CodeType = "S";
  s.Spell = "Spell";
  s.Wbx = "FiveStrokes";
  s.conType = "2";
  s.MatchMode = matchMode;
  s.psLeft = -2;
  s.psTop = 18;
}

std::vector<uint8_t>& ChosenRow() {
  static std::vector<uint8_t> row;
  return row;
}

void ReleaseSharedState() {
  TSharedState& state = SharedState();
  VariantClear(&state.RightList);
  state.ParamList.reset();
}

}  // namespace orlekin
