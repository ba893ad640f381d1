#include "tools/orlekin/LateBound.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "orlekin/TextApi.h"

namespace orlekin::host {

Variant::Variant(const std::u16string& text) {
  VariantInit(&v_);
  v_.vt = VT_BSTR;
  v_.bstrVal = SysAllocStringLen(OleText(text.data()), static_cast<UINT>(text.size()));
}

Variant::Variant(const Variant& other) {
  VariantInit(&v_);
  VariantCopy(&v_, const_cast<VARIANT*>(&other.v_));
}

Variant& Variant::operator=(const Variant& other) {
  if (this != &other) VariantCopy(&v_, const_cast<VARIANT*>(&other.v_));
  return *this;
}

std::string StatusText(HRESULT hr) {
  struct Name {
    HRESULT hr;
    const char* text;
  };
  static const Name names[] = {
      {DISP_E_UNKNOWNNAME, "unknown member name (DISP_E_UNKNOWNNAME)"},
      {DISP_E_MEMBERNOTFOUND, "no such member of this kind (DISP_E_MEMBERNOTFOUND)"},
      {DISP_E_BADPARAMCOUNT, "wrong number of arguments (DISP_E_BADPARAMCOUNT)"},
      {DISP_E_TYPEMISMATCH, "argument of the wrong type (DISP_E_TYPEMISMATCH)"},
      {DISP_E_NONAMEDARGS, "named arguments are not supported (DISP_E_NONAMEDARGS)"},
      {CO_E_CLASSSTRING, "unknown ProgID (CO_E_CLASSSTRING)"},
      {REGDB_E_CLASSNOTREG, "class not registered (REGDB_E_CLASSNOTREG)"},
      {CO_E_DLLNOTFOUND, "library not found (CO_E_DLLNOTFOUND)"},
      {CO_E_ERRORINDLL, "library has no DllGetClassObject (CO_E_ERRORINDLL)"},
      {E_NOINTERFACE, "interface not supported (E_NOINTERFACE)"},
      {E_NOTIMPL, "not implemented (E_NOTIMPL)"},
      {E_FAIL, "failure (E_FAIL)"},
  };
  for (const Name& n : names)
    if (n.hr == hr) return n.text;
  char buf[32];
  std::snprintf(buf, sizeof buf, "status 0x%08X", static_cast<unsigned>(hr));
  return buf;
}

Variant InvokeByName(IDispatch* object, const std::u16string& member, CallKind kind,
                     std::vector<Variant>& args) {
  std::u16string name = member;
  LPOLESTR names[1] = {OleText(name.data())};
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) throw std::runtime_error(ToAnsi(member, CP_UTF8) + ": " + StatusText(hr));

  // DISPPARAMS holds the arguments last-first.
  std::vector<VARIANT> reversed(args.size());
  for (size_t i = 0; i < args.size(); ++i) reversed[args.size() - 1 - i] = *args[i].get();
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(args.size()), 0};
  WORD flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
  if (kind == CallKind::Put) {
    params.rgdispidNamedArgs = &putId;
    params.cNamedArgs = 1;
    flags = DISPATCH_PROPERTYPUT;
  }
  Variant result;
  EXCEPINFO info;
  std::memset(&info, 0, sizeof info);
  UINT argErr = 0;
  hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result.get(), &info, &argErr);
  if (hr == DISP_E_EXCEPTION) {
    std::string text = info.bstrDescription ? ToAnsi(WideView(info.bstrDescription), CP_UTF8)
                                            : StatusText(info.scode);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    throw std::runtime_error(text);
  }
  if (hr == DISP_E_TYPEMISMATCH)
    throw std::runtime_error(ToAnsi(member, CP_UTF8) + ": argument " +
                             std::to_string(args.size() - argErr) + ": " + StatusText(hr));
  if (FAILED(hr)) throw std::runtime_error(ToAnsi(member, CP_UTF8) + ": " + StatusText(hr));
  return result;
}

}  // namespace orlekin::host
