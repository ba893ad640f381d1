// Initial-letter codes of Chinese text. The text crosses into the ANSI code page (GBK), where
// the tables are keyed, and the upper-cased code comes back as wide text.
#include "automation/Boundary.h"
#include "codecs/HeadCode.h"
#include "funcstorage/UFuncStorage.h"

namespace orlekin {

HRESULT TFuncStorage::GetHeadCode(BSTR Str, BSTR CodeType, BSTR* CodeValue) {
  return Boundary(CodeValue,
                  [&] { return FromAnsi(orlekin::GetHeadCode(Ansi(Str), Ansi(CodeType))); });
}

HRESULT TFuncStorage::GetPYM(BSTR Str, BSTR* Value) {
  return Boundary(Value, [&] { return FromAnsi(orlekin::GetHeadCode(Ansi(Str), "SPELL")); });
}

HRESULT TFuncStorage::GetWBM(BSTR Str, BSTR* Value) {
  return Boundary(Value, [&] { return FromAnsi(orlekin::GetHeadCode(Ansi(Str), "WBX")); });
}

}  // namespace orlekin
