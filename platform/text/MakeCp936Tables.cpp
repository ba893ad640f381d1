// Build-time program: writes the tables of Cp936Tables.h as C++ source to the file it is given,
// asking glibc iconv (CP936 <-> UTF-16LE) about every single byte, every pair of a lead byte and
// any byte, every UTF-16 unit and every surrogate pair. It fails, writing nothing, when iconv's
// answers leave the layout the tables assume (a pair outside the ranges, a sequence that is more
// than one unit, a character outside the BMP with a form), so the codec cannot drift from iconv
// unnoticed.
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/text/Cp936Tables.h"

namespace {

using namespace orlekin::cp936;

[[noreturn]] void Fail(const char* what, unsigned value) {
  std::fprintf(stderr, "MakeCp936Tables: %s (0x%X)\n", what, value);
  std::exit(1);
}

enum class Outcome { Converted, Incomplete, Invalid };

struct Answer {
  Outcome outcome;
  std::string bytes;  // what iconv wrote
};

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // One whole input from the initial state.
  Answer Ask(const void* input, size_t length) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char buffer[16];
    char* in = static_cast<char*>(const_cast<void*>(input));
    char* out = buffer;
    size_t inLeft = length, outLeft = sizeof buffer;
    Outcome outcome = Outcome::Converted;
    if (iconv(cd_, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1))
      iconv(cd_, nullptr, nullptr, &out, &outLeft);
    else if (errno == EINVAL)
      outcome = Outcome::Incomplete;
    else if (errno == EILSEQ)
      outcome = Outcome::Invalid;
    else
      Fail("iconv fails", static_cast<unsigned>(errno));
    return {outcome, std::string(buffer, out)};
  }

 private:
  iconv_t cd_;
};

// The one UTF-16 unit iconv wrote; fails on anything else.
char16_t OneUnit(const Answer& answer, unsigned input) {
  if (answer.bytes.size() != 2) Fail("a sequence does not decode to one UTF-16 unit", input);
  const auto* b = reinterpret_cast<const unsigned char*>(answer.bytes.data());
  const char16_t unit = static_cast<char16_t>(b[0] | b[1] << 8);
  if (unit == kLeadByte || unit == kNoCharacter) Fail("a sequence decodes to a marker unit", input);
  return unit;
}

bool IsLeadInRange(unsigned b) { return b >= kFirstLead && b <= kLastLead; }
bool IsTrailInRange(unsigned b) { return b >= kFirstTrail && b <= kLastTrail; }

std::vector<std::uint16_t> SingleBytes(Converter& decoder) {
  std::vector<std::uint16_t> table(256);
  for (unsigned b = 0; b < 256; ++b) {
    const unsigned char byte = static_cast<unsigned char>(b);
    const Answer answer = decoder.Ask(&byte, 1);
    if (answer.outcome == Outcome::Converted) {
      table[b] = OneUnit(answer, b);
    } else if (answer.outcome == Outcome::Incomplete) {
      if (!IsLeadInRange(b)) Fail("a lead byte outside the lead range", b);
      table[b] = kLeadByte;
    } else {
      table[b] = kNoCharacter;
    }
  }
  return table;
}

// Row by row (lead byte), the trail range of each.
std::vector<std::uint16_t> Pairs(Converter& decoder, const std::vector<std::uint16_t>& singles) {
  std::vector<std::uint16_t> table;
  for (unsigned lead = kFirstLead; lead <= kLastLead; ++lead) {
    for (unsigned trail = 0; trail < 256; ++trail) {
      const unsigned char pair[2] = {static_cast<unsigned char>(lead),
                                     static_cast<unsigned char>(trail)};
      const Answer answer = decoder.Ask(pair, 2);
      char16_t unit = kNoCharacter;
      if (singles[lead] != kLeadByte) {
        // A byte of its own: the pair is two characters or fewer, never one.
        if (answer.outcome == Outcome::Converted && answer.bytes.size() == 2)
          Fail("a byte that is a character alone starts a pair", lead << 8 | trail);
      } else if (answer.outcome == Outcome::Converted) {
        if (!IsTrailInRange(trail)) Fail("a trail byte outside the trail range", lead << 8 | trail);
        unit = OneUnit(answer, lead << 8 | trail);
      } else if (answer.outcome == Outcome::Incomplete || !answer.bytes.empty()) {
        Fail("a pair is neither one character nor invalid at its lead byte", lead << 8 | trail);
      }
      if (IsTrailInRange(trail)) table.push_back(unit);
    }
  }
  return table;
}

std::vector<std::uint16_t> UnitForms(Converter& encoder) {
  std::vector<std::uint16_t> forms(65536);
  for (unsigned u = 0; u < 65536; ++u) {
    const unsigned char unit[2] = {static_cast<unsigned char>(u),
                                   static_cast<unsigned char>(u >> 8)};
    const Answer answer = encoder.Ask(unit, 2);
    const auto* b = reinterpret_cast<const unsigned char*>(answer.bytes.data());
    if (answer.outcome != Outcome::Converted)
      forms[u] = kUnmapped;
    else if (answer.bytes.size() == 1)
      forms[u] = b[0];
    else if (answer.bytes.size() == 2 && IsLeadInRange(b[0]))
      forms[u] = static_cast<std::uint16_t>(b[0] << 8 | b[1]);
    else
      Fail("a unit encodes to other than one byte or a lead and a trail byte", u);
  }
  // The codec encodes unit by unit: no surrogate pair may have a form of its own. (iconv drops
  // the tag characters U+E0000-U+E007F, writing nothing; the codec writes their two units as
  // any other character it cannot represent.)
  for (unsigned c = 0x10000; c < 0x110000; ++c) {
    const unsigned high = 0xD800 + ((c - 0x10000) >> 10), low = 0xDC00 + ((c - 0x10000) & 0x3FF);
    const unsigned char pair[4] = {
        static_cast<unsigned char>(high), static_cast<unsigned char>(high >> 8),
        static_cast<unsigned char>(low), static_cast<unsigned char>(low >> 8)};
    if (!encoder.Ask(pair, 4).bytes.empty()) Fail("a character outside the BMP has a form", c);
  }
  return forms;
}

void AppendValues(std::string& out, const std::uint16_t* values, size_t count) {
  char cell[8];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(cell, sizeof cell, "0x%04X,", values[i]);
    out += cell;
    out += (i % 16 == 15 || i + 1 == count) ? '\n' : ' ';
  }
}

// A two-dimensional array's initializer, each row in braces.
void AppendRows(std::string& out, const std::vector<std::uint16_t>& values, size_t rowLength) {
  for (size_t row = 0; row < values.size(); row += rowLength) {
    out += "{\n";
    AppendValues(out, values.data() + row, rowLength);
    out += "},\n";
  }
}

std::string Source(const std::vector<std::uint16_t>& singles,
                   const std::vector<std::uint16_t>& pairs,
                   const std::vector<std::uint16_t>& forms) {
  std::string out =
      "// Written by MakeCp936Tables from glibc iconv's CP936 at build time.\n"
      "#include \"platform/text/Cp936Tables.h\"\n\n"
      "namespace orlekin::cp936 {\n\n"
      "const char16_t kSingleBytes[256] = {\n";
  AppendValues(out, singles.data(), singles.size());
  out +=
      "};\n\nconst char16_t kPairs[kLastLead - kFirstLead + 1][kLastTrail - kFirstTrail + 1] = {\n";
  AppendRows(out, pairs, kLastTrail - kFirstTrail + 1);
  // Blocks in order of first use; block 0 is that of the high byte 0x00.
  std::map<std::vector<std::uint16_t>, unsigned> blockNumbers;
  std::vector<std::uint16_t> blocks;
  std::string blockOf = "const std::uint8_t kEncodeBlockOf[256] = {\n";
  for (unsigned high = 0; high < 256; ++high) {
    const std::uint16_t* first = forms.data() + high * 256;
    auto inserted = blockNumbers.emplace(std::vector<std::uint16_t>(first, first + 256),
                                         static_cast<unsigned>(blocks.size() / 256));
    if (inserted.second) blocks.insert(blocks.end(), first, first + 256);
    if (blocks.size() > 256 * 256) Fail("more encode blocks than one byte numbers", high);
    blockOf += std::to_string(inserted.first->second) + (high % 16 == 15 ? ",\n" : ", ");
  }
  out += "};\n\n" + blockOf + "};\n\nconst std::uint16_t kEncodeBlocks[][256] = {\n";
  AppendRows(out, blocks, 256);
  out += "};\n\n}  // namespace orlekin::cp936\n";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: MakeCp936Tables OUTPUT.cpp\n");
    return 2;
  }
  Converter decoder("UTF-16LE", "CP936"), encoder("CP936", "UTF-16LE");
  if (!decoder.ok() || !encoder.ok()) Fail("iconv has no CP936", 936);
  const std::vector<std::uint16_t> singles = SingleBytes(decoder);
  const std::string source = Source(singles, Pairs(decoder, singles), UnitForms(encoder));
  std::FILE* file = std::fopen(argv[1], "wb");
  if (!file || std::fwrite(source.data(), 1, source.size(), file) != source.size() ||
      std::fclose(file) != 0) {
    std::perror(argv[1]);
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}
