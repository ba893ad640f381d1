// Members whose work is not built yet: each fails with "not implemented: <member>".
// clang-format off
#include "database/UDataCtl.h"

#include "automation/Boundary.h"

namespace orlekin {

HRESULT TDataCtl::OpenSQL(BSTR, BSTR, VARIANT* Value) { return NotImplemented("OpenSQL", Value); }
HRESULT TDataCtl::ExecSQL(BSTR, BSTR) { return NotImplemented("ExecSQL"); }
HRESULT TDataCtl::CloseSQL(BSTR) { return NotImplemented("CloseSQL"); }
HRESULT TDataCtl::BeginTran(BSTR) { return NotImplemented("BeginTran"); }
HRESULT TDataCtl::CommitTran(BSTR) { return NotImplemented("CommitTran"); }
HRESULT TDataCtl::RollbackTran(BSTR) { return NotImplemented("RollbackTran"); }
HRESULT TDataCtl::ShowError(LONG, BSTR, BSTR) { return NotImplemented("ShowError"); }
HRESULT TDataCtl::Connect(BSTR) { return NotImplemented("Connect"); }
HRESULT TDataCtl::DisConnect(BSTR) { return NotImplemented("DisConnect"); }
HRESULT TDataCtl::ExecProc(BSTR, BSTR, BSTR* Value) { return NotImplemented("ExecProc", Value); }
HRESULT TDataCtl::PageRecord(VARIANT, LONG, LONG, VARIANT* PageRecordData) { return NotImplemented("PageRecord", PageRecordData); }
HRESULT TDataCtl::RIniInfo(BSTR, BSTR, BSTR, BSTR* Value) { return NotImplemented("RIniInfo", Value); }
HRESULT TDataCtl::SetBlob(BSTR, BSTR, BSTR, BSTR, BSTR) { return NotImplemented("SetBlob"); }
HRESULT TDataCtl::SetConKeepCon(BSTR, VARIANT) { return NotImplemented("SetConKeepCon"); }

}  // namespace orlekin
