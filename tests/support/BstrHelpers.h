// BSTR arguments and results that free themselves, and the thread's error description, for
// tests that call members early-bound.
#pragma once

#include <string>
#include <string_view>

#include "orlekin/ComApi.h"

namespace orlekin::test {

// A BSTR argument that frees itself.
class Arg {
 public:
  Arg(std::u16string_view s) : b_(SysAllocStringLen(s.data(), static_cast<UINT>(s.size()))) {}
  ~Arg() { SysFreeString(b_); }
  Arg(const Arg&) = delete;
  Arg& operator=(const Arg&) = delete;
  operator BSTR() const { return b_; }

 private:
  BSTR b_;
};

// A BSTR result, freed after use.
class Result {
 public:
  Result() = default;
  ~Result() { SysFreeString(b_); }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  BSTR* operator&() { return &b_; }
  std::u16string Text() const { return b_ ? std::u16string(b_, SysStringLen(b_)) : u""; }
  bool IsNull() const { return b_ == nullptr; }

 private:
  BSTR b_ = nullptr;
};

// The description of the calling thread's error information.
inline std::u16string LastErrorDescription() {
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK || !info) return u"";
  Result description;
  info->GetDescription(&description);
  info->Release();
  return description.Text();
}

}  // namespace orlekin::test
