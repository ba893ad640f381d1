// Creates a FuncStorage object by ProgID and calls it early-bound, through its vtable: stores a
// user id, reads it back, and asks for the pinyin initials of a Chinese text.
// usage: orlekin-host-example USERID TEXT     (TEXT in UTF-8)
#include <cstdio>
#include <string>

#include "orlekin/ComApi.h"
#include "orlekin/Orlekin_TLB.h"
#include "orlekin/TextApi.h"

namespace {

std::u16string FromUtf8(const std::string& s) { return orlekin::FromAnsi(s, CP_UTF8); }
std::string ToUtf8(BSTR b) {
  return b ? orlekin::ToAnsi(std::u16string_view(b, SysStringLen(b)), CP_UTF8) : std::string();
}

// Prints the failing call with the description the library attached to it.
int Fail(const char* what, HRESULT hr) {
  std::string description;
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) == S_OK && info) {
    BSTR text = nullptr;
    if (SUCCEEDED(info->GetDescription(&text))) description = ToUtf8(text);
    SysFreeString(text);
    info->Release();
  }
  std::fprintf(stderr, "%s failed (0x%08X) %s\n", what, static_cast<unsigned>(hr), description.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s USERID TEXT\n", argv[0]);
    return 2;
  }
  CLSID clsid;
  HRESULT hr = CLSIDFromProgID(u"Orlekin.FuncStorage", &clsid);
  if (FAILED(hr)) return Fail("CLSIDFromProgID(Orlekin.FuncStorage)", hr);
  orlekin::IFuncStorage* storage = nullptr;
  hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, orlekin::IID_IFuncStorage,
                        reinterpret_cast<void**>(&storage));
  if (FAILED(hr)) return Fail("CoCreateInstance", hr);

  std::u16string id = FromUtf8(argv[1]), text = FromUtf8(argv[2]);
  BSTR idIn = SysAllocStringLen(id.data(), static_cast<UINT>(id.size()));
  BSTR textIn = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  BSTR idOut = nullptr, initials = nullptr;
  int status = 0;
  if (FAILED(hr = storage->put_UserID(idIn))) status = Fail("put_UserID", hr);
  else if (FAILED(hr = storage->get_UserID(&idOut))) status = Fail("get_UserID", hr);
  else if (FAILED(hr = storage->GetPYM(textIn, &initials))) status = Fail("GetPYM", hr);
  else std::printf("UserID=%s GetPYM=%s\n", ToUtf8(idOut).c_str(), ToUtf8(initials).c_str());
  for (BSTR b : {idIn, textIn, idOut, initials}) SysFreeString(b);
  storage->Release();
  return status;
}
