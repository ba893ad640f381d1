// Wide text meets the component-object functions here: OLECHAR is a UTF-16 unit on every
// platform, but on Windows its C++ type is wchar_t rather than char16_t, so the library's
// std::u16string crosses to OLECHAR pointers through these views and nowhere else.
#pragma once

#include <string>
#include <string_view>

#include "orlekin/ComTypes.h"

namespace orlekin {

static_assert(sizeof(OLECHAR) == sizeof(char16_t), "OLECHAR is a UTF-16 unit");

inline const OLECHAR* OleText(const char16_t* s) { return reinterpret_cast<const OLECHAR*>(s); }
inline OLECHAR* OleText(char16_t* s) { return reinterpret_cast<OLECHAR*>(s); }

inline std::u16string_view WideView(const OLECHAR* s, size_t n) {
  return {reinterpret_cast<const char16_t*>(s), n};
}
inline std::u16string_view WideView(const OLECHAR* s) {
  return s ? std::u16string_view(reinterpret_cast<const char16_t*>(s)) : std::u16string_view();
}

}  // namespace orlekin
