#include "platform/text/Cp936.h"

#include <cstdint>

#include "platform/text/Cp936Tables.h"

namespace orlekin {

using namespace cp936;

std::u16string DecodeCp936(std::string_view bytes, bool* replaced) {
  *replaced = false;
  std::u16string out;
  out.reserve(bytes.size());
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    char16_t unit = kSingleBytes[*p];
    if (unit == kLeadByte) {
      unit = kNoCharacter;
      if (end - p > 1 && p[1] >= kFirstTrail && p[1] <= kLastTrail)
        unit = kPairs[p[0] - kFirstLead][p[1] - kFirstTrail];
      if (unit != kNoCharacter) ++p;
    }
    ++p;
    if (unit == kNoCharacter) {
      unit = u'?';
      *replaced = true;
    }
    out.push_back(unit);
  }
  return out;
}

std::string EncodeCp936(std::u16string_view units, std::string_view bad, bool* replaced) {
  *replaced = false;
  std::string out;
  out.reserve(units.size() * 2);
  for (const char16_t unit : units) {
    const std::uint16_t form = kEncodeBlocks[kEncodeBlockOf[unit >> 8]][unit & 0xFF];
    if (form == kUnmapped) {
      out += bad;
      *replaced = true;
    } else if (form > 0xFF) {
      out.push_back(static_cast<char>(form >> 8));
      out.push_back(static_cast<char>(form & 0xFF));
    } else {
      out.push_back(static_cast<char>(form));
    }
  }
  return out;
}

}  // namespace orlekin
