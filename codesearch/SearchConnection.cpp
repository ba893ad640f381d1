#include "codesearch/SearchConnection.h"

#include <cstdio>
#include <cstring>
#include <span>
#include <stdexcept>

#include "orlekin/ComApi.h"
#include "orlekin/DataSet.h"
#include "orlekin/OleText.h"
#include "orlekin/TextApi.h"

namespace orlekin {
namespace {

// A VARIANT that clears itself.
class Value {
 public:
  Value() { VariantInit(&v_); }
  explicit Value(const std::string& ansi) : Value() {
    const std::u16string wide = FromAnsi(ansi);
    v_.vt = VT_BSTR;
    v_.bstrVal = SysAllocStringLen(OleText(wide.data()), static_cast<UINT>(wide.size()));
    if (!v_.bstrVal) throw std::bad_alloc();
  }
  explicit Value(bool b) : Value() {
    v_.vt = VT_BOOL;
    v_.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
  }
  ~Value() { VariantClear(&v_); }
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;
  VARIANT* get() { return &v_; }

 private:
  VARIANT v_;
};

std::string Hex(HRESULT hr) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
  return code;
}

std::string StatusMessage(const char16_t* member, HRESULT hr) {
  return ToAnsi(member, CP_UTF8) + " failed with status " + Hex(hr);
}

class DataCtlConnection final : public SearchConnection {
 public:
  explicit DataCtlConnection(IDispatch* object) : object_(object) {}
  ~DataCtlConnection() override { object_->Release(); }

  void SetConKeepCon(const std::string& conType, bool keep) override {
    Value args[] = {Value(conType), Value(keep)};
    Value result;
    Call(u"SetConKeepCon", args, 2, result.get());
  }

  std::vector<uint8_t> OpenSQL(const std::string& sql, const std::string& conType) override {
    Value args[] = {Value(sql), Value(conType)};
    Value result;
    Call(u"OpenSQL", args, 2, result.get());
    const std::span<const uint8_t> bytes = PacketBytes(*result.get());
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }

  void DisConnect(const std::string& conType) override {
    Value args[] = {Value(conType)};
    Value result;
    Call(u"DisConnect", args, 1, result.get());
  }

 private:
  // A method call by name; the failure's description becomes the thrown message (UTF-8).
  void Call(const char16_t* member, Value* args, UINT count, VARIANT* result) {
    std::u16string name = member;
    LPOLESTR names[1] = {OleText(name.data())};
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = object_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) throw std::runtime_error(StatusMessage(member, hr));
    // DISPPARAMS holds the arguments last-first.
    VARIANT reversed[2];
    for (UINT i = 0; i < count; ++i) reversed[count - 1 - i] = *args[i].get();
    DISPPARAMS params{reversed, nullptr, count, 0};
    EXCEPINFO info;
    std::memset(&info, 0, sizeof info);
    UINT argErr = 0;
    hr = object_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result, &info,
                         &argErr);
    if (hr == DISP_E_EXCEPTION) {
      const std::string text = info.bstrDescription ? ToAnsi(WideView(info.bstrDescription), CP_UTF8)
                                                    : StatusMessage(member, info.scode);
      SysFreeString(info.bstrSource);
      SysFreeString(info.bstrDescription);
      SysFreeString(info.bstrHelpFile);
      throw std::runtime_error(text);
    }
    if (FAILED(hr)) throw std::runtime_error(StatusMessage(member, hr));
  }

  IDispatch* object_;
};

}  // namespace

std::unique_ptr<SearchConnection> CreateDataCtlConnection() {
  CLSID clsid;
  HRESULT hr = CLSIDFromProgID(OleText(u"Orlekin.DataCtl"), &clsid);
  IDispatch* object = nullptr;
  if (SUCCEEDED(hr)) {
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                          reinterpret_cast<void**>(&object));
  }
  if (FAILED(hr))
    throw std::runtime_error("cannot create Orlekin.DataCtl (status " + Hex(hr) + ")");
  return std::make_unique<DataCtlConnection>(object);
}

}  // namespace orlekin
