// Code page 936 (GBK, 0x80 = euro) through tables asked of glibc iconv's CP936 at build time
// (MakeCp936Tables.cpp), so that no process loads iconv's modules for it. The mapping is iconv's,
// the replacement rules the platform's: a byte that starts no character, or a lead byte whose
// next byte does not complete one, becomes '?' and the next byte is read afresh; each UTF-16
// unit is written on its own, one without a form as `bad` (every surrogate: a character outside
// the BMP is two of them, the tag characters that iconv drops too).
#pragma once

#include <string>
#include <string_view>

namespace orlekin {

// *replaced tells whether anything was.
std::u16string DecodeCp936(std::string_view bytes, bool* replaced);
std::string EncodeCp936(std::u16string_view units, std::string_view bad, bool* replaced);

}  // namespace orlekin
