// One class factory per coclass, made at load; each CreateInstance makes a new object.
#pragma once

#include <atomic>

#include "orlekin/ComApi.h"

namespace orlekin {

class TClassFactory final : public IClassFactory {
 public:
  using Creator = IUnknown* (*)();
  TClassFactory(const CLSID& clsid, Creator create) : clsid_(clsid), create_(create) {}

  const CLSID& Clsid() const { return clsid_; }
  bool IsLocked() const { return locks_.load() > 0; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  // Factories live as long as the library; their references are not counted.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override;
  // An unlock without a lock of this factory changes nothing: another caller's lock, here or on
  // another factory, still keeps the library loaded.
  HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) override;

 private:
  CLSID clsid_;
  Creator create_;
  std::atomic<long> locks_{0};
};

}  // namespace orlekin
