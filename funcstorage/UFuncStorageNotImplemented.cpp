// Members whose work is not built yet: each fails with "not implemented: <member>".
// clang-format off
#include "automation/Boundary.h"
#include "funcstorage/UFuncStorage.h"

namespace orlekin {

HRESULT TFuncStorage::StateHint(BSTR) { return NotImplemented("StateHint"); }
HRESULT TFuncStorage::CreateMenu() { return NotImplemented("CreateMenu"); }
HRESULT TFuncStorage::OpenModule(BSTR, BSTR) { return NotImplemented("OpenModule"); }
HRESULT TFuncStorage::CloseModule() { return NotImplemented("CloseModule"); }
HRESULT TFuncStorage::ShowHint(BSTR) { return NotImplemented("ShowHint"); }
HRESULT TFuncStorage::OpenHelp(BSTR, BSTR) { return NotImplemented("OpenHelp"); }
HRESULT TFuncStorage::TitleHint(BSTR) { return NotImplemented("TitleHint"); }
HRESULT TFuncStorage::Alert(BSTR) { return NotImplemented("Alert"); }
HRESULT TFuncStorage::Confirm(BSTR, LONG* Value) { return NotImplemented("Confirm", Value); }
HRESULT TFuncStorage::Prompt(BSTR) { return NotImplemented("Prompt"); }
HRESULT TFuncStorage::ShowWait(LONG, BSTR) { return NotImplemented("ShowWait"); }
HRESULT TFuncStorage::get_HelpFile(BSTR* HelpFile) { return NotImplemented("HelpFile", HelpFile); }

}  // namespace orlekin
