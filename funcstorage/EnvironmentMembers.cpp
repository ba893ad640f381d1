// Machine and file information: host name and address, a file's version, a time stamp.
#include "automation/Boundary.h"
#include "funcstorage/MachineInfo.h"
#include "funcstorage/UFuncStorage.h"

namespace orlekin {

HRESULT TFuncStorage::get_ComputerName(BSTR* Value) {
  return Boundary(Value, [&] { return FromAnsi(ResolveLocalHost().officialName); });
}

HRESULT TFuncStorage::get_ComputerIP(BSTR* Value) {
  return Boundary(Value, [&] { return FromAnsi(ResolveLocalHost().firstAddress); });
}

HRESULT TFuncStorage::CheckFileVer(BSTR FileName, BSTR* Value) {
  return Boundary(Value, [&] { return FromAnsi(FileVersionText(Ansi(FileName))); });
}

HRESULT TFuncStorage::get_TimeSerial(BSTR* Value) {
  return Boundary(Value,
                  [&] { return FromAnsi(TimeSerialText(std::chrono::system_clock::now())); });
}

}  // namespace orlekin
