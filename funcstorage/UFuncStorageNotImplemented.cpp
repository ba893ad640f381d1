// Members whose work is not built yet: each fails with "not implemented: <member>".
// clang-format off
#include "automation/Boundary.h"
#include "funcstorage/UFuncStorage.h"

namespace orlekin {

HRESULT TFuncStorage::MoneyToChinese(BSTR*, BSTR* Value) { return NotImplemented("MoneyToChinese", Value); }
HRESULT TFuncStorage::MD5Encode(BSTR, BSTR* Value) { return NotImplemented("MD5Encode", Value); }
HRESULT TFuncStorage::StateHint(BSTR) { return NotImplemented("StateHint"); }
HRESULT TFuncStorage::CreateMenu() { return NotImplemented("CreateMenu"); }
HRESULT TFuncStorage::OpenModule(BSTR, BSTR) { return NotImplemented("OpenModule"); }
HRESULT TFuncStorage::CloseModule() { return NotImplemented("CloseModule"); }
HRESULT TFuncStorage::ShowHint(BSTR) { return NotImplemented("ShowHint"); }
HRESULT TFuncStorage::OpenHelp(BSTR, BSTR) { return NotImplemented("OpenHelp"); }
HRESULT TFuncStorage::put_N(BSTR, BSTR, BSTR, BSTR* Value) { return NotImplemented("N", Value); }
HRESULT TFuncStorage::TitleHint(BSTR) { return NotImplemented("TitleHint"); }
HRESULT TFuncStorage::MimeEncode(BSTR, BSTR* Value) { return NotImplemented("MimeEncode", Value); }
HRESULT TFuncStorage::MimeDecode(BSTR, BSTR* Value) { return NotImplemented("MimeDecode", Value); }
HRESULT TFuncStorage::MimeEncodeFile(BSTR, BSTR) { return NotImplemented("MimeEncodeFile"); }
HRESULT TFuncStorage::MimeDecodeFile(BSTR, BSTR) { return NotImplemented("MimeDecodeFile"); }
HRESULT TFuncStorage::MD5EncodeFile(BSTR, BSTR* Value) { return NotImplemented("MD5EncodeFile", Value); }
HRESULT TFuncStorage::Alert(BSTR) { return NotImplemented("Alert"); }
HRESULT TFuncStorage::Confirm(BSTR, LONG* Value) { return NotImplemented("Confirm", Value); }
HRESULT TFuncStorage::Prompt(BSTR) { return NotImplemented("Prompt"); }
HRESULT TFuncStorage::ShowWait(LONG, BSTR) { return NotImplemented("ShowWait"); }
HRESULT TFuncStorage::AppendZero(BSTR, LONG, BSTR* Value) { return NotImplemented("AppendZero", Value); }
HRESULT TFuncStorage::IsNumeric(BSTR, LONG* Value) { return NotImplemented("IsNumeric", Value); }
HRESULT TFuncStorage::DESEncode(BSTR, BSTR, BSTR* Value) { return NotImplemented("DESEncode", Value); }
HRESULT TFuncStorage::DESDecode(BSTR, BSTR, BSTR* Value) { return NotImplemented("DESDecode", Value); }
HRESULT TFuncStorage::get_HelpFile(BSTR* HelpFile) { return NotImplemented("HelpFile", HelpFile); }
HRESULT TFuncStorage::MidString(BSTR, BSTR, BSTR, BSTR* Value) { return NotImplemented("MidString", Value); }
HRESULT TFuncStorage::EncrypStringKey(BSTR, BSTR* Value) { return NotImplemented("EncrypStringKey", Value); }

}  // namespace orlekin
