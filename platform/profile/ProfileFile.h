// The text of one private-profile (INI) file, with the lookups and edits of the profile
// functions. Edits splice the file's bytes, so every line they do not touch (comments, blank
// lines, unknown lines, their line breaks) stays byte for byte as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlekin {

class ProfileFile {
 public:
  // `codePage` decides which bytes start a double-byte character, so that names compare
  // and brackets are found per character, never inside one.
  ProfileFile(std::string text, unsigned codePage);

  const std::string& Text() const { return text_; }

  // Whether a name or value written to a file reads back as written: a section name without
  // "]" or a lone lead byte at its end, a key name that does not start with ";" or "[" and
  // holds no "=", neither with a line break (blanks around names do not count). Anything else
  // would read back as another name, or change other lines.
  static bool CanHoldSection(std::string_view section, unsigned codePage);
  static bool CanHoldKey(std::string_view key, unsigned codePage);
  static bool CanHoldValue(std::string_view value);

  // Names are looked up (and written) without the blanks around them.
  // The value of the first `key` in the first `section`, blanks and surrounding quotes
  // removed; nullopt when the section or key does not exist.
  std::optional<std::string> Value(std::string_view section, std::string_view key) const;
  std::vector<std::string> SectionNames() const;
  // Empty when the section does not exist.
  std::vector<std::string> KeyNames(std::string_view section) const;

  // Replaces the first such key's value, or adds the key at the end of the first such
  // section, or adds the section at the end of the file.
  void SetValue(std::string_view section, std::string_view key, std::string_view value);
  void EraseKey(std::string_view section, std::string_view key);
  // Removes the first such section with every line up to the next section.
  void EraseSection(std::string_view section);

 private:
  enum class Kind { Section, Key, Other };
  struct Line {
    size_t begin;       // first byte of the line
    size_t contentEnd;  // first byte of its line break (or end of text)
    size_t end;         // first byte of the next line
    Kind kind;
    std::string name;   // section or key name, blanks trimmed
    std::string value;  // key value, blanks trimmed, quotes kept
  };

  void Parse();
  // What one line (without its line break) is to the readers; offsets left 0.
  static Line ParseContent(std::string_view line, unsigned codePage);
  bool SameName(std::string_view a, std::string_view b) const;
  // Index of the first section line with this name, or npos.
  size_t FindSection(std::string_view section) const;
  // Index of the first key line with this name in the section starting at `sectionLine`.
  size_t FindKey(size_t sectionLine, std::string_view key) const;
  size_t SectionEnd(size_t sectionLine) const;
  std::string_view LineBreak() const;
  void Splice(size_t from, size_t to, std::string_view bytes);
  // Inserts a line after line `after` (npos: at the end of the text), giving that line a
  // line break first when it has none.
  void InsertLineAfter(size_t after, std::string_view content);

  std::string text_;
  unsigned codePage_;
  std::vector<Line> lines_;
};

}  // namespace orlekin
