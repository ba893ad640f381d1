// The process-wide values that every object of the library sees. Plain values, set to their
// initial values when the library loads; objects own no state of their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "orlekin/ComTypes.h"

namespace orlekin {

struct TSharedState {
  std::u16string conMain = u"1";
  std::u16string conServer = u"2";
  std::u16string conOther = u"3";
  std::u16string UserID = u"001";
  std::u16string UserName = u"用户甲";
  std::u16string PassWord;  // the setting DefaultPassWord, filled at load
  // Why the setting DefaultPassWord was refused at load; PassWord get fails with it until a
  // PassWord put stores a value of the host's.
  std::string PassWordRefused;
  std::u16string SysCode = u"Nimbrel";
  std::u16string SysName = u"开发中系统";
  std::u16string FrameParam;
  std::u16string FeeInterFace;
  std::string rightparam;  // 8-bit
  VARIANT RightList{};     // VT_EMPTY until stored
  LONG FrameHWND = 0;
  std::u16string DataBaseType;
  std::u16string ServerName;
  std::u16string ServerIP;
  std::string HostDir;  // 8-bit, with a trailing '/'
  // Items "name||value" (8-bit); absent until InitialInterface.
  std::optional<std::vector<std::string>> ParamList;
  // The code search popup exists (from CodeSearch.Init to the end of its Show); while it does,
  // OpenSQL keeps the connection open whatever "connStyle" says.
  bool FrmCSExists = false;
};

inline const char kSetupFileName[] = "Setup.ini";
inline const char kCustomSetupFileName[] = "Custom.ini";
inline const char kErrorLogFileName[] = "Error.log";

TSharedState& SharedState();

// Sets every value to its initial value and computes the host directory; run once at load.
void InitSharedState();
// Releases the shared text and variant values; run at unload.
void ReleaseSharedState();

// PassWord, or a failure with the reason the default was refused at load.
const std::u16string& CheckedPassWord();
void StorePassWord(std::u16string value);

// The host directory (8-bit, trailing '/').
const std::string& HostDir();

// The code search settings that every CodeSearch object and the popup share. Text is 8-bit in
// the ANSI code page, except CustomField, which is kept wide as given. All empty and 0 at load.
struct TSearchSettings {
  std::string Table;
  std::string FieldList;
  std::string Where;
  std::string OrderBy;
  LONG MaxRecord = 0;
  std::string CodeType;
  std::string Code;
  std::string Spell;
  std::string Wbx;
  std::string Custom;
  std::u16string CustomField;
  std::string ShowFieldList;
  std::string conType;
  LONG SearchTime = 0;
  LONG MatchMode = 0;     // 0 exact, 1 contains, 2 (or any other value) prefix
  LONG LockCodeType = 0;  // not 0: the code type is locked
  LONG LockSearch = 0;    // exactly 1: the code is locked
  LONG psType = 0;        // 0: placed relative to the caret, else absolutely
  LONG psLeft = 0;
  LONG psTop = 0;
  std::string SQL;  // the last statement built
};

TSearchSettings& SearchSettings();

// Every setting to its value after Init; MatchMode is kept.
void ResetSearchSettings();

// The chosen record as the bytes of a one-record DataPacket; empty when nothing was chosen.
std::vector<uint8_t>& ChosenRow();

}  // namespace orlekin
