// Calling an automation object by member name, as a scripting host does.
#pragma once

#include <string>
#include <vector>

#include "orlekin/ComApi.h"
#include "orlekin/OleText.h"

namespace orlekin::host {

// Owns a VARIANT.
class Variant {
 public:
  Variant() { VariantInit(&v_); }
  explicit Variant(const std::u16string& text);
  Variant(const Variant& other);
  Variant& operator=(const Variant& other);
  ~Variant() { VariantClear(&v_); }
  VARIANT* get() { return &v_; }
  const VARIANT* get() const { return &v_; }

 private:
  VARIANT v_;
};

enum class CallKind { MethodOrGet, Put };

// Invokes `member` with `args` (in declaration order; for a put the last is the value).
// Throws std::runtime_error with a readable message on any failure.
Variant InvokeByName(IDispatch* object, const std::u16string& member, CallKind kind,
                     std::vector<Variant>& args);

// A readable text for a failing status (its symbolic name and hex value).
std::string StatusText(HRESULT hr);

}  // namespace orlekin::host
