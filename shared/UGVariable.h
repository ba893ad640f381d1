// The process-wide values that every object of the library sees. Plain values, set to their
// initial values when the library loads; objects own no state of their own.
#pragma once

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

}  // namespace orlekin
