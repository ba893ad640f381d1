// BSTR, VARIANT coercion, SAFEARRAY, GUID text and per-thread error information.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>

#include "orlekin/ComApi.h"

namespace {

struct Var {
  VARIANT v;
  Var() { VariantInit(&v); }
  ~Var() { VariantClear(&v); }
};

Var Text(const char16_t* s) {
  Var x;
  x.v.vt = VT_BSTR;
  x.v.bstrVal = SysAllocString(s);
  return x;
}

TEST(Bstr, CarriesItsLengthAndEmbeddedNuls) {
  const char16_t text[] = {u'a', 0, u'b'};
  BSTR b = SysAllocStringLen(text, 3);
  EXPECT_EQ(SysStringLen(b), 3u);
  EXPECT_EQ(SysStringByteLen(b), 6u);
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(b[3], 0);  // terminated
  SysFreeString(b);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);
  BSTR bytes = SysAllocStringByteLen("abc", 3);
  EXPECT_EQ(SysStringByteLen(bytes), 3u);
  SysFreeString(bytes);
}

TEST(Variant, ChangeTypeBetweenTheInterfaceTypes) {
  struct Case {
    const char16_t* text;
    VARTYPE to;
    HRESULT hr;
    double value;
  } cases[] = {
      {u"42", VT_I4, S_OK, 42},         {u" -7 ", VT_I4, S_OK, -7},
      {u"2.5", VT_I4, S_OK, 2},         {u"3.5", VT_I4, S_OK, 4},  // half to even
      {u"2147483647", VT_I4, S_OK, 2147483647.0},
      {u"2147483648", VT_I4, DISP_E_OVERFLOW, 0},
      {u"40000", VT_I2, DISP_E_OVERFLOW, 0},
      {u"abc", VT_I4, DISP_E_TYPEMISMATCH, 0}, {u"", VT_I4, DISP_E_TYPEMISMATCH, 0},
      {u"1e3", VT_R8, S_OK, 1000},      {u"12x", VT_R8, DISP_E_TYPEMISMATCH, 0},
      {u"True", VT_BOOL, S_OK, -1},     {u"0", VT_BOOL, S_OK, 0},
  };
  for (const Case& c : cases) {
    Var src = Text(c.text);
    Var dst;
    HRESULT hr = VariantChangeType(&dst.v, &src.v, 0, c.to);
    EXPECT_EQ(hr, c.hr) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    if (FAILED(hr)) continue;
    EXPECT_EQ(dst.v.vt, c.to);
    double got = c.to == VT_I4 ? dst.v.lVal : c.to == VT_R8 ? dst.v.dblVal : dst.v.boolVal;
    EXPECT_EQ(got, c.value);
  }
}

TEST(Variant, ToTextAndFromReferences) {
  struct Case {
    VARTYPE vt;
    double value;
    const char16_t* text;
  } cases[] = {{VT_I4, -12, u"-12"}, {VT_I2, 7, u"7"}, {VT_R8, 0.1, u"0.1"},
               {VT_R8, 1e20, u"1E+20"}, {VT_R8, -0.0, u"0"}, {VT_EMPTY, 0, u""}};
  for (const Case& c : cases) {
    Var src, dst;
    src.v.vt = c.vt;
    if (c.vt == VT_I4) src.v.lVal = static_cast<LONG>(c.value);
    if (c.vt == VT_I2) src.v.iVal = static_cast<SHORT>(c.value);
    if (c.vt == VT_R8) src.v.dblVal = c.value;
    ASSERT_EQ(VariantChangeType(&dst.v, &src.v, 0, VT_BSTR), S_OK);
    EXPECT_EQ(std::u16string(dst.v.bstrVal), c.text);
  }
  Var b, t;
  b.v.vt = VT_BOOL;
  b.v.boolVal = VARIANT_TRUE;
  ASSERT_EQ(VariantChangeType(&t.v, &b.v, VARIANT_ALPHABOOL, VT_BSTR), S_OK);
  EXPECT_EQ(std::u16string(t.v.bstrVal), u"True");

  // A by-reference text is read through its reference and left to its owner.
  BSTR owned = SysAllocString(u"15");
  Var ref, n;
  ref.v.vt = VT_BSTR | VT_BYREF;
  ref.v.pbstrVal = &owned;
  ASSERT_EQ(VariantChangeType(&n.v, &ref.v, 0, VT_I4), S_OK);
  EXPECT_EQ(n.v.lVal, 15);
  ASSERT_EQ(VariantChangeType(&ref.v, &ref.v, 0, VT_BSTR), S_OK);  // in place: now owns a copy
  EXPECT_NE(ref.v.bstrVal, owned);
  EXPECT_EQ(std::u16string(owned), u"15");
  SysFreeString(owned);

  Var null, out;
  null.v.vt = VT_NULL;
  EXPECT_EQ(VariantChangeType(&out.v, &null.v, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
}

TEST(SafeArray, VectorsOfBytesAndVariantsCopyDeeply) {
  SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, 3);
  ASSERT_NE(bytes, nullptr);
  BYTE* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(bytes, reinterpret_cast<void**>(&data)), S_OK);
  data[0] = 1, data[1] = 2, data[2] = 0xFF;
  EXPECT_EQ(SafeArrayDestroy(bytes), DISP_E_ARRAYISLOCKED);
  SafeArrayUnaccessData(bytes);
  VARTYPE vt;
  SafeArrayGetVartype(bytes, &vt);
  EXPECT_EQ(vt, VT_UI1);

  Var packet;
  packet.v.vt = VT_ARRAY | VT_UI1;
  packet.v.parray = bytes;
  Var copy;
  ASSERT_EQ(VariantCopy(&copy.v, &packet.v), S_OK);
  ASSERT_NE(copy.v.parray, bytes);
  LONG i = 2;
  BYTE b = 0;
  ASSERT_EQ(SafeArrayGetElement(copy.v.parray, &i, &b), S_OK);
  EXPECT_EQ(b, 0xFF);
  LONG out = 3;
  EXPECT_EQ(SafeArrayGetElement(copy.v.parray, &out, &b), DISP_E_BADINDEX);
  Var text;
  EXPECT_EQ(VariantChangeType(&text.v, &packet.v, 0, VT_BSTR), DISP_E_TYPEMISMATCH);

  SAFEARRAY* list = SafeArrayCreateVector(VT_VARIANT, 1, 2);
  Var item = Text(u"x");
  LONG first = 1;
  ASSERT_EQ(SafeArrayPutElement(list, &first, &item.v), S_OK);
  LONG lo, hi;
  SafeArrayGetLBound(list, 1, &lo);
  SafeArrayGetUBound(list, 1, &hi);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 2);
  SAFEARRAY* listCopy = nullptr;
  ASSERT_EQ(SafeArrayCopy(list, &listCopy), S_OK);
  SafeArrayDestroy(list);
  Var got;
  ASSERT_EQ(SafeArrayGetElement(listCopy, &first, &got.v), S_OK);
  EXPECT_EQ(std::u16string(got.v.bstrVal), u"x");
  SafeArrayDestroy(listCopy);
}

TEST(Guid, TextFormRoundTrips) {
  const GUID g = {0x055A46AB, 0xED39, 0x4D73, {0xB6, 0x9B, 0xDC, 0xC1, 0xBD, 0x32, 0x95, 0x25}};
  OLECHAR text[40];
  ASSERT_EQ(StringFromGUID2(g, text, 40), 39);
  EXPECT_EQ(std::u16string(text), u"{055A46AB-ED39-4D73-B69B-DCC1BD329525}");
  GUID back;
  ASSERT_EQ(CLSIDFromString(u"{055a46ab-ed39-4d73-b69b-dcc1bd329525}", &back), S_OK);
  EXPECT_TRUE(back == g);
  EXPECT_EQ(CLSIDFromString(u"{055A46AB-ED39-4D73-B69B-DCC1BD32952}", &back), CO_E_CLASSSTRING);
}

TEST(ErrorInfo, BelongsToTheThreadAndIsTakenOnce) {
  ICreateErrorInfo* create = nullptr;
  ASSERT_EQ(CreateErrorInfo(&create), S_OK);
  create->SetDescription(const_cast<LPOLESTR>(u"boom"));
  IErrorInfo* info = nullptr;
  ASSERT_EQ(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)), S_OK);
  create->Release();
  SetErrorInfo(0, info);
  info->Release();

  std::thread other([] {
    IErrorInfo* none = nullptr;
    EXPECT_EQ(GetErrorInfo(0, &none), S_FALSE);
  });
  other.join();

  IErrorInfo* taken = nullptr;
  ASSERT_EQ(GetErrorInfo(0, &taken), S_OK);
  BSTR text = nullptr;
  taken->GetDescription(&text);
  EXPECT_EQ(std::u16string(text), u"boom");
  SysFreeString(text);
  taken->Release();
  EXPECT_EQ(GetErrorInfo(0, &taken), S_FALSE);
}

}  // namespace
