// Initial-letter codes of Chinese text. The text crosses into the ANSI code page (what it lacks
// becomes "?") and is looked up in the tables' own code page, whatever the ANSI one is.
#include "automation/Boundary.h"
#include "codecs/CharCodeTables.h"
#include "codecs/HeadCode.h"
#include "funcstorage/UFuncStorage.h"

namespace orlekin {
namespace {

std::u16string HeadCodeOf(BSTR Str, std::string_view codeType) {
  const std::string tableText = ToAnsi(FromAnsi(Ansi(Str)), kCharCodeTableCodePage);
  return FromAnsi(orlekin::GetHeadCode(tableText, codeType), kCharCodeTableCodePage);
}

}  // namespace

HRESULT TFuncStorage::GetHeadCode(BSTR Str, BSTR CodeType, BSTR* CodeValue) {
  return Boundary(CodeValue, [&] { return HeadCodeOf(Str, Ansi(CodeType)); });
}

HRESULT TFuncStorage::GetPYM(BSTR Str, BSTR* Value) {
  return Boundary(Value, [&] { return HeadCodeOf(Str, "SPELL"); });
}

HRESULT TFuncStorage::GetWBM(BSTR Str, BSTR* Value) {
  return Boundary(Value, [&] { return HeadCodeOf(Str, "WBX"); });
}

}  // namespace orlekin
