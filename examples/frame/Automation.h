// The frame's way to the library: objects created by ProgID through the registry and called
// early-bound, failures thrown with the description the library attached to them.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "automation/Orlekin_TLB.h"
#include "orlekin/ComApi.h"
#include "orlekin/TextApi.h"

namespace frame {

// A BSTR made from UTF-8 text, or received as a result; freed with the object.
class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(std::string_view utf8) {
    const std::u16string wide = orlekin::FromAnsi(utf8, CP_UTF8);
    value_ = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  }
  ~Bstr() { SysFreeString(value_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  operator BSTR() const { return value_; }
  BSTR* Out() {
    SysFreeString(value_);
    value_ = nullptr;
    return &value_;
  }
  std::string Utf8() const {
    return value_ ? orlekin::ToAnsi(std::u16string_view(value_, SysStringLen(value_)), CP_UTF8)
                  : std::string();
  }

 private:
  BSTR value_ = nullptr;
};

// Throws the library's description of a failed call.
inline void Check(HRESULT hr, const char* what) {
  if (SUCCEEDED(hr)) return;
  std::string description = what;
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) == S_OK && info) {
    Bstr text;
    if (SUCCEEDED(info->GetDescription(text.Out()))) description += ": " + text.Utf8();
    info->Release();
  }
  throw std::runtime_error(description);
}

// An object of the library, created by ProgID and released with the wrapper.
template <class Interface>
class Object {
 public:
  Object(const char16_t* progId, const IID& iid) {
    CLSID clsid;
    Check(CLSIDFromProgID(progId, &clsid), "CLSIDFromProgID");
    Check(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid,
                           reinterpret_cast<void**>(&object_)),
          "CoCreateInstance");
  }
  ~Object() {
    if (object_) object_->Release();
  }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  Interface* operator->() const { return object_; }
  Interface* get() const { return object_; }

 private:
  Interface* object_ = nullptr;
};

inline Object<orlekin::IFuncStorage> NewFuncStorage() {
  return {u"Orlekin.FuncStorage", orlekin::IID_IFuncStorage};
}
inline Object<orlekin::IDataCtl> NewDataCtl() {
  return {u"Orlekin.DataCtl", orlekin::IID_IDataCtl};
}
inline Object<orlekin::ICodeSearch> NewCodeSearch() {
  return {u"Orlekin.CodeSearch", orlekin::IID_ICodeSearch};
}

}  // namespace frame
