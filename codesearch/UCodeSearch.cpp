// Members whose work is not built yet: each fails with "not implemented: <member>".
// clang-format off
#include "codesearch/UCodeSearch.h"

#include "automation/Boundary.h"

namespace orlekin {

HRESULT TCodeSearch::Show() { return NotImplemented("Show"); }
HRESULT TCodeSearch::put_Table(BSTR) { return NotImplemented("Table"); }
HRESULT TCodeSearch::put_MaxRecord(LONG) { return NotImplemented("MaxRecord"); }
HRESULT TCodeSearch::put_CustomField(BSTR) { return NotImplemented("CustomField"); }
HRESULT TCodeSearch::put_FilterString(BSTR) { return NotImplemented("FilterString"); }
HRESULT TCodeSearch::put_FieldList(BSTR) { return NotImplemented("FieldList"); }
HRESULT TCodeSearch::SetPosition(LONG, LONG, LONG) { return NotImplemented("SetPosition"); }
HRESULT TCodeSearch::put_CodeType(BSTR) { return NotImplemented("CodeType"); }
HRESULT TCodeSearch::put_Where(BSTR) { return NotImplemented("Where"); }
HRESULT TCodeSearch::put_OrderBy(BSTR) { return NotImplemented("OrderBy"); }
HRESULT TCodeSearch::get_SQL(BSTR* Value) { return NotImplemented("SQL", Value); }
HRESULT TCodeSearch::put_ShowFieldList(BSTR) { return NotImplemented("ShowFieldList"); }
HRESULT TCodeSearch::put_Code(BSTR) { return NotImplemented("Code"); }
HRESULT TCodeSearch::Init() { return NotImplemented("Init"); }
HRESULT TCodeSearch::GetCodeValue(BSTR, BSTR* Value) { return NotImplemented("GetCodeValue", Value); }
HRESULT TCodeSearch::LockCodeType(LONG) { return NotImplemented("LockCodeType"); }
HRESULT TCodeSearch::LockSearch(LONG) { return NotImplemented("LockSearch"); }
HRESULT TCodeSearch::get_Isnear(LONG* Value) { return NotImplemented("Isnear", Value); }
HRESULT TCodeSearch::put_Isnear(LONG) { return NotImplemented("Isnear"); }
HRESULT TCodeSearch::close() { return NotImplemented("close"); }
HRESULT TCodeSearch::put_conType(BSTR) { return NotImplemented("conType"); }
HRESULT TCodeSearch::put_Spell(BSTR) { return NotImplemented("Spell"); }
HRESULT TCodeSearch::put_Wbx(BSTR) { return NotImplemented("Wbx"); }
HRESULT TCodeSearch::put_Custom(BSTR) { return NotImplemented("Custom"); }
HRESULT TCodeSearch::put_SearchTime(LONG) { return NotImplemented("SearchTime"); }

}  // namespace orlekin
