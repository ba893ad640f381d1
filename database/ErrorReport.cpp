#include "database/ErrorReport.h"

#include <stdexcept>

#include "orlekin/TextApi.h"

namespace orlekin {

std::u16string ShowErrorText(std::u16string_view errMsg, std::u16string_view sysMsg) {
  std::u16string text = u"错误提示:";
  ((((text += sysMsg) += u"\n\r") += u"(") += errMsg) += u")";
  return text;
}

void ShowError(std::u16string_view errMsg, std::u16string_view sysMsg) {
  throw std::runtime_error(ToAnsi(ShowErrorText(errMsg, sysMsg), CP_UTF8));
}

void ShowError(const std::exception& failure, std::u16string_view sysMsg) {
  ShowError(FromAnsi(failure.what(), CP_UTF8), sysMsg);
}

}  // namespace orlekin
