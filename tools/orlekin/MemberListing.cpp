#include "tools/orlekin/MemberListing.h"

#include <string>
#include <vector>

#include "orlekin/ComOwners.h"
#include "orlekin/OleText.h"
#include "orlekin/TextApi.h"
#include "orlekin/TypeInfoTypes.h"
#include "tools/orlekin/Console.h"
#include "tools/orlekin/LateBound.h"

namespace orlekin::host {
namespace {

std::string Utf8(const Bstr& text) { return ToAnsi(text.View(), CP_UTF8); }

std::string TypeText(const TYPEDESC& type) {
  switch (type.vt) {
    case VT_PTR:
      return TypeText(*type.lptdesc) + "*";
    case VT_BSTR:
      return "BSTR";
    case VT_I4:
      return "LONG";
    case VT_VARIANT:
      return "VARIANT";
    case VT_VOID:
      return "void";
    case VT_HRESULT:
      return "HRESULT";
    default:
      return "vt" + std::to_string(type.vt);
  }
}

std::string ParamFlagsText(USHORT flags) {
  struct Flag {
    USHORT bit;
    const char* text;
  };
  static const Flag names[] = {{PARAMFLAG_FIN, "in"},
                               {PARAMFLAG_FOUT, "out"},
                               {PARAMFLAG_FRETVAL, "retval"},
                               {PARAMFLAG_FOPT, "optional"},
                               {PARAMFLAG_FLCID, "lcid"}};
  std::string text;
  for (const Flag& f : names)
    if (flags & f.bit) text += (text.empty() ? "" : ", ") + std::string(f.text);
  return "[" + text + "]";
}

std::string TypeFlagsText(WORD flags) {
  struct Flag {
    WORD bit;
    const char* text;
  };
  static const Flag names[] = {{TYPEFLAG_FDUAL, "dual"},
                               {TYPEFLAG_FDISPATCHABLE, "dispatchable"},
                               {TYPEFLAG_FOLEAUTOMATION, "oleautomation"},
                               {TYPEFLAG_FNONEXTENSIBLE, "nonextensible"},
                               {TYPEFLAG_FHIDDEN, "hidden"}};
  std::string text;
  for (const Flag& f : names)
    if (flags & f.bit) text += ", " + std::string(f.text);
  return text;
}

const char* KindText(INVOKEKIND kind) {
  switch (kind) {
    case INVOKE_PROPERTYGET:
      return "propget";
    case INVOKE_PROPERTYPUT:
      return "propput";
    case INVOKE_PROPERTYPUTREF:
      return "propputref";
    default:
      return "method";
  }
}

// The names of one member as GetNames answers them: the member's, then its parameters'.
std::vector<std::string> NamesOf(ITypeInfo* info, MEMBERID id, UINT wanted) {
  std::vector<BSTR> names(wanted, nullptr);
  UINT count = 0;
  std::vector<std::string> texts;
  if (FAILED(info->GetNames(id, names.data(), wanted, &count))) return texts;
  for (UINT i = 0; i < count; ++i) texts.push_back(Utf8(Bstr::Adopt(names[i])));
  return texts;
}

std::string MemberLine(ITypeInfo* info, const FUNCDESC& func) {
  // One name more than the parameters: a result moved out of the list may still be named.
  std::vector<std::string> names = NamesOf(info, func.memid, func.cParams + 2);
  std::string line = std::to_string(func.memid) + " " + KindText(func.invkind) + " " +
                     (names.empty() ? "?" : names[0]) + "(";
  for (SHORT p = 0; p < func.cParams; ++p) {
    const ELEMDESC& param = func.lprgelemdescParam[p];
    line +=
        (p ? ", " : "") + ParamFlagsText(param.paramdesc.wParamFlags) + " " + TypeText(param.tdesc);
    if (static_cast<size_t>(p) + 1 < names.size()) line += " " + names[p + 1];
  }
  line += ")";
  if (func.elemdescFunc.tdesc.vt != VT_VOID && func.elemdescFunc.tdesc.vt != VT_HRESULT)
    line += ": " + TypeText(func.elemdescFunc.tdesc);
  if (names.size() > static_cast<size_t>(func.cParams) + 1) line += " " + names[func.cParams + 1];
  return line;
}

// Lists from a type information; the inherited members of IUnknown and IDispatch are
// restricted and left out, as object browsers do.
int ListTypeInfo(ITypeInfo* info, std::FILE* out, std::FILE* err) {
  TYPEATTR* attr = nullptr;
  HRESULT hr = info->GetTypeAttr(&attr);
  if (FAILED(hr)) {
    Write(err, "orlekin: GetTypeAttr: " + StatusText(hr) + "\n");
    return 1;
  }
  Bstr name;
  info->GetDocumentation(MEMBERID_NIL, name.Out(), nullptr, nullptr, nullptr);
  OLECHAR iid[40] = {};
  StringFromGUID2(attr->guid, iid, 40);
  std::vector<std::string> lines;
  int status = 0;
  for (UINT i = 0; i < attr->cFuncs; ++i) {
    FUNCDESC* func = nullptr;
    if (FAILED(hr = info->GetFuncDesc(i, &func))) {
      Write(err, "orlekin: GetFuncDesc(" + std::to_string(i) + "): " + StatusText(hr) + "\n");
      status = 1;
      break;
    }
    if (!(func->wFuncFlags & FUNCFLAG_FRESTRICTED)) lines.push_back(MemberLine(info, *func));
    info->ReleaseFuncDesc(func);
  }
  std::string listing = Utf8(name) + " " + ToAnsi(WideView(iid), CP_UTF8) + " " +
                        (attr->typekind == TKIND_DISPATCH ? "dispatch" : "interface") +
                        TypeFlagsText(attr->wTypeFlags) + ", version " +
                        std::to_string(attr->wMajorVerNum) + "." +
                        std::to_string(attr->wMinorVerNum) + ", " + std::to_string(lines.size()) +
                        " members\n";
  for (const std::string& line : lines) listing += line + "\n";
  Write(out, listing);
  info->ReleaseTypeAttr(attr);
  return status;
}

}  // namespace

int ListMembers(const std::string& progId, std::FILE* out, std::FILE* err) {
  std::u16string wide = FromAnsi(progId, CP_UTF8);
  CLSID clsid;
  HRESULT hr = CLSIDFromProgID(OleText(wide.c_str()), &clsid);
  ComPtr<IDispatch> object;
  if (SUCCEEDED(hr))
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.OutVoid());
  if (FAILED(hr)) {
    Write(err, "orlekin: cannot create " + progId + ": " + StatusText(hr) + "\n");
    return 1;
  }
  UINT count = 0;
  ComPtr<ITypeInfo> info;
  hr = object->GetTypeInfoCount(&count);
  if (SUCCEEDED(hr) && count == 0) hr = TYPE_E_ELEMENTNOTFOUND;
  if (SUCCEEDED(hr)) hr = object->GetTypeInfo(0, LOCALE_USER_DEFAULT, info.Out());
  int status = 1;
  if (FAILED(hr))
    Write(err, "orlekin: " + progId + " has no type information: " + StatusText(hr) + "\n");
  else
    status = ListTypeInfo(info.get(), out, err);
  return status;
}

}  // namespace orlekin::host
