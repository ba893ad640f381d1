#include "codecs/MoneyText.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string_view>
#include <utility>

namespace orlekin {
namespace {

TEST(MoneyText, AmountsInCapitals) {
  const std::pair<const char*, std::u16string_view> cases[] = {
      {"0", u"零整"},
      {"0.00", u"零角零分整"},
      {"0.5", u"伍角整"},
      {".5", u"伍角整"},
      {"5.", u"伍圆整"},
      {"10", u"拾圆整"},
      {"15", u"拾伍圆整"},
      {"20", u"贰拾圆整"},
      {"105", u"壹佰零伍圆整"},
      {"110", u"壹佰壹拾圆整"},
      {"1010", u"壹仟零壹拾圆整"},
      {"10001", u"壹万零壹圆整"},
      {"10100", u"壹万零壹佰圆整"},
      {"150000", u"拾伍万圆整"},
      {"100000001", u"壹亿零壹圆整"},
      {"100000100", u"壹亿零壹佰圆整"},
      {"100001000", u"壹亿零壹仟圆整"},
      {"1000000001000", u"壹兆零壹仟圆整"},
      {"12.3", u"拾贰圆叁角整"},
      {"12.30", u"拾贰圆叁角零分整"},
      {"12.34", u"拾贰圆叁角肆分"},
      {"12.301", u"拾贰圆叁角零分壹厘整"},
      {"12.345", u"拾贰圆叁角肆分伍厘"},  // 1234.5 fen rounds to the even 1234
      {"0.12345", u"壹角贰分叁厘肆伍"},
      {"-12", u"负拾贰圆整"},
      {"-0", u"负零整"},
      {"0012", u"零壹拾贰圆整"},
      {"1234.5", u"壹仟贰佰叁拾肆圆伍角整"},
      {"1234567890123456", u"壹仟贰佰叁拾肆兆伍仟陆佰柒拾捌亿玖仟零壹拾贰万叁仟肆佰伍拾陆圆整"},
      // The closing mark follows the binary value: 9999999999999999.99 is 1e16 as a double.
      {"9999999999999999.99",
       u"玖仟玖佰玖拾玖兆玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖圆玖角玖分整"},
  };
  for (const auto& [amount, capitals] : cases)
    EXPECT_EQ(MoneyToChineseText(amount), capitals) << amount;
}

TEST(MoneyText, RejectsWhatIsNotAPlainDecimal) {
  for (const char* bad : {"", "-", ".", "-.", "+1", " 1", "1 ", "1e5", "1E5", "1.2.3", "--1", "1-",
                          "0x10", "1,000", "\xA3\xB1" /* full-width 1 */, "12345678901234567"})
    EXPECT_THROW(MoneyToChineseText(bad), std::runtime_error) << bad;
}

}  // namespace
}  // namespace orlekin
