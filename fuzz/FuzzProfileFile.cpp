// The INI reader and editor on arbitrary files: any text parses, a write of a name pair it
// accepts reads back, keeps every section it had and adds at most one, and erasing that
// section removes exactly one.
// Input: one byte choosing the code page, one byte giving the length of a section name, that
// name, one byte giving the length of a key name, that name, then the file's text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/profile/ProfileFile.h"

namespace {

std::string_view Take(std::string_view& input) {
  if (input.empty()) return {};
  std::size_t n = static_cast<unsigned char>(input.front());
  input.remove_prefix(1);
  n = n < input.size() ? n : input.size();
  std::string_view part = input.substr(0, n);
  input.remove_prefix(n);
  return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.empty()) return 0;
  static constexpr unsigned kCodePages[] = {936, 932, 1252, 65001};
  const unsigned codePage = kCodePages[static_cast<unsigned char>(input.front()) % 4];
  input.remove_prefix(1);
  const std::string_view section = Take(input);
  const std::string_view key = Take(input);

  orlekin::ProfileFile file{std::string(input), codePage};
  const std::size_t sections = file.SectionNames().size();
  for (const std::string& name : file.SectionNames())
    for (const std::string& k : file.KeyNames(name)) (void)file.Value(name, k);

  if (!orlekin::ProfileFile::CanHoldSection(section, codePage) ||
      !orlekin::ProfileFile::CanHoldKey(key, codePage))
    return 0;
  file.SetValue(section, key, "fuzz");
  const std::size_t after = file.SectionNames().size();
  if (file.Value(section, key) != "fuzz" || after < sections || after > sections + 1) std::abort();
  file.EraseSection(section);
  if (file.SectionNames().size() + 1 != after) std::abort();
  return 0;
}
