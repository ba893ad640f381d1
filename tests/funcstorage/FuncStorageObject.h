// A FuncStorage object of the built library, reached the way a host reaches it: the library
// file loaded, its class object asked for an instance. Environment settings that the library
// reads at load (ORLEKIN_HOST_DIR) must be set before the first object is made.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "automation/Orlekin_TLB.h"
#include "orlekin/ComApi.h"
#include "tests/support/BstrHelpers.h"

namespace orlekin::test {

class FuncStorageObject {
 public:
  FuncStorageObject() {
    static HMODULE library =
        LoadLibraryA((std::string(std::getenv("ORLEKIN_BIN_DIR")) + "/liborlekin.so").c_str());
    if (!library) throw std::runtime_error("liborlekin.so not loaded");
    using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
    auto get = reinterpret_cast<GetClassObject>(GetProcAddress(library, "DllGetClassObject"));
    IClassFactory* factory = nullptr;
    if (!get ||
        FAILED(get(CLSID_FuncStorage, IID_IClassFactory, reinterpret_cast<void**>(&factory))))
      throw std::runtime_error("no FuncStorage class object");
    HRESULT hr =
        factory->CreateInstance(nullptr, IID_IFuncStorage, reinterpret_cast<void**>(&object_));
    factory->Release();
    if (FAILED(hr)) throw std::runtime_error("no FuncStorage object");
  }
  ~FuncStorageObject() { object_->Release(); }
  FuncStorageObject(const FuncStorageObject&) = delete;
  FuncStorageObject& operator=(const FuncStorageObject&) = delete;
  IFuncStorage* operator->() const { return object_; }

 private:
  IFuncStorage* object_ = nullptr;
};

}  // namespace orlekin::test
