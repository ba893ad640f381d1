// Initial-letter codes of Chinese text: for every Chinese character the first letter of its
// pinyin (table SPELL) or of its five-stroke code (table WBX); single-byte characters pass
// through, and the whole result is upper case. 中国 A1 gives ZG A1 under SPELL.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace orlekin {

// The first letter of the code of every character of a table, looked up by the character's
// two GBK bytes. Gives the same letters as scanning the table's lines from the top for each
// character, so it replaces that scan.
class HeadCodeIndex {
 public:
  // `table`: lines split at CR, LF or CR LF; bytes 1-2 of a line are a character, bytes 3-12
  // with blanks and control characters trimmed are its code. The first line of a character
  // wins, even when its code is empty.
  explicit HeadCodeIndex(std::string_view table);

  // The upper-cased first letter of the code of the character `lead` `trail`, or 0 when the
  // table has no such character or its code is empty. `lead` is 0x80-0xFF.
  char Letter(unsigned char lead, unsigned char trail) const {
    return letters_[(lead & 0x7F) << 8 | trail];
  }

 private:
  std::array<char, 0x8000> letters_{};
};

// The code of GBK text `text` under `index`: a byte 0x00-0x7F is copied upper-cased; a byte
// 0x80-0xFF and the byte after it form one character, which adds its letter or nothing.
std::string HeadCode(std::string_view text, const HeadCodeIndex& index);

// HeadCode under the table that `codeType` names ("SPELL" or "WBX", any letter case); any
// other code type gives the empty text. Each table's index is built once, on its first use.
// Throws std::runtime_error when the table cannot be loaded.
std::string GetHeadCode(std::string_view text, std::string_view codeType);

}  // namespace orlekin
